#pragma once

// The host-window control of the Windows build: the host's windows are disabled while a modal dialog of
// ours runs, and the user-interface library, which has no message loop of its own inside the host, does
// its pending and idle work whenever the host's thread is about to go idle.

#include "platform/windows/Win32Api.h"

namespace win {

// The foreground-idle hook; start-up installs it and keeps its handle here, shutdown removes it.
extern HHOOK foregroundIdleHook;

// Lets the user-interface library yield once for a code of 0 or more, then passes the call on.
LRESULT CALLBACK foreground_idle_hook(int code, WPARAM wParam, LPARAM lParam);

// false: disables this process's top-level windows whose title holds "SketchUp"; true: enables again
// exactly the windows the matching false call disabled. Calls nest: only the outermost pair acts.
void enableSketchUpWindows(bool enable);

} // namespace win
