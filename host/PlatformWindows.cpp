#include "host/Platform.h"

#include "platform/windows/HostWindows.h"
#include "platform/windows/UserInterface.h"
#include "platform/windows/Utf8.h"

namespace host::platform {

namespace {

HMODULE ownModule() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ownModule), &module))
        return nullptr;
    return module;
}

} // namespace

std::string moduleFolder() {
    // Without our own handle the call below would name the host's executable instead.
    HMODULE module = ownModule();
    if (!module) return {};
    WCHAR path[260] = {};
    if (GetModuleFileNameW(module, path, 260) == 0) return {};
    PathRemoveFileSpecW(path);
    return win::W2A(path);
}

void beforeUserInterface() {
    // The library registers its window classes with the module's instance, not the host's.
    win::setUserInterfaceInstance(ownModule());
}

void afterUserInterface() {
    win::foregroundIdleHook =
        SetWindowsHookExW(WH_FOREGROUNDIDLE, win::foreground_idle_hook, nullptr, GetCurrentThreadId());
}

void beforeUserInterfaceExit() {
    if (!win::foregroundIdleHook) return;
    UnhookWindowsHookEx(win::foregroundIdleHook);
    win::foregroundIdleHook = nullptr;
}

WindowControl hostWindowControl() {
    return &win::enableSketchUpWindows;
}

const char* telemetryName() {
    return "Win";
}

} // namespace host::platform
