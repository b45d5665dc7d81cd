// A stand-in for the extension module: it imports a library from the library folder, and its entry leaves
// the DLL search folder it ran with in the process's environment for the test to read.
#include <windows.h>

#include <string>

extern "C" __declspec(dllimport) int avcodec_version();

#ifndef LIMNEX_NO_ENTRY
extern "C" __declspec(dllexport) void Init_LimnexEx_2019_win_x64_3_1_1() {
    std::wstring folder(32768, L'\0');
    folder.resize(GetDllDirectoryW(DWORD(folder.size()), &folder[0]));
    SetEnvironmentVariableW(L"LIMNEX_ENTRY_FOLDER",
                            (folder + L"|" + std::to_wstring(avcodec_version())).c_str());
}
#else
extern "C" __declspec(dllexport) int Init_SomethingElse() {
    return avcodec_version();
}
#endif
