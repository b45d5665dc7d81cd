/*
 * Finds the extension's folder through the dynamic loader and leaves the other start-up and
 * shutdown steps empty.
 */
#include "host/Platform.h"

#include <boost/filesystem/path.hpp>

#include <dlfcn.h>

namespace host::platform {

namespace {
// Its address lies inside this module, so dladdr names this library's file.
const int moduleAnchor = 0;
}

std::string moduleFolder() {
    Dl_info info;
    if (dladdr(&moduleAnchor, &info) == 0 || !info.dli_fname) return {};
    return boost::filesystem::path(info.dli_fname).parent_path().string();
}

void beforeUserInterface() {}

void afterUserInterface() {}

void beforeUserInterfaceExit() {}

WindowControl hostWindowControl() {
    return nullptr;
}

const char* telemetryName() {
    return "Lin";
}

} // namespace host::platform
