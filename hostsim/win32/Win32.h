#pragma once

// Our own declarations of the few Windows calls that the Windows-only code makes, so that the code compiles
// and is tested here. Win32Sim.cpp answers them from tables that tests fill and inspect (Simulation.h).
// Only what that code calls is declared; the types keep the shapes the calls need and nothing more.

#include <cstdint>

#define WINAPI
#define CALLBACK
#define NTAPI

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef int BOOL;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;

typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HHOOK__* HHOOK;

typedef std::intptr_t(WINAPI* FARPROC)();
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND window, LPARAM value);

#define WH_FOREGROUNDIDLE 11
#define HC_ACTION 0
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x4
#define MB_OK 0x0
#define IDOK 1
#define CP_UTF8 65001
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127

// KERNEL32
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleNameOrAddress, HMODULE* module);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE LoadLibraryW(LPCWSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
DWORD GetDllDirectoryW(DWORD bufferLength, LPWSTR buffer);
BOOL SetDllDirectoryW(LPCWSTR pathName);
DWORD GetLastError();
void SetLastError(DWORD error);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteLength, LPCSTR defaultChar, BOOL* usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength);

// USER32
BOOL EnumWindows(WNDENUMPROC callback, LPARAM value);
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
BOOL EnableWindow(HWND window, BOOL enable);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
HHOOK SetWindowsHookExW(int idHook, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// SHLWAPI
BOOL PathRemoveFileSpecW(LPWSTR path);

// The user-interface library's Windows port: the instance handle it registers its window classes with.
void wxSetInstance(HINSTANCE instance);
