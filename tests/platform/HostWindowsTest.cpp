/*
 * Runs the window-disabling calls and the foreground-idle hook against a simulated Win32, so each
 * check reads what the simulation recorded. The window tests add windows, go through a disable and
 * enable pair, then compare each window's state and the number of calls made on it. The hook tests
 * install a host hook first and the hook under test second, let the simulated host go idle, and
 * look at what the wxWidgets library processed and what reached the host hook. Nesting depth, hook
 * handle and failure flag are global and outlive a test, so the fixtures put them back.
 */
#include "platform/windows/HostWindows.h"

#include "base/crash_handler.h"
#include "hostsim/win32/Simulation.h"

#include <gtest/gtest.h>

#include "ConsoleApp.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class HostWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { win32sim::reset(); }
    // Leaves no disable open for the next test.
    void TearDown() override {
        // Closes what a failed assertion left open: with open at 2 it enables twice. The counter
        // ends at -1, which does no harm because every test gets a new fixture object.
        while (open-- > 0)
            win::enableSketchUpWindows(true);
    }
    // Tests use this pair in place of the direct call so that open stays equal to the number of
    // disables still unmatched.
    void disable() {
        ++open;
        win::enableSketchUpWindows(false);
    }
    void enable() {
        --open;
        win::enableSketchUpWindows(true);
    }
    int open = 0;
};

struct TitleCase {
    std::wstring title;
    bool disabled;
};

TEST_F(HostWindowsTest, DisablesThisProcessesWindowsWhoseTitleHoldsTheMarker) {
    // 503 characters, so that with the 8 of the marker the title has 511 and fills a 512-character
    // buffer together with its terminating null. One more x pushes the final "p" out, and the
    // buffer ends in "SketchU".
    std::wstring longPrefix(511 - 8, L'x');
    const std::vector<TitleCase> cases = {
        {L"SketchUp", true},
        {L"House.skp - SketchUp Pro 2021", true},
        {L"Untitled - SketchUp Make", true},
        {longPrefix + L"SketchUp", true},   // ends at the last character the buffer holds
        {longPrefix + L"xSketchUp", false}, // cut by the 512-character buffer
        {L"sketchup", false},               // the marker is matched case-sensitively
        {L"SKETCHUP - model", false},
        {L"Sketch Up", false},
        {L"Limnex", false}, // our own dialogs stay usable
        {L"", false},
    };
    std::vector<HWND> windows;
    // Handles are kept in the order of the cases, so windows[i] belongs to cases[i] below.
    for (const TitleCase& c : cases)
        windows.push_back(win32sim::addWindow(c.title));

    disable();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(win32sim::isWindowEnabled(windows[i]), !cases[i].disabled) << i;
    enable();
    // Checks the windows that were left alone as well: after the pair all of them have to be
    // enabled.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(win32sim::isWindowEnabled(windows[i])) << i;
}

TEST_F(HostWindowsTest, OwnedWindowsAreTopLevelChildWindowsAreNot) {
    HWND main = win32sim::addWindow(L"House.skp - SketchUp");
    // The last argument makes main the owner, not the parent, so the tray is still a top-level
    // window. Its title and the child's both hold the marker, which leaves the kind of window as
    // the difference being tested.
    HWND tray = win32sim::addWindow(L"Default Tray - SketchUp", GetCurrentProcessId(), true, main);
    HWND view = win32sim::addChildWindow(main, L"SketchUp view");

    disable();
    EXPECT_FALSE(win32sim::isWindowEnabled(main));
    EXPECT_FALSE(win32sim::isWindowEnabled(tray));
    EXPECT_TRUE(win32sim::isWindowEnabled(view));
    enable();
    EXPECT_TRUE(win32sim::isWindowEnabled(main));
    EXPECT_TRUE(win32sim::isWindowEnabled(tray));
    // The count says more than the state: enabling a window that is already enabled would not show
    // in isWindowEnabled().
    EXPECT_EQ(win32sim::enableWindowCalls(view), 0);
}

TEST_F(HostWindowsTest, LeavesWindowsOfOtherProcessesAlone) {
    HWND ours = win32sim::addWindow(L"House.skp - SketchUp");
    // Any id other than our own will do. The title matches, so the process is the one reason to
    // leave this window alone.
    HWND other = win32sim::addWindow(L"Barn.skp - SketchUp", GetCurrentProcessId() + 1);

    disable();
    EXPECT_FALSE(win32sim::isWindowEnabled(ours));
    EXPECT_TRUE(win32sim::isWindowEnabled(other));
    enable();
    EXPECT_TRUE(win32sim::isWindowEnabled(ours));
    EXPECT_EQ(win32sim::enableWindowCalls(other), 0);
}

TEST_F(HostWindowsTest, EnablesExactlyTheWindowsItDisabled) {
    HWND main = win32sim::addWindow(L"House.skp - SketchUp");
    // Starts disabled, as a host window does while the host itself blocks it.
    HWND busy = win32sim::addWindow(L"SketchUp - Outliner", GetCurrentProcessId(), false);
    HWND renamed = win32sim::addWindow(L"Old.skp - SketchUp");
    HWND closed = win32sim::addWindow(L"Tray - SketchUp");

    disable();
    // Everything that can happen between the pair: a title loses the marker, a window goes away,
    // and a new matching one appears. A second search by title in enable() would miss renamed and
    // touch opened, so the windows have to be remembered from the disable.
    win32sim::setWindowTitle(renamed, L"New.skp");
    win32sim::destroyWindow(closed);
    HWND opened = win32sim::addWindow(L"Styles - SketchUp");
    enable();

    EXPECT_TRUE(win32sim::isWindowEnabled(main));
    EXPECT_FALSE(win32sim::isWindowEnabled(busy)) << "disabled by the host before, so not ours to enable";
    EXPECT_TRUE(win32sim::isWindowEnabled(renamed)) << "enabled again although its title changed";
    EXPECT_EQ(win32sim::enableWindowCalls(opened), 0);
}

TEST_F(HostWindowsTest, NestedCallsActOnlyAtTheOutermostPair) {
    HWND main = win32sim::addWindow(L"House.skp - SketchUp");
    // Starts disabled, so that a wrong enable would be visible in its state.
    HWND foreign = win32sim::addWindow(L"Barn.skp - SketchUp", GetCurrentProcessId() + 1, false);

    disable();
    disable();
    enable();
    EXPECT_FALSE(win32sim::isWindowEnabled(main)) << "the outer dialog is still open";
    enable();
    EXPECT_TRUE(win32sim::isWindowEnabled(main));
    // One call from the first disable and one from the last enable; the inner pair adds none.
    EXPECT_EQ(win32sim::enableWindowCalls(main), 2);
    EXPECT_FALSE(win32sim::isWindowEnabled(foreign));
    EXPECT_EQ(win32sim::enableWindowCalls(foreign), 0);

    // An enable without a disable before it changes nothing.
    HWND other = win32sim::addWindow(L"Other - SketchUp", GetCurrentProcessId(), false);
    // Called directly because enable() would take open to -1, and the teardown would then miss a
    // disable left open later in this test.
    win::enableSketchUpWindows(true);
    EXPECT_FALSE(win32sim::isWindowEnabled(other));
    EXPECT_EQ(win32sim::enableWindowCalls(main), 2);

    // A later pair starts afresh.
    disable();
    // Would fail if the unmatched enable had taken the nesting count below zero, since this
    // disable would then not count as the outermost.
    EXPECT_FALSE(win32sim::isWindowEnabled(main));
    enable();
    EXPECT_TRUE(win32sim::isWindowEnabled(main));
}

// The hook as start-up installs it, with the host's own foreground-idle hook installed before it.
class IdleHookTest : public ::testing::Test {
protected:
    // The order of the two installs matters: Windows calls the hook installed last first, so the
    // hook under test runs before hostHook and has to pass the call on to it.
    void SetUp() override {
        win32sim::reset();
        crash_handler_t::m_exception_raised = false;
        hostCalls.clear();
        SetWindowsHookExW(WH_FOREGROUNDIDLE, &hostHook, nullptr, GetCurrentThreadId());
        win::foregroundIdleHook =
            SetWindowsHookExW(WH_FOREGROUNDIDLE, win::foreground_idle_hook, nullptr, GetCurrentThreadId());
    }
    // The handle and the flag are globals of the tested code; left set, they would be seen by the
    // next test.
    void TearDown() override {
        UnhookWindowsHookEx(win::foregroundIdleHook);
        win::foregroundIdleHook = nullptr;
        crash_handler_t::m_exception_raised = false;
    }

    struct Call {
        int code;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Static because a hook procedure is a plain function without access to the fixture object;
    // SetUp() empties it for each test.
    static std::vector<Call> hostCalls;
    static LRESULT CALLBACK hostHook(int code, WPARAM wParam, LPARAM lParam) {
        hostCalls.push_back({code, wParam, lParam});
        // A recognisable result: goIdle() returns it when the hook under test has called the next
        // hook and handed its answer back.
        return 42;
    }
};
std::vector<IdleHookTest::Call> IdleHookTest::hostCalls;

TEST_F(IdleHookTest, YieldsToTheLibraryThenChainsToTheNextHook) {
    ConsoleApp app;
    ASSERT_TRUE(app.started);
    bool processed = false;
    // CallAfter only queues the handler, so processed turns true when something processes the
    // library's pending events, here the yield inside the hook.
    wxTheApp->CallAfter([&] { processed = true; });

    // 7 and 9 are arbitrary; they have to reach the host hook unchanged.
    EXPECT_EQ(win32sim::goIdle(HC_ACTION, 7, 9), 42);
    EXPECT_TRUE(processed);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].code, HC_ACTION);
    EXPECT_EQ(hostCalls[0].wParam, 7u);
    EXPECT_EQ(hostCalls[0].lParam, 9);
}

TEST_F(IdleHookTest, NegativeCodeOnlyChains) {
    ConsoleApp app;
    ASSERT_TRUE(app.started);
    bool processed = false;
    wxTheApp->CallAfter([&] { processed = true; });

    // Win32 requires a hook to pass a negative code on without acting on it.
    EXPECT_EQ(win32sim::goIdle(-1), 42);
    EXPECT_FALSE(processed);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].code, -1);

    // The handler skipped above is still queued, so an ordinary idle call runs it now. This proves
    // that the earlier false came from the code and not from a lost event.
    win32sim::goIdle();
    EXPECT_TRUE(processed);
}

TEST_F(IdleHookTest, ChainsWithoutAnApplicationObject) {
    // A precondition: an application object left over from another test would make this check
    // meaningless.
    ASSERT_EQ(wxTheApp, nullptr);
    EXPECT_EQ(win32sim::goIdle(), 42);
    EXPECT_EQ(hostCalls.size(), 1u);
}

TEST_F(IdleHookTest, AFailureInsideTheYieldIsRecordedAndTheChainGoesOn) {
    ConsoleApp app;
    ASSERT_TRUE(app.started);
    wxTheApp->CallAfter([] { throw std::runtime_error("handler failed"); });

    // The exception must not escape through the hook procedure into the host. The result 42 shows
    // that the host hook was still called after the failure.
    EXPECT_EQ(win32sim::goIdle(), 42);
    EXPECT_TRUE(crash_handler_t::m_exception_raised);
    EXPECT_EQ(hostCalls.size(), 1u);

    // The hook keeps working after the failure.
    bool processed = false;
    wxTheApp->CallAfter([&] { processed = true; });
    EXPECT_EQ(win32sim::goIdle(), 42);
    EXPECT_TRUE(processed);
}

} // namespace
