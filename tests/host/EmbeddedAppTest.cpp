// The embedded application as the host starts it: its idle timer's ticks, delivered as the library
// delivers them, pump the library's events and lay the top window out only after a resize; the final drain
// at shutdown leaves nothing pending.
#include "StartedApp.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

namespace {

// A size no window of this process had before. The application remembers the last size it laid out,
// whichever top window had it, so a window of an earlier test (or repeat) could make a size look old.
wxSize freshSize() {
    static int made = 0;
    ++made;
    return wxSize(300 + made, 200 + made);
}

// A top window that counts its layouts; it is never shown, so no native event lays it out.
class CountingFrame : public wxFrame {
public:
    CountingFrame() : wxFrame(nullptr, wxID_ANY, "counting", wxDefaultPosition, freshSize()) {}
    bool Layout() override {
        ++layouts;
        return wxFrame::Layout();
    }
    int layouts = 0;
};

class EmbeddedApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startEmbeddedAppOnce());
        ASSERT_NE(host::embeddedAppTimerId(), 0);
    }
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
    }

    // One tick of a timer with the given id, handled by the application as the timer's own events are.
    static void tick(int id) {
        wxTimer timer(wxTheApp, id);
        wxTimerEvent event(timer);
        event.SetEventObject(wxTheApp);
        wxTheApp->ProcessEvent(event);
    }
    static void tick() { tick(host::embeddedAppTimerId()); }

    // Counts the library events run: one pass of event processing runs every event queued before it.
    void queueMark() {
        wxTheApp->CallAfter([this] { ++m_marks; });
    }

    CountingFrame* m_frame = nullptr;
    int m_marks = 0;
};

TEST_F(EmbeddedApp, ATickOfAnotherTimerDoesNothing) {
    m_frame = new CountingFrame;
    queueMark();
    wxTimer other(wxTheApp);
    ASSERT_NE(other.GetId(), host::embeddedAppTimerId());
    tick(other.GetId());
    EXPECT_EQ(m_marks, 0) << "an event pass ran";
    EXPECT_EQ(m_frame->layouts, 0) << "the top window was laid out";
    tick();
    EXPECT_EQ(m_marks, 1);
    EXPECT_EQ(m_frame->layouts, 1);
}

TEST_F(EmbeddedApp, WithoutATopWindowATickRunsOneEventPass) {
    ASSERT_EQ(wxTheApp->GetTopWindow(), nullptr);
    queueMark();
    tick();
    EXPECT_EQ(m_marks, 1);
    queueMark();
    queueMark();
    tick();
    EXPECT_EQ(m_marks, 3);
}

TEST_F(EmbeddedApp, TheTopWindowIsLaidOutOnlyAfterItsSizeChanged) {
    m_frame = new CountingFrame;
    ASSERT_EQ(wxTheApp->GetTopWindow(), m_frame);
    // The layouts a tick makes; a resize may lay the window out by itself as well.
    auto layoutsOfATick = [this] {
        const int before = m_frame->layouts;
        tick();
        return m_frame->layouts - before;
    };
    const wxSize first = m_frame->GetSize();
    EXPECT_EQ(layoutsOfATick(), 1) << "the first tick meets a size never laid out";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layoutsOfATick(), 0) << "an unchanged size is laid out again";
    m_frame->SetSize(freshSize());
    EXPECT_EQ(layoutsOfATick(), 1) << "the new size is not laid out";
    EXPECT_EQ(layoutsOfATick(), 0) << "the new size is not remembered";
    // Back to the first size is a change too.
    m_frame->SetSize(first);
    EXPECT_EQ(layoutsOfATick(), 1);
    EXPECT_EQ(layoutsOfATick(), 0);
}

TEST_F(EmbeddedApp, TheExitDrainRunsUntilNothingIsPending) {
    // Each event queues the next one, so a single pass would leave most of them behind.
    const int chain = 50;
    std::function<void()> next = [this, &next, chain] {
        if (++m_marks < chain) wxTheApp->CallAfter(next);
    };
    wxTheApp->CallAfter(next);
    host::exitEmbeddedApp();
    EXPECT_EQ(m_marks, chain);
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}

} // namespace
