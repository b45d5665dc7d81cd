#pragma once

// The system calls of the Windows-only code. It is built only for Windows: here by tests/windows, with
// MinGW-w64 against the system headers it ships, and tested under Wine.
#include <shlwapi.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
