// The render progress window on the screen: the themed bar and its percentage, the preview the window
// grows and shrinks around, Cancel, and closing that only hides.
#include "GuiTest.h"

#include "ui/ProgressFrame.h"
#include "widgets/OrvGauge.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>

namespace {

// A window on a display of another scale than the test server's.
template <class Base> struct Scaled : Base {
    using Base::Base;
    double GetContentScaleFactor() const override { return scale; }
    double scale = 1.0;
};

wxImage gradient(int width, int height) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (unsigned char)(255 * x / width), (unsigned char)(255 * y / height), 200);
    return image;
}

class Progress : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        guitest::pump();
    }
    void make() {
        m_frame = new AnimationProgressFrame(
            nullptr, [this] { ++m_stops; }, nullptr);
    }

    AnimationProgressFrame* m_frame = nullptr;
    int m_stops = 0;
};

TEST_F(Progress, TheBarShowsTenthsOfAPercentInTheRenderColours) {
    make();
    EXPECT_EQ(m_frame->GetTitle(), "Animation Progress");
    EXPECT_EQ(m_frame->m_gauge->getRange(), 1000);
    const struct {
        float percent;
        int value;
    } steps[] = {{33.33f, 333}, {37.58f, 375}, {100.0f, 1000}, {150.0f, 1000}, {0.0f, 0}};
    for (const auto& step : steps) {
        m_frame->updateProgress(step.percent, "Rendering scenes");
        EXPECT_EQ(m_frame->progressValue(), step.value) << step.percent;
    }

    wxImage picture = gradient(320, 240);
    m_frame->updatePreview(picture, 320, 240);
    m_frame->updateProgress(37.58f, "Saving image");
    m_frame->Show();
    ASSERT_TRUE(guitest::waitShown(m_frame));
    guitest::capture(m_frame, "progress-window");
    // What is being done is written under the bar, in the window's text colour.
    EXPECT_EQ(m_frame->m_status->GetLabelText(), "Saving image");
    const wxImage status = guitest::grab(m_frame->m_status);
    ASSERT_TRUE(status.IsOk());
    EXPECT_GT(status.GetWidth(), 400);
    EXPECT_GT(guitest::countPixels(status, wxRect(0, 0, status.GetWidth(), status.GetHeight()),
                                   m_frame->m_status->GetForegroundColour(), 80),
              20)
        << "the text is drawn";

    const wxImage bar = guitest::grab(m_frame->m_gauge);
    ASSERT_TRUE(bar.IsOk());
    const wxColour green(60, 170, 60);
    const wxColour background = m_frame->GetBackgroundColour().ChangeLightness(50);
    const int row = bar.GetHeight() / 4;
    // The filled part is 37.5 % of the bar; the rest is the darker window colour.
    int filled = 0;
    for (int x = 0; x < bar.GetWidth(); ++x)
        if (guitest::pixel(bar, x, row) == green) ++filled;
    EXPECT_NEAR(filled, 0.375 * (bar.GetWidth() - 2), 3.0);
    EXPECT_EQ(guitest::pixel(bar, bar.GetWidth() - 3, row), background);
    // The percentage is written in the middle of the filled part.
    const wxRect fill(2, 2, filled - 2, bar.GetHeight() - 4);
    const int plain = guitest::countPixels(bar, fill, green, 0);
    EXPECT_LT(plain, fill.width * fill.height - 20);
    EXPECT_GT(plain, fill.width * fill.height / 2);

    // The preview shows the picture at the size asked for.
    const wxImage preview = guitest::grab(m_frame->m_preview);
    EXPECT_EQ(m_frame->m_preview->GetSize(), wxSize(320, 240));
    const wxColour corner = guitest::pixel(preview, preview.GetWidth() - 4, preview.GetHeight() - 4);
    EXPECT_GT(corner.Red(), 230);
    EXPECT_GT(corner.Green(), 220);
}

TEST_F(Progress, TheWindowFitsEachNewPreview) {
    make();
    m_frame->Show();
    ASSERT_TRUE(guitest::waitShown(m_frame));
    wxImage picture = gradient(64, 48);
    m_frame->updatePreview(picture, 400, 300);
    guitest::settle();
    const wxSize large = m_frame->GetSize();
    m_frame->updatePreview(picture, 160, 120);
    guitest::settle();
    const wxSize small = m_frame->GetSize();
    EXPECT_EQ(m_frame->m_preview->GetSize(), wxSize(160, 120));
    EXPECT_EQ(large.y - small.y, 180);
    // The window is never narrower than 500.
    EXPECT_GE(small.x, 500);
    EXPECT_GT(large.x, small.x - 1);
    // An image that is no image leaves an empty area of the size asked for.
    wxImage none;
    m_frame->updatePreview(none, 200, 100);
    EXPECT_FALSE(m_frame->m_preview->getBitmap().IsOk());
    EXPECT_EQ(m_frame->m_preview->GetSize(), wxSize(200, 100));
}

TEST_F(Progress, CancelStopsTheRenderAndClosingOnlyHides) {
    make();
    m_frame->Show();
    ASSERT_TRUE(guitest::waitShown(m_frame));
    guitest::click(m_frame->m_cancel, wxPoint(5, 5));
    EXPECT_EQ(m_stops, 1);
    // Hiding is the renderer's part, in its stop.
    EXPECT_TRUE(m_frame->IsShown());

    m_frame->Close();
    guitest::pump();
    EXPECT_FALSE(m_frame->IsShown());
    bool alive = false;
    for (wxWindow* window : wxTopLevelWindows)
        alive |= window == m_frame;
    EXPECT_TRUE(alive);
    m_frame->Show();
    EXPECT_TRUE(guitest::waitShown(m_frame));
    EXPECT_EQ(m_stops, 1);
}

TEST_F(Progress, DoubleSizeBitmapsFromAScaleAboveOneAndAHalf) {
    for (const auto& [scale, icon] : {std::pair<double, float>{1.0, 1.0f}, {1.5, 1.0f}, {2.0, 2.0f}}) {
        Scaled<wxFrame>* window = new Scaled<wxFrame>(nullptr, wxID_ANY, "scaled");
        window->scale = scale;
        EXPECT_EQ(getIconScale(window), icon) << scale;
        window->Destroy();
    }
    EXPECT_EQ(getIconScale(nullptr), 1.0f);

    auto* frame = new Scaled<AnimationProgressFrame>(
        nullptr, [] {}, nullptr);
    frame->scale = 2.0;
    m_frame = frame;
    wxImage picture = gradient(640, 480);
    frame->updatePreview(picture, 320, 240);
    const wxBitmap& shown = frame->m_preview->getBitmap();
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(shown.GetWidth(), 640);
    EXPECT_EQ(shown.GetHeight(), 480);
    EXPECT_EQ(shown.GetScaleFactor(), 2.0);
    EXPECT_EQ(frame->m_preview->GetSize(), wxSize(320, 240));
}

} // namespace

TEST_F(Progress, AWindowHiddenBeforeItReachedTheScreenStaysHidden) {
    make();
    m_frame->Show();
    m_frame->Show(false);
    guitest::settle();
    EXPECT_FALSE(m_frame->IsShown());
    EXPECT_FALSE(m_frame->IsShownOnScreen());
}
