#pragma once

#include <string>

// The steps of start-up and shutdown that differ by platform. This build takes the macOS steps
// (PlatformPosix.cpp); the Windows steps (PlatformWindows.cpp) are built for Windows and tested under
// Wine (tests/windows).
namespace host::platform {

// The folder of the extension module, in UTF-8; empty when it cannot be found.
std::string moduleFolder();
// Before the user-interface library starts.
void beforeUserInterface();
// Right after the user-interface library has started.
void afterUserInterface();
// At shutdown, before the library's pending events are drained for the last time.
void beforeUserInterfaceExit();
// What enableSketchUpWindows runs, or null where the host's windows are left alone.
using WindowControl = void (*)(bool enable);
WindowControl hostWindowControl();
// The platform's word in the start-up telemetry event.
const char* telemetryName();

} // namespace host::platform
