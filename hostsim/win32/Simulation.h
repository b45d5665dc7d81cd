#pragma once

// Drives and inspects the simulated Windows calls of Win32.h: the top-level windows, the hook chains, the
// module files that LoadLibraryW finds, the DLL search folder and the message boxes shown.

#include "hostsim/win32/Win32.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace win32sim {

// Forgets every window, hook, module file, message box and setting; the state of a fresh process.
void reset();

// Top-level windows, enumerated in the order they were added; an owned window (a tool window or dialog
// of its owner) is top-level too. Child windows live inside their parent and are never enumerated.
HWND addWindow(const std::wstring& title, DWORD processId = GetCurrentProcessId(), bool enabled = true,
               HWND owner = nullptr);
HWND addChildWindow(HWND parent, const std::wstring& title);
// Its child windows and the windows it owns go with it.
void destroyWindow(HWND window);
void setWindowTitle(HWND window, const std::wstring& title);
bool isWindowEnabled(HWND window);
// How often EnableWindow was called on the window, to show that a window was never touched.
int enableWindowCalls(HWND window);

// Hooks: the number installed of one kind, and the thread going idle, which runs the foreground-idle
// chain of the calling thread from its newest hook; the chain's result, 0 without hooks.
size_t hookCount(int idHook);
LRESULT goIdle(int code = HC_ACTION, WPARAM wParam = 0, LPARAM lParam = 0);

// A file that LoadLibraryW can load: its exports, and the DLLs it imports, which are looked up by name in
// the DLL search folder. Paths compare as on Windows: either separator, any letter case.
void addModuleFile(const std::wstring& path, const std::map<std::string, FARPROC>& exports = {},
                   const std::vector<std::wstring>& imports = {});
// Places the code at `address` (and the rest of its executable or library) in a module of that file name,
// which GetModuleHandleExA and GetModuleFileNameW then report.
void placeModule(const void* address, const std::wstring& path);
// Whether the already loaded "ntdll" exports the loader's failure data.
void setFailureDataExported(bool exported);

// What LdrGetFailureData returns: the status of the last failed load (0 = nothing recorded) and the DLL
// that could not be found.
struct FailureData {
    std::int32_t status;
    WCHAR dllName[32];
    WCHAR additionalInfo[32];
};
const std::int32_t kStatusDllNotFound = std::int32_t(0xC0000135u);

// The DLL search folder: empty when none is set (the system's default order).
std::optional<std::wstring> dllDirectory();

struct MessageBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
// Message boxes are recorded, never shown; each is answered with IDOK.
const std::vector<MessageBox>& messageBoxes();

// The instance handle last given to the user-interface library, null before.
HINSTANCE wxInstance();

} // namespace win32sim
