// The file, float-vector and colour controls inside a parameter panel, driven by real events; the dialogs
// they open are answered by the test.
#include "panels/Blackbody.h"
#include "panels/ColorDescriptorGUI.h"
#include "panels/FileDescriptorGUI.h"
#include "panels/FloatVecDescriptorGUI.h"
#include "panels/OrvParamsPanel.h"

#include "params/DescriptorLookup.h"
#include "params/MathTypes.h"
#include "widgets/OrvColorCtrl.h"
#include "widgets/OrvColorPanel.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvTextCtrl.h"

#include "widgets/ClientData.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <wx/bmpbuttn.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

using namespace OrvaneWidgets;

namespace {

// Fills a parameter panel from one fixed set of descriptors and drives it with clicks, typed text
// and scripted dialog answers, then compares the reported bind, the stored value and what the
// control shows. The fixture's build() has to run before a control can be looked up, and
// watchBinds() after it wherever a test reads the reported bind. Reports pile up in the fixture
// until a test clears them. Themed or native look is a static flag shared by the whole process, so
// the fixture resets it at the end. A few tests need no panel and check size reading, blackbody
// colours and the icon files directly.
typedef kt::math::vec2<float> vec2;
typedef kt::math::vec3<float> vec3;
typedef kt::math::vec4<float> vec4;
typedef std::pair<float, float> kelvinGain;

// The tests find controls by bind, so each bind here is unique. What is left out matters as much
// as what is set: "picture" has no extensions, "colour" no default and "sun" no default, and tests
// check the fallback for each of these.
std::vector<kt::parameter_map_t> controls() {
    std::vector<kt::parameter_map_t> list;
    list.push_back(describe(L"Picture", "picture", "file"));
    kt::parameter_map_t images = describe(L"Image", "image", "file");
    images["extensions"] = std::wstring(L"PNG files (*.png)|*.png");
    list.push_back(images);
    kt::parameter_map_t folder = describe(L"Folder", "folder", "file");
    folder["control_type"] = std::string("folder");
    list.push_back(folder);
    kt::parameter_map_t locked = describe(L"Locked", "locked", "file");
    locked["read_only"] = true;
    list.push_back(locked);
    kt::parameter_map_t offset = describe(L"Offset", "offset", "vec2");
    // Limits per component: X runs from 0 to 1 and Y from -1 to 1. The differing minimums let a
    // test tell which component's limit was applied.
    offset["min"] = vec2(0, -1);
    offset["max"] = vec2(1, 1);
    offset["default"] = vec2(0.5f, 0);
    list.push_back(offset);
    kt::parameter_map_t position = describe(L"Position", "position", "vec3");
    // Plain floats instead of vectors, to cover one limit shared by all three components.
    position["min"] = 0.0f;
    position["max"] = 10.0f;
    list.push_back(position);
    list.push_back(describe(L"Colour", "colour", "color"));
    kt::parameter_map_t gained = describe(L"Light", "light", "gained_color");
    gained["default"] = std::make_pair(vec4(1, 1, 1, 1), 1.0f);
    list.push_back(gained);
    list.push_back(describe(L"Sun", "sun", "blackbody"));
    return list;
}

// One change as the panel announced it: the bind noted last and the value stored under it at that
// moment. The value is an empty any when the panel's map has no such bind.
struct Report {
    std::string bind;
    boost::any value;
};

// Holds the frame, the panel and the changes seen so far. The panel is a child window of the
// frame, which destroys it, so the raw pointer is not deleted here.
struct ControlsFixture : ::testing::Test {
    guitest::TestFrame frame{wxSize(560, 520), "controls"};
    OrvParamsPanel* panel = nullptr;
    std::vector<Report> reports;
    boost::shared_ptr<OrvGraphicLayout> theme;

    void build(bool themed, const std::vector<kt::parameter_map_t>& descriptors = controls()) {
        // Set before setDescriptors() below creates the controls, so that they are made in the
        // wanted look.
        ParamDescriptorGUI::m_bUseCustomControls = themed;
        panel = new OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxCLIP_CHILDREN, 15, 0, 0, 2, 5, "OrvParamsPanel",
                                   button_callback_t());
        if (themed) {
            // A function-local static is initialised once, so the icon folder is added once per
            // process however many themed tests run. The comma expression only gives the variable
            // a value, and the cast to void avoids an unused-variable warning.
            static const bool registered =
                (OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons"), true);
            (void)registered;
            // Kept in the fixture so that tests can compare pixels with the theme's colours. The
            // panel gets it before the descriptors.
            theme = boost::make_shared<OrvGraphicLayout>(true, 1, 1);
            theme->installWindowPalette();
            frame->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::Background]);
            panel->setGraphicLayout(theme);
        }
        // Runs inside the wrapper that watchBinds() installs, after the wrapper has noted the
        // bind. Without watchBinds() m_lastBind is empty, and the report names no control.
        panel->m_paramsChangedCallback = [this] {
            // The panel reports the root map; the test records which descriptor's control changed last.
            auto it = panel->getParameters(false).find(m_lastBind);
            reports.push_back(
                {m_lastBind, it == panel->getParameters(false).end() ? boost::any() : it->second});
        };
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The value map is empty, so the controls start from their descriptor's default or their
        // own fallback.
        panel->setDescriptors(descriptors, kt::parameter_map_t());
        frame.show();
        guitest::pump();
    }
    // The flag outlives the fixture. Left set, it would give themed controls to a later test that
    // does not set it itself.
    void TearDown() override { ParamDescriptorGUI::m_bUseCustomControls = false; }

    // Null both when the bind has no control and when the control is of another type. The pointer
    // holds only until the controls are rebuilt, so tests look it up again after a change that
    // rebuilds them.
    template <class T> T* control(const std::string& bind) {
        auto it = panel->getControls().find(bind);
        return it == panel->getControls().end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }
    // Throws when the bind is missing or the stored type is not exactly T, so a test using it
    // checks the type as well: a path has to be a std::wstring, not a std::string.
    template <class T> T value(const std::string& bind) {
        return boost::any_cast<T>(panel->getParameters(false).at(bind));
    }

    // Expects exactly one report since the last clear, so a control that announces a change twice
    // fails too. The assertion leaves only this helper, before reports[0] is read; the calling
    // test goes on.
    void expectReport(const std::string& bind) {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].bind, bind);
    }
    // Pumps events after the click, so that the handler and a dialog answered inside it are done
    // when this returns.
    void clickCentre(wxWindow* window) {
        const wxSize size = window->GetSize();
        guitest::click(window, wxPoint(size.x / 2, size.y / 2));
        guitest::pump();
    }
    // The bind that the last change callback came from: the panel passes it to its handler first.
    std::string m_lastBind;
    // Wraps the callback of each control that exists now. Rebuilt controls have new callbacks, so
    // this must be called again after a rebuild. Calling it twice on the same control is harmless:
    // both wrappers note the same bind and the innermost callback still runs once.
    void watchBinds() {
        for (const auto& entry : panel->getControls()) {
            ParamDescriptorGUI* c = entry.second.get();
            // Copied before the member is replaced and captured by value. A lambda that read
            // m_changeCallback when called would find itself there and recurse without end.
            change_callback_t inner = c->m_changeCallback;
            c->m_changeCallback = [this, inner](const std::string& bind) {
                // Noted first, because the inner callback leads to the panel's handler, which
                // reads m_lastBind.
                m_lastBind = bind;
                inner(bind);
            };
        }
    }
};

// The panels' descriptors give sizes in the toolkit's own type; the parameter library reads them too.
TEST(DescriptorSize, AToolkitSizeIsReadLikeAVector) {
    kt::parameter_map_t descriptor;
    // The -1 must come through unchanged in both types, as it marks a dimension left to the
    // toolkit.
    descriptor["size"] = wxSize(120, -1);
    EXPECT_EQ(kt::getDescriptorSize(descriptor), kt::math::vec2<int>(120, -1));
    descriptor["size"] = kt::math::vec2<int>(60, 20);
    EXPECT_EQ(kt::getDescriptorSize(descriptor), kt::math::vec2<int>(60, 20));
    // A value of neither size type gives (-1, -1) instead of an exception.
    descriptor["size"] = std::string("wide");
    EXPECT_EQ(kt::getDescriptorSize(descriptor), kt::math::vec2<int>(-1, -1));
}

// Takes one control through choosing, cancelling and clearing. Clearing must leave an empty string
// under the bind and not remove the entry, since value() would throw for a missing one.
TEST_F(ControlsFixture, FileBrowseStoresTheChosenPathAndClearEmptiesIt) {
    build(false);
    watchBinds();
    auto* picture = control<FileDescriptorGUI>("picture");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->m_browseButton, nullptr);
    // An existing file: the toolkit's chooser selects only what exists.
    const wxString chosen =
        wxFileName(LIMNEX_EXTENSION_DIR "/icons", "ow_ocb_ComboBoxArrow_16x16.png").GetFullPath();
    // Filled in while the dialog is up, because the checks run after the click has returned and
    // the dialog is closed.
    std::string wildcard, message;
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog* dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        // Cancels a dialog of an unexpected kind, so the test fails on its checks instead of
        // hanging.
        if (!files) return int(wxID_CANCEL);
        wildcard = files->GetWildcard().utf8_string();
        message = files->GetMessage().utf8_string();
        files->SetPath(chosen);
        // The toolkit's chooser selects the file once it has read the folder.
        guitest::waitFor([files] { return !files->GetPath().empty(); }, std::chrono::milliseconds(10000));
        return int(wxID_OK);
    });
    clickCentre(picture->m_browseButton);
    EXPECT_EQ(answers.titles().size(), 1u);
    EXPECT_EQ(message, "Select a file");
    EXPECT_EQ(wildcard, "all files (*.*)|*.*");
    expectReport("picture");
    EXPECT_EQ(value<std::wstring>("picture"), chosen.ToStdWstring());
    EXPECT_EQ(picture->m_textCtrl->GetValue(), chosen);

    reports.clear();
    answers.answer(wxID_CANCEL);
    clickCentre(picture->m_browseButton);
    EXPECT_TRUE(reports.empty()) << "a cancelled dialog changes nothing";
    EXPECT_EQ(value<std::wstring>("picture"), chosen.ToStdWstring());

    clickCentre(picture->m_clearButton);
    expectReport("picture");
    EXPECT_EQ(value<std::wstring>("picture"), std::wstring());
    EXPECT_TRUE(picture->m_textCtrl->GetValue().empty());
}

// The two answers are used in the order they are queued: the first for the image's dialog, the
// second for the folder's. A dialog of the wrong kind leaves the wildcard empty or the style 0,
// which the checks then catch.
TEST_F(ControlsFixture, FileDialogsFollowTheDescriptor) {
    build(false);
    guitest::DialogAnswers answers;
    std::string wildcard;
    long dirStyle = 0;
    answers.answer([&](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) wildcard = files->GetWildcard().utf8_string();
        return int(wxID_CANCEL);
    });
    answers.answer([&](wxDialog* dialog) {
        if (dynamic_cast<wxDirDialog*>(dialog)) dirStyle = dialog->GetWindowStyleFlag();
        return int(wxID_CANCEL);
    });
    clickCentre(control<FileDescriptorGUI>("image")->m_browseButton);
    EXPECT_EQ(wildcard, "PNG files (*.png)|*.png");
    clickCentre(control<FileDescriptorGUI>("folder")->m_browseButton);
    EXPECT_EQ(answers.titles().size(), 2u);
    EXPECT_TRUE(dirStyle & wxDD_DIR_MUST_EXIST) << "only existing folders";

    // Read-only has to block all three ways to change the path: typing, browsing and clearing.
    auto* locked = control<FileDescriptorGUI>("locked");
    EXPECT_FALSE(locked->m_textCtrl->IsEditable());
    EXPECT_FALSE(locked->m_browseButton->IsEnabled());
    EXPECT_FALSE(locked->m_clearButton->IsEnabled());
}

// The component controls have no bind of their own in the reports: an edit of one must be
// announced once under the vector's bind, with the other components kept.
TEST_F(ControlsFixture, VectorComponentsAreFloatControlsWithTheirOwnLimits) {
    build(false);
    watchBinds();
    auto* offset = control<FloatVec2DescriptorGUI>("offset");
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->m_subControls.size(), 2u);
    EXPECT_EQ(offset->m_subControls[0]->m_label->GetLabel(), "X");
    EXPECT_EQ(offset->m_subControls[1]->m_label->GetLabel(), "Y");
    EXPECT_EQ(value<vec2>("offset").x, 0.5f) << "the vector default";

    // Y's minimum is -1 and X's is 0, so -5 ending as -1 shows that Y used its own limit; with X's
    // it would have become 0.
    typeAndLeave(offset->m_subControls[1]->m_textCtrl, "-5");
    expectReport("offset");
    EXPECT_EQ(value<vec2>("offset").x, 0.5f) << "X unchanged";
    EXPECT_EQ(value<vec2>("offset").y, -1.0f) << "Y clamped to its own minimum";
    reports.clear();
    typeAndLeave(offset->m_subControls[0]->m_textCtrl, "7");
    EXPECT_EQ(value<vec2>("offset").x, 1.0f) << "X clamped to its own maximum";

    auto* position = control<FloatVec3DescriptorGUI>("position");
    ASSERT_EQ(position->m_subControls.size(), 3u);
    reports.clear();
    // Index 2 is Z, so 25 is cut to the shared maximum of 10 on the last component.
    typeAndLeave(position->m_subControls[2]->m_textCtrl, "25");
    expectReport("position");
    EXPECT_EQ(value<vec3>("position").z, 10.0f) << "a scalar maximum applies to every component";

    kt::parameter_map_t values = panel->getParameters(false);
    // A vec3 for a vec2 control. Taking its first two components would give X 3, cut to 1; the 0.5
    // expected below shows that the default replaces the whole value.
    values["offset"] = vec3(3, 3, 3);
    panel->setParameters(values);
    guitest::pump();
    EXPECT_EQ(value<vec2>("offset").x, 0.5f) << "a vector of another size becomes the default";
    offset = control<FloatVec2DescriptorGUI>("offset"); // a value of another type rebuilds the controls
    EXPECT_EQ(offset->m_subControls[0]->m_textCtrl->GetValue(), "0.50");
}

// Covers the stored alpha at three points: 0 with no default, 0.5 as set from outside, and 1 after
// a pick.
TEST_F(ControlsFixture, NativeColourButtonStoresThePickedColourOpaque) {
    build(false);
    watchBinds();
    const vec4 none = boost::any_cast<vec4>(control<ColorDescriptorGUI>("colour")->get());
    EXPECT_TRUE(none.x == 0 && none.y == 0 && none.z == 0 && none.w == 0) << "no default: (0, 0, 0, 0)";
    kt::parameter_map_t values = panel->getParameters(false);
    values["colour"] = vec4(1, 0, 0, 0.5f);
    panel->setParameters(values);
    guitest::pump();
    EXPECT_EQ(value<vec4>("colour").w, 0.5f) << "a stored alpha stays until the next pick";
    watchBinds(); // a value of another type rebuilds the controls
    // Only the clicks below should count, not anything reported while the value was set.
    reports.clear();
    auto* colour = control<ColorDescriptorGUI>("colour");
    guitest::DialogAnswers answers;
    answers.answer(wxID_CANCEL);
    clickCentre(colour->m_colourWidget);
    EXPECT_TRUE(reports.empty()) << "a cancelled dialog changes nothing";
    // The toolkit's dialog hands back the colour shown in it, which starts as the button's colour.
    wxColour offered;
    answers.answer([&offered](wxDialog* dialog) {
        if (auto* picker = dynamic_cast<wxColourDialog*>(dialog))
            offered = picker->GetColourData().GetColour();
        return int(wxID_OK);
    });
    // Accepts the red already offered. The colour stays the same, so the alpha going from 0.5 to 1
    // is what shows that the pick was stored.
    clickCentre(colour->m_colourWidget);
    ASSERT_EQ(answers.titles().size(), 2u);
    EXPECT_EQ(offered, wxColour(255, 0, 0));
    expectReport("colour");
    const vec4 picked = value<vec4>("colour");
    EXPECT_TRUE(picked.x == 1 && picked.y == 0 && picked.z == 0) << "the colour picked";
    EXPECT_EQ(picked.w, 1.0f) << "a pick stores alpha 1";
}

// The panels' native file and colour dialogs count as open while they are up, with the host's windows off
// around them.
TEST_F(ControlsFixture, TheNativeDialogsAreCountedWhileOpen) {
    build(false);
    for (wxWindow* opener : {control<FileDescriptorGUI>("picture")->m_browseButton,
                             control<ColorDescriptorGUI>("colour")->m_colourWidget}) {
        // The two lists are compared whole: one switch off while the dialog is up, then one switch
        // on after it. An extra, missing or swapped switch fails.
        const CountedDialog seen = countDialog([&] { clickCentre(opener); });
        EXPECT_EQ(seen.countWhileUp, 1) << opener->GetName();
        EXPECT_EQ(seen.whileUp, std::vector<bool>{false});
        EXPECT_EQ(seen.after, (std::vector<bool>{false, true}));
    }
}

TEST_F(ControlsFixture, ThemedSwatchOpensThePopupAndStoresEachChange) {
    build(true);
    watchBinds();
    auto* colour = control<ColorDescriptorGUI>("colour");
    ASSERT_TRUE(colour->m_customControl);
    // Measured on the swatch's parent, so the expected side follows that window's font instead of
    // a fixed pixel count.
    const int e = colour->m_colourWidget->GetParent()->GetTextExtent("X").y;
    EXPECT_EQ(colour->m_colourWidget->GetSize(), wxSize(e, e)) << "square, as high as X";
    guitest::click(colour->m_colourWidget, wxPoint(2, 2));
    guitest::pump();
    ASSERT_NE(colour->m_colorCtrl, nullptr);
    EXPECT_TRUE(colour->hasSubDlgOpen());
    EXPECT_EQ(ModalDialogs::open(), 1) << "the user picks in the pop-up as in a dialog";
    // Compared in screen coordinates, since the pop-up is not placed inside the panel. A swatch at
    // x 100 that is 15 wide puts the pop-up at 115.
    EXPECT_EQ(colour->m_colorCtrl->GetPosition().x,
              colour->m_colourWidget->GetScreenPosition().x + colour->m_colourWidget->GetSize().x)
        << "the pop-up opens to the right of the swatch";
    guitest::waitShown(colour->m_colorCtrl);
    guitest::capture(colour->m_colorCtrl, "colour_popup");

    // The pop-up's panel reports a change as the user's drag would.
    colour->m_colorCtrl->setRGB(vec3(0.5f, 0.25f, 1.0f));
    // Built by hand with the panel's id and object, so that it reaches the handler a real change
    // would. ProcessEvent runs that handler before it returns.
    wxCommandEvent event(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, colour->m_colorCtrl->getPanel()->GetId());
    event.SetEventObject(colour->m_colorCtrl->getPanel());
    event.SetInt(0);
    colour->m_colorCtrl->getPanel()->GetEventHandler()->ProcessEvent(event);
    guitest::pump();
    expectReport("colour");
    const vec4 stored = value<vec4>("colour");
    // Exactly 0.5 shows that the value did not pass through 8 bits, which would have made it
    // 127/255, about 0.498.
    EXPECT_EQ(stored.x, 0.5f) << "the plain colour keeps the pop-up's fraction";
    EXPECT_EQ(stored.w, 1.0f);
    // 0.5 * 255 is 127.5 and 0.25 * 255 is 63.75, cut to 127 and 63; rounding would give 128 and
    // 64.
    EXPECT_EQ(colour->m_colourWidget->GetBackgroundColour(), wxColour(127, 63, 255))
        << "the swatch truncates";
    EXPECT_TRUE(colour->m_colorCtrl->IsShown()) << "continuous: the pop-up stays open";
    // A rebuild destroys the swatch with its pop-up and then the control, which must not reach for it.
    panel->setDescriptors(controls(), kt::parameter_map_t());
    guitest::pump();
    // Looked up afresh, since the earlier pointer refers to a control that the rebuild destroyed.
    EXPECT_NE(control<ColorDescriptorGUI>("colour"), nullptr);
    EXPECT_EQ(ModalDialogs::open(), 0) << "the pop-up went with its swatch";
}

TEST_F(ControlsFixture, GainedColourShowsAndStoresTheGain) {
    build(true);
    watchBinds();
    kt::parameter_map_t values = panel->getParameters(false);
    values["light"] = std::make_pair(vec4(1, 0, 0, 1), 2.0f);
    panel->setParameters(values);
    guitest::pump();
    watchBinds();
    reports.clear();
    auto* light = control<GainedColorDescriptorGUI>("light");
    EXPECT_EQ(light->m_colourWidget->GetBackgroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(light->m_gain->m_textCtrl->GetValue(), "2.00");
    // Only the gain is edited, yet the stored value is the colour and gain together. The default
    // colour is white, so a green of 0 below shows that the red set above survived the edit.
    typeAndLeave(light->m_gain->m_textCtrl, "3");
    expectReport("light");
    const auto stored = value<std::pair<vec4, float>>("light");
    EXPECT_EQ(stored.first.x, 1.0f);
    EXPECT_EQ(stored.first.y, 0.0f);
    EXPECT_EQ(stored.second, 3.0f);
}

TEST_F(ControlsFixture, BlackbodyIsKelvinAndColoursTheSwatch) {
    build(true);
    watchBinds();
    auto* sun = control<BlackbodyDescriptorGUI>("sun");
    EXPECT_EQ(value<kelvinGain>("sun"), kelvinGain(6500.0f, 1.0f)) << "the fallback";
    EXPECT_EQ(sun->m_temperature->m_textCtrl->GetValue(), "6500.00");
    EXPECT_EQ(sun->m_temperature->m_unitLabel->GetLabel(), "K");
    // Agrees with the clamped 6500 K row of the table in the Blackbody test: 0.984 * 255 is about
    // 251.
    EXPECT_EQ(sun->m_colourWidget->GetBackgroundColour(), wxColour(255, 251, 255));
    // The lowest temperature with a colour of its own. From the same table, 0.521 * 255 is about
    // 133 and blue is 0.
    typeAndLeave(sun->m_temperature->m_textCtrl, "1667");
    expectReport("sun");
    EXPECT_EQ(value<kelvinGain>("sun"), kelvinGain(1667.0f, 1.0f)) << "stored as typed, in kelvin";
    EXPECT_EQ(sun->m_colourWidget->GetBackgroundColour(), wxColour(255, 133, 0));
    guitest::capture(frame.get(), "file_vector_colour_controls_themed");
}

TEST(Blackbody, ColoursAlongThePlanckianLocus) {
    struct Case {
        float kelvin;
        bool clamp;
        float r, g, b;
    };
    // The two 6500 K rows show what clamping does: 1.043 and 1.035 are each cut to 1 while green
    // stays 0.984. Scaling all three by the largest would have lowered green to about 0.943.
    const Case cases[] = {
        {6500, true, 1.0f, 0.984f, 1.0f},    {6500, false, 1.043f, 0.984f, 1.035f},
        {1667, true, 1.0f, 0.521f, 0.0f},    {3000, true, 1.0f, 0.845f, 0.273f},
        {10000, true, 0.873f, 0.994f, 1.0f},
    };
    for (const Case& c : cases) {
        float r, g, b;
        kt::image::blackbodyToRGB<float>(c.kelvin, r, g, b, c.clamp);
        // The tolerance of 0.002 is about half of one 8-bit step, 1/255.
        EXPECT_NEAR(r, c.r, 0.002f) << c.kelvin;
        EXPECT_NEAR(g, c.g, 0.002f) << c.kelvin;
        EXPECT_NEAR(b, c.b, 0.002f) << c.kelvin;
    }
    // Exact equality is meant here: a temperature outside 1667 to 25000 is first moved to the
    // nearer end, so both calls compute from the same number.
    float r1, g1, b1, r2, g2, b2;
    kt::image::blackbodyToRGB<float>(1000, r1, g1, b1, true);
    kt::image::blackbodyToRGB<float>(1667, r2, g2, b2, true);
    EXPECT_TRUE(r1 == r2 && g1 == g2 && b1 == b2) << "limited below";
    kt::image::blackbodyToRGB<float>(40000, r1, g1, b1, true);
    kt::image::blackbodyToRGB<float>(25000, r2, g2, b2, true);
    EXPECT_TRUE(r1 == r2 && g1 == g2 && b1 == b2) << "limited above";
}

// The button icons are drawn into the extension folder at build time, at their size and at twice it.
TEST(PanelIcons, AreDrawnAtBothSizes) {
    for (const auto& icon : {std::make_pair("ow_opp_browse", 16), std::make_pair("ow_opp_x", 16),
                             std::make_pair("ow_opp_plus", 24), std::make_pair("ow_opp_minus", 24),
                             std::make_pair("ow_opp_up", 24), std::make_pair("ow_opp_down", 24)})
        for (int scale : {1, 2}) {
            // The side is part of the file name, so a 16 pixel icon at scale 2 is looked for as
            // 32x32.
            const int side = icon.second * scale;
            const wxString file =
                wxString::Format(LIMNEX_EXTENSION_DIR "/icons/%s_%dx%d.png", icon.first, side, side);
            wxImage image;
            ASSERT_TRUE(image.LoadFile(file)) << file;
            EXPECT_EQ(image.GetSize(), wxSize(side, side)) << file;
            // Must stop the test here, because GetAlpha() returns null for an image without an
            // alpha channel and the counts below read through it.
            ASSERT_TRUE(image.HasAlpha()) << file;
            const unsigned char* alpha = image.GetAlpha();
            // Counts only fully opaque and fully transparent pixels; smoothed edges fall into
            // neither group.
            const int ink = int(std::count(alpha, alpha + side * side, 255));
            const int clear = int(std::count(alpha, alpha + side * side, 0));
            // Catches a blank or a solid picture. At side 16 there are 256 pixels, so more than 12
            // must be opaque and more than 64 clear.
            EXPECT_GT(ink, side * side / 20) << file;
            EXPECT_GT(clear, side * side / 4) << file;
        }
}

// Themed, the file control's buttons show the drawn icons in the theme's icon colour, whole: the toolkit's
// padding around them does not cut them.
TEST_F(ControlsFixture, ThemedFileButtonsShowTheDrawnIconsWhole) {
    build(true);
    auto* picture = control<FileDescriptorGUI>("picture");
    const wxColour ink = theme->m_colours[OrvGraphicLayout::ButtonIcon];
    for (const auto& button : {std::make_pair(picture->m_browseButton, "ow_opp_browse_16x16.png"),
                               std::make_pair(picture->m_clearButton, "ow_opp_x_16x16.png")}) {
        auto* bitmapButton = dynamic_cast<wxBitmapButton*>(button.first);
        ASSERT_NE(bitmapButton, nullptr);
        const auto* named = dynamic_cast<const kt::wx::ClientData*>(bitmapButton->GetClientObject());
        ASSERT_NE(named, nullptr) << "a drawn icon, not a stock image";
        EXPECT_EQ(named->value("original_bitmap_filename"), button.second);
        // Counts the icon-coloured pixels in the button's own bitmap first, then in a grab of the
        // button as drawn, with the same settings so that the two can be compared.
        const int drawn = guitest::countPixels(bitmapButton->GetBitmapLabel().ConvertToImage(), ink, 8);
        // Without this a bitmap with no icon pixels would pass the next check, as 0 >= 0.
        ASSERT_GT(drawn, 10);
        // Allows a tenth to be lost: of 40 pixels in the bitmap, at least 36 must show.
        EXPECT_GE(guitest::countPixels(guitest::grab(bitmapButton), ink, 8), drawn * 9 / 10) << button.second;
    }
}

// The picture of the native controls: every field in it is the toolkit's own, none a themed one.
TEST_F(ControlsFixture, ScreenshotNative) {
    build(false);
    int fields = 0;
    for (wxWindow* window : guitest::shownDescendants(panel)) {
        EXPECT_EQ(dynamic_cast<OrvTextCtrl*>(window), nullptr) << "a themed field";
        if (dynamic_cast<wxTextCtrl*>(window)) ++fields;
    }
    // The plain colour adds no text field. A descriptor with a text field added to controls()
    // changes this total.
    EXPECT_EQ(fields, 12) << "four paths, five vector components, a gain, a temperature and its gain";
    EXPECT_FALSE(guitest::capture(frame.get(), "file_vector_colour_controls_native").empty());
}

} // namespace
