// The Windows loader as the host's interpreter uses it: the loader DLL copied into a plug-in folder, loaded,
// and its entry called. The module it loads is a stand-in that imports a stand-in video library from the
// library folder. Each message box the loader shows is read and answered by a hook.

#include <windows.h>

#include "TestWindows.h"
#include "loader/ModuleDigest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const WCHAR kLoaderName[] = L"LimnexExLoader_2019_win_x64_3_1_1.dll";
const WCHAR kModuleName[] = L"LimnexEx_2019_win_x64_3_1_1.so";
const WCHAR kLibraryName[] = L"avcodec-58.dll";
const char kLoaderEntry[] = "Init_LimnexExLoader_2019_win_x64_3_1_1";

// Where the build put the loader and the stand-ins: beside this program, in "dlls", out of the way of the
// system's search through the program's own folder.
std::wstring builtFile(const std::wstring& name) {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\')) + L"\\..\\dlls\\" + name;
}

struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
    HWND owner;
    bool okButton;
    bool otherButton;
};
std::vector<MessageBoxSeen> boxes;
HHOOK boxHook = nullptr;

BOOL CALLBACK readText(HWND child, LPARAM value) {
    WCHAR className[32] = {};
    GetClassNameW(child, className, 32);
    WCHAR text[1024] = {};
    GetWindowTextW(child, text, 1024);
    if (lstrcmpiW(className, L"Static") == 0 && text[0])
        reinterpret_cast<MessageBoxSeen*>(value)->text = text;
    return TRUE;
}

void CALLBACK pressOk(HWND box, UINT, UINT_PTR timer, DWORD) {
    KillTimer(box, timer);
    static int shown = 0;
    testwin::saveScreenshot(box, "loader-message-" + std::to_string(++shown));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Reads each message box as it opens and presses its OK button.
LRESULT CALLBACK answerMessageBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        WCHAR className[32] = {};
        GetClassNameW(box, className, 32);
        if (std::wstring(className) == L"#32770") {
            MessageBoxSeen seen;
            WCHAR caption[256] = {};
            GetWindowTextW(box, caption, 256);
            seen.caption = caption;
            EnumChildWindows(box, readText, reinterpret_cast<LPARAM>(&seen));
            seen.owner = GetWindow(box, GW_OWNER);
            seen.okButton = GetDlgItem(box, IDOK) != nullptr;
            seen.otherButton = GetDlgItem(box, IDCANCEL) || GetDlgItem(box, IDYES) || GetDlgItem(box, IDNO);
            boxes.push_back(seen);
            // Pressed once the box is on screen and seen.
            SetTimer(box, 1, 100, pressOk);
        }
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

// What the system's loader records about the last DLL it could not load. Wine's ntdll keeps no such
// record, so a test that needs one gives the loader this one in its stead.
struct FailureData {
    std::int32_t status;
    WCHAR dllName[32];
    WCHAR additionalInfo[32];
};
FailureData failureData;
FailureData* WINAPI recordedFailure() {
    return &failureData;
}
FARPROC WINAPI lookUpWithRecord(HMODULE module, LPCSTR name) {
    if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) && std::strcmp(name, "LdrGetFailureData") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&recordedFailure));
    return GetProcAddress(module, name);
}

// Counts the loader's calls of LoadLibraryW, in the place of its import.
int loadLibraryCalls = 0;
HMODULE WINAPI countedLoadLibrary(LPCWSTR name) {
    ++loadLibraryCalls;
    return LoadLibraryW(name);
}

// Points the module's import of `function` from `library` at `replacement`.
bool replaceImport(HMODULE module, const char* library, const char* function, void* replacement) {
    auto base = reinterpret_cast<BYTE*>(module);
    auto headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), library) != 0) continue;
        auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

std::wstring dllDirectory() {
    std::wstring folder(32768, L'\0');
    folder.resize(GetDllDirectoryW(DWORD(folder.size()), &folder[0]));
    return folder;
}

std::wstring environment(const WCHAR* name) {
    WCHAR value[2048] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 2048);
    return length ? std::wstring(value, length) : L"<unset>";
}

class WindowsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        boxHook = SetWindowsHookExW(WH_CBT, answerMessageBox, nullptr, GetCurrentThreadId());
        ASSERT_NE(boxHook, nullptr);
        SetEnvironmentVariableW(L"LIMNEX_ENTRY_FOLDER", nullptr);
        SetDllDirectoryW(nullptr);
        WCHAR temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        static int run = 0;
        root = std::wstring(temp) + L"limnex-loader-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++run);
        folder = root + L"\\Plugins\\Anné\\Limnex";
        makeFolder(folder);
    }
    void TearDown() override {
        UnhookWindowsHookEx(boxHook);
        SetDllDirectoryW(nullptr);
        removeTree(root);
    }

    static void makeFolder(const std::wstring& path) {
        for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
            CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    static void copy(const std::wstring& from, const std::wstring& to) {
        ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << GetLastError();
    }
    static void removeTree(const std::wstring& path) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(path + L"\\" + name);
                else
                    DeleteFileW((path + L"\\" + name).c_str());
            } while (FindNextFileW(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    // The module, with its entry or without, in the plug-in folder with the digest the build recorded; the
    // video library in its "x64".
    void install(bool withEntry = true, bool withLibrary = true) {
        installBuilt(withEntry ? L"module_with_entry.dll" : L"module_without_entry.dll", withLibrary);
    }
    void installBuilt(const std::wstring& name, bool withLibrary = true) {
        const std::wstring built = builtFile(name);
        copy(built, folder + L"\\" + kModuleName);
        copy(built + L".digest", folder + L"\\" + kModuleName + L".digest");
        if (withLibrary) {
            makeFolder(folder + L"\\x64");
            copy(builtFile(kLibraryName), folder + L"\\x64\\" + kLibraryName);
        }
    }

    // The loader copied into the plug-in folder and loaded, as the host's interpreter loads it; with a
    // record of the failed load that the system would keep, when one is given.
    HMODULE loadLoader(const FailureData* record = nullptr) {
        std::wstring loaderPath = folder + L"\\" + kLoaderName;
        copy(builtFile(kLoaderName), loaderPath);
        HMODULE loader = LoadLibraryW(loaderPath.c_str());
        EXPECT_NE(loader, nullptr) << GetLastError();
        if (loader && record) {
            failureData = *record;
            EXPECT_TRUE(replaceImport(loader, "KERNEL32.dll", "GetProcAddress",
                                      reinterpret_cast<void*>(&lookUpWithRecord)));
        }
        return loader;
    }
    static void callEntry(HMODULE loader) {
        auto entry =
            reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(loader, kLoaderEntry)));
        ASSERT_NE(entry, nullptr);
        entry();
    }
    // Unloads the loader and whatever it loaded, so the next test starts from a process without them.
    void unloadAll(HMODULE loader) {
        FreeLibrary(loader);
        unload(folder + L"\\" + kModuleName);
        unload(kLibraryName);
    }
    void start(const FailureData* record = nullptr) {
        HMODULE loader = loadLoader(record);
        if (!loader) return;
        callEntry(loader);
        unloadAll(loader);
    }
    static void unload(const std::wstring& name) {
        while (HMODULE module = GetModuleHandleW(name.c_str()))
            FreeLibrary(module);
    }

    void expectOneError(const std::wstring& text) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, L"Error");
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_TRUE(boxes[0].okButton);
        EXPECT_FALSE(boxes[0].otherButton);
    }
    std::wstring modulePathInMessage() const { return folder + L"/" + kModuleName; }

    static std::string readFile(const std::wstring& path) {
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
        CloseHandle(file);
        return bytes;
    }
    static void writeFile(const std::wstring& path, const std::string& bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size());
        CloseHandle(file);
    }

    std::wstring root;
    std::wstring folder;
};

TEST_F(WindowsLoaderTest, StartsTheModuleWithItsLibraryFolderAsTheSearchFolder) {
    install();
    start();
    EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), folder + L"/x64|58");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dllDirectory(), L"") << "the default search order is back";
}

struct FailureCase {
    const char* name;
    bool module;
    bool entry;
    bool library;
    bool loadMessage;
};

TEST_F(WindowsLoaderTest, ExplainsEachFailedStartInAMessageBox) {
    const std::vector<FailureCase> cases = {
        {"module missing", false, true, true, true},
        // Wine keeps no record of the missing library, so the message names the module instead.
        {"library folder missing", true, true, false, true},
        {"entry missing", true, false, true, false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.module) install(c.entry, c.library);
        start();
        expectOneError(
            c.loadMessage
                ? L"Failed to load the extension, dll not loaded(126): " + modulePathInMessage()
                : L"Failed to init extension, please make sure you have the latest version installed.");
        EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), L"<unset>");
        EXPECT_EQ(dllDirectory(), L"");
    }
}

// The system runs a DLL's start-up code from its content: zeros where an interrupted copy or update left
// them crash the host. A module that differs from the digest recorded beside it, or has none, is refused
// before the system loads it.
TEST_F(WindowsLoaderTest, RefusesAModuleThatDiffersFromItsDigestOrHasNone) {
    const std::wstring module = kModuleName;
    const std::wstring damaged =
        L" is damaged: its content differs from the digest recorded when it was built";
    const struct {
        const char* name;
        void (*damage)(std::string& bytes);
        std::wstring reason;
    } cases[] = {
        {"zeros inside", [](std::string& b) { b.replace(b.size() / 2, 4096, 4096, '\0'); }, damaged},
        {"zeros after the headers",
         [](std::string& b) { b.replace(1024, b.size() - 1024, b.size() - 1024, '\0'); }, damaged},
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }, L""},
        {"no digest", nullptr, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        install();
        const std::wstring path = folder + L"\\" + module;
        std::string bytes = readFile(path);
        const size_t size = bytes.size();
        std::wstring reason = c.reason;
        if (c.damage) {
            c.damage(bytes);
            writeFile(path, bytes);
            if (reason.empty())
                reason = L" is damaged: it holds " + std::to_wstring(bytes.size()) +
                         L" bytes where the build recorded " + std::to_wstring(size);
        } else {
            ASSERT_TRUE(DeleteFileW((path + L".digest").c_str()));
            reason = L" cannot be checked: its digest file " + modulePathInMessage() + L".digest is missing";
        }
        start();
        expectOneError(L"Failed to load the extension: the module " + modulePathInMessage() + reason +
                       L".\nPlease install the extension again.");
        EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
        EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), L"<unset>");
        EXPECT_EQ(dllDirectory(), L"");
    }
}

// The system refuses a DLL built for another processor with no more than "bad format": the loader reads the
// module's header first, names the processor, and never asks the system to load it. Each copy carries the
// digest of its own bytes, so that the header is what is refused.
TEST_F(WindowsLoaderTest, RefusesAModuleBuiltForAnotherProcessorOrWithoutItsHeader) {
    const std::wstring other = L" and cannot run on this one (x64)";
    const struct {
        const char* name;
        void (*change)(std::string& bytes, size_t pe); // `pe`: where the PE signature begins
        std::wstring reason;
    } cases[] = {
        {"x64", [](std::string&, size_t) {}, L""},
        {"x86", [](std::string& b, size_t pe) { b.replace(pe + 4, 2, "\x4c\x01", 2); },
         L" is built for another processor (x86 (32-bit))" + other},
        {"ARM64", [](std::string& b, size_t pe) { b.replace(pe + 4, 2, "\x64\xaa", 2); },
         L" is built for another processor (ARM64)" + other},
        {"ARM", [](std::string& b, size_t pe) { b.replace(pe + 4, 2, "\xc4\x01", 2); },
         L" is built for another processor (ARM)" + other},
        {"unknown", [](std::string& b, size_t pe) { b.replace(pe + 4, 2, "\xbc\x0e", 2); },
         L" is built for an unknown processor (0x0EBC)" + other},
        {"no PE signature", [](std::string& b, size_t pe) { b[pe + 3] = '!'; },
         L" is damaged: its PE header has no signature"},
        {"PE header past the end", [](std::string& b, size_t) { b.replace(0x3c, 4, "\xf0\xff\xff\x7f", 4); },
         L" is damaged: its PE header lies past the end of the file"},
        {"cut inside the PE header", [](std::string& b, size_t pe) { b.resize(pe + 20); },
         L" is damaged: its PE header lies past the end of the file"},
        {"no MZ signature", [](std::string& b, size_t) { b[0] = 'Z'; },
         L" is damaged: it does not begin with a module header"},
        {"cut inside the MZ header", [](std::string& b, size_t) { b.resize(0x3e); },
         L" is damaged: it does not begin with a module header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        install();
        const std::wstring path = folder + L"\\" + kModuleName;
        std::string bytes = readFile(path);
        uint32_t pe = 0;
        std::memcpy(&pe, &bytes[0x3c], sizeof pe);
        c.change(bytes, pe);
        writeFile(path, bytes);
        loader::Blake2b hash;
        hash.update(bytes.data(), bytes.size());
        writeFile(path + L".digest", loader::digestLine(bytes.size(), loader::hexDigits(hash.finish())));

        HMODULE loader = loadLoader();
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(replaceImport(loader, "KERNEL32.dll", "LoadLibraryW",
                                  reinterpret_cast<void*>(&countedLoadLibrary)));
        loadLibraryCalls = 0;
        callEntry(loader);
        unloadAll(loader);
        if (c.reason.empty()) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(loadLibraryCalls, 1);
            EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), folder + L"/x64|58");
            continue;
        }
        expectOneError(L"Failed to load the extension: the module " + modulePathInMessage() + c.reason +
                       L".\nPlease install the extension again.");
        EXPECT_EQ(loadLibraryCalls, 0);
        EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), L"<unset>");
        EXPECT_EQ(dllDirectory(), L"");
    }
}

TEST_F(WindowsLoaderTest, GivesTheHostItsSearchFolderBack) {
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::vector<std::wstring> before = {system, L"", L"C:\\" + std::wstring(1200, L'd')};
    for (const std::wstring& hostFolder : before) {
        for (bool installed : {true, false}) {
            SCOPED_TRACE(std::to_string(hostFolder.size()) + (installed ? " started" : " failed"));
            TearDown();
            SetUp();
            if (installed) install();
            ASSERT_TRUE(SetDllDirectoryW(hostFolder.c_str()));
            std::wstring expected = dllDirectory();

            start();
            EXPECT_EQ(dllDirectory(), expected);
            EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER") != L"<unset>", installed);
        }
    }
}

TEST_F(WindowsLoaderTest, NamesTheMissingLibraryTheSystemRecorded) {
    FailureData record = {};
    record.status = std::int32_t(0xC0000135u); // a DLL was not found
    std::wcscpy(record.dllName, L"avcodec-58.dll");
    install(true, false);
    start(&record);
    expectOneError(L"Failed to load the extension, dll not found: avcodec-58.dll\n"
                   L"Please make sure you have the latest Windows updates installed");
    EXPECT_EQ(dllDirectory(), L"");

    // A name that fills its field is read within it; a record without a status names the module.
    TearDown();
    SetUp();
    std::wmemset(record.dllName, L'x', 32);
    std::wcscpy(record.additionalInfo, L"beyond");
    start(&record);
    expectOneError(L"Failed to load the extension, dll not found: " + std::wstring(32, L'x') +
                   L"\nPlease make sure you have the latest Windows updates installed");

    TearDown();
    SetUp();
    record.status = 0;
    start(&record);
    expectOneError(L"Failed to load the extension, dll not loaded(126): " + modulePathInMessage());
}

typedef std::uint64_t Value;

Value callLoaderEntry(Value entry) {
    reinterpret_cast<void (*)()>(entry)();
    return 0;
}

template <typename T> T exported(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The host's Ruby (a stand-in) is loaded before the loader, and its require calls the loader's entry under
// its protect: what the module's entry raises arrives there, after the loader explained it.
TEST_F(WindowsLoaderTest, AnEntryThatRaisesIsExplainedAndGoesOnWithTheHostsSearchFolderBack) {
    const struct {
        const char* name;
        const WCHAR* raise;
        int state;
        const char* raised;
        std::wstring what;
    } cases[] = {
        {"no raise", nullptr, 0, nullptr, L""},
        {"error", L"0", 6, "RuntimeError", L"it stopped with the error RuntimeError: the start failed"},
        {"error whose message raises", L"1", 6, "NoMemoryError",
         L"it stopped with the error NoMemoryError, whose message cannot be read"},
        {"not an error", L"2", 7, "Symbol", L"it was interrupted by something other than an error"},
    };
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        installBuilt(c.raise ? L"module_raising.dll" : L"module_with_entry.dll");
        SetEnvironmentVariableW(L"LIMNEX_RAISE", c.raise);
        HMODULE ruby = LoadLibraryW(builtFile(L"ruby_stand_in.dll").c_str());
        ASSERT_NE(ruby, nullptr) << GetLastError();
        auto protect = exported<Value (*)(Value(*)(Value), Value, int*)>(ruby, "rb_protect");
        auto errinfo = exported<Value (*)()>(ruby, "rb_errinfo");
        auto className = exported<const char* (*)(Value)>(ruby, "rb_obj_classname");
        ASSERT_TRUE(protect && errinfo && className);
        ASSERT_TRUE(SetDllDirectoryW(system));
        const std::wstring hostFolder = dllDirectory();
        HMODULE loader = loadLoader();
        ASSERT_NE(loader, nullptr);

        int state = -1;
        protect(callLoaderEntry, Value(GetProcAddress(loader, kLoaderEntry)), &state);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(dllDirectory(), hostFolder);
        EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), folder + L"/x64|58");
        if (c.raise) {
            EXPECT_STREQ(className(errinfo()), c.raised) << "the entry's exception goes on";
            expectOneError(L"Failed to start the extension, " + c.what +
                           L"\nPlease make sure you have the latest version installed.");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        unloadAll(loader);
        unload(L"ruby_stand_in.dll");
    }
}

TEST_F(WindowsLoaderTest, APathTooLongForTheNameBufferIsNotFound) {
    // The 260-character buffer cuts the loader's own path inside the second long folder name.
    std::wstring first = root + L"\\" + std::wstring(150, L'a');
    folder = first + L"\\" + std::wstring(150, L'b') + L"\\Limnex";
    makeFolder(folder);
    install();
    start();
    expectOneError(L"Failed to load the extension, dll not loaded(126): " + first + L"/" + kModuleName);
    EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), L"<unset>");
    EXPECT_EQ(dllDirectory(), L"");
}

TEST_F(WindowsLoaderTest, EveryStartFindsItsFolderAnew) {
    // The first start fails; the module installed meanwhile is found by the second.
    HMODULE loader = loadLoader();
    ASSERT_NE(loader, nullptr);
    callEntry(loader);
    ASSERT_EQ(boxes.size(), 1u);
    install();
    callEntry(loader);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(environment(L"LIMNEX_ENTRY_FOLDER"), folder + L"/x64|58");
    unloadAll(loader);
}

} // namespace
