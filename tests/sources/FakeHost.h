#pragma once
// A host view for the layers that ask the host for a scene time or a style: the view is a flat grey whose
// value the test derives from the time and style shown; requests are carried out between passes, as the
// tool's timer does.
#include "engine/HostView.h"
#include "engine/Layer.h"

#include <boost/make_shared.hpp>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sourcetest {

class FakeHost : public limnex::HostView {
public:
    int width = 4, height = 2;
    float shownTime = 0.0f;
    int shownStyle = 0;
    std::function<unsigned char(float time, int style)> grey = [](float, int) { return 100; };
    std::map<std::pair<int, bool>, float> times;
    std::map<int, int> pageStyles;
    std::string resources;
    int version = 21;

    bool viewportSize(int& w, int& h) override {
        w = width;
        h = height;
        return true;
    }
    bool readColor(int w, int h, unsigned char* rgb) override {
        std::memset(rgb, grey(shownTime, shownStyle), size_t(w) * size_t(h) * 3);
        return true;
    }
    bool readDepth(int w, int h, float* depth) override {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            depth[i] = 0.5f;
        return true;
    }
    bool readDepthBytes(int w, int h, unsigned char* depth) override {
        std::memset(depth, 128, size_t(w) * size_t(h));
        return true;
    }
    float pageTime(int page, bool includeDelay) override {
        const auto found = times.find({page, includeDelay});
        return found == times.end() ? -1.0f : found->second;
    }
    int pageStyleIndex(int page) override {
        const auto found = pageStyles.find(page);
        return found == pageStyles.end() ? -1 : found->second;
    }
    bool resourcePath(std::string& path) override {
        path = resources;
        return !resources.empty();
    }
    int hostMajorVersion() override { return version; }
};

// Installs a fake host for one test and removes it afterwards.
struct InstalledHost {
    boost::shared_ptr<FakeHost> host = boost::make_shared<FakeHost>();
    InstalledHost() {
        limnex::setHostView(host);
        limnex::Layer::setScreenSizeGL(0, 0);
    }
    ~InstalledHost() {
        limnex::setHostView(boost::shared_ptr<limnex::HostView>());
        limnex::Layer::setScreenSizeGL(0, 0);
    }
};

// What a layer asked of the host in each pass, and the steps it reported.
struct Pass {
    float frameTime;
    int style;
    int steps;
    int result;
};

// Runs a layer pass by pass; after each pass the host shows the time and selects the style the layer asks
// for, so that the next pass captures them.
inline std::vector<Pass> runWithHost(limnex::Layer& layer, FakeHost& host,
                                     boost::shared_ptr<limnex::Image>& image, int maxPasses = 64) {
    std::vector<Pass> passes;
    int result = limnex::LayerAgain;
    for (int pass = 0; pass < maxPasses && result == limnex::LayerAgain; ++pass) {
        int steps = 0;
        result = layer.process(image, pass, steps);
        passes.push_back({layer.m_frameTime, layer.m_style, steps, result});
        if (layer.m_frameTime >= 0.0f) host.shownTime = layer.m_frameTime;
        if (layer.m_style != -1) host.shownStyle = layer.m_style;
    }
    return passes;
}

} // namespace sourcetest
