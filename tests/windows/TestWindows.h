#pragma once

// Real windows for the tests: top-level windows of this process, owned and child windows, and a window of
// another process.

#include <windows.h>

#include <string>

namespace testwin {

// A top-level window of this process, owned by `owner` when one is given; created disabled on request.
HWND createWindow(const std::wstring& title, HWND owner = nullptr, bool enabled = true);
// A child window inside `parent`.
HWND createChild(HWND parent, const std::wstring& title);
// How many WM_ENABLE messages the window received: shows that a window was never touched.
int enableMessages(HWND window);
// Destroys every window the test created.
void destroyAll();

// Saves what the screen shows of the window as "screenshots/NAME.bmp" in the Windows tests' build folder.
void saveScreenshot(HWND window, const std::string& name);

// A window of another process: this program started again with "--window TITLE", which shows the window
// and runs its messages until the object ends the process.
class OtherProcess {
public:
    explicit OtherProcess(const std::wstring& title);
    ~OtherProcess();
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
    HWND window() const { return m_window; }
    DWORD id() const { return m_process.dwProcessId; }

private:
    PROCESS_INFORMATION m_process = {};
    HWND m_window = nullptr;
};

} // namespace testwin
