#pragma once

// The system calls of the Windows-only code: the system's own headers on Windows, and elsewhere the host
// stand-in's simulated calls, so that the same code is compiled and tested on every platform.
#ifdef _WIN32
#include <shlwapi.h>
#include <windows.h>
#else
#include "hostsim/win32/Win32.h"
#endif
