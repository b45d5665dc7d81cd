// Nested parameter maps and the parameter dialogs: a map three levels deep edited in place, on notebook
// pages and in a pop-up dialog, each change reaching the top panel's owner under the top bind.
#include "panels/NumericDescriptorGUI.h"
#include "panels/OrvParamsDlg.h"
#include "panels/OrvParamsPanel.h"
#include "panels/ParameterMapDescriptorGUI.h"

#include "params/Descriptors.h"
#include "params/Equality.h"
#include "widgets/OrvScrollBar.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

using namespace OrvaneWidgets;

namespace {

// Exercises panels whose controls hold further panels: maps nested three deep, lists of maps, and
// maps edited in a separate dialog. Small helpers build the nested descriptors, the fixture shows
// them and records which binds report, and the tests edit an inner control and read the result
// back from the top panel's map. Values also travel down, from setParameters to the deepest
// control. Tests that edit inside a dialog register an answer before the click that opens it, and
// do their edits in that answer's callback.
kt::parameter_map_t nestedMap(const wchar_t* name, const char* bind, const std::string& style,
                              std::vector<kt::parameter_map_t> subs) {
    kt::parameter_map_t d = describe(name, bind, "parameter_map");
    d["parameter_map_style"] = style;
    d["parameter_map"] = subs;
    return d;
}

// outer > middle > inner > depth (a float), with a sibling number at each level.
std::vector<kt::parameter_map_t> threeLevels(const std::string& topStyle, const std::string& innerStyle) {
    kt::parameter_map_t depth = describe(L"Depth", "depth", "float");
    // The defaults matter because build passes no values: depth starts at 1.0 and width at 4 only
    // through these entries.
    depth["default"] = 1.0f;
    kt::parameter_map_t width = describe(L"Width", "width", "int");
    width["default"] = 4;
    // innerStyle goes to both inner and middle, and topStyle to outer alone, so a pop-up at the
    // top can hold maps edited in place.
    kt::parameter_map_t inner = nestedMap(L"Inner", "inner", innerStyle, {depth});
    kt::parameter_map_t middle = nestedMap(L"Middle", "middle", innerStyle, {width, inner});
    kt::parameter_map_t outer = nestedMap(L"Outer", "outer", topStyle, {middle});
    kt::parameter_map_t gain = describe(L"Gain", "gain", "float");
    gain["default"] = 0.5f;
    return {gain, outer};
}

struct MapsFixture : PanelFrameFixture {
    MapsFixture() : PanelFrameFixture(wxSize(560, 560), "maps") {}
    // Binds in the order they were reported, with repeats kept, so both the count and the origin
    // of reports can be checked.
    std::vector<std::string> reported;

    void build(const std::vector<kt::parameter_map_t>& descriptors) {
        showPanel(descriptors, kt::parameter_map_t());
        // The binds the top panel hears: its controls' change callbacks carry them.
        for (const auto& entry : panel->getControls()) {
            // The original callback is copied before it is replaced, and the wrapper calls it
            // after recording; without that call the edit would stop here and the panel would
            // never report. Only controls that exist now are wrapped, so one created by a later
            // rebuild reports without being recorded.
            change_callback_t inner = entry.second->m_changeCallback;
            entry.second->m_changeCallback = [this, inner](const std::string& bind) {
                reported.push_back(bind);
                inner(bind);
            };
        }
    }

    // Gives null when the bind is not there. The panel passed in must not be null, so in a chain
    // of calls each inner one has to succeed.
    static OrvParamsPanel* sub(OrvParamsPanel* in, const std::string& bind) {
        auto it = in->getControls().find(bind);
        return it == in->getControls().end() ? nullptr : it->second->getSubPanel();
    }
    // Unlike sub, this accepts a null panel and returns null for it, so a failed last step shows
    // up in the caller's assertion. A bind that the panel lacks throws from at, and a control of
    // another kind gives null.
    static NumericDescriptorGUI* number(OrvParamsPanel* in, const std::string& bind) {
        return in ? dynamic_cast<NumericDescriptorGUI*>(in->getControls().at(bind).get()) : nullptr;
    }
    static float depthIn(const kt::parameter_map_t& root) {
        // Casting to a const reference walks the nested maps without copying them; a missing level
        // or an entry of another type throws and fails the test.
        const auto& outer = boost::any_cast<const kt::parameter_map_t&>(root.at("outer"));
        const auto& middle = boost::any_cast<const kt::parameter_map_t&>(outer.at("middle"));
        const auto& inner = boost::any_cast<const kt::parameter_map_t&>(middle.at("inner"));
        return boost::any_cast<float>(inner.at("depth"));
    }
};

// MapsFixture already is a test class, so only the parameter interface is added; deriving from
// TestWithParam would bring in a second test base.
class NestedEdit : public MapsFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(NestedEdit, ThreeLevelsDeepReachTheTopUnderTheTopBind) {
    build(threeLevels(GetParam(), GetParam()));
    OrvParamsPanel* middle = sub(sub(panel, "outer"), "middle");
    OrvParamsPanel* inner = sub(middle, "inner");
    NumericDescriptorGUI* depth = number(inner, "depth");
    ASSERT_NE(depth, nullptr) << "every level built";
    EXPECT_EQ(depthIn(panel->getParameters(false)), 1.0f) << "defaults three levels down";
    guitest::capture(frame.get(), "nested_" + GetParam());

    typeAndLeave(depth->m_textCtrl, "2.5");
    EXPECT_EQ(reports, 1);
    // The edit climbs through inner, middle and outer, yet it must arrive once and as outer, not
    // as depth and not once for each level.
    EXPECT_EQ(reported, std::vector<std::string>{"outer"});
    EXPECT_EQ(depthIn(panel->getParameters(false)), 2.5f);

    // The width lives in middle, whose map also contains inner, so writing it back from an
    // outdated copy would return the depth to 1.0.
    typeAndLeave(number(middle, "width")->m_textCtrl, "9");
    EXPECT_EQ(reports, 2);
    const auto& outer = boost::any_cast<const kt::parameter_map_t&>(panel->getParameters(false).at("outer"));
    EXPECT_EQ(
        boost::any_cast<int>(boost::any_cast<const kt::parameter_map_t&>(outer.at("middle")).at("width")), 9);
    EXPECT_EQ(depthIn(panel->getParameters(false)), 2.5f) << "the sibling keeps its edit";

    // A value set from outside reaches the deepest control.
    kt::parameter_map_t values = panel->getParameters(false);
    // Each cast copies a nested map, so changing the copy does not touch its parent. The new depth
    // is therefore put back from the inside out: i into m, m into o, o into values. Leaving out
    // one step would pass the old value on.
    auto o = boost::any_cast<kt::parameter_map_t>(values["outer"]);
    auto m = boost::any_cast<kt::parameter_map_t>(o["middle"]);
    auto i = boost::any_cast<kt::parameter_map_t>(m["inner"]);
    i["depth"] = 7.0f;
    m["inner"] = i;
    o["middle"] = m;
    values["outer"] = o;
    panel->setParameters(values);
    guitest::pump();
    // Looked up again from the top, because setting values may replace the controls and leave the
    // earlier pointer dangling.
    depth = number(sub(sub(sub(panel, "outer"), "middle"), "inner"), "depth");
    EXPECT_EQ(depth->m_textCtrl->GetValue(), "7.00");
}

// One style is used for every level in a run: all maps in place, then all on notebook pages.
INSTANTIATE_TEST_SUITE_P(Styles, NestedEdit, ::testing::Values("in_place", "tabbed"));

TEST_F(MapsFixture, PopupReportsAtOnceAndCancelRestoresTheSnapshotExactly) {
    build(threeLevels("popup_rt", "in_place"));
    auto* control = dynamic_cast<ParameterMapDescriptorGUI*>(panel->getControls().at("outer").get());
    ASSERT_NE(control->m_editButton, nullptr);
    EXPECT_EQ(control->m_editButton->GetLabel(), "Edit");
    const kt::parameter_map_t before = panel->getParameters(false);

    guitest::DialogAnswers answers;
    // Starting at -1 tells a callback that never ran apart from one that ran and saw no reports.
    int reportsWhileOpen = -1;
    float depthWhileOpen = 0;
    answers.answer([&](wxDialog* dialog) {
        auto* params = dynamic_cast<OrvParamsDlg*>(dialog);
        // A dialog of another kind is closed with OK and nothing is measured, so the checks after
        // the click fail on the starting values.
        if (!params) return int(wxID_OK);
        // The dialog shows the content of outer, so the path inside it begins at middle.
        OrvParamsPanel* inner = sub(sub(params->getParamsPanel(), "middle"), "inner");
        typeAndLeave(number(inner, "depth")->m_textCtrl, "3");
        typeAndLeave(number(sub(params->getParamsPanel(), "middle"), "width")->m_textCtrl, "11");
        // Both values are taken before the callback returns, since the cancel that follows
        // restores the old map and adds a report of its own.
        reportsWhileOpen = reports;
        depthWhileOpen = depthIn(panel->getParameters(false));
        return int(wxID_CANCEL);
    });
    guitest::click(control->m_editButton, wxPoint(4, 4));
    guitest::pump();
    ASSERT_EQ(answers.titles(), std::vector<std::string>{"Outer"});
    EXPECT_EQ(reportsWhileOpen, 2) << "popup_rt: every edit inside is reported at once";
    EXPECT_EQ(depthWhileOpen, 3.0f);
    // Two edits inside the dialog and one restore make three reports, all under the dialog's own
    // bind.
    EXPECT_EQ(reports, 3) << "the cancel reports the restored value";
    EXPECT_EQ(reported, (std::vector<std::string>{"outer", "outer", "outer"}));
    // The comparison is led by a descriptor, so the top panel's descriptor list is wrapped as one
    // parameter map to cover gain and the whole of outer in a single call.
    EXPECT_TRUE(kt::equal(boost::any(before), boost::any(panel->getParameters(false)),
                          kt::parameter_map_t{{"type", std::string("parameter_map")},
                                              {"parameter_map", panel->getDescriptors()}}))
        << "exactly the snapshot";
    EXPECT_EQ(depthIn(panel->getParameters(false)), 1.0f);

    // Cancelling without changes reports nothing.
    answers.answer(wxID_CANCEL);
    // No edit is made this time, so the count stays at 3; a restore that reported regardless would
    // make it 4.
    guitest::click(control->m_editButton, wxPoint(4, 4));
    guitest::pump();
    EXPECT_EQ(reports, 3);
}

TEST_F(MapsFixture, TheSubSettingsDialogIsCountedWhileOpen) {
    build(threeLevels("popup", "in_place"));
    auto* control = dynamic_cast<ParameterMapDescriptorGUI*>(panel->getControls().at("outer").get());
    // The click is passed in as a function so that the counting surrounds the dialog's whole life,
    // from before it opens until after it has closed.
    const CountedDialog seen = countDialog([&] { guitest::click(control->m_editButton, wxPoint(4, 4)); });
    EXPECT_EQ(seen.countWhileUp, 1);
    EXPECT_EQ(seen.whileUp, std::vector<bool>{false});
    // The first entry is still the false seen while the dialog was up; closing it adds the true
    // behind it.
    EXPECT_EQ(seen.after, (std::vector<bool>{false, true}));
}

TEST_F(MapsFixture, PlainPopupReportsOnlyOnOk) {
    build(threeLevels("popup", "in_place"));
    auto* control = dynamic_cast<ParameterMapDescriptorGUI*>(panel->getControls().at("outer").get());
    guitest::DialogAnswers answers;
    int reportsWhileOpen = -1;
    answers.answer([&](wxDialog* dialog) {
        auto* params = dynamic_cast<OrvParamsDlg*>(dialog);
        OrvParamsPanel* inner = sub(sub(params->getParamsPanel(), "middle"), "inner");
        // Typed but not yet committed: OK takes it in.
        auto* field = number(inner, "depth")->m_textCtrl;
        field->SelectAll();
        // The field keeps its text without losing focus, so at this point the 6 exists only in the
        // text control and the report count is still 0.
        field->WriteText("6");
        reportsWhileOpen = reports;
        // The OK handler is called directly with a hand-made event. Its event object is set to the
        // OK button, as it would be for a real click, in case the handler looks at the sender.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(params->FindWindow(wxID_OK));
        params->OnOK(ok);
        return int(wxID_OK);
    });
    guitest::click(control->m_editButton, wxPoint(4, 4));
    guitest::pump();
    EXPECT_EQ(reportsWhileOpen, 0);
    // One report for the whole visit, where popup_rt would already have reported the edit itself.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(depthIn(panel->getParameters(false)), 6.0f);
}

TEST_F(MapsFixture, ValueCheckKeepsOnlyDescribedEntries) {
    build(threeLevels("in_place", "in_place"));
    auto* control = dynamic_cast<ParameterMapDescriptorGUI*>(panel->getControls().at("outer").get());
    // One entry has no descriptor and the other has a descriptor but the wrong type, which covers
    // dropping and replacing in one call.
    boost::any value = kt::parameter_map_t{{"stray", 1}, {"middle", std::string("not a map")}};
    // The value is corrected in place, so the same variable is read afterwards.
    control->checkValue(value);
    const auto& map = boost::any_cast<const kt::parameter_map_t&>(value);
    EXPECT_EQ(map.count("stray"), 0u);
    const auto& middle = boost::any_cast<const kt::parameter_map_t&>(map.at("middle"));
    EXPECT_EQ(boost::any_cast<int>(middle.at("width")), 4) << "each level completed with its defaults";
    boost::any notAMap = 5;
    control->checkValue(notAMap);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a value
    // left as an int fails the check cleanly.
    EXPECT_NE(boost::any_cast<kt::parameter_map_t>(&notAMap), nullptr);
}

TEST(ParamsDialog, ReadOnlyDescriptorsShowOnlyOk) {
    kt::parameter_map_t locked = describe(L"Locked", "locked", "float");
    locked["read_only"] = true;
    // The dialogs here are local objects without a parent, so they are destroyed when the test
    // ends and no Destroy call is needed.
    OrvParamsDlg dialog(nullptr, {locked}, kt::parameter_map_t(), wxDEFAULT_DIALOG_STYLE,
                        ParamDescriptorGUIStyle(), wxString(), units_ptr_t(), theme_ptr_t(),
                        button_callback_t());
    EXPECT_EQ(dialog.GetTitle(), "Parameters");
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsShown());
    // Cancel is hidden rather than absent: FindWindow still returns it, so the dereference is
    // valid.
    EXPECT_FALSE(dialog.FindWindow(wxID_CANCEL)->IsShown());
    OrvParamsScrolledDlg scrolled(nullptr, {describe(L"Free", "free", "float")}, kt::parameter_map_t(),
                                  wxDEFAULT_DIALOG_STYLE, ParamDescriptorGUIStyle(), wxString(),
                                  units_ptr_t(), theme_ptr_t(), button_callback_t());
    // One descriptor that can be edited is enough to keep Cancel visible.
    EXPECT_TRUE(scrolled.FindWindow(wxID_CANCEL)->IsShown());
    OrvParamsDlg nested(nullptr, threeLevels("in_place", "in_place"), kt::parameter_map_t(),
                        wxDEFAULT_DIALOG_STYLE, ParamDescriptorGUIStyle(), wxString(), units_ptr_t(),
                        theme_ptr_t(), button_callback_t());
    // Show does not block as ShowModal would, so the test can go on to take the picture.
    nested.Show();
    guitest::waitShown(&nested);
    guitest::capture(&nested, "dialog_three_levels");
    EXPECT_EQ(scrolled.GetSize().x,
              scrolled.getParamsPanel()->GetBestSize().x + 40 + scrolled.m_verticalBar->GetSize().x)
        << "without a theme the dialog is 40 pixels and the bar wider than its panel";
    scrolled.Show();
    guitest::waitShown(&scrolled);
    guitest::capture(&scrolled, "scrolled_dialog");
}

} // namespace

namespace {

TEST_F(MapsFixture, ParameterVectorElementsKeepTheirNamesWhenWrittenBack) {
    kt::parameter_map_t weight = describe(L"Weight", "weight", "float");
    weight["default"] = 1.0f;
    kt::parameter_map_t element = nestedMap(L"Layer", "element", "in_place", {weight});
    kt::parameter_map_t list = describe(L"Layers", "layers", "parameter_vector");
    // For a list this key holds a single descriptor, the one shared by its elements, while for a
    // map it holds a vector of descriptors.
    list["parameter_map"] = element;
    build({list});
    auto namedElement = [](const wchar_t* name, float w) {
        // A stored element is a wrapper with two entries: its own name, and under value the map
        // that the element descriptor describes. Only the inner map is edited in the controls.
        return boost::any(
            kt::parameter_map_t{{"name", std::wstring(name)}, {"value", kt::parameter_map_t{{"weight", w}}}});
    };
    kt::parameter_map_t values;
    // The list is a vector of boost::any, not of maps, and the casts further down have to use that
    // same type.
    values["layers"] = std::vector<boost::any>{namedElement(L"first", 1), namedElement(L"second", 2)};
    panel->setParameters(values);
    guitest::pump();
    OrvParamsPanel* elements = sub(panel, "layers");
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->getControls().size(), 2u);
    std::wstring title;
    // Element controls are bound by their position as text, so "1" is the second element. Its
    // title joins the descriptor's name and the element's own name.
    kt::get_param("name", elements->getControls().at("1")->m_descriptor, title);
    EXPECT_EQ(title, L"Layer - second");
    guitest::capture(frame.get(), "parameter_vector");

    // Only the address is kept and compared later; it is never dereferenced, so the check holds no
    // risk if the control is gone.
    const ParamDescriptorGUI* before = elements->getControls().at("0").get();
    panel->setParameters(panel->getParameters(false));
    guitest::pump();
    EXPECT_EQ(elements->getControls().at("0").get(), before) << "the same list does not rebuild";

    // The change callbacks of the top control were wrapped before the rebuild; count reports instead.
    reports = 0;
    typeAndLeave(number(sub(elements, "1"), "weight")->m_textCtrl, "5");
    EXPECT_EQ(reports, 1);
    const auto& stored =
        boost::any_cast<const std::vector<boost::any>&>(panel->getParameters(false).at("layers"));
    ASSERT_EQ(stored.size(), 2u);
    // The edited weight has to return inside its wrapper; writing the bare inner map into the list
    // would lose the name.
    const auto& second = boost::any_cast<const kt::parameter_map_t&>(stored[1]);
    EXPECT_EQ(boost::any_cast<std::wstring>(second.at("name")), L"second") << "the name is kept";
    EXPECT_EQ(
        boost::any_cast<float>(boost::any_cast<const kt::parameter_map_t&>(second.at("value")).at("weight")),
        5.0f);
    // The element that was not edited goes through the same write-back and must keep its name too.
    const auto& first = boost::any_cast<const kt::parameter_map_t&>(stored[0]);
    EXPECT_EQ(boost::any_cast<std::wstring>(first.at("name")), L"first");
}

} // namespace

namespace {

// A pop-up map "settings" holding a number and a text.
kt::parameter_map_t settingsMap(const std::string& style) {
    kt::parameter_map_t depth = describe(L"Depth", "depth", "float");
    depth["default"] = 1.0f;
    kt::parameter_map_t label = describe(L"Label", "label", "string");
    label["default"] = std::wstring(L"north");
    return nestedMap(L"Settings", "settings", style, {depth, label});
}

TEST_F(MapsFixture, BindPathsReachIntoPopupMaps) {
    kt::parameter_map_t live = settingsMap("popup_rt");
    // The second map differs only in style and bind; it needs its own bind because controls are
    // looked up by it.
    live["bind"] = std::string("live");
    build({settingsMap("popup"), live});
    auto* control = dynamic_cast<ParameterMapDescriptorGUI*>(panel->getControls().at("settings").get());
    ASSERT_NE(control->m_editButton, nullptr);
    guitest::DialogAnswers answers;

    // The dialog is made on the first look-up and holds the parameter; the lookup opens it from the event
    // loop.
    EXPECT_TRUE(panel->showParameter({"settings", "depth"}));
    ASSERT_TRUE(control->m_subDlg);
    EXPECT_TRUE(answers.titles().empty()) << "not opened inside the look-up";
    guitest::waitFor([&] { return answers.titles().size() == 1; });
    // The path led to depth, yet the title is that of the whole map, since the dialog shows all of
    // its entries.
    EXPECT_EQ(answers.titles(), std::vector<std::string>{"Settings"});

    // The dialog already exists, so this result comes from the missing entry and not from a
    // missing dialog.
    EXPECT_FALSE(panel->showParameter({"settings", "missing"}));
    // A path that ends at the map itself also opens the dialog, which makes the second title.
    EXPECT_TRUE(panel->showParameter({"settings"}));
    guitest::waitFor([&] { return answers.titles().size() == 2; });
    // An unwanted dialog would open only from the event loop, so the loop gets time to run before
    // the count is checked.
    guitest::settle();
    EXPECT_EQ(answers.titles().size(), 2u) << "a path the dialog does not hold opens nothing";

    OrvParamsWindow* dialog = control->m_subDlg.get();
    // For a path ending at the map the main widget is the dialog; one step further it is the
    // widget inside the dialog.
    EXPECT_EQ(panel->getParameterMainWidget({"settings"}), dialog);
    wxWindow* text = dialog->getParamsPanel()->getControls().at("label")->getMainWidget();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(panel->getParameterMainWidget({"settings", "label"}), text);
    EXPECT_EQ(panel->getParameterMainWidget({"settings", "missing"}), nullptr);

    // The point is added to, not overwritten. Starting at (1, 2) rather than at zero shows this: a
    // button at (10, 20) gives (11, 22).
    wxPoint corner(1, 2);
    EXPECT_TRUE(panel->getParameterTopLeft({"settings", "depth"}, corner));
    // The parameter lies in another window, so the edit button in the panel stands in for its
    // position.
    EXPECT_EQ(corner, wxPoint(1, 2) + control->m_editButton->GetPosition());
    EXPECT_TRUE(panel->selectInputContent({"settings", "depth"}));

    // A map whose edits are reported while its dialog is open is not reached by a path.
    EXPECT_FALSE(panel->showParameter({"live", "depth"}));
    EXPECT_EQ(panel->getParameterMainWidget({"live"}), nullptr);
    wxPoint untouched(0, 0);
    EXPECT_FALSE(panel->getParameterTopLeft({"live"}, untouched));
    guitest::settle();
    EXPECT_EQ(answers.titles().size(), 2u);
}

// The user's click on a notebook tab, through the X server.
void clickTab(wxAuiNotebook* notebook, size_t page) {
    // Half the height of the tab strip gives a line that crosses the tabs.
    const int y = notebook->GetTabCtrlHeight() / 2;
    // Tab widths depend on the font and titles, so the strip is searched from the left until a
    // point belongs to the wanted page. The click goes 8 pixels further in to stay off the tab's
    // edge: a first hit at 90 is clicked at 98.
    for (int x = 1; x < notebook->GetClientSize().x; ++x)
        if (notebook->HitTest(wxPoint(x, y)) == int(page)) {
            guitest::click(notebook, wxPoint(x + 8, y));
            return;
        }
    // This marks the test as failed but does not stop it, so the caller still runs its own checks.
    ADD_FAILURE() << "no tab for page " << page;
}

TEST_F(MapsFixture, PageChangeMovesAnOpenModelessDialogToTheSameParameter) {
    // Pages wide enough for all three tabs.
    auto page = [](const wchar_t* name, const char* bind, kt::parameter_map_t content) {
        kt::parameter_map_t d = nestedMap(name, bind, "tabbed", {content});
        d["size"] = kt::math::vec2<int>(360, -1);
        return d;
    };
    // Left and right hold the same bind, settings, so a dialog open on one has a counterpart on
    // the other. The plain page holds just a number and has none.
    build({page(L"Left", "left", settingsMap("popup")), page(L"Right", "right", settingsMap("popup")),
           page(L"Plain", "plain", describe(L"Depth", "depth", "float"))});
    wxAuiNotebook* notebook = panel->getControlsCreator()->m_subPanelsNotebook;
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    auto settingsOn = [&](const char* page) {
        OrvParamsPanel* tab = sub(panel, page);
        // A page without a sub-panel gives null, but a page without settings throws from at, so
        // this must not be asked about the plain page.
        return tab ? dynamic_cast<ParameterMapDescriptorGUI*>(tab->getControls().at("settings").get())
                   : nullptr;
    };
    // Shown without a modal loop, away from the tabs.
    auto showModeless = [](ParameterMapDescriptorGUI* control) {
        // This has to come first, because it prepares the dialog that the following lines use.
        control->updateSubDlg();
        const wxSize display = wxGetDisplaySize(), size = control->m_subDlg->GetSize();
        // Puts the dialog in the bottom right corner: on a 1920 by 1080 display, one of 300 by 200
        // moves to (1620, 880).
        control->m_subDlg->Move(display.x - size.x, display.y - size.y);
        control->m_subDlg->Show();
        guitest::waitShown(control->m_subDlg.get());
    };
    ParameterMapDescriptorGUI* left = settingsOn("left");
    ASSERT_NE(left, nullptr);
    showModeless(left);
    guitest::DialogAnswers answers;

    clickTab(notebook, 1);
    // Waits for the title first, so that the checks below look at a finished page change.
    ASSERT_TRUE(guitest::waitFor([&] { return answers.titles().size() == 1; }));
    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_FALSE(left->m_subDlg->IsShown()) << "the dialog of the page left behind is hidden";
    ParameterMapDescriptorGUI* right = settingsOn("right");
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->m_subDlg) << "the new page's own dialog was opened";
    EXPECT_EQ(answers.titles(), std::vector<std::string>{"Settings"});
    guitest::capture(frame.get(), "page_change_moves_dialog");

    // A page without the same parameter: the open dialog is hidden and nothing is opened.
    showModeless(right);
    clickTab(notebook, 2);
    // No dialog is expected here, so there is no title to wait for; the wait is for the selection,
    // and settling then gives a wrongly opened dialog time to appear.
    ASSERT_TRUE(guitest::waitFor([&] { return notebook->GetSelection() == 2; }));
    guitest::settle();
    EXPECT_FALSE(right->m_subDlg->IsShown());
    // Still the one title from the first page change.
    EXPECT_EQ(answers.titles().size(), 1u);
}

} // namespace
