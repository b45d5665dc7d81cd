#include "WidgetTest.h"

#include "widgets/OrvScrollBar.h"

#include <wx/scrolwin.h>

#include <cmath>

using OrvaneWidgets::OrvScrollBar;

namespace {

// A 200 x 300 scrolled window, 10 pixels per unit, with a vertical bar 12 pixels wide beside it.
class ScrollBarTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        target = new wxScrolledWindow(frame.panel(), wxID_ANY, wxPoint(0, 0), wxSize(200, 300));
        target->SetScrollRate(0, 10);
        target->SetVirtualSize(200, 1000);
        bar = new OrvScrollBar(frame.panel(), OrvScrollBar::Vertical, target, true, wxID_ANY, wxPoint(200, 0),
                               wxSize(12, 300));
        bar->setColors(wxColour(20, 20, 20), wxColour(200, 200, 200));
        frame.show();
        bar->updateScroll();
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

TEST_F(ScrollBarTest, ContentThatFitsHasNoThumb) {
    target->SetVirtualSize(200, 250);
    guitest::settle();
    bar->updateScroll();
    EXPECT_FALSE(bar->hasThumb());
    guitest::click(bar, wxPoint(6, 200));
    guitest::drag(bar, wxPoint(6, 10), wxPoint(6, 100));
    EXPECT_EQ(viewStart(), 0);
    EXPECT_FALSE(bar->hasThumb());
}

} // namespace
