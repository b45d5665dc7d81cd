#include "WidgetTest.h"

#include "widgets/OrvSlider.h"

#include <wx/sizer.h>

using OrvaneWidgets::OrvSlider;
using namespace std::chrono_literals;

namespace {

// A 210 x 30 slider from 0 to 100 at the top left of a frame; thumb 10 x 10.
class SliderTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        slider = new OrvSlider(frame.panel(), wxID_ANY, 0, 0, 100, wxPoint(0, 0), wxSize(210, 30));
        log.listen(slider, wxEVT_SCROLL_THUMBTRACK);
        log.listen(slider, wxEVT_SCROLL_THUMBRELEASE);
        log.listen(slider, wxEVT_SCROLL_CHANGED);
        log.listen(slider, wxEVT_SLIDER);
        frame.show();
    }
    void TearDown() override { ClockFixture::TearDown(); }
    std::vector<int> positions(wxEventType type) const {
        std::vector<int> out;
        for (const auto& e : log.events())
            if (e.type == type) out.push_back(e.position);
        return out;
    }

    guitest::TestFrame frame{wxSize(300, 120)};
    OrvSlider* slider = nullptr;
    widgettest::EventLog log;
};

TEST_F(SliderTest, DragPostsTrackEventsAtMostOncePer101MillisecondsAndReleaseAlways) {
    guitest::press(slider, wxPoint(5, 15));
    guitest::mouseMove(slider, wxPoint(30, 15));
    // The first motion of the first drag posts at once.
    EXPECT_EQ(positions(wxEVT_SCROLL_THUMBTRACK), std::vector<int>({12}));
    m_clock.advance(50ms);
    guitest::mouseMove(slider, wxPoint(55, 15));
    // Too soon for an event, but the value follows the pointer.
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBTRACK), 1u);
    EXPECT_EQ(slider->getValue(), 25);
    m_clock.advance(51ms);
    guitest::mouseMove(slider, wxPoint(105, 15));
    EXPECT_EQ(positions(wxEVT_SCROLL_THUMBTRACK), std::vector<int>({12, 50}));
    guitest::release(slider, wxPoint(105, 15));
    EXPECT_EQ(positions(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>({50}));
    // Never the native slider's other events.
    EXPECT_EQ(log.count(wxEVT_SCROLL_CHANGED) + log.count(wxEVT_SLIDER), 0u);

    // A press and release on the thumb without moving still reports the release.
    log.clear();
    slider->setValue(0);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetEventObject(slider);
        event.SetPosition(wxPoint(4, 15));
        slider->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(positions(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>({0}));
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBTRACK), 0u);
}

TEST_F(SliderTest, ClickOnTheTrackJumpsTheThumbThere) {
    // Without spin areas the ends of the track are track too.
    guitest::click(slider, wxPoint(150, 15));
    EXPECT_EQ(slider->getValue(), 75);
    guitest::click(slider, wxPoint(205, 15));
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_EQ(positions(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>({75, 100}));
    // Outside the central band as high as the thumb nothing happens.
    guitest::click(slider, wxPoint(100, 27));
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBRELEASE), 2u);
}

TEST_F(SliderTest, SpinAreasStepWithinTheRange) {
    slider->setSpinStep(5);
    EXPECT_EQ(slider->getSpinControlSize(), 10);
    slider->setValue(50);
    guitest::click(slider, wxPoint(3, 15));
    guitest::click(slider, wxPoint(3, 15));
    EXPECT_EQ(slider->getValue(), 40);
    guitest::click(slider, wxPoint(206, 15));
    EXPECT_EQ(slider->getValue(), 45);
    slider->setValue(100);
    guitest::click(slider, wxPoint(206, 15));
    EXPECT_EQ(slider->getValue(), 100);
    // A step of 0 keeps the areas and the value, and still reports.
    slider->setSpinStep(0);
    EXPECT_EQ(slider->getSpinControlSize(), 10);
    guitest::click(slider, wxPoint(3, 15));
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_EQ(positions(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>({45, 40, 45, 100, 100}));
}

TEST_F(SliderTest, LosingTheCaptureEndsTheDragWithoutARelease) {
    guitest::press(slider, wxPoint(5, 15));
    guitest::mouseMove(slider, wxPoint(45, 15));
    const int during = slider->getValue();
    wxMouseCaptureLostEvent lost(slider->GetId());
    lost.SetEventObject(slider);
    slider->ReleaseMouse();
    slider->GetEventHandler()->ProcessEvent(lost);
    // Released outside the central band: not a click either.
    guitest::release(slider, wxPoint(45, 29));
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBRELEASE), 0u);
    EXPECT_EQ(slider->getValue(), during);
}

TEST_F(SliderTest, EmptyRangeStaysAtTheMinimum) {
    auto* flat = new OrvSlider(frame.panel(), wxID_ANY, 7, 7, 7, wxPoint(0, 40), wxSize(210, 30));
    guitest::settle();
    wxRect thumb;
    flat->getThumbRect(thumb);
    EXPECT_EQ(thumb.x, 0);
    guitest::click(flat, wxPoint(150, 15));
    EXPECT_EQ(flat->getValue(), 7);
    flat->setValue(100);
    EXPECT_EQ(flat->getValue(), 7);
}

TEST_F(SliderTest, ThemedLook) {
    auto theme = widgettest::windowTheme();
    theme->initControl(static_cast<wxWindow*>(frame.panel()));
    theme->initControl(slider);
    slider->setThumbType(OrvSlider::ThumbRoundedRectangle);
    slider->setLabel("Opacity");
    slider->SetSize(wxSize(210, 40));
    slider->setValue(30);
    guitest::settle();
    const wxImage image = guitest::grab(slider);
    ASSERT_TRUE(image.IsOk());
    guitest::capture(slider, "slider_themed");
    // Thumb in slot 16, track in slot 15, spin arrows from the theme's spin size.
    EXPECT_GT(guitest::countPixels(image, theme->m_colours[OrvaneWidgets::OrvGraphicLayout::SliderThumb], 8),
              40);
    EXPECT_GT(guitest::countPixels(image, theme->m_colours[OrvaneWidgets::OrvGraphicLayout::SliderTrack], 8),
              100);
    EXPECT_EQ(slider->getSpinControlSize(), 10);
}

// The runs of columns that hold the thumb's colour (the arrows and the thumb), from left to right.
std::vector<std::pair<int, int>> thumbColouredRuns(const wxImage& image, const wxColour& thumb) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.GetWidth(); ++x) {
        bool inked = false;
        for (int y = 0; y < image.GetHeight() && !inked; ++y)
            inked = guitest::countPixels(image, wxRect(x, y, 1, 1), thumb, 60) > 0;
        if (!inked) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

TEST_F(SliderTest, TheThumbAtEitherEndKeepsAGapFromTheArrows) {
    auto theme = widgettest::windowTheme();
    theme->initControl(static_cast<wxWindow*>(frame.panel()));
    theme->initControl(slider);
    slider->setThumbType(OrvSlider::ThumbRoundedRectangle);
    const wxColour thumb = theme->m_colours[OrvaneWidgets::OrvGraphicLayout::SliderThumb];
    for (const int value : {0, 100}) {
        slider->setValue(value);
        guitest::settle();
        const wxImage image = guitest::grab(slider);
        ASSERT_TRUE(image.IsOk());
        guitest::capture(slider, "slider_end_" + std::to_string(value));
        const auto runs = thumbColouredRuns(image, thumb);
        ASSERT_EQ(runs.size(), 3u) << "the thumb at " << value << " runs into an arrow";
        EXPECT_GE(runs[1].first - runs[0].second - 1, 4)
            << "columns between the low arrow and the thumb at " << value;
        EXPECT_GE(runs[2].first - runs[1].second - 1, 4)
            << "columns between the thumb at " << value << " and the high arrow";
    }
    // The ends of the range are still reached by a drag to the arrows.
    slider->setValue(50);
    wxRect rect;
    slider->getThumbRect(rect);
    guitest::drag(slider, rect.GetPosition() + wxPoint(2, rect.height / 2), wxPoint(1, 15));
    EXPECT_EQ(slider->getValue(), 0);
    slider->getThumbRect(rect);
    guitest::drag(slider, rect.GetPosition() + wxPoint(2, rect.height / 2), wxPoint(209, 15));
    EXPECT_EQ(slider->getValue(), 100);
}

} // namespace
