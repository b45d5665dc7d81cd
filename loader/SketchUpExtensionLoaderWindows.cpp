// The loader of the Windows build: the small DLL the host requires. It loads the extension module from its
// own folder, with the "x64" folder beside it (the video libraries the module imports) as the DLL search
// folder while the module loads and starts, then gives the host its search folder back. A failed load is
// explained in a message box; the host keeps running without the extension.

#include "loader/ModuleDigest.h"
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

// The system maps a DLL and runs its start-up code without looking at its content: zeros where an
// interrupted copy or update left them crash the host. Empty when the module is whole by the digest the build
// recorded beside it, or missing (the system's load then says so); otherwise why not, following the module's
// path in a sentence.
std::string moduleFault(const std::string& modulePath) {
    const Handle module(openForReading(win::A2W(modulePath)));
    if (module.get() == INVALID_HANDLE_VALUE) return std::string();
    LARGE_INTEGER size;
    if (GetFileType(module.get()) != FILE_TYPE_DISK || !GetFileSizeEx(module.get(), &size))
        return "is not a file that can be read";

    const std::string recordPath = modulePath + ".digest";
    const std::string unchecked = "cannot be checked: its digest file " + recordPath;
    const Handle record(openForReading(win::A2W(recordPath)));
    if (record.get() == INVALID_HANDLE_VALUE)
        return unchecked + (GetLastError() == ERROR_FILE_NOT_FOUND ? " is missing" : " cannot be read");
    char text[loader::kDigestFileLimit + 1];
    DWORD length = 0;
    uint64_t recordedSize = 0;
    std::string recorded;
    if (GetFileType(record.get()) != FILE_TYPE_DISK ||
        !ReadFile(record.get(), text, sizeof text, &length, nullptr) || length > loader::kDigestFileLimit ||
        !loader::parseDigestLine(std::string(text, length), recordedSize, recorded))
        return unchecked + " is damaged";

    if (uint64_t(size.QuadPart) != recordedSize)
        return "is damaged: it holds " + std::to_string(size.QuadPart) + " bytes where the build recorded " +
               std::to_string(recordedSize);
    loader::Blake2b hash;
    std::vector<char> chunk(1u << 20);
    for (uint64_t done = 0; done < recordedSize;) {
        DWORD read = 0;
        const DWORD wanted = DWORD(std::min<uint64_t>(chunk.size(), recordedSize - done));
        if (!ReadFile(module.get(), chunk.data(), wanted, &read, nullptr) || read == 0)
            return "cannot be read";
        hash.update(chunk.data(), read);
        done += read;
    }
    if (loader::hexDigits(hash.finish()) != recorded)
        return "is damaged: its content differs from the digest recorded when it was built";
    return std::string();
}

} // namespace

extern "C" void Init_LimnexExLoader_2019_win_x64_3_1_1() {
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

    std::string modulePath = cwd + "/" + kModuleName + kModuleExtension;
    const std::string fault = moduleFault(modulePath);
    if (!fault.empty()) {
        showError("Failed to load the extension: the module " + modulePath + " " + fault +
                  ".\nPlease install the extension again.");
    } else if (HMODULE module = LoadLibraryW(win::A2W(modulePath).c_str())) {
        if (FARPROC entry = GetProcAddress(module, kModuleEntry))
            reinterpret_cast<void (*)()>(entry)();
        else
            showError("Failed to init extension, please make sure you have the latest version installed.");
    } else {
        reportLoadFailure(GetLastError(), modulePath);
    }

    // With no folder set before, the default search order comes back only with a null argument: an empty
    // text would instead take the current folder out of the search.
    SetDllDirectoryW(hadDirectory ? saved.c_str() : nullptr);
}
