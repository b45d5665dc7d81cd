#pragma once

// The small module the host requires: it checks the extension module in its own folder (see ModuleCheck.h),
// loads it with the "x64" folder beside it as the working folder, and starts it. A module that cannot be
// loaded, is damaged or has no entry leaves its reason in the loader's log file; nothing is ever shown on
// screen. An exception the module's entry raises is logged too, once the working folder is back, and then
// passed on to the host.

#include <string>

namespace loader {

// The log of a failed load. The environment variable LIMNEX_LOADER_LOG names another file (tests).
std::string logPath();

// Writes the two lines of a failed load. The log is never opened through a symbolic link, so a link
// planted at the fixed path cannot redirect the write to another file.
void writeFailure(const std::string& path, const std::string& reason);

} // namespace loader

extern "C" __attribute__((visibility("default"))) void Init_LimnexExLoader_2021_linux_x64_3_1_1();
