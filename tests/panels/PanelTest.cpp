/*
 * Builds parameter panels from descriptor maps inside a test frame, drives their controls with
 * clicks, typed text and hand-made events, and checks the grid layout, the stored values and the
 * change reports. Most panel tests share one fixture, which compares the panel's values with a
 * snapshot at each change callback and records which root value differs. Rebuilds are counted
 * through a documentation widget that is made once per build. Work that the panel defers, such as
 * a rebuild or a switch of type, takes effect when the test pumps events, so checks before and
 * after a pump mean different things. The later tests set up their own frames for themed widgets,
 * type alternatives, tree navigation and the free helper functions.
 */
#include "panels/BoolDescriptorGUI.h"
#include "panels/ChoiceDescriptorGUI.h"
#include "panels/ControlsCreator.h"
#include "panels/NumericDescriptorGUI.h"
#include "panels/OrvParamsPanel.h"
#include "panels/StringListDescriptorGUI.h"

#include "params/MathTypes.h"
#include "params/UnitsManager.h"
#include "widgets/DocumentationProvider.h"
#include "widgets/OrvCheckBox.h"
#include "widgets/OrvComboBox.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <sstream>

using namespace OrvaneWidgets;

namespace {

// Makes the smallest descriptor the tests need. A null name leaves out the "name" key and an empty
// default leaves out "default", so the code under test sees a missing key and not an empty value.
kt::parameter_map_t describe(const char* name, const char* bind, const char* type, boost::any def) {
    kt::parameter_map_t d;
    if (name) d["name"] = std::wstring(wxString(name).ToStdWstring());
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    if (!def.empty()) d["default"] = def;
    return d;
}

// One descriptor of every everyday type, and one whose visibility follows "advanced".
std::vector<kt::parameter_map_t> everyType() {
    // The order of this list is the order of the rows in the layout test, so adding or moving an
    // entry changes the expected cells and the row numbers after it.
    std::vector<kt::parameter_map_t> list;
    kt::parameter_map_t count = describe("Count", "count", "int", 3);
    count["min"] = 0;
    count["max"] = 100;
    // The unit is metres while the fixture selects the US set, so the stored numbers and the
    // numbers shown differ for this field.
    count["unit"] = std::wstring(L"m");
    list.push_back(count);
    kt::parameter_map_t opacity = describe("Opacity", "opacity", "float", 0.5f);
    opacity["min"] = 0.0f;
    opacity["max"] = 1.0f;
    opacity["control_type"] = std::string("slider");
    opacity["slider_size"] = 160;
    opacity["size"] = kt::math::vec2<int>(60, -1);
    list.push_back(opacity);
    list.push_back(describe("Scale", "scale", "double", 1.0));
    list.push_back(describe("Enabled", "enabled", "bool", true));
    kt::parameter_map_t mode = describe("Mode", "mode", "choice", std::string("normal"));
    // Each pair is the label shown and then the value stored. They differ in case, so a test can
    // see when a label is stored by mistake.
    mode["choices"] = std::vector<std::pair<std::string, std::string>>{{"Normal", "normal"}, {"Pen", "pen"}};
    list.push_back(mode);
    kt::parameter_map_t title = describe("Title", "title", "string", std::wstring(L"Alpha"));
    title["choices"] = std::vector<std::wstring>{L"Alpha", L"Beta"};
    title["callback_button"] = std::wstring(L"Browse");
    list.push_back(title);
    list.push_back(describe("More", "more", "separator", boost::any()));
    kt::parameter_map_t tags = describe("Tags", "tags", "string_list", std::vector<std::string>{"a", "b"});
    tags["size"] = wxSize(150, 80);
    list.push_back(tags);
    list.push_back(describe("Advanced", "advanced", "bool", false));
    kt::parameter_map_t detail = describe("Detail", "detail", "float", 2.0f);
    // Shown while "advanced" equals the value below. That bool defaults to false, so this control
    // exists from the start but takes no grid row until it is switched on.
    detail["visible_bool_cond"] = std::string("advanced");
    detail["visible_bool_cond_val"] = true;
    list.push_back(detail);
    list.push_back(describe(nullptr, "doc", "documentation", std::string("panel-help")));
    return list;
}

// Every build of the controls makes one documentation widget; counting them counts the builds.
struct BuildCounter {
    int builds = 0;
    BuildCounter() {
        // The provider is a single shared instance and the lambda captures this counter. The
        // destructor therefore puts empty callbacks back, or a later build would call into a
        // destroyed object.
        kt::wx::DocumentationProvider::instance()->setCallbacks(
            {},
            [this](wxWindow* parent) -> wxControl* {
                ++builds;
                return new wxButton(parent, wxID_ANY, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            },
            {});
    }
    ~BuildCounter() { kt::wx::DocumentationProvider::instance()->setCallbacks({}, {}, {}); }
};

// Names a window by its kind, with the text for labels and buttons, so that layouts can be
// compared as strings. A type not listed falls back to its wx class name, which makes an
// unexpected widget visible in a failure.
std::string describeWindow(wxWindow* w) {
    if (auto* t = dynamic_cast<wxStaticText*>(w)) return "label " + t->GetLabel().ToStdString();
    if (dynamic_cast<wxTextCtrl*>(w)) return "text";
    if (dynamic_cast<wxSlider*>(w)) return "slider";
    if (dynamic_cast<wxCheckBox*>(w)) return "check";
    if (dynamic_cast<wxChoice*>(w)) return "choice";
    if (dynamic_cast<wxStaticLine*>(w)) return "line";
    if (auto* b = dynamic_cast<wxButton*>(w)) return "button " + b->GetLabel().ToStdString();
    return wxString(w->GetClassInfo()->GetClassName()).ToStdString();
}

std::string describeSizer(wxSizer* sizer) {
    // A box is named without its contents, so the layout test does not depend on what a control
    // places inside its static box.
    if (dynamic_cast<wxStaticBoxSizer*>(sizer)) return "box";
    std::string out = "[";
    for (wxSizerItem* item : sizer->GetChildren()) {
        // The text starts with "[", so a length above 1 means that an item was already written and
        // a comma is due. An empty sizer gives "[]".
        if (out.size() > 1) out += ", ";
        out += item->IsWindow()  ? describeWindow(item->GetWindow())
               : item->IsSizer() ? describeSizer(item->GetSizer())
                                 : "space";
    }
    return out + "]";
}

// The grid as "row,column rows x columns: what", in row and column order.
std::vector<std::string> gridCells(wxGridBagSizer* grid) {
    // The position is kept as numbers beside the text because sorting the strings alone would put
    // "10,0" before "2,0".
    std::vector<std::pair<std::pair<int, int>, std::string>> cells;
    for (wxSizerItem* item : grid->GetChildren()) {
        // The cast holds because a wxGridBagSizer stores its children as wxGBSizerItem, which is
        // where position and span are found.
        auto* gb = static_cast<wxGBSizerItem*>(item);
        std::ostringstream s;
        s << gb->GetPos().GetRow() << "," << gb->GetPos().GetCol() << " " << gb->GetSpan().GetRowspan() << "x"
          << gb->GetSpan().GetColspan() << ": "
          << (item->IsWindow() ? describeWindow(item->GetWindow()) : describeSizer(item->GetSizer()));
        cells.push_back({{gb->GetPos().GetRow(), gb->GetPos().GetCol()}, s.str()});
    }
    std::sort(cells.begin(), cells.end());
    std::vector<std::string> out;
    for (const auto& c : cells)
        out.push_back(c.second);
    return out;
}

// A panel with every descriptor type at its default value. Reports hold changed values and not
// callback calls: a callback that finds nothing different adds no entry, while one that finds two
// differences adds two.
struct PanelFixture : ::testing::Test {
    guitest::TestFrame frame{wxSize(640, 760), "panel"};
    // Exists before SetUp builds the panel, so the first build is counted and tests start from
    // builds equal to 1.
    BuildCounter counter;
    OrvParamsPanel* panel = nullptr;
    boost::shared_ptr<kt::UnitsManager> units = boost::make_shared<kt::UnitsManager>();
    std::vector<std::pair<std::string, boost::any>> reports;
    std::vector<std::string> buttons;
    kt::parameter_map_t before;

    // The units and the callbacks are in place before the descriptors, so the first build already
    // shows feet. The snapshot is taken after that build; otherwise the first edit would report
    // each default as a change.
    void SetUp() override {
        units->setCurrentUnitsSet(L"US");
        panel = new OrvParamsPanel(
            frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN, 15, 0,
            0, 2, 5, "OrvParamsPanel",
            [this](const std::string& bind, ParamDescriptorGUI*) { buttons.push_back(bind); });
        panel->setUnitsManager(units);
        // Each report names the one root value that changed since the last one.
        panel->m_paramsChangedCallback = [this] {
            // Walks the present values and compares each with the snapshot. A key that is new
            // counts as changed, but one that has disappeared is not noticed. Replacing the
            // snapshot afterwards makes the next report relative to this one.
            const kt::parameter_map_t& now = panel->getParameters(false);
            for (const auto& entry : now) {
                auto old = before.find(entry.first);
                if (old == before.end() || !sameValue(old->second, entry.second))
                    reports.push_back({entry.first, entry.second});
            }
            before = now;
        };
        panel->m_layoutChangedCallback = [this] { frame->Layout(); };
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        panel->setDescriptors(everyType(), kt::parameter_map_t());
        before = panel->getParameters(false);
        frame.show();
        guitest::pump();
    }

    // boost::any has no comparison, so each type used by the descriptors is tried in turn.
    // Different types count as different, even for equal numbers. A type that is not listed
    // returns false and so is reported at each callback; a new descriptor type needs its line
    // here.
    static bool sameValue(const boost::any& a, const boost::any& b) {
        if (a.type() != b.type()) return false;
        if (a.empty()) return true;
        // The pointer form of any_cast gives null on a wrong type instead of throwing, which lets
        // the chain go on. The cast of b cannot throw, as both types were found equal above.
        if (auto* x = boost::any_cast<int>(&a)) return *x == boost::any_cast<int>(b);
        if (auto* x = boost::any_cast<float>(&a)) return *x == boost::any_cast<float>(b);
        if (auto* x = boost::any_cast<double>(&a)) return *x == boost::any_cast<double>(b);
        if (auto* x = boost::any_cast<bool>(&a)) return *x == boost::any_cast<bool>(b);
        if (auto* x = boost::any_cast<std::string>(&a)) return *x == boost::any_cast<std::string>(b);
        if (auto* x = boost::any_cast<std::wstring>(&a)) return *x == boost::any_cast<std::wstring>(b);
        if (auto* x = boost::any_cast<std::vector<std::wstring>>(&a))
            return *x == boost::any_cast<std::vector<std::wstring>>(b);
        if (auto* x = boost::any_cast<std::vector<std::string>>(&a))
            return *x == boost::any_cast<std::vector<std::string>>(b);
        return false;
    }

    // Gives null both when the bind has no control and when the control is of another class. Tests
    // look controls up again after a rebuild instead of relying on an older pointer.
    template <class T> T* control(const std::string& bind) {
        auto it = panel->getControls().find(bind);
        return it == panel->getControls().end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }

    void expectOneReport(const std::string& bind) {
        // The assertion leaves this helper before the first element is read, so an empty list
        // gives a failure message here and no access past the end.
        ASSERT_EQ(reports.size(), 1u) << "reports for " << bind;
        EXPECT_EQ(reports[0].first, bind);
    }
};

TEST_F(PanelFixture, LaysOutEveryTypeInTheGrid) {
    // Column 2 is for the unit, so the slider starts at column 3 even though Opacity has none.
    // Check boxes leave column 0 empty and carry their label beside the box. Detail is hidden and
    // uses no row, so the documentation button follows Advanced directly in row 9.
    const std::vector<std::string> expected = {
        "0,0 1x1: label Count",
        "0,1 1x1: text",
        "0,2 1x1: label ft",
        "1,0 1x1: label Opacity",
        "1,1 1x1: text",
        "1,3 1x3: slider",
        "2,0 1x1: label Scale",
        "2,1 1x1: text",
        "3,1 1x5: [check, label Enabled]",
        "4,0 1x1: label Mode",
        "4,1 1x5: [choice]",
        "5,0 1x1: label Title",
        "5,1 1x1: [text, choice, button Browse]",
        "6,0 1x1: [line, label More, line]",
        "7,0 1x3: box",
        "8,1 1x5: [check, label Advanced]",
        "9,0 1x4: button ?",
    };
    EXPECT_EQ(gridCells(panel->getGridSizer()), expected);
    EXPECT_FALSE(panel->getControls().at("detail")->isVisible()) << "hidden until Advanced is set";
    EXPECT_EQ(counter.builds, 1);
    guitest::capture(frame.get(), "every_type");
}

TEST_F(PanelFixture, ShowsStoredValuesInTheCurrentUnits) {
    kt::parameter_map_t values;
    // 10 m is about 32.8 ft, and the integer field shows it rounded as 33.
    values["count"] = 10;     // metres, shown in feet
    values["opacity"] = 0.25; // a double under a float: converted, not replaced by the default
    values["scale"] = 2.5;
    values["mode"] = std::string("Pen"); // the label, as older projects stored it
    // The literal is split because a hex escape takes as many hex digits as follow: written
    // together, the "e" would become part of \x9f. The bytes are UTF-8 in a narrow string,
    // although the default of this bind is a wide one.
    values["title"] = std::string("Gr\xc3\xbc\xc3\x9f"
                                  "e");
    // Wide strings under a bind whose default is a list of narrow ones; the control has to accept
    // both.
    values["tags"] = std::vector<std::wstring>{L"x", L"y", L"z"};
    values["unknown"] = 7;
    panel->setParameters(values);
    guitest::pump();
    EXPECT_EQ(control<NumericDescriptorGUI>("count")->m_textCtrl->GetValue(), "33");
    auto* opacity = control<NumericDescriptorGUI>("opacity");
    EXPECT_EQ(opacity->m_textCtrl->GetValue(), "0.25");
    EXPECT_EQ(static_cast<wxSlider*>(opacity->m_slider)->GetValue(), 63);
    EXPECT_EQ(boost::any_cast<float>(panel->getParameters(false).at("opacity")), 0.25f);
    EXPECT_EQ(boost::any_cast<std::string>(panel->getParameters(false).at("mode")), "pen");
    // Index 1 is the second choice, "Pen". The stored label was matched to its entry, and the map
    // now holds the value instead.
    EXPECT_EQ(static_cast<wxChoice*>(control<ChoiceDescriptorGUI>("mode")->m_choice)->GetSelection(), 1);
    EXPECT_EQ(control<StringDescriptorGUI>("title")->m_textCtrl->GetValue(),
              wxString::FromUTF8("Gr\xc3\xbc\xc3\x9f"
                                 "e"));
    EXPECT_EQ(control<StringListDescriptorGUI>("tags")->m_list->GetItemCount(), 3);
    EXPECT_EQ(panel->getParameters(false).count("unknown"), 0u) << "only described values are kept";
    EXPECT_TRUE(reports.empty()) << "showing values reports nothing";
}

TEST_F(PanelFixture, ReportsEachEditOnceWithItsBindAndValue) {
    // 42 ft is 12.8 m, which rounds to 13 for an int parameter.
    typeAndLeave(control<NumericDescriptorGUI>("count")->m_textCtrl, "42");
    expectOneReport("count");
    EXPECT_EQ(boost::any_cast<int>(reports[0].second), 13) << "42 ft stored as whole metres";
    reports.clear();

    // The same text converts to 13 again, equal to the snapshot, so there is no difference to
    // record.
    typeAndLeave(control<NumericDescriptorGUI>("count")->m_textCtrl, "42");
    EXPECT_TRUE(reports.empty()) << "leaving an unchanged field reports nothing";

    auto* opacity = control<NumericDescriptorGUI>("opacity");
    // The position travels in the event itself, and the event is sent straight to the control's
    // handler chain. This gives a fixed position without depending on how many pixels a drag
    // covers.
    wxCommandEvent slide(wxEVT_SLIDER, opacity->m_slider->GetId());
    slide.SetEventObject(opacity->m_slider);
    slide.SetInt(64);
    opacity->m_slider->GetEventHandler()->ProcessEvent(slide);
    expectOneReport("opacity");
    // Position 64 has to give exactly the 0.25 in the field, while storing 0.25 puts the slider at
    // 63 in the test before. The two directions are not exact inverses, so the text decides the
    // value.
    EXPECT_EQ(boost::any_cast<float>(reports[0].second), 0.25f) << "the value as the field shows it";
    EXPECT_EQ(opacity->m_textCtrl->GetValue(), "0.25");
    reports.clear();

    auto* scale = control<NumericDescriptorGUI>("scale");
    guitest::setFocus(scale->m_textCtrl);
    scale->m_textCtrl->SelectAll();
    // The trailing "x" must not reach the value. Return commits the entry without leaving the
    // field, and the text is then written again with two decimals.
    guitest::typeText("2.5x");
    guitest::key(WXK_RETURN);
    guitest::pump();
    expectOneReport("scale");
    EXPECT_EQ(boost::any_cast<double>(reports[0].second), 2.5);
    EXPECT_EQ(scale->m_textCtrl->GetValue(), "2.50");
    reports.clear();

    auto* enabled = control<BoolDescriptorGUI>("enabled");
    // Enabled defaults to true, so this first click clears it and the click on the label sets it
    // again.
    guitest::click(enabled->m_checkBox,
                   wxPoint(enabled->m_checkBox->GetSize().x / 2, enabled->m_checkBox->GetSize().y / 2));
    guitest::pump();
    expectOneReport("enabled");
    EXPECT_FALSE(boost::any_cast<bool>(reports[0].second));
    reports.clear();
    // The label beside the box ticks it as well.
    ASSERT_NE(enabled->m_label, nullptr);
    guitest::click(enabled->m_label, wxPoint(3, enabled->m_label->GetSize().y / 2));
    guitest::pump();
    expectOneReport("enabled");
    EXPECT_TRUE(boost::any_cast<bool>(reports[0].second));
    EXPECT_TRUE(static_cast<wxCheckBox*>(enabled->m_checkBox)->GetValue());
    reports.clear();

    auto* mode = control<ChoiceDescriptorGUI>("mode");
    auto* list = static_cast<wxChoice*>(mode->m_choice);
    // Setting the selection of a wxChoice from code sends no event, so the test selects the entry
    // first and then sends the event a user's choice would cause.
    list->SetSelection(1);
    wxCommandEvent choose(wxEVT_CHOICE, list->GetId());
    choose.SetEventObject(list);
    choose.SetInt(1);
    list->GetEventHandler()->ProcessEvent(choose);
    expectOneReport("mode");
    EXPECT_EQ(boost::any_cast<std::string>(reports[0].second), "pen") << "the value, never the label";
    reports.clear();

    auto* title = control<StringDescriptorGUI>("title");
    auto* presets = static_cast<wxChoice*>(title->m_choice);
    wxCommandEvent preset(wxEVT_CHOICE, presets->GetId());
    preset.SetEventObject(presets);
    // The presets are shifted by one, because entry 0 is the "..." line: 1 is Alpha and 2 is Beta.
    preset.SetInt(0);
    presets->GetEventHandler()->ProcessEvent(preset);
    EXPECT_TRUE(reports.empty()) << "the \"...\" entry does nothing";
    preset.SetInt(2);
    presets->GetEventHandler()->ProcessEvent(preset);
    expectOneReport("title");
    EXPECT_EQ(boost::any_cast<std::wstring>(reports[0].second), L"Beta");
    reports.clear();

    // The button reaches the button callback given to the panel's constructor, with the bind as
    // its argument. It is separate from the value reports, which stay empty.
    guitest::click(title->m_callbackButton, wxPoint(4, 4));
    guitest::pump();
    EXPECT_EQ(buttons, std::vector<std::string>{"title"});
    EXPECT_TRUE(reports.empty());

    auto* tags = control<StringListDescriptorGUI>("tags");
    wxCommandEvent add(wxEVT_BUTTON, tags->m_addButton->GetId());
    add.SetEventObject(tags->m_addButton);
    tags->m_addButton->GetEventHandler()->ProcessEvent(add);
    expectOneReport("tags");
    // With nothing selected the new item goes to the front. The stored type also changes here,
    // from the narrow default list to a wide one.
    EXPECT_EQ(boost::any_cast<std::vector<std::wstring>>(reports[0].second),
              (std::vector<std::wstring>{L"New item", L"a", L"b"}));
    reports.clear();

    // An in-place edit is reported once, after the list holds the new text.
    tags->m_list->SetItemText(1, "edited");
    wxListEvent edited(wxEVT_LIST_END_LABEL_EDIT, tags->m_list->GetId());
    edited.SetEventObject(tags->m_list);
    tags->m_list->GetEventHandler()->ProcessEvent(edited);
    EXPECT_TRUE(reports.empty()) << "not inside the list's own notification";
    guitest::pump();
    expectOneReport("tags");
    EXPECT_EQ(boost::any_cast<std::vector<std::wstring>>(reports[0].second),
              (std::vector<std::wstring>{L"New item", L"edited", L"b"}));

    EXPECT_EQ(counter.builds, 1) << "plain value changes rebuild nothing";
    const kt::parameter_map_t& changed = panel->getParameters(true);
    // Count, opacity, scale, enabled, mode, title and tags were edited. Enabled is among them
    // although it is back at its first value: an edited bind stays marked and is not compared with
    // its default.
    EXPECT_EQ(changed.size(), 7u);
    EXPECT_EQ(changed.count("detail"), 0u);
}

TEST_F(PanelFixture, RebuildsOnceAfterAVisibilityFlip) {
    auto* advanced = control<BoolDescriptorGUI>("advanced");
    auto* check = static_cast<wxCheckBox*>(advanced->m_checkBox);
    // SetValue sends no event, so the box is set first and the event that reports it follows.
    check->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, check->GetId());
    click.SetEventObject(check);
    click.SetInt(1);
    check->GetEventHandler()->ProcessEvent(click);
    expectOneReport("advanced");
    EXPECT_EQ(counter.builds, 1) << "never rebuilt inside the reporting control's handler";
    EXPECT_EQ(panel->getControls().at("advanced").get(), advanced);

    // The rebuild waits for the event loop. The second pump would also run a rebuild queued by the
    // first, so a count of 2 shows that one flip causes a single rebuild.
    guitest::pump();
    guitest::pump();
    EXPECT_EQ(counter.builds, 2);
    EXPECT_TRUE(panel->getControls().at("detail")->isVisible());
    const std::vector<std::string> cells = gridCells(panel->getGridSizer());
    // Detail takes row 9, which the documentation button had before, and pushes the button down to
    // row 10. The default of Detail and the edited Advanced both survive the rebuild.
    EXPECT_NE(std::find(cells.begin(), cells.end(), "9,0 1x1: label Detail"), cells.end());
    EXPECT_NE(std::find(cells.begin(), cells.end(), "10,0 1x4: button ?"), cells.end());
    EXPECT_EQ(boost::any_cast<float>(panel->getParameters(false).at("detail")), 2.0f);
    EXPECT_TRUE(boost::any_cast<bool>(panel->getParameters(false).at("advanced")));
    EXPECT_EQ(control<NumericDescriptorGUI>("count")->m_textCtrl->GetValue(), "10") << "3 m shown in feet";
    guitest::capture(frame.get(), "every_type_advanced");

    // A change that flips nothing queues no rebuild.
    reports.clear();
    // Detail is not named in a visibility condition, so its new value can be stored without
    // touching the layout.
    typeAndLeave(control<NumericDescriptorGUI>("detail")->m_textCtrl, "4");
    guitest::pump();
    expectOneReport("detail");
    EXPECT_EQ(counter.builds, 2);
}

TEST_F(PanelFixture, ValuesOfAnotherTypeRebuildAndAreRepaired) {
    // A copy, so the entry can be given a wrong type without changing the map held by the panel
    // before setParameters receives it.
    kt::parameter_map_t values = panel->getParameters(false);
    values["scale"] = std::string("not a number");
    panel->setParameters(values);
    guitest::pump();
    EXPECT_EQ(counter.builds, 2) << "a string under a double rebuilds";
    EXPECT_EQ(boost::any_cast<double>(panel->getParameters(false).at("scale")), 1.0) << "then the default";
    values = panel->getParameters(false);
    values["scale"] = 4.0;
    panel->setParameters(values);
    EXPECT_EQ(counter.builds, 2) << "fitting values only set the controls";
}

TEST(ThemedPanel, EveryTypeOnTheLibrarysWidgets) {
    // The comma expression runs the registration for its effect and yields true. As a static local
    // it runs once per process, even if the test is repeated.
    static const bool registered = (OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons"), true);
    (void)registered;
    // The flag is static and shared by all controls, and must be set before setDescriptors creates
    // them. Restore resets it on each way out, including a failed ASSERT, so later tests get
    // native widgets. It is declared before the frame and so runs after the frame is destroyed.
    ParamDescriptorGUI::m_bUseCustomControls = true;
    struct Restore {
        ~Restore() { ParamDescriptorGUI::m_bUseCustomControls = false; }
    } restore;
    guitest::TestFrame frame(wxSize(640, 520), "themed");
    auto theme = boost::make_shared<OrvGraphicLayout>(true, 1, 1);
    theme->installWindowPalette();
    frame->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::Background]);
    auto* panel = new OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, 15, 0, 0, 2,
                                     5, "OrvParamsPanel", button_callback_t());
    panel->setGraphicLayout(theme);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    panel->setDescriptors(everyType(), kt::parameter_map_t());
    int reports = 0;
    // Attached after the descriptors are set, so the total of 2 below comes from the slider and
    // the combo box alone.
    panel->m_paramsChangedCallback = [&reports] { ++reports; };
    frame.show();
    guitest::pump();
    const controls_t& controls = panel->getControls();
    auto* count = dynamic_cast<NumericDescriptorGUI*>(controls.at("count").get());
    EXPECT_NE(dynamic_cast<OrvTextCtrl*>(count->m_textCtrl), nullptr);
    auto* opacity = dynamic_cast<NumericDescriptorGUI*>(controls.at("opacity").get());
    auto* slider = dynamic_cast<OrvSlider*>(opacity->m_slider);
    ASSERT_NE(slider, nullptr);
    EXPECT_NE(dynamic_cast<OrvCheckBox*>(
                  dynamic_cast<BoolDescriptorGUI*>(controls.at("enabled").get())->m_checkBox),
              nullptr);
    auto* mode =
        dynamic_cast<OrvComboBox*>(dynamic_cast<ChoiceDescriptorGUI*>(controls.at("mode").get())->m_choice);
    ASSERT_NE(mode, nullptr);
    guitest::capture(frame.get(), "every_type_themed");

    // Moving the slider from code is not counted as a report; the track event that follows is what
    // stores the value.
    slider->setValue(64);
    wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 64);
    track.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ(boost::any_cast<float>(panel->getParameters(false).at("opacity")), 0.25f);
    wxCommandEvent chosen(wxEVT_COMBOBOX, mode->GetId());
    chosen.SetEventObject(mode);
    chosen.SetInt(1);
    mode->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(boost::any_cast<std::string>(panel->getParameters(false).at("mode")), "pen");
    EXPECT_EQ(reports, 2);
    // The set is ordered by name, so "mode" comes before "opacity" although the slider was used
    // first.
    EXPECT_EQ(panel->m_changedBinds, (std::set<std::string>{"mode", "opacity"}));
}

TEST(ParamsPanel, TypeChoiceSwitchesAlternativesOfOneBind) {
    guitest::TestFrame frame(wxSize(500, 300));
    auto* panel = new OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, 15, 0, 0, 2,
                                     5, "OrvParamsPanel", button_callback_t());
    int reports = 0;
    panel->m_paramsChangedCallback = [&reports] { ++reports; };
    kt::parameter_map_t asFloat = describe("Size", "size", "float", 1.5f);
    kt::parameter_map_t asText = describe("Size", "size", "string", std::wstring(L"auto"));
    // Two descriptors with the same bind become alternatives of one parameter. The first one is
    // shown, and a choice of type appears between the label and the field.
    panel->setDescriptors({asFloat, asText, describe("After", "after", "bool", false)},
                          kt::parameter_map_t());
    frame.show();
    // The field moves to column 2 to make room for the choice. Row 1 stays empty and After keeps
    // row 2 for both alternatives, so switching does not shift the rows below.
    const std::vector<std::string> expected = {"0,0 1x1: label Size", "0,1 1x1: choice", "0,2 1x1: text",
                                               "2,1 1x5: [check, label After]"};
    EXPECT_EQ(gridCells(panel->getGridSizer()), expected);
    ASSERT_EQ(panel->getTypeChoices().size(), 1u);
    // The second part of each entry is the choice window itself. Its two items follow the order of
    // the descriptors, so index 0 is the float and index 1 the string.
    auto* choice = static_cast<wxChoice*>(panel->getTypeChoices().begin()->second.second);
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetSelection(), 0);

    choice->SetSelection(1);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetEventObject(choice);
    pick.SetInt(1);
    // Switching replaces the control for this bind, so it waits until the handler has returned.
    // The pump below lets it run, which reports once and stores the default of the string
    // descriptor.
    choice->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(reports, 0) << "the switch runs after the choice's handler";
    guitest::pump();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(boost::any_cast<std::wstring>(panel->getParameters(false).at("size")), L"auto");
    EXPECT_NE(dynamic_cast<StringDescriptorGUI*>(panel->getControls().at("size").get()), nullptr);
    EXPECT_EQ(dynamic_cast<NumericDescriptorGUI*>(panel->getControls().at("size").get()), nullptr);
    EXPECT_EQ(gridCells(panel->getGridSizer()), expected) << "the same cells, the choice kept";
}

TEST(ParamsPanel, TreeShowsNestedMapsAndCarriesTheirEditsUp) {
    guitest::TestFrame frame(wxSize(600, 400));
    ParamDescriptorGUIStyle style;
    style.m_treeNavigation = 1;
    style.m_border = 2;
    auto* panel =
        new OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "OrvParamsPanel",
                           style, button_callback_t(), boost::function<void(wxWindow*)>());
    int reports = 0;
    panel->m_paramsChangedCallback = [&reports] { ++reports; };
    kt::parameter_map_t light = describe("Light", "light", "parameter_map", boost::any());
    // The type name is joined to the name for the tree item, giving "Light - Sun". The stored map
    // carries the same descriptor name, "sun", as this descriptor.
    light["type_name"] = std::wstring(L"Sun");
    light["__descriptor_name__"] = std::string("sun");
    kt::parameter_map_t power = describe("Power", "power", "float", 1.0f);
    power["min"] = 0.0f;
    power["max"] = 10.0f;
    light["parameter_map"] = std::vector<kt::parameter_map_t>{power};
    kt::parameter_map_t stored;
    stored["gain"] = 2.0f;
    stored["light"] = kt::parameter_map_t{{"__descriptor_name__", std::string("sun")}, {"power", 4.0f}};
    stored["stray"] = 1;
    panel->setDescriptors({describe("Gain", "gain", "float", 1.0f), light}, stored);
    frame.show();
    EXPECT_EQ(panel->getParameters(false).count("stray"), 0u) << "keys no descriptor describes are left out";

    wxTreeCtrl* tree = panel->getTreeCtrl();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->IsShown());
    wxTreeItemIdValue cookie;
    const wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(tree->GetItemText(item), "Light - Sun");

    // Selecting an item makes its nested map the one on show: the controls become those of
    // "light", and "gain" has no control until the root is selected again.
    tree->SelectItem(item);
    guitest::pump();
    EXPECT_EQ(panel->getTreePath(), std::vector<std::string>{"light"});
    ASSERT_EQ(panel->getControls().count("power"), 1u);
    EXPECT_EQ(panel->getControls().count("gain"), 0u);
    auto* field = dynamic_cast<NumericDescriptorGUI*>(panel->getControls().at("power").get());
    EXPECT_EQ(field->m_textCtrl->GetValue(), "4.00");

    // WriteText replaces the selected "4.00", and losing the focus commits the 7.
    guitest::setFocus(field->m_textCtrl);
    field->m_textCtrl->SelectAll();
    field->m_textCtrl->WriteText("7");
    guitest::killFocus(field->m_textCtrl);
    guitest::pump();
    EXPECT_EQ(reports, 1);
    const kt::parameter_map_t& root = panel->getParameters(false);
    // The edit made inside the nested level has to appear in the root map, next to the untouched
    // "gain" and the descriptor name, which has no control but must not be lost.
    const auto& nested = boost::any_cast<const kt::parameter_map_t&>(root.at("light"));
    EXPECT_EQ(boost::any_cast<float>(nested.at("power")), 7.0f);
    EXPECT_EQ(boost::any_cast<std::string>(nested.at("__descriptor_name__")), "sun");
    EXPECT_EQ(boost::any_cast<float>(root.at("gain")), 2.0f);
    // The changed bind is "power", and the filter for changed values looks up keys of the root
    // map, which has "light" but no "power".
    EXPECT_EQ(panel->getParameters(true).size(), 0u) << "a nested bind is not a key of the root map";

    tree->SelectItem(tree->GetRootItem());
    guitest::pump();
    EXPECT_TRUE(panel->getTreePath().empty());
    EXPECT_EQ(panel->getControls().count("gain"), 1u);
    // Minus one stands for no notebook page, as this panel navigates by its tree.
    EXPECT_EQ(panel->getSubpanelsNotebookSelection(), -1);
}

TEST(ParamsPanel, MultimapPostfixes) {
    std::vector<std::string> postfixes;
    const kt::parameter_map_t three{{"a", 1}, {"b", 2}, {"c", 3}};
    // Three items give four entries: an empty one first, then a number for each item by position.
    // The keys "a", "b" and "c" play no part.
    generateMultimapPostfixes(three, true, postfixes);
    EXPECT_EQ(postfixes, (std::vector<std::string>{"", " 1", " 2", " 3"}));
    // The vector still holds four entries from the call above and ends with one, so the function
    // replaces its output and does not append to it.
    generateMultimapPostfixes(three, false, postfixes);
    EXPECT_EQ(postfixes, std::vector<std::string>{""});
}

TEST(DescriptorControl, BaseControlHoldsAValueAndShowsNothing) {
    guitest::TestFrame frame;
    wxGridBagSizer grid;
    std::vector<std::string> binds;
    // The base class serves a type that has no control of its own: it keeps whatever value it is
    // given, adds nothing to the grid and passes changes on by bind.
    ParamDescriptorGUI base(
        describe("X", "x", "unknown_type", boost::any()),
        [&binds](const std::string& b) { binds.push_back(b); }, {}, nullptr, -1);
    base.createGUI(frame.get(), &grid, ParamDescriptorGUIStyle(), 0, 0, false);
    EXPECT_FALSE(base.isVisible());
    EXPECT_EQ(grid.GetItemCount(), 0u);
    base.set(std::vector<int>{1, 2});
    EXPECT_EQ(boost::any_cast<std::vector<int>>(base.get()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(base.closeChildWindows());
    EXPECT_FALSE(base.hasSubDlgOpen());
    EXPECT_FALSE(base.createDelayedGUI());
    // The flag asks for the delayed part of the control to be made. The first call clears it and
    // returns true, and the next one finds nothing left to do.
    base.m_delayedGUI = true;
    EXPECT_TRUE(base.createDelayedGUI());
    EXPECT_FALSE(base.createDelayedGUI());
    base.changed();
    EXPECT_EQ(binds, std::vector<std::string>{"x"});
    ParamDescriptorGUI unbound(kt::parameter_map_t(), {}, {}, nullptr, -1);
    EXPECT_NO_THROW(unbound.changed()) << "without a callback nothing is reported";
    // A type the creator does not handle gives a null pointer and no exception, so code that calls
    // it must check the result.
    EXPECT_EQ(ControlsCreator::createParamDescriptorGUI(
                  describe("S", "s", "irregular_spectrum", boost::any()), {}, {}, nullptr, -1, wxString()),
              nullptr);
}

TEST(LayoutHelpers, SizesSpansAndTextFields) {
    guitest::TestFrame frame;
    wxGridBagSizer grid;
    ParamDescriptorGUIStyle style;
    style.m_border = 2;
    // A size may be written in three forms: a wxSize, an integer vector or a list of two ints.
    // Each has to give the same 120 by 20 label.
    const std::vector<boost::any> forms = {wxSize(120, 20), kt::math::vec2<int>(120, 20),
                                           std::vector<boost::any>{120, 20}};
    for (const boost::any& form : forms) {
        kt::parameter_map_t d = describe("Label", "l", "string", boost::any());
        d["label_size"] = form;
        wxStaticText* label = nullptr;
        ASSERT_TRUE(addLabel(d, nullptr, frame.get(), &grid, style, 0, 0, false, false, 1, &label, false, 0));
        EXPECT_EQ(label->GetSize(), wxSize(120, 20));
    }
    wxSize size;
    kt::parameter_map_t odd;
    // A list of three elements and a list of doubles are both refused. The output is left
    // untouched, so it still equals the default size after both calls.
    odd["size"] = std::vector<boost::any>{1, 2, 3};
    EXPECT_FALSE(getSize(odd, "size", size, nullptr));
    odd["size"] = std::vector<boost::any>{1.0, 2.0};
    EXPECT_FALSE(getSize(odd, "size", size, nullptr));
    EXPECT_EQ(size, wxDefaultSize);
    // A descriptor without a name has no label, and false tells the caller that none was made. The
    // null output pointer is accepted as well.
    EXPECT_FALSE(addLabel(describe(nullptr, "n", "string", boost::any()), nullptr, frame.get(), &grid, style,
                          0, 0, false, false, 1, nullptr, true, 0));

    wxGBSpan span(1, 1);
    kt::parameter_map_t spanned;
    // The zero does not become a span of no columns, which a grid cell cannot have: the result is
    // two rows by one column.
    spanned["span"] = kt::math::vec2<int>(2, 0);
    EXPECT_TRUE(getSpan(spanned, span));
    EXPECT_EQ(span, wxGBSpan(2, 1));

    kt::parameter_map_t tall = describe("T", "t", "string", boost::any());
    tall["size"] = wxSize(200, 60);
    EXPECT_TRUE(
        addTextControl(tall, nullptr, frame.get(), &grid, style, 1, 0, true, true, true)->IsMultiLine());
    tall["size"] = wxSize(200, 20);
    // Read-only affects editing alone; the field still handles Return, as the flag below shows.
    tall["read_only"] = true;
    wxTextCtrl* single = addTextControl(tall, nullptr, frame.get(), &grid, style, 2, 0, false, true, true);
    EXPECT_FALSE(single->IsMultiLine());
    EXPECT_TRUE(single->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_FALSE(single->IsEditable());

    kt::parameter_map_t nested;
    // The list may hold values of mixed types. The string between the two maps is skipped without
    // an error, so three entries give two descriptors.
    nested["parameter_map"] =
        std::vector<boost::any>{kt::parameter_map_t{{"bind", std::string("a")}}, std::string("stray"),
                                kt::parameter_map_t{{"bind", std::string("b")}}};
    std::vector<kt::parameter_map_t> scratch;
    EXPECT_EQ(getSubDescriptors(nested, scratch).size(), 2u);
}

TEST(StringList, IconsComeFromTheResourceFolderWhichIsNeverMadeCurrent) {
    guitest::TestFrame frame;
    const wxString folder = wxFileName::CreateTempFileName("panels");
    // CreateTempFileName also creates the file, to reserve the name. It has to go before a folder
    // of the same name can be made.
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/icons", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // The icon is 8 by 8 so that the size of the button's bitmap shows whether it came from this
    // folder. No minus icon is written, which leaves the remove button to its stock image.
    wxImage icon(8, 8);
    icon.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
    ASSERT_TRUE(icon.SaveFile(folder + "/icons/paramsPanelPlus.png", wxBITMAP_TYPE_PNG));
    // Taken just before the control is built, to show that loading the icons leaves the working
    // directory of the process as it was.
    const wxString before = wxGetCwd();
    wxGridBagSizer grid;
    StringListDescriptorGUI list(describe("L", "l", "string_list", boost::any()), {}, {}, nullptr, folder);
    list.createGUI(frame.get(), &grid, ParamDescriptorGUIStyle(), 0, 0, false);
    EXPECT_EQ(wxGetCwd(), before);
    EXPECT_EQ(list.m_addButton->GetBitmapLabel().GetSize(), wxSize(8, 8));
    EXPECT_TRUE(list.m_removeButton->GetBitmapLabel().IsOk()) << "a stock image where the folder has none";
    EXPECT_EQ(list.getUsedCols(), 3);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(ParamsPanelEvent, TypeIsFixedAndClonesCarryTheCommand) {
    EXPECT_NE(static_cast<wxEventType>(ORV_PARAMS_PANEL_EVT), wxEVT_NULL);
    OrvParamsPanelEvent event(OrvParamsPanelEvent::VALUE_CHANGED, ORV_PARAMS_PANEL_EVT, 0);
    // wx clones an event to queue it for later handling, so a field that Clone left out would be
    // lost on the way. Clone returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* copy = dynamic_cast<OrvParamsPanelEvent*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_command, OrvParamsPanelEvent::VALUE_CHANGED);
    EXPECT_EQ(copy->GetEventType(), static_cast<wxEventType>(ORV_PARAMS_PANEL_EVT));
    EXPECT_EQ(copy->GetId(), 0);

    // Another command is ignored by the string list.
    std::vector<std::string> binds;
    StringListDescriptorGUI list(
        describe("L", "l", "string_list", boost::any()),
        [&binds](const std::string& b) { binds.push_back(b); }, {}, nullptr, wxString());
    // The value is cast from a number outside the command tested above, to stand for a command the
    // list does not know. It is sent first, so the single bind at the end can only come from the
    // VALUE_CHANGED event.
    OrvParamsPanelEvent other(static_cast<OrvParamsPanelEvent::Command>(2), ORV_PARAMS_PANEL_EVT, 0);
    list.ProcessEvent(other);
    EXPECT_TRUE(binds.empty());
    list.ProcessEvent(event);
    EXPECT_EQ(binds, std::vector<std::string>{"l"});
}

} // namespace
