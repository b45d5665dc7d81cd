// The harness itself: captures show what is on the screen now, the clock moves only by hand, dialogs are
// answered without waiting.
#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/timer.h>

namespace {

TEST(Harness, CaptureShowsTheNewestWindow) {
    for (const wxColour& colour : {wxColour(200, 0, 0), wxColour(0, 0, 200), wxColour(0, 150, 0)}) {
        guitest::TestFrame frame(wxSize(120, 80));
        frame.panel()->SetBackgroundColour(colour);
        frame.show();
        const wxImage image = guitest::grab(frame.panel());
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), frame.panel()->GetClientSize());
        EXPECT_EQ(guitest::countPixels(image, colour), image.GetWidth() * image.GetHeight());
    }
}

TEST(Harness, DialogsAreAnsweredInOrder) {
    guitest::DialogAnswers answers;
    answers.answer(wxID_YES);
    EXPECT_EQ(wxMessageBox("Replace the file?", "Warning", wxYES_NO), wxYES);
    // With no answer left a dialog is cancelled.
    EXPECT_EQ(wxMessageBox("Again?", "Message", wxYES_NO | wxCANCEL), wxCANCEL);
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{"Warning", "Message"}));
}

TEST(Harness, ManualClockMovesOnlyWhenAdvanced) {
    guitest::ManualClock clock;
    const auto source = clock.source();
    const std::int64_t start = source();
    guitest::settle();
    EXPECT_EQ(source(), start);
    clock.advance(std::chrono::milliseconds(101));
    EXPECT_EQ(source() - start, 101000);
}

// A window that keeps changing never comes to rest: settle gives up at its limit and says so; once the
// changes stop it comes to rest.
TEST(Harness, SettleWaitsUntilTheScreenIsStillWithinItsLimit) {
    guitest::TestFrame frame(wxSize(120, 80));
    frame.show();
    int red = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        red = (red + 37) % 256;
        frame.panel()->SetBackgroundColour(wxColour(red, 0, 0));
        frame.panel()->Refresh();
    });
    timer.Start(5);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(guitest::settle(std::chrono::milliseconds(200)));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    timer.Stop();
    EXPECT_TRUE(guitest::settle());
    EXPECT_EQ(guitest::pixel(guitest::grab(frame.panel()), 60, 40), wxColour(red, 0, 0));
}

TEST(Harness, WaitForGivesUpAtItsLimit) {
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(guitest::waitFor([] { return false; }, std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
}

} // namespace
