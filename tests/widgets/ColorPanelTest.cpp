/*
 * Exercises the RGB/HSV conversions, the colour panel and the pop-up colour control with simulated
 * input, then reads back the colour, the control texts and the reported events. Both fixtures
 * listen for the colour-changed event. The panel tests log the integer it carries, 1 for a final
 * change and 0 for an intermediate one, while the pop-up tests only count it. Calling setRGB adds
 * no report, so tests use it to set a starting colour and expect entries from user actions alone.
 * The pop-up controls share a static history that outlives a test, so their fixture clears it
 * before and after.
 */
#include "WidgetTest.h"

#include "widgets/OrvColorCtrl.h"
#include "widgets/OrvColorPanel.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"

#include <wx/button.h>

#include <cmath>

using OrvaneWidgets::OrvColorCtrl;
using OrvaneWidgets::OrvColorPanel;
using vec3 = kt::math::vec3<float>;

namespace {

// The order matters, because the strip tests click by position: entry 2 is red, entry 6 cyan and
// entry 7, the last, magenta.
const std::list<vec3> kCommon{vec3(1, 1, 1), vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0),
                              vec3(0, 0, 1), vec3(1, 1, 0), vec3(0, 1, 1), vec3(1, 0, 1)};

// Compares each channel on its own with an absolute tolerance. The default of 1e-4 absorbs float
// rounding yet is far below one 8-bit step (1/255, about 0.0039), so an error of a single step
// still fails.
void expectColour(const vec3& actual, const vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ColourConversions, RgbAndHsvBothWays) {
    struct Case {
        vec3 rgb;
        float h, s, v;
    };
    // Hue is in degrees, saturation and value run from 0 to 1. For (0.2, 0.4, 0.4) the maximum is
    // 0.4 and the minimum 0.2, so v is 0.4, s is (0.4 - 0.2) / 0.4 = 0.5, and equal green and blue
    // put the hue at 180. Greys and black have no hue of their own, and the table fixes both h and
    // s at 0 for them.
    const Case cases[] = {
        {vec3(1, 0, 0), 0, 1, 1},
        {vec3(0, 1, 0), 120, 1, 1},
        {vec3(0, 0, 1), 240, 1, 1},
        {vec3(1, 0, 1), 300, 1, 1},
        {vec3(0.5f, 0.5f, 0.5f), 0, 0, 0.5f},
        {vec3(0, 0, 0), 0, 0, 0},
        {vec3(1, 0.5f, 0), 30, 1, 1},
        {vec3(0.2f, 0.4f, 0.4f), 180, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        float h, s, v;
        OrvaneWidgets::rgbToHsv(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-3) << c.rgb.x << "," << c.rgb.y << "," << c.rgb.z;
        EXPECT_NEAR(s, c.s, 1e-5);
        EXPECT_NEAR(v, c.v, 1e-5);
        // The way back starts from the table's values, not from the h, s, v just computed, so an
        // error in one direction cannot cancel one in the other.
        expectColour(OrvaneWidgets::hsvToRgb(c.h, c.s, c.v), c.rgb);
    }
    // 360 is the red sector again; a hue that is not a number gives grey.
    expectColour(OrvaneWidgets::hsvToRgb(360, 1, 1), vec3(1, 0, 0));
    // Saturation is 1 here, so the grey can only come from the handling of the hue; all three
    // channels take the value 0.3.
    expectColour(OrvaneWidgets::hsvToRgb(std::nanf(""), 1, 0.3f), vec3(0.3f, 0.3f, 0.3f));
}

// Holds one panel in a shown frame, with continuous reports switched on unless a test calls
// make(false). The panel is a child window, so its wxWidgets parent destroys it and the raw
// pointer needs no delete.
class ColorPanelTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        make(true);
    }
    // Replaces the panel from an earlier call, so a test can switch modes after SetUp has already
    // built one. The log is emptied last, so that nothing reported while the panel is built,
    // themed and shown counts in a test.
    void make(bool continuous) {
        if (panel) panel->Destroy();
        panel = new OrvColorPanel(frame.panel(), theme, kCommon, history, continuous);
        theme->initControl(static_cast<wxWindow*>(frame.panel()));
        panel->SetBackgroundColour(theme->m_colours[OrvaneWidgets::OrvGraphicLayout::Background]);
        panel->setGraphicLayout(*wxBLACK, wxColour(30, 30, 30), wxColour(96, 96, 96), wxColour(96, 96, 96),
                                wxColour(224, 224, 224));
        // Skip lets the event travel on to other handlers after it has been logged.
        panel->Bind(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, [this](wxCommandEvent& event) {
            reports.push_back(event.GetInt());
            event.Skip();
        });
        frame->SetClientSize(panel->GetSize());
        frame.show();
        reports.clear();
    }
    // Types into a field and presses Enter, as the user commits a value.
    void commit(OrvaneWidgets::OrvTextCtrl* field, const wxString& text) {
        // ChangeValue, unlike SetValue, sends no text event, so the Enter event below is the only
        // thing that can commit the text.
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(text);
        field->GetEventHandler()->ProcessEvent(enter);
        guitest::pump();
    }
    wxString text(OrvColorPanel::Channel c) const { return panel->field(c)->GetValue(); }
    // Moves the thumb first and then posts the scroll event, so the slider already holds the new
    // value when the event is handled. The event type decides whether the change counts as
    // intermediate or final; the default, a thumb release, is final.
    void slide(OrvColorPanel::Channel c, int value, wxEventType type = wxEVT_SCROLL_THUMBRELEASE) {
        panel->slider(c)->setValue(value);
        panel->slider(c)->postEvent(type);
        guitest::pump();
    }

    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme = widgettest::windowTheme();
    std::list<vec3> history;
    OrvColorPanel* panel = nullptr;
    std::vector<int> reports;
    // Last, so it goes first: the panel it takes down still reports into `reports` and reads `history`.
    guitest::TestFrame frame{wxSize(520, 300)};
};

TEST_F(ColorPanelTest, HexFieldTakesSixDigitsAndRewritesEverything) {
    commit(panel->hexField(), "00FF00");
    expectColour(panel->getRGB(), vec3(0, 1, 0));
    EXPECT_EQ(panel->hexField()->GetValue(), "00ff00");
    // Listed in Channel order: red, green and blue as 0 to 255, hue in degrees, saturation and
    // value in percent. The S and V sliders use another scale, 0 to 255, as the later tests show.
    const wxString expected[] = {"0", "255", "0", "120", "100", "100"};
    for (int c = 0; c < OrvColorPanel::ChannelCount; ++c)
        EXPECT_EQ(text(static_cast<OrvColorPanel::Channel>(c)), expected[c]) << "channel " << c;
    EXPECT_EQ(panel->slider(OrvColorPanel::H)->getValue(), 120);
    EXPECT_EQ(reports, std::vector<int>({1}));

    // Malformed or short texts change nothing and are replaced by the current colour.
    for (const char* typed : {"fff", "zzzzzz", "00ff000", ""}) {
        // The four texts are too short, not hexadecimal, one digit too long, and empty.
        commit(panel->hexField(), typed);
        expectColour(panel->getRGB(), vec3(0, 1, 0));
        EXPECT_EQ(panel->hexField()->GetValue(), "00ff00") << typed;
    }
    // The same colour again is no change either.
    commit(panel->hexField(), "00ff00");
    // Six commits have been made by now, but only the first changed the colour, so the log still
    // has its single entry.
    EXPECT_EQ(reports, std::vector<int>({1}));
}

TEST_F(ColorPanelTest, ChannelFieldsClampAndRestoreBadText) {
    panel->setRGB(vec3(0.2f, 0.2f, 0.2f));
    commit(panel->field(OrvColorPanel::R), "300");
    EXPECT_FLOAT_EQ(panel->getRGB().x, 1.0f);
    EXPECT_EQ(text(OrvColorPanel::R), "255");
    commit(panel->field(OrvColorPanel::G), "abc");
    EXPECT_FLOAT_EQ(panel->getRGB().y, 0.2f);
    // The restored text is the unchanged channel on the 8-bit scale: 0.2 * 255 = 51.
    EXPECT_EQ(text(OrvColorPanel::G), "51");
    commit(panel->field(OrvColorPanel::B), "-20");
    EXPECT_FLOAT_EQ(panel->getRGB().z, 0.0f);
    // 400 degrees clamp to 360, which is the red sector.
    panel->setRGB(vec3(0, 0.5f, 1));
    // The starting colour has saturation and value 1, so moving the hue alone must give pure red.
    commit(panel->field(OrvColorPanel::H), "400");
    expectColour(panel->getRGB(), vec3(1, 0, 0));
    // Four fields were committed but only three reports arrive: R, B and H changed the colour,
    // while the unreadable "abc" in G did not.
    EXPECT_EQ(reports, std::vector<int>({1, 1, 1}));
}

// Hue and saturation cannot be recovered from a black or grey RGB value, so the panel has to
// remember them separately. If they were read back from black after each commit, both would be 0
// and the final V of 100 would give white instead of green.
TEST_F(ColorPanelTest, HueAndSaturationSurviveOnBlackAndGrey) {
    panel->setRGB(vec3(0, 0, 0));
    commit(panel->field(OrvColorPanel::H), "120");
    EXPECT_LT(std::max({panel->getRGB().x, panel->getRGB().y, panel->getRGB().z}), 1e-5f);
    EXPECT_EQ(text(OrvColorPanel::H), "120");
    commit(panel->field(OrvColorPanel::S), "100");
    commit(panel->field(OrvColorPanel::V), "100");
    expectColour(panel->getRGB(), vec3(0, 1, 0));

    // A grey stays grey when its value moves.
    panel->setRGB(vec3(0.5f, 0.5f, 0.5f));
    // The V slider runs to 255, so 200 stands for a value of 200 / 255, about 0.784, in all three
    // channels.
    slide(OrvColorPanel::V, 200);
    const vec3 grey = panel->getRGB();
    EXPECT_FLOAT_EQ(grey.x, grey.y);
    EXPECT_FLOAT_EQ(grey.y, grey.z);
    EXPECT_NEAR(grey.x, 200 / 255.0f, 1e-5);
    // A hue typed on a grey gives the S slider a colour of that hue.
    commit(panel->field(OrvColorPanel::H), "240");
    // 255 is full saturation. The result is blue only if the typed 240 was kept while the colour
    // was still grey.
    slide(OrvColorPanel::S, 255);
    float h, s, v;
    OrvaneWidgets::rgbToHsv(panel->getRGB(), h, s, v);
    EXPECT_NEAR(h, 240, 0.01);
    EXPECT_NEAR(s, 1, 1e-5);
}

// Thumb tracking and the scroll-changed event report 0, and only the release reports 1. The colour
// and the field follow in either case, and the last position, 120, is what remains.
TEST_F(ColorPanelTest, SliderEventsReportIntermediateAndFinalChanges) {
    slide(OrvColorPanel::R, 100, wxEVT_SCROLL_THUMBTRACK);
    slide(OrvColorPanel::R, 110, wxEVT_SCROLL_CHANGED);
    slide(OrvColorPanel::R, 120, wxEVT_SCROLL_THUMBRELEASE);
    EXPECT_EQ(reports, std::vector<int>({0, 0, 1}));
    EXPECT_NEAR(panel->getRGB().x, 120 / 255.0f, 1e-6);
    EXPECT_EQ(text(OrvColorPanel::R), "120");
    // The H thumb stays where it was put, also on a grey whose hue reads as 0.
    panel->setRGB(vec3(0.5f, 0.5f, 0.5f));
    slide(OrvColorPanel::H, 90);
    EXPECT_EQ(panel->slider(OrvColorPanel::H)->getValue(), 90);
}

TEST_F(ColorPanelTest, WithoutContinuousReportsOnlyTheOkButtonReports) {
    make(false);
    ASSERT_NE(panel->okButton(), nullptr);
    commit(panel->hexField(), "123456");
    slide(OrvColorPanel::G, 10);
    // The controls still follow every change.
    EXPECT_EQ(text(OrvColorPanel::G), "10");
    // Gives late events time to arrive; without the wait, an empty log would prove little.
    guitest::settle();
    EXPECT_TRUE(reports.empty());
    guitest::click(panel->okButton(), wxPoint(5, 5));
    // One click gives exactly one final report, however many changes came before it.
    EXPECT_TRUE(guitest::waitFor([this] { return reports == std::vector<int>({1}); }));
}

// Hue grows clockwise on screen, where y points down: right is 0, below 90, left 180 and above
// 270. The press reports a final change, and the motions after it report intermediate ones. The
// release must not add another 1.
TEST_F(ColorPanelTest, DraggingOnTheRingReportsPressThenMotions) {
    ASSERT_TRUE(panel->hueBitmap().IsOk()) << "hue ring image missing";
    const wxSize size = panel->wheel()->GetSize();
    const wxPoint centre(size.x / 2, size.y / 2);
    // The ring image fills the circle, so half its width is the outer radius; the points used
    // below lie 4 pixels inside it.
    const int radius = panel->hueBitmap().GetWidth() / 2;
    // A fully saturated colour is needed, since on a grey rgbToHsv could not show the hue that was
    // picked.
    panel->setRGB(vec3(1, 0, 0));
    // No field holds the focus, whose loss would commit its rounded text.
    guitest::setFocus(panel->wheel());
    guitest::pump();
    reports.clear();
    guitest::press(panel->wheel(), centre + wxPoint(0, radius - 4)); // below the centre: hue 90
    float h, s, v;
    OrvaneWidgets::rgbToHsv(panel->getRGB(), h, s, v);
    EXPECT_NEAR(h, 90, 2);
    guitest::mouseMove(panel->wheel(), centre + wxPoint(-(radius - 4), 0)); // left: hue 180
    guitest::mouseMove(panel->wheel(), centre + wxPoint(0, -(radius - 4))); // above: hue 270
    guitest::release(panel->wheel(), centre + wxPoint(0, -(radius - 4)));
    OrvaneWidgets::rgbToHsv(panel->getRGB(), h, s, v);
    EXPECT_NEAR(h, 270, 2);
    guitest::pump();
    // Asks for the press and at least one motion, without fixing how many motion reports arrive.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 1);
    EXPECT_TRUE(std::all_of(reports.begin() + 1, reports.end(), [](int r) { return r == 0; }));

    // Between the ring and the square nothing happens.
    reports.clear();
    const vec3 before = panel->getRGB();
    // 65 percent of the radius, straight to the right, falls in the gap.
    guitest::click(panel->wheel(), centre + wxPoint(static_cast<int>(radius * 0.65), 0));
    expectColour(panel->getRGB(), before);
    EXPECT_TRUE(reports.empty());
}

// In the square, saturation grows from left to right and value from top to bottom. The starting
// dark blue supplies the hue of 240, which a click in the square must leave alone.
TEST_F(ColorPanelTest, SquareTopRowIsNearlyBlackAndBottomRowFullValue) {
    ASSERT_TRUE(panel->svBitmap().IsOk());
    const wxSize size = panel->wheel()->GetSize();
    const wxSize square = panel->svBitmap().GetSize();
    const wxPoint centre(size.x / 2, size.y / 2);
    panel->setRGB(vec3(0, 0, 0.5f));
    // One pixel inside the bottom right corner, so saturation and value come out close to 1 but
    // not exactly, hence the tolerance of 0.02.
    guitest::click(panel->wheel(), wxPoint(centre.x + square.x / 2 - 1, centre.y + square.y / 2 - 1));
    float h, s, v;
    OrvaneWidgets::rgbToHsv(panel->getRGB(), h, s, v);
    EXPECT_NEAR(v, 1, 0.02);
    EXPECT_NEAR(s, 1, 0.02);
    EXPECT_NEAR(h, 240, 0.5);
    guitest::click(panel->wheel(), wxPoint(centre.x, centre.y - square.y / 2 + 1));
    OrvaneWidgets::rgbToHsv(panel->getRGB(), h, s, v);
    EXPECT_LT(v, 0.02f);
}

TEST_F(ColorPanelTest, SwatchesPickColours) {
    panel->setRGB(vec3(0.3f, 0.3f, 0.3f));
    // The previous swatch of an empty history is white.
    guitest::click(panel->previousSwatch(), wxPoint(2, 2));
    expectColour(panel->getRGB(), vec3(1, 1, 1));
    // The current swatch changes nothing but still reports.
    guitest::click(panel->currentSwatch(), wxPoint(2, 2));
    expectColour(panel->getRGB(), vec3(1, 1, 1));
    // Right of the last whole swatch picks the last colour.
    OrvaneWidgets::ColorListPanel* strip = panel->commonStrip();
    guitest::click(strip, wxPoint(strip->GetSize().x - 1, 2));
    expectColour(panel->getRGB(), vec3(1, 0, 1));
    // One pixel into the third swatch: two swatch widths plus 1 gives entry 2, red.
    guitest::click(strip, wxPoint(strip->GetSize().x / 8 * 2 + 1, 2));
    expectColour(panel->getRGB(), vec3(1, 0, 0));
    // An empty history strip changes nothing.
    guitest::click(panel->historyStrip(), wxPoint(2, 2));
    expectColour(panel->getRGB(), vec3(1, 0, 0));
    guitest::pump();
    // Five clicks give five final reports. A click on a swatch or strip reports even when the
    // colour stays the same, unlike a repeated text in the hex field.
    EXPECT_EQ(reports, std::vector<int>({1, 1, 1, 1, 1}));
}

TEST_F(ColorPanelTest, NarrowStripStillPicksWithoutDividingByZero) {
    OrvaneWidgets::ColorListPanel* strip = panel->commonStrip();
    // Eight swatches in 5 pixels make a whole-number swatch width of 5 / 8 = 0, which must not be
    // used as a divisor.
    strip->SetSize(wxSize(5, strip->GetSize().y));
    for (int x : {0, 4}) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(strip);
        press.SetPosition(wxPoint(x, 1));
        strip->GetEventHandler()->ProcessEvent(press);
    }
    // The last press, at x = 4, lands on entry 6, cyan, which agrees with 4 * 8 / 5 = 6 in
    // integers.
    expectColour(panel->getRGB(), vec3(0, 1, 1));
}

TEST_F(ColorPanelTest, Screenshot) {
    panel->setRGB(vec3(0.2f, 0.5f, 0.8f));
    guitest::settle();
    const std::string path = guitest::capture(panel, "colorpanel");
    EXPECT_FALSE(path.empty());
    const wxImage image = guitest::grab(panel);
    // The current swatch shows the colour.
    EXPECT_GT(guitest::countPixels(image, wxColour(51, 128, 204), 1), 50);
}

// Builds two controls because the history is static: what one records, the other must show.
class ColorCtrlTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        OrvColorCtrl::m_history.clear();
        for (auto*& c : ctrls) {
            c = new OrvColorCtrl(frame.get(), theme, true);
            theme->initControl(c);
            c->Bind(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, [this](wxCommandEvent& e) {
                ++changes;
                e.Skip();
            });
        }
        frame.show();
    }
    void TearDown() override {
        OrvColorCtrl::m_history.clear();
        ClockFixture::TearDown();
    }
    // The way a colour swatch opens it, and the way a click elsewhere closes it.
    void open(OrvColorCtrl* c, const vec3& colour) {
        c->SetSize(40, 40, -1, -1);
        c->setRGB(colour);
        c->Show(true);
        guitest::waitShown(c);
        guitest::activate(c);
    }
    void clickElsewhere(OrvColorCtrl* c) {
        guitest::activate(c, false);
        guitest::pump();
    }

    guitest::TestFrame frame{wxSize(300, 200)};
    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme = widgettest::windowTheme();
    OrvColorCtrl* ctrls[2] = {};
    int changes = 0;
};

TEST_F(ColorCtrlTest, ClosingRecordsTheColourInTheSharedHistory) {
    open(ctrls[0], vec3(1, 0, 0));
    guitest::settle();
    guitest::capture(ctrls[0]->getPanel(), "colorctrl");
    // The pop-up shows its hue ring, found in the extension folder.
    EXPECT_GT(widgettest::ringPixels(guitest::grab(ctrls[0]->getPanel()->wheel())), 200);
    clickElsewhere(ctrls[0]);
    EXPECT_FALSE(ctrls[0]->IsShown());
    ASSERT_EQ(OrvColorCtrl::m_history.size(), 1u);
    // The same colour again is not appended twice.
    open(ctrls[0], vec3(1, 0, 0));
    clickElsewhere(ctrls[0]);
    EXPECT_EQ(OrvColorCtrl::m_history.size(), 1u);
    // The other control sees the history at its next showing.
    open(ctrls[1], vec3(0, 0, 1));
    // The previous swatch shows the newest history entry at the time of opening, here the red left
    // by the first control, not the blue now being edited.
    EXPECT_EQ(ctrls[1]->getPanel()->previousSwatch()->GetBackgroundColour(), wxColour(255, 0, 0));
    clickElsewhere(ctrls[1]);
    EXPECT_EQ(OrvColorCtrl::m_history.back(), vec3(0, 0, 1));
    // Closing is no change of colour.
    EXPECT_EQ(changes, 0);
}

TEST_F(ColorCtrlTest, HistoryKeepsTheNewestNine) {
    // Ten different reds from 0.0 to 0.9, recorded alternately by both controls. With nine kept,
    // the oldest, 0.0, drops off the front, leaving 0.1 first and 0.9 last.
    for (int i = 0; i < 10; ++i) {
        ctrls[i % 2]->setRGB(vec3(i / 10.0f, 0, 0));
        ctrls[i % 2]->Show(true);
        ctrls[i % 2]->Show(false);
    }
    ASSERT_EQ(OrvColorCtrl::m_history.size(), 9u);
    EXPECT_FLOAT_EQ(OrvColorCtrl::m_history.front().x, 0.1f);
    EXPECT_FLOAT_EQ(OrvColorCtrl::m_history.back().x, 0.9f);
    EXPECT_EQ(OrvColorCtrl::getTopLevelParent(nullptr), nullptr);
    // The search stops at the pop-up itself and does not go on to the frame that is its parent.
    EXPECT_EQ(OrvColorCtrl::getTopLevelParent(ctrls[0]->getPanel()), ctrls[0]);
}

} // namespace
