// A stand-in for the extension module: it imports a library from the library folder, and its entry leaves
// the DLL search folder it ran with in the process's environment for the test to read. A variant's entry then
// raises, through the stand-in Ruby, what LIMNEX_RAISE names.
#include <windows.h>

#include <string>

extern "C" __declspec(dllimport) int avcodec_version();

#ifndef LIMNEX_NO_ENTRY
#ifdef LIMNEX_RAISING_ENTRY
extern "C" __declspec(dllimport) void limnex_raise(int kind);
#endif

static void recordFolder() {
    std::wstring folder(32768, L'\0');
    folder.resize(GetDllDirectoryW(DWORD(folder.size()), &folder[0]));
    SetEnvironmentVariableW(L"LIMNEX_ENTRY_FOLDER",
                            (folder + L"|" + std::to_wstring(avcodec_version())).c_str());
}

extern "C" __declspec(dllexport) void Init_LimnexEx_2019_win_x64_3_1_1() {
    recordFolder();
#ifdef LIMNEX_RAISING_ENTRY
    WCHAR kind[2] = {};
    GetEnvironmentVariableW(L"LIMNEX_RAISE", kind, 2);
    limnex_raise(kind[0] - L'0');
#endif
}
#else
extern "C" __declspec(dllexport) int Init_SomethingElse() {
    return avcodec_version();
}
#endif
