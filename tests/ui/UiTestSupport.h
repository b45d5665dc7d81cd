#pragma once
// What the window tests share: a model object that records what the window asks of it, and a host view
// of a fixed size whose colours change along both axes (so a flipped picture shows).

#include "engine/HostView.h"
#include "ui/LayerStackFrame.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

struct Owner : limnex::LayerStackFrameOwner {
    explicit Owner(std::string extensionFolder = std::string()) : folder(std::move(extensionFolder)) {}
    kt::parameter_map_t m_settings;
    std::string folder;
    int refreshes = 0;
    bool busyRenderers = false;
    bool throwOnRefresh = false;
    bool refusedStack = false;
    int stops = 0;
    int helps = 0;
    std::vector<std::string> errors, logs;
    kt::parameter_map_t& settings() override { return m_settings; }
    void openHelp() override { ++helps; }
    void refreshViewport() override {
        if (throwOnRefresh) throw std::runtime_error("view gone");
        ++refreshes;
    }
    void webLog(const std::string& type, const std::string& params) override {
        logs.push_back(type + ":" + params);
    }
    std::string extensionFolder() const override { return folder; }
    bool renderersRunning() const override { return busyRenderers; }
    bool renderersIdle() const override { return !busyRenderers; }
    void stopRenderers() override { ++stops; }
    void reportError(const std::string& message) override { errors.push_back(message); }
    // Each status text with whether the busy cursor was up when it was shown.
    std::vector<std::pair<std::string, bool>> statuses;
    void showStatus(const std::string& text) override { statuses.emplace_back(text, wxIsBusy()); }
    bool storedStackRefused() const override { return refusedStack; }
    std::string text(const char* key) const {
        std::string value;
        kt::get_param(key, m_settings, value);
        return value;
    }
};

// Whether a bitmap shows anything: the windows put a fully transparent one where an icon is missing.
inline bool showsSomething(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return false;
    const wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha()) return true;
    const unsigned char* alpha = image.GetAlpha();
    return std::any_of(alpha, alpha + size_t(image.GetWidth()) * size_t(image.GetHeight()),
                       [](unsigned char a) { return a != 0; });
}

class View : public limnex::HostView {
public:
    View(int width, int height) : width(width), height(height) {}
    int width, height;
    bool viewportSize(int& w, int& h) override {
        w = width;
        h = height;
        return true;
    }
    bool readColor(int w, int h, unsigned char* rgb) override {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
                p[0] = (unsigned char)(x * 7);
                p[1] = (unsigned char)(y * 5);
                p[2] = 90;
            }
        return true;
    }
    bool readDepth(int w, int h, float* depth) override {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            depth[i] = 1.0f;
        return true;
    }
    bool readDepthBytes(int w, int h, unsigned char* depth) override {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            depth[i] = 255;
        return true;
    }
};

} // namespace uitest
