#include "host/Platform.h"

#include "base/crash_handler.h"
#include "platform/windows/HostWindows.h"
#include "platform/windows/Utf8.h"

#include "TestUserInterface.h"
#include "TestWindows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::wstring programFolder() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

class WindowsStartupTest : public ::testing::Test {
protected:
    void SetUp() override { testui::reset(); }
    void TearDown() override { host::platform::beforeUserInterfaceExit(); }
};

TEST_F(WindowsStartupTest, FindsTheModuleFolderFromItsOwnCode) {
    EXPECT_EQ(host::platform::moduleFolder(), win::W2A(programFolder()));
}

TEST_F(WindowsStartupTest, GivesTheLibraryTheModulesOwnInstance) {
    host::platform::beforeUserInterface();
    EXPECT_EQ(testui::instance, static_cast<void*>(GetModuleHandleW(nullptr)));
}

TEST_F(WindowsStartupTest, TheIdleHookLivesFromStartUpToShutdown) {
    host::platform::afterUserInterface();
    HHOOK hook = win::foregroundIdleHook;
    ASSERT_NE(hook, nullptr);

    host::platform::beforeUserInterfaceExit();
    EXPECT_EQ(win::foregroundIdleHook, nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the hook was removed at shutdown";
    host::platform::beforeUserInterfaceExit(); // a second shutdown finds nothing to remove
}

TEST_F(WindowsStartupTest, ControlsTheHostsWindowsAndNamesThePlatform) {
    HWND host = testwin::createWindow(L"House.skp - SketchUp");
    host::platform::WindowControl control = host::platform::hostWindowControl();
    ASSERT_NE(control, nullptr);
    control(false);
    EXPECT_FALSE(IsWindowEnabled(host));
    control(true);
    EXPECT_TRUE(IsWindowEnabled(host));
    testwin::destroyAll();

    EXPECT_STREQ(host::platform::telemetryName(), "Win");
}

// The hook procedure in a chain behind the host's own hook. Wine never calls foreground-idle hooks (its
// message loop has no idle notification), so the procedure sits in the get-message chain, which the
// system runs on every message taken from the queue and which chains the same way.
class IdleHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        testui::reset();
        crash_handler_t::m_exception_raised = false;
        hostCalls.clear();
        hostHook = SetWindowsHookExW(WH_GETMESSAGE, &hostProcedure, nullptr, GetCurrentThreadId());
        win::foregroundIdleHook =
            SetWindowsHookExW(WH_GETMESSAGE, win::foreground_idle_hook, nullptr, GetCurrentThreadId());
        ASSERT_NE(hostHook, nullptr);
        ASSERT_NE(win::foregroundIdleHook, nullptr);
    }
    void TearDown() override {
        UnhookWindowsHookEx(win::foregroundIdleHook);
        UnhookWindowsHookEx(hostHook);
        win::foregroundIdleHook = nullptr;
        crash_handler_t::m_exception_raised = false;
    }
    // Runs the chain once: a message posted to this thread and taken from the queue.
    static void takeMessage(UINT message) {
        PostThreadMessageW(GetCurrentThreadId(), message, 7, 9);
        MSG taken;
        while (PeekMessageW(&taken, nullptr, message, message, PM_REMOVE)) {
        }
    }

    struct Call {
        int code;
        UINT message;
    };
    static std::vector<Call> hostCalls;
    static HHOOK hostHook;
    static LRESULT CALLBACK hostProcedure(int code, WPARAM wParam, LPARAM lParam) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message >= WM_APP) hostCalls.push_back({code, message->message});
        return CallNextHookEx(hostHook, code, wParam, lParam);
    }
};
std::vector<IdleHookTest::Call> IdleHookTest::hostCalls;
HHOOK IdleHookTest::hostHook = nullptr;

TEST_F(IdleHookTest, YieldsToTheLibraryThenChainsToTheNextHook) {
    takeMessage(WM_APP + 1);
    EXPECT_GE(testui::yields, 1);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].code, HC_ACTION);
    EXPECT_EQ(hostCalls[0].message, UINT(WM_APP + 1));
}

TEST_F(IdleHookTest, AFailureInsideTheYieldIsRecordedAndTheChainGoesOn) {
    testui::duringYield = [] { throw std::runtime_error("handler failed"); };
    takeMessage(WM_APP + 2);
    EXPECT_TRUE(crash_handler_t::m_exception_raised);
    ASSERT_EQ(hostCalls.size(), 1u);

    // The hook keeps working after the failure.
    testui::duringYield = nullptr;
    int before = testui::yields;
    takeMessage(WM_APP + 3);
    EXPECT_GT(testui::yields, before);
    EXPECT_EQ(hostCalls.size(), 2u);
}

TEST_F(IdleHookTest, ANegativeCodeIsOnlyPassedOn) {
    // Called as the system calls it with a negative code: nothing of the library runs.
    win::foreground_idle_hook(-1, 0, 0);
    EXPECT_EQ(testui::yields, 0);
    win::foreground_idle_hook(HC_ACTION, 0, 0);
    EXPECT_EQ(testui::yields, 1);
}

TEST_F(IdleHookTest, NoCallReachesTheLibraryAfterTheHookIsRemoved) {
    UnhookWindowsHookEx(win::foregroundIdleHook);
    win::foregroundIdleHook = nullptr;
    takeMessage(WM_APP + 4);
    EXPECT_EQ(testui::yields, 0);
    EXPECT_EQ(hostCalls.size(), 1u) << "the host's hook still runs";
}

} // namespace
