/*
 * Passes diagnostic lines to a single shared sink, which setLogSink replaces and writeLog calls;
 * createLog sends the view's sizes and state the same way.
 */
#include "engine/Log.h"

#include "engine/HostView.h"
#include "engine/Layer.h"

#include <utility>

namespace limnex {

namespace {
// Built at first use, so a line logged during another file's static initialisation finds an empty
// sink, not an unconstructed one.
std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}
} // namespace

void setLogSink(std::function<void(const std::string&)> sink) {
    logSink() = std::move(sink);
}

void writeLog(const std::string& line) {
    if (logSink()) logSink()(line);
}

void createLog() {
    int width = 0, height = 0;
    Layer::getScreenSizeGL(width, height);
    writeLog("getScreenSizeGL " + sizeText(width, height));
    Layer::getScreenSize(width, height);
    writeLog("getScreenSize " + sizeText(width, height));
    if (HostView* view = hostView())
        for (const auto& entry : view->readBackState())
            writeLog(entry.first + " " + std::to_string(entry.second));
}

} // namespace limnex
