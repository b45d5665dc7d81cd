#pragma once

#include <functional>
#include <string>

namespace limnex {

// Where the engine's diagnostic lines go: the host installs its log at start-up; without a sink the lines
// are dropped.
void setLogSink(std::function<void(const std::string&)> sink);
void writeLog(const std::string& line);

// Writes what a read-back of the view depends on, one line each: the GL viewport's and the host view's
// sizes, then the host view's read-back state (framebuffer bindings and pack parameters).
void createLog();

} // namespace limnex
