/*
 * Checks win::enableSketchUpWindows against real windows: which ones a disabling call reaches, and
 * that the matching enabling call gives back just those. The tests make their windows through
 * testwin, switch them off and on through the fixture's disable() and enable(), then read the
 * enabled state. Where that state alone cannot tell an untouched window from one switched off and
 * on again, they also read its count of WM_ENABLE messages.
 */
#include "platform/windows/HostWindows.h"

#include "TestWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HostWindowsTest : public ::testing::Test {
protected:
    // Leaves no disable open and no window behind for the next test.
    void TearDown() override {
        // A test whose calls are paired arrives with 0 and makes no call here. A disable left open
        // would turn the next test's outermost pair into an inner one.
        while (open-- > 0)
            win::enableSketchUpWindows(true);
        testwin::destroyAll();
    }
    void disable() {
        ++open;
        win::enableSketchUpWindows(false);
    }
    void enable() {
        --open;
        win::enableSketchUpWindows(true);
    }
    // Disables not yet matched by an enable. The fixture is built anew for each test, so the count
    // starts at 0.
    int open = 0;
};

struct TitleCase {
    std::wstring title;
    bool disabled;
};

TEST_F(HostWindowsTest, DisablesThisProcessesWindowsWhoseTitleHoldsTheMarker) {
    // 503 characters and the 8 of the marker make 511, which leaves one place in the 512-character
    // buffer for the terminator. One more "x" pushes out the last letter, and "SketchU" no longer
    // matches.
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
    for (const TitleCase& c : cases)
        windows.push_back(testwin::createWindow(c.title));

    disable();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(IsWindowEnabled(windows[i]), !cases[i].disabled) << i;
    enable();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(IsWindowEnabled(windows[i])) << i;
        // Two messages are one for the disable and one for the enable; none shows that the window
        // was passed over.
        EXPECT_EQ(testwin::enableMessages(windows[i]), cases[i].disabled ? 2 : 0) << i;
    }
}

TEST_F(HostWindowsTest, OwnedWindowsAreTopLevelChildWindowsAreNot) {
    HWND main = testwin::createWindow(L"House.skp - SketchUp");
    HWND tray = testwin::createWindow(L"Default Tray - SketchUp", main);
    // The title holds the marker too, so only being a child can spare this window.
    HWND view = testwin::createChild(main, L"SketchUp view");

    disable();
    EXPECT_FALSE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindowEnabled(tray));
    // IsWindowEnabled reports the child's own state, although a child of a disabled parent gets no
    // mouse or keyboard input.
    EXPECT_TRUE(IsWindowEnabled(view));
    enable();
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(tray));
    EXPECT_EQ(testwin::enableMessages(view), 0);
}

TEST_F(HostWindowsTest, LeavesWindowsOfOtherProcessesAlone) {
    HWND ours = testwin::createWindow(L"House.skp - SketchUp");
    // Its title would match, so only the owning process sets it apart from `ours`.
    testwin::OtherProcess other(L"Barn.skp - SketchUp");
    ASSERT_NE(other.window(), nullptr);
    ASSERT_NE(other.id(), GetCurrentProcessId());

    disable();
    EXPECT_FALSE(IsWindowEnabled(ours));
    EXPECT_TRUE(IsWindowEnabled(other.window()));
    enable();
    EXPECT_TRUE(IsWindowEnabled(ours));
    EXPECT_TRUE(IsWindowEnabled(other.window()));
}

TEST_F(HostWindowsTest, EnablesExactlyTheWindowsItDisabled) {
    HWND main = testwin::createWindow(L"House.skp - SketchUp");
    // Created disabled, with the marker in its title: an enable that went by title and state alone
    // would wrongly switch it on.
    HWND busy = testwin::createWindow(L"SketchUp - Outliner", nullptr, false);
    HWND renamed = testwin::createWindow(L"Old.skp - SketchUp");
    HWND closed = testwin::createWindow(L"Tray - SketchUp");

    disable();
    SetWindowTextW(renamed, L"New.skp");
    // The enable that follows meets a handle that is no longer a window and must still reach the
    // others.
    DestroyWindow(closed);
    HWND opened = testwin::createWindow(L"Styles - SketchUp");
    enable();

    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindowEnabled(busy)) << "disabled by the host before, so not ours to enable";
    EXPECT_EQ(testwin::enableMessages(busy), 0);
    EXPECT_TRUE(IsWindowEnabled(renamed)) << "enabled again although its title changed";
    EXPECT_EQ(testwin::enableMessages(opened), 0);
}

TEST_F(HostWindowsTest, NestedCallsActOnlyAtTheOutermostPair) {
    HWND main = testwin::createWindow(L"House.skp - SketchUp");
    testwin::OtherProcess other(L"Barn.skp - SketchUp");
    ASSERT_NE(other.window(), nullptr);
    // Disabled from here beforehand, so that an enable reaching across processes would show at the
    // end.
    EnableWindow(other.window(), FALSE);

    disable();
    // A failure inside the inner dialog: the window it worked on is gone before its pair closes.
    HWND dialogHost = testwin::createWindow(L"Export - SketchUp");
    disable();
    DestroyWindow(dialogHost);
    enable();
    EXPECT_FALSE(IsWindowEnabled(main)) << "the outer dialog is still open";
    enable();
    EXPECT_TRUE(IsWindowEnabled(main));
    // Four calls, two messages: the outer disable and the outer enable. The inner pair sent none.
    EXPECT_EQ(testwin::enableMessages(main), 2);
    EXPECT_FALSE(IsWindowEnabled(other.window())) << "another process's window is not ours to enable";

    // An enable without a disable before it changes nothing.
    HWND later = testwin::createWindow(L"Other - SketchUp", nullptr, false);
    // Called directly, because the fixture's enable() would take `open` to -1 and the tear-down
    // would then miss a disable left open.
    win::enableSketchUpWindows(true);
    EXPECT_FALSE(IsWindowEnabled(later));
    EXPECT_EQ(testwin::enableMessages(main), 2);

    // A later pair starts afresh.
    disable();
    // Had the stray enable been counted as -1, this disable would only bring the depth back to 0
    // and leave the window enabled.
    EXPECT_FALSE(IsWindowEnabled(main));
    enable();
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindowEnabled(later));
}

} // namespace
