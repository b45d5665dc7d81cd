#include "platform/windows/HostWindows.h"

#include "platform/windows/UserInterface.h"

#include "base/crash_handler.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace win {

HHOOK foregroundIdleHook = nullptr;

namespace {

const WCHAR kTitleMarker[] = L"SketchUp";
const int kTitleLength = 512;

// How deep the nested disable calls are, and the windows the outermost one turned off. Windows that were
// already disabled are not ours to enable again.
int disableDepth = 0;
std::vector<HWND> disabledWindows;

bool ownWindow(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

BOOL CALLBACK disableCallback(HWND window, LPARAM) {
    if (!ownWindow(window)) return TRUE;
    WCHAR title[kTitleLength] = {};
    GetWindowTextW(window, title, kTitleLength);
    if (std::wcsstr(title, kTitleMarker) && !EnableWindow(window, FALSE)) disabledWindows.push_back(window);
    return TRUE;
}

BOOL CALLBACK enableCallback(HWND window, LPARAM) {
    // Through the enumeration, so that a window destroyed meanwhile is never addressed by its old handle.
    if (ownWindow(window) && std::count(disabledWindows.begin(), disabledWindows.end(), window))
        EnableWindow(window, TRUE);
    return TRUE;
}

#ifdef _MSC_VER
int recordException() {
    crash_handler_t::m_exception_raised = true;
    return EXCEPTION_EXECUTE_HANDLER;
}

void yieldGuarded() {
    __try {
        yieldUserInterface();
    } __except (recordException()) {
    }
}
#else
// Other compilers have no structured-exception syntax; a C++ exception is what would otherwise cross the
// system's frames.
void yieldGuarded() {
    try {
        yieldUserInterface();
    } catch (...) {
        crash_handler_t::m_exception_raised = true;
    }
}
#endif

} // namespace

LRESULT CALLBACK foreground_idle_hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) yieldGuarded();
    return CallNextHookEx(foregroundIdleHook, code, wParam, lParam);
}

void enableSketchUpWindows(bool enable) {
    if (!enable) {
        if (disableDepth++ == 0) EnumWindows(disableCallback, 0);
        return;
    }
    if (disableDepth == 0 || --disableDepth > 0) return;
    EnumWindows(enableCallback, 0);
    disabledWindows.clear();
}

} // namespace win
