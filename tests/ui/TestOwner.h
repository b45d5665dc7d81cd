/*
 * Lets a layer stack window run without a host or renderers behind it. A test sets the flags and
 * settings first, works the window, then reads the counters and lists.
 */
#pragma once
// The model object of the window's tests: records what the window asks of it.
#include "ui/LayerStackFrame.h"

#include <stdexcept>
#include <string>
#include <vector>

struct TestOwner : limnex::LayerStackFrameOwner {
    kt::parameter_map_t m_settings;
    int refreshes = 0;
    bool busyRenderers = false;
    bool throwOnRefresh = false;
    int stops = 0;
    int helps = 0;
    std::vector<std::string> errors, logs;
    kt::parameter_map_t& settings() override { return m_settings; }
    void openHelp() override { ++helps; }
    void refreshViewport() override {
        // Throws before counting, so a failed refresh leaves the counter as it was.
        if (throwOnRefresh) throw std::runtime_error("view gone");
        ++refreshes;
    }
    void webLog(const std::string& type, const std::string& params) override {
        // Type "a" with params "b=1" is kept as "a:b=1".
        logs.push_back(type + ":" + params);
    }
    std::string extensionFolder() const override { return LIMNEX_EXTENSION_DIR; }
    bool renderersRunning() const override { return busyRenderers; }
    bool renderersIdle() const override { return !busyRenderers; }
    void stopRenderers() override { ++stops; }
    void reportError(const std::string& message) override { errors.push_back(message); }
};
