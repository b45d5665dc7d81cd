/*
 * Checks a text field that stays an enabled window when it is disabled, and changes its
 * editability and background instead. The state tests read the control back straight after each
 * call and never show the frame. The last test has a theme build the field inside a holder panel,
 * then shows it and reads a pixel from the grabbed picture. The fixture gives each test a fresh
 * frame, whose panel is the parent of what the test makes.
 */
#include "WidgetTest.h"

#include "widgets/OrvTextCtrl.h"

#include <wx/panel.h>
#include <wx/sizer.h>

using OrvaneWidgets::OrvGraphicLayout;
using OrvaneWidgets::OrvTextCtrl;

namespace {

class TextCtrlTest : public widgettest::ClockFixture {
protected:
    guitest::TestFrame frame{wxSize(300, 100)};
};

TEST_F(TextCtrlTest, DisablingShadesTheBackgroundAndKeepsTheWindowEnabled) {
    // The shade depends on the background: white and near-black turn darker (90), mid-grey turns
    // lighter (120).
    struct Case {
        wxColour background;
        wxColour shaded;
    };
    for (const Case& c : {Case{wxColour(255, 255, 255), wxColour(255, 255, 255).ChangeLightness(90)},
                          Case{wxColour(128, 128, 128), wxColour(128, 128, 128).ChangeLightness(120)},
                          Case{wxColour(20, 20, 20), wxColour(20, 20, 20).ChangeLightness(90)}}) {
        auto* text = new OrvTextCtrl(frame.panel(), wxID_ANY, "12");
        text->SetBackgroundColour(c.background);
        text->Enable(false);
        EXPECT_TRUE(text->IsEnabled());
        EXPECT_FALSE(text->IsEditable());
        EXPECT_EQ(text->GetBackgroundColour(), c.shaded);
        text->Enable(true);
        EXPECT_TRUE(text->IsEditable());
        // The exact colour set before must return; lightening the shaded colour again could miss
        // it through rounding.
        EXPECT_EQ(text->GetBackgroundColour(), c.background);
        text->Destroy();
    }
}

// The style makes this field read-only from the start, so enabling it again must not make it
// editable.
TEST_F(TextCtrlTest, ReadOnlyStaysReadOnlyAcrossEnable) {
    auto* text =
        new OrvTextCtrl(frame.panel(), wxID_ANY, "fixed", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    text->SetBackgroundColour(*wxWHITE);
    text->Enable(false);
    text->Enable(true);
    EXPECT_FALSE(text->IsEditable());
}

TEST_F(TextCtrlTest, CustomPaintBindsOnce) {
    auto* text = new OrvTextCtrl(frame.panel(), wxID_ANY);
    EXPECT_FALSE(text->customPaint());
    text->setCustomPaint(true);
    // A repeated call leaves the flag as the first one did.
    text->setCustomPaint(true);
    EXPECT_TRUE(text->customPaint());
    text->setCustomPaint(false);
    text->setCustomPaint(false);
    EXPECT_FALSE(text->customPaint());
}

TEST_F(TextCtrlTest, ThemeHolderFramesTheField) {
    auto theme = widgettest::windowTheme();
    theme->initControl(static_cast<wxWindow*>(frame.panel()));
    OrvTextCtrl* text = nullptr;
    wxPanel* holder = theme->createOrvTextCtrl(frame.panel(), &text, 0, wxSize(120, -1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetParent(), holder);
    EXPECT_EQ(holder->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::FieldFrame]);
    EXPECT_EQ(text->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::Field]);
    EXPECT_EQ(holder->GetSizer()->GetItem(static_cast<size_t>(0))->GetBorder(), theme->m_textCtrlBorder);
    text->ChangeValue("0.75");
    holder->Move(10, 10);
    holder->Fit();
    frame.show();
    guitest::capture(holder, "textctrl_themed");
    const wxImage image = guitest::grab(holder);
    // The corner pixel lies in the sizer border around the field, so it shows the holder's own
    // background.
    EXPECT_EQ(guitest::pixel(image, 0, 0), theme->m_colours[OrvGraphicLayout::FieldFrame]);
}

} // namespace
