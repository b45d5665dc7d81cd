/*
 * Checks the gauge and the static bitmap by what they paint: each test changes a control, lets the
 * window settle, grabs its picture and counts pixels of a known colour. The fixture puts one
 * themed gauge on a shown panel for every test. The static bitmap tests add their own controls
 * below it on the same panel.
 */
#include "WidgetTest.h"

#include "widgets/OrvGauge.h"
#include "widgets/wxHelpers.h"

using OrvaneWidgets::OrvGauge;
using OrvaneWidgets::OrvStaticBitmap;

namespace {

class GaugeTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        // Range 100 on a width of 202 makes the arithmetic easy: a full bar is 200 pixels, so each
        // unit is 2 pixels and the remaining 2 are not filled.
        gauge = new OrvGauge(frame.panel(), wxID_ANY, 100, wxPoint(10, 10), wxSize(202, 20));
        // The cast selects the overload for a general window; the static type of the argument
        // decides which styling is applied.
        theme->initControl(static_cast<wxWindow*>(frame.panel()));
        theme->initControl(gauge);
        frame.show();
    }
    // Pixels of the bar colour along the middle row of the gauge.
    int filledPixels() {
        guitest::settle();
        const wxImage image = guitest::grab(gauge);
        return guitest::countPixels(image, wxRect(0, 10, image.GetWidth(), 1), bar(), 2);
    }
    wxColour bar() const {
        using L = OrvaneWidgets::OrvGraphicLayout;
        // This has to be the same half-way mix that the gauge paints with, otherwise
        // filledPixels() finds no bar at all.
        return kt::wx::interpolate(theme->m_colours[L::ToolToggled], theme->m_colours[L::ButtonBackground],
                                   0.5);
    }

    guitest::TestFrame frame{wxSize(300, 100)};
    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme = widgettest::windowTheme();
    // Owned by the panel, its parent window, which deletes it; the fixture must not.
    OrvGauge* gauge = nullptr;
};

TEST_F(GaugeTest, FillsItsShareOfTheBar) {
    struct Case {
        int value;
        int filled;
    };
    // Two pixels per unit: 42 gives 84. A value below zero draws the same as 0.
    for (const Case& c : {Case{0, 0}, Case{42, 84}, Case{50, 100}, Case{100, 200}, Case{-5, 0}}) {
        gauge->setValue(c.value);
        EXPECT_EQ(filledPixels(), c.filled) << "value " << c.value;
    }
    // A value above the range is stored as the range itself, so both the getter and the picture
    // show 100.
    gauge->setValue(150);
    EXPECT_EQ(gauge->getValue(), 100);
    EXPECT_EQ(filledPixels(), 200);
}

TEST_F(GaugeTest, PercentageOnlyWhenItFitsAndBelowFull) {
    gauge->showPercentage(true);
    gauge->SetForegroundColour(*wxBLACK);
    gauge->setValue(42);
    guitest::settle();
    const wxImage partial = guitest::grab(gauge);
    guitest::capture(gauge, "gauge_42");
    EXPECT_GT(guitest::countPixels(partial, *wxBLACK, 60), 10);
    gauge->setValue(100);
    guitest::settle();
    EXPECT_EQ(guitest::countPixels(guitest::grab(gauge), *wxBLACK, 60), 0);
    gauge->setValue(3);
    guitest::settle();
    EXPECT_EQ(guitest::countPixels(guitest::grab(gauge), *wxBLACK, 60), 0) << "3% does not fit in 6 pixels";
}

TEST_F(GaugeTest, EmptyRangeDrawsAnEmptyBar) {
    // A negative range becomes 0, which leaves no share to compute: the bar must stay empty and no
    // percentage may appear, even though it is switched on.
    gauge->setRange(-3);
    EXPECT_EQ(gauge->getRange(), 0);
    gauge->showPercentage(true);
    gauge->setValue(0);
    EXPECT_EQ(filledPixels(), 0);
    EXPECT_EQ(guitest::countPixels(guitest::grab(gauge), *wxBLACK, 60), 0);
}

TEST_F(GaugeTest, StaticBitmapPaintsItsBitmapAndKeepsItsMinimum) {
    wxImage red(12, 8);
    red.SetRGB(wxRect(0, 0, 12, 8), 220, 0, 0);
    auto* bitmap =
        new OrvStaticBitmap(frame.panel(), wxID_ANY, wxBitmap(red), wxPoint(10, 40), wxSize(30, 4));
    bitmap->SetSize(wxSize(30, 20));
    // The minimum takes the larger figure on each axis, from the size first asked for (30x4) and
    // the bitmap (12x8): 30x8. The later SetSize does not raise it to 20.
    EXPECT_EQ(bitmap->GetMinSize(), wxSize(30, 8));
    guitest::settle();
    // An exact count shows that the bitmap is painted once and unstretched in the larger 30x20
    // control.
    EXPECT_EQ(guitest::countPixels(guitest::grab(bitmap), wxColour(220, 0, 0)), 12 * 8);
}

TEST_F(GaugeTest, StaticBitmapWithoutABitmapPaintsOnlyItsBackground) {
    // A neighbour paints through the same kind of buffer first; none of its picture may show in the other.
    wxImage red(50, 50);
    red.SetRGB(wxRect(0, 0, 50, 50), 220, 0, 0);
    auto* shown =
        new OrvStaticBitmap(frame.panel(), wxID_ANY, wxBitmap(red), wxPoint(10, 40), wxSize(50, 50));
    auto* empty = new OrvStaticBitmap(frame.panel(), wxID_ANY, wxNullBitmap, wxPoint(80, 40), wxSize(50, 50));
    empty->SetBackgroundColour(wxColour(0, 0, 200));
    guitest::settle();
    for (wxWindow* window : {static_cast<wxWindow*>(shown), static_cast<wxWindow*>(empty)}) {
        window->Refresh();
        // Update() paints at once, so the red control is certain to be painted before the empty
        // one.
        window->Update();
    }
    guitest::settle();
    guitest::capture(frame.panel(), "staticbitmap_without_bitmap");
    EXPECT_EQ(guitest::countPixels(guitest::grab(shown), wxColour(220, 0, 0)), 50 * 50);
    EXPECT_EQ(guitest::countPixels(guitest::grab(empty), wxColour(0, 0, 200)), 50 * 50);
}

} // namespace
