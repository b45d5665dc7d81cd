#include "WidgetTest.h"

#include "widgets/OrvScrollBar.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <cmath>
#include <vector>

using OrvaneWidgets::OrvScrollBar;

namespace {

// A 200 x 300 scrolled window, 10 pixels per unit, with a vertical bar 12 pixels wide beside it. The bar is
// made with no size and laid out by a sizer after its target, as windows place it: it learns its length
// from its own resize, not from a call by hand.
class ScrollBarTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        target = new wxScrolledWindow(frame.panel(), wxID_ANY);
        target->SetMinSize(wxSize(200, 300));
        target->SetScrollRate(0, 10);
        target->SetVirtualSize(200, 1000);
        bar = new OrvScrollBar(frame.panel(), OrvScrollBar::Vertical, target, true);
        bar->SetMinSize(wxSize(12, -1));
        bar->setColors(wxColour(20, 20, 20), wxColour(200, 200, 200));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(target, 0);
        row->Add(bar, 0, wxEXPAND);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(row, 0);
        frame.panel()->SetSizer(column);
        frame.show();
        guitest::settle();
    }
    wxRect thumb() const {
        wxRect r;
        bar->getThumbRect(r);
        return r;
    }
    int viewStart() const {
        int x = 0, y = 0;
        target->GetViewStart(&x, &y);
        return y;
    }

    guitest::TestFrame frame{wxSize(260, 320)};
    wxScrolledWindow* target = nullptr;
    OrvScrollBar* bar = nullptr;
};

TEST_F(ScrollBarTest, TheLaidOutBarShowsAThumbForItsOwnLength) {
    ASSERT_EQ(bar->GetSize(), wxSize(12, 300));
    EXPECT_EQ(thumb(), wxRect(0, 0, 11, 39));
    guitest::mouseMove(bar, wxPoint(6, 20));
    guitest::settle();
    guitest::capture(frame.panel(), "scrollbar_laid_out");
    // Under the pointer the thumb is opaque: most of its rectangle is the thumb colour, and none below it.
    const wxImage image = guitest::grab(bar);
    EXPECT_GT(guitest::countPixels(image, wxRect(0, 0, 11, 39), wxColour(20, 20, 20), 2), 11 * 39 * 3 / 4);
    EXPECT_EQ(guitest::countPixels(image, wxRect(0, 60, 12, 240), wxColour(20, 20, 20), 2), 0);
    // Scrolled to 350 content pixels, the bar alone is laid out shorter: the thumb follows the bar's new
    // length, though nothing changed in the target. 200 pixels of track leave 160 of travel for 700.
    target->Scroll(0, 35);
    EXPECT_TRUE(guitest::waitFor([&] { return thumb().y == static_cast<int>(350 / (700.0 / 260)); }));
    bar->GetContainingSizer()->GetItem(bar)->SetFlag(0);
    bar->SetMinSize(wxSize(12, 200));
    frame.panel()->Layout();
    EXPECT_TRUE(guitest::waitFor([&] { return bar->GetSize() == wxSize(12, 200); }));
    EXPECT_TRUE(guitest::waitFor([&] { return thumb().y == 80; })) << "thumb at " << thumb().y;
    EXPECT_EQ(thumb().GetBottom(), 118);
}

TEST_F(ScrollBarTest, ThumbHasTheMinimumLengthAndDragScrollsTheTarget) {
    // Range 700 on a 300-pixel track: the thumb would be negative, so it is 40 long.
    EXPECT_EQ(thumb().y, 0);
    EXPECT_EQ(thumb().height, 39);
    EXPECT_DOUBLE_EQ(bar->getScale(), 700.0 / 260.0);
    guitest::drag(bar, wxPoint(6, 10), wxPoint(6, 140));
    // 130 bar pixels are 350 content pixels: 35 units.
    EXPECT_EQ(viewStart(), 35);
    EXPECT_EQ(thumb().y, 130);
    guitest::capture(frame.panel(), "scrollbar_dragged");
    // A drag past the end stops at the last position.
    guitest::drag(bar, wxPoint(6, 140), wxPoint(6, 600));
    EXPECT_EQ(thumb().GetBottom() + 1, 299);
    EXPECT_EQ(viewStart(), 70);
}

TEST_F(ScrollBarTest, ClicksOnTheTrackPageByOneThumbLength) {
    // The target scrolls by whole units; the thumb then settles where the target's position puts it.
    auto expectPaged = [this](int from, int length) {
        const int view = static_cast<int>(std::ceil((from + length) / 10.0 * bar->getScale()));
        const int settled = static_cast<int>(view * 10 / bar->getScale());
        // The bar re-reads the target after the target has repainted, which a busy server may delay.
        EXPECT_TRUE(guitest::waitFor([&] { return viewStart() == view && thumb().y == settled; }))
            << "view " << viewStart() << " (expected " << view << "), thumb " << thumb().y << " (expected "
            << settled << ")";
    };
    const int length = thumb().height;
    guitest::click(bar, wxPoint(6, 200));
    expectPaged(0, length);
    const int second = thumb().y;
    guitest::click(bar, wxPoint(6, 200));
    expectPaged(second, length);
    const int third = thumb().y;
    guitest::click(bar, wxPoint(6, 5));
    expectPaged(third, -length);
}

TEST_F(ScrollBarTest, FollowsTheTargetsOwnScrolling) {
    wxScrollWinEvent down(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
    down.SetEventObject(target);
    for (int i = 0; i < 26; ++i)
        target->GetEventHandler()->ProcessEvent(down);
    guitest::settle();
    EXPECT_EQ(viewStart(), 26);
    // 260 content pixels are 260 / scale bar pixels.
    EXPECT_EQ(thumb().y, static_cast<int>(260 / bar->getScale()));
}

// The wheel as the toolkit reports it, with these rotations in turn (a notch down is -120).
bool turnWheel(wxWindow* window, const std::vector<int>& rotations, wxMouseWheelAxis axis) {
    bool handled = true;
    for (int rotation : rotations) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(window);
        event.m_wheelAxis = axis;
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        handled = window->GetEventHandler()->ProcessEvent(event) && handled;
    }
    return handled;
}

// The wheel over the bar, or passed on to the target's parent (as GTK does from its own windows over the
// target), scrolls the target three units a notch along the bar, a smooth wheel's part notches adding up; it
// is left to others across the bar, away from the target, or with nothing to scroll.
TEST_F(ScrollBarTest, TheWheelScrollsTheTargetThreeUnitsANotch) {
    const struct {
        const char* what;
        bool toBar;
        wxPoint pointer;
        wxMouseWheelAxis axis;
        std::vector<int> rotations;
        int contentHeight;
        int units;
    } cases[] = {
        {"over the bar", true, {206, 150}, wxMOUSE_WHEEL_VERTICAL, {-240}, 1000, 6},
        {"over the target", false, {100, 150}, wxMOUSE_WHEEL_VERTICAL, {-240}, 1000, 6},
        {"half notches", false, {100, 150}, wxMOUSE_WHEEL_VERTICAL, {-60, -60}, 1000, 3},
        {"beside the target", false, {236, 150}, wxMOUSE_WHEEL_VERTICAL, {-240}, 1000, 0},
        {"across the bar", true, {206, 150}, wxMOUSE_WHEEL_HORIZONTAL, {-240}, 1000, 0},
        {"content that fits", false, {100, 150}, wxMOUSE_WHEEL_VERTICAL, {-240}, 250, 0},
    };
    for (const auto& c : cases) {
        target->SetVirtualSize(200, c.contentHeight);
        target->Scroll(0, 0);
        EXPECT_TRUE(guitest::waitFor([&] { return bar->hasThumb() == (c.contentHeight > 300); })) << c.what;
        guitest::mouseMove(frame.panel(), c.pointer);
        wxWindow* receiver = c.toBar ? static_cast<wxWindow*>(bar) : frame.panel();
        EXPECT_EQ(c.units != 0, turnWheel(receiver, c.rotations, c.axis)) << c.what;
        guitest::settle();
        EXPECT_EQ(viewStart(), c.units) << c.what;
        if (c.units == 0) continue;
        EXPECT_EQ(thumb().y, static_cast<int>(c.units * 10 / bar->getScale())) << c.what;
        // As many notches up bring it back.
        turnWheel(receiver, {120 * c.units / 3}, c.axis);
        guitest::settle();
        EXPECT_EQ(viewStart(), 0) << c.what;
        EXPECT_EQ(thumb().y, 0) << c.what;
    }
}

TEST_F(ScrollBarTest, ContentThatFitsHasNoThumb) {
    target->SetVirtualSize(200, 250);
    EXPECT_TRUE(guitest::waitFor([&] { return !bar->hasThumb(); }));
    guitest::click(bar, wxPoint(6, 200));
    guitest::drag(bar, wxPoint(6, 10), wxPoint(6, 100));
    EXPECT_EQ(viewStart(), 0);
    EXPECT_FALSE(bar->hasThumb());
}

} // namespace
