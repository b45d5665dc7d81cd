// The loader of the Windows build: the small DLL the host requires. It loads the extension module from its
// own folder, with the "x64" folder beside it (the video libraries the module imports) as the DLL search
// folder while the module loads and starts, then gives the host its search folder back. A failed load is
// explained in a message box; the host keeps running without the extension. An exception the module's entry
// raises is explained too, and goes on to the host once the search folder is the host's again.

#include "loader/ModuleDigest.h"
#include "loader/PeHeader.h"
#include "platform/windows/Utf8.h"
#include "platform/windows/Win32Api.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#define LOADER_EXPORT __declspec(dllexport)
#else
#define LOADER_EXPORT
#endif

extern "C" LOADER_EXPORT void Init_LimnexExLoader_2019_win_x64_3_1_1();

namespace {

const char* const kSearchFolder = "x64";
const char* const kModuleName = "LimnexEx_2019_win_x64_3_1_1";
const char* const kModuleExtension = ".so";
const char* const kModuleEntry = "Init_LimnexEx_2019_win_x64_3_1_1";
const WCHAR* const kSystemLibrary = L"ntdll";
const char* const kFailureDataExport = "LdrGetFailureData";
const DWORD kSavedDirectoryLength = 1000;

// The loader's own folder, in UTF-8, found anew on every start.
std::string cwd;

// What the system loader records about the last DLL it could not load.
struct LoaderFailureData {
    std::int32_t status;
    WCHAR dllName[32];
    WCHAR additionalInfo[32];
};
typedef LoaderFailureData*(NTAPI* GetFailureData)();

void showError(const std::string& text) {
    MessageBoxW(nullptr, win::A2W(text).c_str(), L"Error", MB_OK);
}

void reportLoadFailure(DWORD error, const std::string& modulePath) {
    HMODULE system = GetModuleHandleW(kSystemLibrary);
    FARPROC address = system ? GetProcAddress(system, kFailureDataExport) : nullptr;
    // Without the system's record (Wine has none) the user still learns that the extension did not load.
    const LoaderFailureData* failure = nullptr;
    if (address) {
        // Through the type that converts to every function type: the export's own type is not FARPROC's.
        auto function = reinterpret_cast<GetFailureData>(reinterpret_cast<void (*)()>(address));
        failure = function();
    }
    if (failure && failure->status != 0) {
        // The name is read only within its field, whether or not the system ended it.
        size_t length = 0;
        while (length < 32 && failure->dllName[length])
            ++length;
        std::wstring dll(failure->dllName, length);
        showError("Failed to load the extension, dll not found: " + win::W2A(dll) +
                  "\nPlease make sure you have the latest Windows updates installed");
    } else {
        showError("Failed to load the extension, dll not loaded(" + std::to_string(error) +
                  "): " + modulePath);
    }
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

HANDLE openForReading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool readAt(HANDLE file, void* out, size_t size, uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD read = 0;
    return ReadFile(file, out, DWORD(size), &read, &at) && read == size;
}

// The system maps a DLL and runs its start-up code without looking at its content: zeros where an
// interrupted copy or update left them crash the host. Empty when the module is whole by the digest the build
// recorded beside it and built for this processor, or missing (the system's load then says so); otherwise why
// not, following the module's path in a sentence.
std::string moduleFault(const std::string& modulePath) {
    const Handle module(openForReading(win::A2W(modulePath)));
    if (module.get() == INVALID_HANDLE_VALUE) return std::string();
    LARGE_INTEGER size;
    if (GetFileType(module.get()) != FILE_TYPE_DISK || !GetFileSizeEx(module.get(), &size))
        return "is not a file that can be read";

    const std::string recordPath = loader::digestPath(modulePath);
    const Handle record(openForReading(win::A2W(recordPath)));
    if (record.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return loader::uncheckedFault(recordPath,
                                      error == ERROR_FILE_NOT_FOUND ? "is missing" : "cannot be read");
    }
    char text[loader::kDigestFileLimit + 1];
    DWORD length = 0;
    if (GetFileType(record.get()) != FILE_TYPE_DISK ||
        !ReadFile(record.get(), text, sizeof text, &length, nullptr))
        return loader::uncheckedFault(recordPath, "is damaged");

    const loader::ReadAt readModule = [&module](void* out, size_t wanted, uint64_t offset) {
        return readAt(module.get(), out, wanted, offset);
    };
    const std::string fault =
        loader::digestFault(uint64_t(size.QuadPart), readModule, std::string(text, length), recordPath, "it");
    if (!fault.empty()) return fault;
    return loader::peHeaderFault(uint64_t(size.QuadPart), readModule);
}

// Ruby's VALUE and ID on 64-bit Windows.
typedef std::uint64_t Value;

// The host's Ruby functions the module's entry is called through. The host's Ruby DLL is named after its
// version, so the loader links none and finds them in the modules already loaded.
struct Ruby {
    Value (*protect)(Value (*)(Value), Value, int*);
    void (*jumpTag)(int);
    Value (*errinfo)();
    void (*setErrinfo)(Value);
    Value (*isKindOf)(Value, Value);
    const Value* exceptionClass;
    const char* (*className)(Value);
    Value (*intern)(const char*);
    Value (*funcallv)(Value, Value, int, const Value*);
    const char* (*cString)(volatile Value*);
};

template <typename T> bool lookUp(HMODULE module, const char* name, T& found) {
    FARPROC address = GetProcAddress(module, name);
    found = reinterpret_cast<T>(reinterpret_cast<void*>(address));
    return address != nullptr;
}

// The first module that exports all of them; none when no Ruby is loaded.
Ruby findRuby() {
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    while (EnumProcessModules(GetCurrentProcess(), modules.data(), DWORD(modules.size() * sizeof(HMODULE)),
                              &needed) &&
           needed > modules.size() * sizeof(HMODULE))
        modules.resize(needed / sizeof(HMODULE) + 16);
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE module : modules) {
        Ruby ruby;
        if (lookUp(module, "rb_protect", ruby.protect) && lookUp(module, "rb_jump_tag", ruby.jumpTag) &&
            lookUp(module, "rb_errinfo", ruby.errinfo) && lookUp(module, "rb_set_errinfo", ruby.setErrinfo) &&
            lookUp(module, "rb_obj_is_kind_of", ruby.isKindOf) &&
            lookUp(module, "rb_eException", ruby.exceptionClass) &&
            lookUp(module, "rb_obj_classname", ruby.className) && lookUp(module, "rb_intern", ruby.intern) &&
            lookUp(module, "rb_funcallv", ruby.funcallv) &&
            lookUp(module, "rb_string_value_cstr", ruby.cString))
            return ruby;
    }
    return Ruby();
}

// Called under rb_protect: an exception jumps out of this frame, which therefore owns nothing.
Value callEntry(Value entry) {
    reinterpret_cast<void (*)()>(entry)();
    return 0; // false, the one constant every Ruby version spells alike
}

// The message of a raised exception; under rb_protect too, as asking may raise again.
struct Description {
    const Ruby* ruby;
    Value error;
    volatile Value message; // kept on the stack, where Ruby's collector sees it, until the text is copied
    const char* text;
};
Value describe(Value argument) {
    Description& d = *reinterpret_cast<Description*>(argument);
    d.message = d.ruby->funcallv(d.error, d.ruby->intern("message"), 0, nullptr);
    d.text = d.ruby->cString(&d.message);
    return 0;
}

// What stopped the module's entry, in a few words for the user.
std::string raisedError(const Ruby& ruby) {
    const Value error = ruby.errinfo();
    if (ruby.isKindOf(error, *ruby.exceptionClass) == 0)
        return "it was interrupted by something other than an error";
    const std::string what = std::string("it stopped with the error ") + ruby.className(error);
    Description description = {&ruby, error, 0, nullptr};
    int failed = 0;
    ruby.protect(describe, Value(&description), &failed);
    if (failed != 0) {
        // The exception that goes on is the entry's, not the one asking for its message raised.
        ruby.setErrinfo(error);
        return what + ", whose message cannot be read";
    }
    return what + ": " + description.text;
}

// Loads and starts the module; the Ruby state of an exception its entry raised, which the caller passes on
// once every object here is gone (a Ruby exception jumps over destructors).
int startModule(Ruby& ruby) {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Init_LimnexExLoader_2019_win_x64_3_1_1), &self);
    WCHAR ownPath[260] = {};
    GetModuleFileNameW(self, ownPath, 260);
    PathRemoveFileSpecW(ownPath);
    cwd = win::W2A(ownPath);

    std::string searchFolder = cwd + "/" + kSearchFolder;
    std::wstring saved(kSavedDirectoryLength, L'\0');
    DWORD savedLength = GetDllDirectoryW(DWORD(saved.size()), &saved[0]);
    if (savedLength >= saved.size()) {
        // A longer folder answers with the size it needs; it is saved whole so that it comes back whole.
        saved.assign(savedLength, L'\0');
        savedLength = GetDllDirectoryW(DWORD(saved.size()), &saved[0]);
    }
    bool hadDirectory = savedLength > 0 && savedLength < saved.size();
    saved.resize(hadDirectory ? savedLength : 0);
    SetDllDirectoryW(win::A2W(searchFolder).c_str());

    int state = 0;
    std::string modulePath = cwd + "/" + kModuleName + kModuleExtension;
    const std::string fault = moduleFault(modulePath);
    if (!fault.empty()) {
        showError("Failed to load the extension: the module " + modulePath + " " + fault +
                  ".\nPlease install the extension again.");
    } else if (HMODULE module = LoadLibraryW(win::A2W(modulePath).c_str())) {
        if (FARPROC entry = GetProcAddress(module, kModuleEntry)) {
            ruby = findRuby();
            if (ruby.protect)
                ruby.protect(callEntry, Value(entry), &state);
            else
                reinterpret_cast<void (*)()>(entry)();
        } else {
            showError("Failed to init extension, please make sure you have the latest version installed.");
        }
    } else {
        reportLoadFailure(GetLastError(), modulePath);
    }

    // With no folder set before, the default search order comes back only with a null argument: an empty
    // text would instead take the current folder out of the search.
    SetDllDirectoryW(hadDirectory ? saved.c_str() : nullptr);
    if (state != 0)
        showError("Failed to start the extension, " + raisedError(ruby) +
                  "\nPlease make sure you have the latest version installed.");
    return state;
}

} // namespace

// The entry's exception goes on from this frame, which owns nothing a jump could leave behind.
extern "C" void Init_LimnexExLoader_2019_win_x64_3_1_1() {
    Ruby ruby = Ruby();
    if (const int state = startModule(ruby)) ruby.jumpTag(state);
}
