/*
 * Answers the Win32 calls of a program from plain records, so windows, hooks, modules and message
 * boxes can be set up and inspected without Windows. The win32sim functions prepare and read one
 * shared State, and the global functions with Windows names work on that same State. Window and
 * hook handles are numbers from one counter; a module handle is either the address of a ModuleFile
 * or a real load address found with dladdr. Many failing calls leave a code in lastError, which is
 * kept per thread. After reset everything starts again, and handles obtained earlier must not be
 * used.
 */
#include "hostsim/win32/Simulation.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <list>
#include <memory>

namespace {

struct Window {
    HWND handle;
    // The owner of a top-level window, or the parent of a child window.
    HWND owner;
    bool child;
    std::wstring title;
    DWORD process;
    bool enabled;
    int enableCalls;
};

struct Hook {
    HHOOK handle;
    int kind;
    HOOKPROC procedure;
    DWORD thread;
};

struct ModuleFile {
    std::wstring path;
    std::map<std::string, FARPROC> exports;
    std::vector<std::wstring> imports;
};

// Declared ahead because State's constructor calls it. It runs while the static State is still
// being built, so it must not call state() itself.
std::unique_ptr<ModuleFile> makeNtdll(bool exported);

struct State {
    State() : ntdll(makeNtdll(true)) {}
    std::vector<Window> windows;
    // Raised by 4 before each use, so the first handle is 0x104 and none is null. Windows and
    // hooks draw from it together and so never share a value.
    std::uintptr_t nextHandle = 0x100;
    // Newest first, as the system calls them.
    std::list<Hook> hooks;
    // Held by pointer because a record's address serves as its HMODULE, which must not change when
    // the vector grows.
    std::vector<std::unique_ptr<ModuleFile>> files;
    // Executables and libraries of this process, by load address, with the file name given by a test.
    std::map<const void*, std::wstring> placed;
    std::unique_ptr<ModuleFile> ntdll;
    // Without a value no folder was set, and LoadLibraryW then finds no imports; an empty string
    // is a different state.
    std::optional<std::wstring> dllDirectory;
    std::vector<win32sim::MessageBox> messageBoxes;
    HINSTANCE wxInstance = nullptr;
    win32sim::FailureData failure = {};
};

State& state() {
    static State instance;
    return instance;
}

// Successful calls leave the old code in place, so the value tells something only right after a
// failure.
thread_local DWORD lastError = 0;

win32sim::FailureData* WINAPI LdrGetFailureData() {
    return &state().failure;
}

std::unique_ptr<ModuleFile> makeNtdll(bool exported) {
    std::unique_ptr<ModuleFile> file(new ModuleFile{L"C:\\Windows\\System32\\ntdll.dll", {}, {}});
    if (exported)
        file->exports["LdrGetFailureData"] =
            reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&LdrGetFailureData));
    return file;
}

// The pointer reaches into the vector, so adding or destroying a window can make it stale; keep
// the handle instead.
Window* findWindow(HWND handle) {
    for (Window& window : state().windows)
        if (window.handle == handle) return &window;
    return nullptr;
}

// Windows paths ignore letter case and accept either separator.
std::wstring comparable(const std::wstring& path) {
    std::wstring out;
    for (wchar_t c : path)
        out += c == L'/' ? L'\\' : wchar_t(std::towlower(std::wint_t(c)));
    return out;
}

// Both sides are folded, so C:/App/X.dll matches c:\app\x.dll. Of two files with the same path,
// the one added first wins.
ModuleFile* findFile(const std::wstring& path) {
    std::wstring key = comparable(path);
    for (auto& file : state().files)
        if (comparable(file->path) == key) return file.get();
    return nullptr;
}

// The handle is only compared with the records' addresses, never dereferenced, so a real load
// address just gives null.
ModuleFile* asFile(HMODULE module) {
    State& s = state();
    if (module && module == reinterpret_cast<HMODULE>(s.ntdll.get())) return s.ntdll.get();
    for (auto& file : s.files)
        if (module == reinterpret_cast<HMODULE>(file.get())) return file.get();
    return nullptr;
}

void recordMissing(const std::wstring& dll) {
    win32sim::FailureData& failure = state().failure;
    failure = {};
    failure.status = win32sim::kStatusDllNotFound;
    // At most 31 characters are copied, without a terminator; clearing the structure above leaves
    // zeros behind a shorter name.
    std::wstring name = dll.substr(0, 31);
    std::copy(name.begin(), name.end(), failure.dllName);
}

// The top bits of the first byte tell the length, and each later byte carries six bits: U+20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One code point from UTF-8; malformed input gives U+FFFD and moves on by one byte.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    unsigned char lead = *p++;
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || end - p < extra) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F, so c starts as 2, then becomes 0x82 and 0x20AC.
    char32_t c = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Indexed by the number of continuation bytes, this rejects overlong forms: E0 81 81 gives
    // 0x41, below 0x800. The pointer passes the continuation bytes only once every check has
    // succeeded.
    static const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0xFFFD;
    p += extra;
    return c;
}

// Copies `text` into a caller's buffer of `size` characters in the way the conversion calls do: a size of
// 0 asks for the length; a buffer too small fails.
template <class Char> int deliver(const std::basic_string<Char>& text, Char* out, int size) {
    if (size == 0) return int(text.size());
    // Text that fills the buffer exactly still fits. No terminator is added; one is present only
    // if it was part of the converted text.
    if (int(text.size()) > size) {
        lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    return int(text.size());
}

} // namespace

namespace win32sim {

void reset() {
    State& s = state();
    // The replaced State frees its module records, restarts the handle counter and brings an ntdll
    // that exports the failure data again.
    s = State();
    lastError = 0;
}

HWND addWindow(const std::wstring& title, DWORD processId, bool enabled, HWND owner) {
    State& s = state();
    HWND handle = reinterpret_cast<HWND>(s.nextHandle += 4);
    s.windows.push_back(Window{handle, owner, false, title, processId, enabled, 0});
    return handle;
}

HWND addChildWindow(HWND parent, const std::wstring& title) {
    Window* p = findWindow(parent);
    if (!p) return nullptr;
    // Copied before push_back, which may move the record that p points to.
    DWORD process = p->process;
    State& s = state();
    HWND handle = reinterpret_cast<HWND>(s.nextHandle += 4);
    s.windows.push_back(Window{handle, parent, true, title, process, true, 0});
    return handle;
}

void destroyWindow(HWND window) {
    auto& windows = state().windows;
    std::vector<HWND> gone = {window};
    // The list grows while it is walked, hence the index instead of iterators. If A owns B and B
    // has a child C, it becomes A, B, C, and all three are erased together.
    for (size_t i = 0; i < gone.size(); ++i)
        for (const Window& w : windows)
            if (w.owner == gone[i]) gone.push_back(w.handle);
    windows.erase(
        std::remove_if(windows.begin(), windows.end(),
                       [&](const Window& w) { return std::count(gone.begin(), gone.end(), w.handle); }),
        windows.end());
}

void setWindowTitle(HWND window, const std::wstring& title) {
    if (Window* w = findWindow(window)) w->title = title;
}

bool isWindowEnabled(HWND window) {
    Window* w = findWindow(window);
    return w && w->enabled;
}

// Counts every EnableWindow call on the window, even one that changed nothing; a window that no
// longer exists gives 0.
int enableWindowCalls(HWND window) {
    Window* w = findWindow(window);
    return w ? w->enableCalls : 0;
}

size_t hookCount(int idHook) {
    const auto& hooks = state().hooks;
    return size_t(std::count_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.kind == idHook; }));
}

// Only the newest matching hook of the calling thread is run here; older ones get their turn if
// that procedure calls CallNextHookEx.
LRESULT goIdle(int code, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    for (const Hook& hook : state().hooks)
        if (hook.kind == WH_FOREGROUNDIDLE && hook.thread == thread)
            return hook.procedure(code, wParam, lParam);
    return 0;
}

void addModuleFile(const std::wstring& path, const std::map<std::string, FARPROC>& exports,
                   const std::vector<std::wstring>& imports) {
    state().files.emplace_back(new ModuleFile{path, exports, imports});
}

// Any address inside the module will do, since dladdr reduces it to the load base, the same key
// GetModuleHandleExA returns as a handle. An address in no module is ignored.
void placeModule(const void* address, const std::wstring& path) {
    Dl_info info;
    if (dladdr(address, &info) != 0) state().placed[info.dli_fbase] = path;
}

// Replaces the whole record, so an ntdll handle fetched earlier no longer matches; fetch it again
// with GetModuleHandleW.
void setFailureDataExported(bool exported) {
    state().ntdll = makeNtdll(exported);
}

std::optional<std::wstring> dllDirectory() {
    return state().dllDirectory;
}

// Refers to the live list: later boxes appear in it, and reset empties it.
const std::vector<MessageBox>& messageBoxes() {
    return state().messageBoxes;
}

HINSTANCE wxInstance() {
    return state().wxInstance;
}

} // namespace win32sim

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleNameOrAddress, HMODULE* module) {
    *module = nullptr;
    Dl_info info;
    // Only lookup by address is supported; without that flag the argument is taken as a name and
    // the call fails.
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) || dladdr(moduleNameOrAddress, &info) == 0) {
        lastError = ERROR_MOD_NOT_FOUND;
        return FALSE;
    }
    *module = reinterpret_cast<HMODULE>(info.dli_fbase);
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::wstring path;
    if (ModuleFile* file = asFile(module)) {
        path = file->path;
    } else {
        // Not a ModuleFile, so the handle is looked up as a load base registered through
        // placeModule.
        auto placed = state().placed.find(module);
        if (placed == state().placed.end()) {
            lastError = ERROR_MOD_NOT_FOUND;
            return 0;
        }
        path = placed->second;
    }
    if (size == 0) {
        lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    // A name too long for the buffer is cut, terminated, and reported with the buffer's full size.
    if (path.size() >= size) {
        // With a path of 10 characters and a size of 10, nine are copied, the zero goes to index 9
        // and 10 is returned. A complete name returns at most size - 1, so the two cases can be
        // told apart.
        std::copy(path.begin(), path.begin() + (size - 1), fileName);
        fileName[size - 1] = 0;
        lastError = ERROR_INSUFFICIENT_BUFFER;
        return size;
    }
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = 0;
    return DWORD(path.size());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    std::wstring name = comparable(moduleName ? moduleName : L"");
    if (name == L"ntdll" || name == L"ntdll.dll") return reinterpret_cast<HMODULE>(state().ntdll.get());
    lastError = ERROR_MOD_NOT_FOUND;
    return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    State& s = state();
    ModuleFile* file = findFile(fileName ? fileName : L"");
    if (!file) {
        lastError = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    // Imports are found only in the DLL search folder; a missing one is what the system records.
    for (const std::wstring& dll : file->imports) {
        // With the folder C:\app\bin, an import x.dll must be registered as C:\app\bin\x.dll. Only
        // the file's direct imports are checked, not the imports of those.
        if (!s.dllDirectory || !findFile(*s.dllDirectory + L"\\" + dll)) {
            recordMissing(dll);
            lastError = ERROR_MOD_NOT_FOUND;
            return nullptr;
        }
    }
    return reinterpret_cast<HMODULE>(file);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    ModuleFile* file = asFile(module);
    // The empty iterator only gives both branches one type; the test of file below comes first, so
    // it is never compared.
    auto found = file ? file->exports.find(procName) : std::map<std::string, FARPROC>::iterator();
    if (!file || found == file->exports.end()) {
        lastError = ERROR_PROC_NOT_FOUND;
        return nullptr;
    }
    return found->second;
}

DWORD GetDllDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::wstring text = state().dllDirectory.value_or(L"");
    // The needed size counts the terminator, but the length returned on success does not: a folder
    // of 6 characters gives 7 for a buffer of 6, and 6 for a buffer of 7.
    if (text.size() + 1 > bufferLength) return DWORD(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return DWORD(text.size());
}

BOOL SetDllDirectoryW(LPCWSTR pathName) {
    if (pathName)
        state().dllDirectory = std::wstring(pathName);
    else
        state().dllDirectory.reset();
    return TRUE;
}

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

DWORD GetCurrentProcessId() {
    return DWORD(::getpid());
}

DWORD GetCurrentThreadId() {
    return DWORD(::gettid());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteLength, LPCSTR, BOOL*) {
    if (codePage != CP_UTF8 || !wide || wideLength == 0) {
        lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    // A length of -1 converts up to and including the terminating zero.
    size_t count = wideLength < 0 ? std::char_traits<WCHAR>::length(wide) + 1 : size_t(wideLength);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // Each wide character is taken as one whole code point, so surrogates are not paired; each
        // becomes U+FFFD.
        char32_t c = char32_t(wide[i]);
        appendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? 0xFFFD : c);
    }
    return deliver(out, multiByte, multiByteLength);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength) {
    if (codePage != CP_UTF8 || !multiByte || multiByteLength == 0) {
        lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    size_t count =
        multiByteLength < 0 ? std::char_traits<char>::length(multiByte) + 1 : size_t(multiByteLength);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(multiByte);
    const unsigned char* end = p + count;
    // The size counts code points, not bytes: C3 A9 with its terminating zero, converted with
    // length -1, gives 2.
    std::wstring out;
    while (p < end)
        out += WCHAR(nextCodePoint(p, end));
    return deliver(out, wide, wideLength);
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM value) {
    // Over a snapshot, so a callback may add or destroy windows.
    std::vector<HWND> handles;
    for (const Window& window : state().windows)
        if (!window.child) handles.push_back(window.handle);
    // A handle whose window was destroyed by an earlier callback is still passed on, and windows
    // added meanwhile are not visited.
    for (HWND handle : handles)
        if (!callback(handle, value)) return FALSE;
    return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
    Window* w = findWindow(window);
    if (!w || maxCount <= 0) return 0;
    // One place is kept for the zero: the title Scene with maxCount 4 gives Sce and returns 3.
    size_t count = std::min(w->title.size(), size_t(maxCount - 1));
    std::copy(w->title.begin(), w->title.begin() + count, text);
    text[count] = 0;
    return int(count);
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = findWindow(window);
    if (!w) return FALSE;
    ++w->enableCalls;
    // Read before the change, because the result reports the previous state: TRUE if the window
    // was disabled.
    bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    return wasDisabled ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    Window* w = findWindow(window);
    if (!w) return 0;
    if (processId) *processId = w->process;
    // Every window is reported as belonging to the calling thread, even one recorded with another
    // process.
    return GetCurrentThreadId();
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // The box is recorded and answered with OK at once, so nothing waits; null texts are stored as
    // empty ones.
    state().messageBoxes.push_back(
        win32sim::MessageBox{owner, text ? text : L"", caption ? caption : L"", type});
    return IDOK;
}

HHOOK SetWindowsHookExW(int idHook, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
    State& s = state();
    if (!procedure) {
        lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    HHOOK handle = reinterpret_cast<HHOOK>(s.nextHandle += 4);
    // Added at the front to keep the newest-first order on which goIdle and CallNextHookEx depend.
    s.hooks.push_front(Hook{handle, idHook, procedure, threadId});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& hooks = state().hooks;
    auto found = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
    if (found == hooks.end()) {
        lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    hooks.erase(found);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto& hooks = state().hooks;
    auto at = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
    // A hook removed before it passes the call on has no place in the chain any more, so the call
    // ends with 0.
    if (at == hooks.end()) return 0;
    for (auto next = std::next(at); next != hooks.end(); ++next)
        if (next->kind == at->kind && next->thread == at->thread)
            return next->procedure(code, wParam, lParam);
    return 0;
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
    std::wstring text = path;
    // Only the backslash separates here. C:\a\b.txt becomes C:\a, C:\b.txt becomes C:\, and a bare
    // b.txt becomes empty.
    size_t cut = text.find_last_of(L'\\');
    size_t keep;
    if (cut == std::wstring::npos)
        keep = 0;
    else if (cut == 0 || (cut == 2 && text[1] == L':'))
        keep = cut + 1; // the root stays: "\" or "C:\"
    else
        keep = cut;
    if (keep >= text.size()) return FALSE;
    path[keep] = 0;
    return TRUE;
}

void wxSetInstance(HINSTANCE instance) {
    state().wxInstance = instance;
}
