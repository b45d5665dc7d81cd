// The macOS control styling against the simulated Cocoa views: what each call tells the native view,
// the list-box delegate's cells, the selection a list box reports after every left-button release, and
// the theme's and the colour panel's macOS branch.
#include "WidgetTest.h"

#include "platform/cocoa/Simulation.h"
#include "widgets/OrvColorPanel.h"
#include "widgets/OrvTextCtrl.h"
#include "widgets/cocoa/OWGLDelegate.h"
#include "widgets/cocoa/OrvCocoaStyling.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

// Each of these colours has three different channel values, and no two colours are alike, so
// swapped channels or swapped arguments fail a comparison.
const wxColour kBackground(40, 60, 80);
const wxColour kText(230, 210, 190);
const wxColour kSelection(10, 120, 250);
const wxColour kBorder(255, 0, 128);

// The colour the styling code made, as 0-255 components and its alpha.
std::vector<double> rgba(const NSColor* colour) {
    // A missing colour becomes an empty vector, which never equals a four-component one. Tests can
    // therefore compare with an empty vector to say that no colour was set.
    if (!colour) return {};
    return {colour->redComponent() * 255, colour->greenComponent() * 255, colour->blueComponent() * 255,
            colour->alphaComponent()};
}
std::vector<double> rgba(const wxColour& colour) {
    // Alpha is given as 1.0 whatever the colour's own alpha is, so comparing a native colour with
    // this side also demands that the native one is opaque.
    return {double(colour.Red()), double(colour.Green()), double(colour.Blue()), 1.0};
}
std::vector<double> rgba(const CGColor* colour) {
    if (!colour) return {};
    // Reads four components in the order red, green, blue, alpha; the first three are scaled to
    // 0-255 and alpha stays between 0 and 1.
    return {colour->components[0] * 255, colour->components[1] * 255, colour->components[2] * 255,
            colour->components[3]};
}

// The colour a title carries over its whole length, or nothing.
const NSColor* titleColour(const NSAttributedString* title) {
    // A run counts only if it starts at 0 and is as long as the title: for "Apply" that is
    // location 0, length 5. A title coloured in pieces gives null, which rgba turns into an empty
    // vector, so the comparison fails.
    for (const auto& run : title->runs())
        if (run.range.location == 0 && run.range.length == title->length())
            return dynamic_cast<const NSColor*>(run.attributes.at(NSForegroundColorAttributeName));
    return nullptr;
}

// The simulation's records are global, so they are cleared on both sides of a test; otherwise the
// counts of live colours and adopted delegates would carry over. The frame is a member: it is
// built before SetUp and destroyed after TearDown, so the closing reset runs while the widgets
// still exist.
class CocoaStylingTest : public ::testing::Test {
protected:
    void SetUp() override { CocoaSimulation::reset(); }
    void TearDown() override { CocoaSimulation::reset(); }
    guitest::TestFrame frame{wxSize(300, 200), "Cocoa styling"};
};

TEST_F(CocoaStylingTest, AButtonTakesItsColoursAsAFlatSquareButton) {
    auto* button = new wxButton(frame.panel(), wxID_ANY, "Apply");
    // The simulated view has to be attached before the styling call, because a control without one
    // is left alone.
    NSButton* native = CocoaSimulation::attachButton(button, "Apply");
    OWGLInitButton(button, wxColour(40, 60, 80, 10), kText);
    EXPECT_EQ(rgba(kBackground), rgba(native->cell()->backgroundColor())) << "opaque, whatever the alpha";
    EXPECT_EQ("Apply", native->attributedTitle()->string());
    EXPECT_EQ(rgba(kText), rgba(titleColour(native->attributedTitle())));
    EXPECT_EQ(NSBezelStyleSmallSquare, native->bezelStyle());
    EXPECT_FALSE(native->isBordered());
    EXPECT_EQ(NSButtonTypeMomentaryChange, native->buttonType());

    // Hovering changes the background only.
    OWGLSetButtonBackgroundColor(button, kSelection);
    EXPECT_EQ(rgba(kSelection), rgba(native->cell()->backgroundColor()));
    EXPECT_EQ(rgba(kText), rgba(titleColour(native->attributedTitle())));
}

TEST_F(CocoaStylingTest, InvalidColoursLeaveTheirPartButTheButtonIsStillFlat) {
    auto* button = new wxButton(frame.panel(), wxID_ANY, "Keep");
    NSButton* native = CocoaSimulation::attachButton(button, "Keep");
    // White is set beforehand so that a background left alone can be told from one that was
    // cleared or overwritten: components of 1 read back as 255, 255, 255 with alpha 1.
    native->cell()->setBackgroundColor(NSColor::colorWithCalibratedRed_green_blue_alpha(1, 1, 1, 1));
    // The pointer is kept to compare identity later; a rebuilt title with the same text would fail
    // that check.
    NSAttributedString* title = native->attributedTitle();
    OWGLInitButton(button, wxNullColour, wxNullColour);
    EXPECT_EQ(std::vector<double>({255, 255, 255, 1}), rgba(native->cell()->backgroundColor()));
    EXPECT_EQ(title, native->attributedTitle()) << "the title is not replaced";
    EXPECT_EQ(NSBezelStyleSmallSquare, native->bezelStyle());
    EXPECT_FALSE(native->isBordered());
    EXPECT_EQ(NSButtonTypeMomentaryChange, native->buttonType());
}

TEST_F(CocoaStylingTest, BitmapButtonsAndCheckBoxes) {
    auto* bitmapButton = new wxBitmapButton(frame.panel(), wxID_ANY, wxBitmap(16, 16));
    NSButton* bitmapNative = CocoaSimulation::attachButton(bitmapButton, "");
    // This call is given no colours, so the cell's background stays null while the border goes and
    // the button type changes.
    OWGLInitBitmapButton(bitmapButton);
    EXPECT_FALSE(bitmapNative->isBordered());
    EXPECT_EQ(NSButtonTypeMomentaryChange, bitmapNative->buttonType());
    EXPECT_EQ(1, bitmapNative->bezelStyle()) << "the bezel is left as it was";
    EXPECT_EQ(nullptr, bitmapNative->cell()->backgroundColor());

    auto* checkBox = new wxCheckBox(frame.panel(), wxID_ANY, "Visible");
    NSButton* boxNative = CocoaSimulation::attachButton(checkBox, "Visible");
    // The text has to survive the recolouring, since the colour is carried by an attributed title
    // that must repeat the label.
    OWGLInitCheckBox(checkBox, kText);
    EXPECT_EQ("Visible", boxNative->attributedTitle()->string());
    EXPECT_EQ(rgba(kText), rgba(titleColour(boxNative->attributedTitle())));
    EXPECT_TRUE(boxNative->isBordered()) << "a check box keeps its native shape";
}

TEST_F(CocoaStylingTest, AStaticBoxIsFramedInItsColourAndTheBorderColourIsReleased) {
    auto* box = new wxStaticBox(frame.panel(), wxID_ANY, "Options");
    NSBox* native = CocoaSimulation::attachBox(box);
    OWGLInitStaticBox(box, kBorder);
    EXPECT_EQ(rgba(kBorder), rgba(native->titleCell()->textColor()));
    EXPECT_EQ(rgba(kBorder), rgba(native->borderColor()));
    // Stops the test here if there is no layer, since the lines below read through it.
    ASSERT_TRUE(native->wantsLayer());
    EXPECT_TRUE(native->layer()->masksToBounds());
    EXPECT_EQ(1.0, native->layer()->borderWidth());
    EXPECT_EQ(rgba(kBorder), rgba(native->layer()->borderColor()));
    // Creating the colour gives one reference and the layer's hold makes two; the styling code's
    // own release brings it back to one. A forgotten release would show as 2 here, although the
    // live count below would still be 1.
    EXPECT_EQ(1, native->layer()->borderColor()->references) << "only the layer holds the colour";
    EXPECT_EQ(1, CocoaSimulation::liveCGColors());
}

TEST_F(CocoaStylingTest, TextControlsColourTheViewTheyShowAndTheCaret) {
    auto* single = new wxTextCtrl(frame.panel(), wxID_ANY, "0.5");
    NSTextField* field = CocoaSimulation::attachTextField(single);
    OWGLInitTextCtrl(single, kBackground, kText);
    EXPECT_EQ(rgba(kBackground), rgba(field->backgroundColor()));
    EXPECT_EQ(nullptr, field->textColor()) << "a single-line field keeps its text colour";
    // The caret colour belongs to the window's field editor, not to the field. The client is read
    // before the test fetches the editor itself, so what it shows comes from the styling call.
    ASSERT_EQ(field, field->window()->lastFieldEditorClient());
    EXPECT_EQ(rgba(kText), rgba(field->window()->fieldEditor_forObject(NO, field)->insertionPointColor()));

    auto* multi =
        new wxTextCtrl(frame.panel(), wxID_ANY, "notes", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    // A multi-line control is backed by a scroll view, and the colours have to reach the text view
    // inside it. Unlike the single-line field, this view also takes the text colour.
    NSScrollView* scroll = CocoaSimulation::attachTextView(multi);
    auto* text = dynamic_cast<NSTextView*>(scroll->documentView());
    OWGLInitTextCtrl(multi, kBackground, kText);
    EXPECT_EQ(rgba(kText), rgba(text->textColor()));
    EXPECT_EQ(rgba(kBackground), rgba(text->backgroundColor()));
    EXPECT_EQ(text, text->window()->lastFieldEditorClient())
        << "the editor of the text view, not the scroll view";
    EXPECT_EQ(rgba(kText), rgba(text->window()->fieldEditor_forObject(NO, text)->insertionPointColor()));
}

TEST_F(CocoaStylingTest, AListBoxDrawsItsSelectionThroughItsDelegate) {
    auto* list = new wxListBox(frame.panel(), wxID_ANY);
    NSScrollView* scroll = CocoaSimulation::attachListBox(list);
    auto* table = dynamic_cast<NSTableView*>(scroll->documentView());
    OWGLInitListBox(list, kText, kSelection, kBorder);
    EXPECT_TRUE(scroll->wantsLayer());
    ASSERT_TRUE(table->wantsLayer());
    EXPECT_TRUE(table->layer()->masksToBounds());
    EXPECT_EQ(1.0, table->layer()->borderWidth());
    EXPECT_EQ(rgba(kBorder), rgba(table->layer()->borderColor()));
    // The one live colour is the border held by the table's layer, so the scroll view's layer has
    // not been given a colour object of its own.
    EXPECT_EQ(1, CocoaSimulation::liveCGColors());
    EXPECT_EQ(NSTableViewStylePlain, table->style());
    // The native highlight is off because the delegate shows the selection through the cell's
    // background; with both active, the system's highlight would be drawn as well.
    EXPECT_EQ(NSTableViewSelectionHighlightStyleNone, table->selectionHighlightStyle());

    auto* delegate = dynamic_cast<OWGLDelegate*>(table->delegate());
    ASSERT_TRUE(delegate);
    // A table view does not retain its delegate, so something else has to own it for as long as
    // the list box lives. The single adopted object is that ownership.
    ASSERT_EQ(1u, CocoaSimulation::adopted().size()) << "one delegate per list box, kept alive";
    EXPECT_EQ(kText, delegate->foregroundColor());
    EXPECT_EQ(kSelection, delegate->selectionColor());

    // Row 1 is selected and row 0 is not, which gives the delegate one case of each kind.
    CocoaSimulation::selectRows(table, {1});
    NSCell* cell = delegate->tableView_dataCellForTableColumn_row(table, table->column(), 1);
    ASSERT_EQ(table->column()->dataCell(), cell);
    EXPECT_EQ(rgba(kText), rgba(cell->textColor()));
    EXPECT_EQ(rgba(kSelection), rgba(cell->backgroundColor()));
    EXPECT_TRUE(cell->drawsBackground());
    // The column has one data cell for its rows, so a request for row 0 after the selected row 1
    // meets a cell that still draws the highlight. The delegate must switch the background off
    // explicitly, or row 0 would look selected too.
    cell = delegate->tableView_dataCellForTableColumn_row(table, table->column(), 0);
    EXPECT_EQ(rgba(kText), rgba(cell->textColor()));
    EXPECT_FALSE(cell->drawsBackground()) << "an unselected row draws no background of its own";
}

TEST_F(CocoaStylingTest, AViewWithoutAPeerIsLeftAlone) {
    auto* button = new wxButton(frame.panel(), wxID_ANY, "None");
    auto* list = new wxListBox(frame.panel(), wxID_ANY);
    auto* text =
        new wxTextCtrl(frame.panel(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    // None of these controls has had a view attached. The calls must return without creating
    // anything, since a border colour or a delegate made here would have no view to belong to; the
    // two counts below stay at zero.
    OWGLInitButton(button, kBackground, kText);
    OWGLInitListBox(list, kText, kSelection, kBorder);
    OWGLInitTextCtrl(text, kBackground, kText);
    EXPECT_EQ(0, CocoaSimulation::liveCGColors());
    EXPECT_TRUE(CocoaSimulation::adopted().empty());
}

// Every left-button release reports the list box's selection, also when it did not change.
TEST_F(CocoaStylingTest, EveryReleaseOnAListBoxReportsTheSelection) {
    wxArrayString items;
    for (const char* item : {"Blur", "Sketch", "Fog"})
        items.Add(item);
    auto* list = new wxListBox(frame.panel(), wxID_ANY, wxDefaultPosition, wxSize(200, 120), items);
    // Bound on the list box itself, so that a release handed to its event handler reaches the
    // styling function with the list box whose selection is to be reported.
    list->Bind(wxEVT_LEFT_UP, [list](wxMouseEvent& event) { OWGLListBoxOnLeftUp(event, list); });
    std::vector<std::pair<int, wxObject*>> reported;
    list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent& event) {
        if (event.GetId() == list->GetId()) reported.emplace_back(event.GetInt(), event.GetEventObject());
    });
    frame.show();
    ASSERT_TRUE(guitest::waitShown(list));

    // Releases the button over the list box with the selection given, and returns what it reported; a
    // change of the selection made here may be reported by the list box itself, which is not counted.
    auto releases = [&](int selection, size_t count) {
        // Passing wxNOT_FOUND clears the selection, so the same helper also covers a list box with
        // nothing selected.
        list->SetSelection(selection);
        guitest::settle();
        reported.clear();
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetEventObject(list);
        for (size_t i = 0; i < count; ++i)
            list->GetEventHandler()->ProcessEvent(release);
        // An event sent directly would already be in the record at this point, because
        // ProcessEvent runs handlers before it returns.
        EXPECT_TRUE(reported.empty()) << "queued, not sent inside the release";
        EXPECT_TRUE(guitest::waitFor([&] { return reported.size() >= count; }));
        // The wait ends as soon as enough reports are in. Settling once more lets surplus ones
        // arrive, so a release that reports twice makes the returned list too long for the
        // caller's exact comparison.
        guitest::settle();
        return reported;
    };
    using Reports = std::vector<std::pair<int, wxObject*>>;
    // Having no selection is reported too, with wxNOT_FOUND as the event's integer, instead of
    // being skipped.
    EXPECT_EQ(Reports({{wxNOT_FOUND, list}}), releases(wxNOT_FOUND, 1));
    EXPECT_EQ(Reports({{1, list}, {1, list}}), releases(1, 2)) << "the same selection again";
}

// The theme's macOS branch: each kind of native control gets its palette slots.
class CocoaThemeTest : public CocoaStylingTest {
protected:
    using Layout = OrvaneWidgets::OrvGraphicLayout;
    // The palette is read at the moment of the call, so a test that changes a slot first is
    // compared with the changed colour.
    std::vector<double> slot(Layout::Colour colour) const { return rgba(theme->m_colours[colour]); }
    boost::shared_ptr<Layout> theme = widgettest::windowTheme();
};

TEST_F(CocoaThemeTest, AButtonTakesItsSlotsAndFollowsThePointerAndTheHighlight) {
    auto* button = new wxButton(frame.panel(), wxID_ANY, "Apply");
    NSButton* native = CocoaSimulation::attachButton(button, "Apply");
    // The cast makes the call use the overload for wxAnyButton, the same type that highlightButton
    // is given below.
    theme->initControl(static_cast<wxAnyButton*>(button));
    EXPECT_EQ(slot(Layout::ButtonBackground), rgba(native->cell()->backgroundColor()));
    EXPECT_EQ(slot(Layout::Foreground), rgba(titleColour(native->attributedTitle())));
    EXPECT_FALSE(native->isBordered());

    auto send = [button](wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(button);
        // The event is handled synchronously, so the background can be read straight after the
        // call, without running the event loop.
        button->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_ENTER_WINDOW);
    EXPECT_EQ(slot(Layout::ButtonHover), rgba(native->cell()->backgroundColor()));
    send(wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(slot(Layout::ButtonBackground), rgba(native->cell()->backgroundColor()));
    theme->highlightButton(true, static_cast<wxAnyButton*>(button));
    EXPECT_EQ(slot(Layout::ButtonActive), rgba(native->cell()->backgroundColor()));
    theme->highlightButton(false, static_cast<wxAnyButton*>(button));
    EXPECT_EQ(slot(Layout::ButtonBackground), rgba(native->cell()->backgroundColor()));
}

TEST_F(CocoaThemeTest, CheckBoxesStaticBoxesAndListBoxesTakeTheirSlots) {
    // This palette starts with the static-text slot unset, and an unset slot leaves borders
    // unstyled. It has to be filled before the initControl calls below, which pass the colour on.
    theme->m_colours[Layout::StaticText] = kBorder;
    auto* checkBox = new wxCheckBox(frame.panel(), wxID_ANY, "Visible");
    NSButton* boxButton = CocoaSimulation::attachButton(checkBox, "Visible");
    auto* box = new wxStaticBox(frame.panel(), wxID_ANY, "Options");
    NSBox* nativeBox = CocoaSimulation::attachBox(box);
    auto* list = new wxListBox(frame.panel(), wxID_ANY);
    // The attached view is the scroll view; the border and the delegate sit on the table inside
    // it.
    auto* table = dynamic_cast<NSTableView*>(CocoaSimulation::attachListBox(list)->documentView());
    theme->initControl(checkBox);
    theme->initControl(box);
    theme->initControl(list);
    EXPECT_EQ(slot(Layout::Foreground), rgba(titleColour(boxButton->attributedTitle())));
    EXPECT_EQ(slot(Layout::StaticText), rgba(nativeBox->borderColor()));
    EXPECT_EQ(slot(Layout::StaticText), rgba(table->layer()->borderColor()));
    auto* delegate = dynamic_cast<OWGLDelegate*>(table->delegate());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(theme->m_colours[Layout::Foreground], delegate->foregroundColor());
    EXPECT_EQ(theme->m_colours[Layout::ToolHighlight], delegate->selectionColor());

    // The theme binds the release that reports the selection.
    int reported = 0;
    list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { ++reported; });
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(release);
    EXPECT_TRUE(guitest::waitFor([&] { return reported == 1; }));
}

// The layer-stack window's palette leaves the static-text slot unset: boxes and list borders keep their
// native colours instead of reading an invalid one.
TEST_F(CocoaThemeTest, AnUnsetSlotLeavesTheNativeColour) {
    // Guards the premise: if the palette came with this slot filled, the checks below would no
    // longer test the unset case.
    ASSERT_FALSE(theme->m_colours[Layout::StaticText].IsOk());
    auto* box = new wxStaticBox(frame.panel(), wxID_ANY, "Options");
    NSBox* nativeBox = CocoaSimulation::attachBox(box);
    auto* list = new wxListBox(frame.panel(), wxID_ANY);
    auto* table = dynamic_cast<NSTableView*>(CocoaSimulation::attachListBox(list)->documentView());
    theme->initControl(box);
    theme->initControl(list);
    EXPECT_EQ(nullptr, nativeBox->borderColor());
    EXPECT_FALSE(nativeBox->wantsLayer());
    // Without a border colour the layer is not even requested, so the table keeps its native
    // frame. The selection style does not depend on this slot and is still applied.
    EXPECT_FALSE(table->wantsLayer());
    EXPECT_EQ(NSTableViewSelectionHighlightStyleNone, table->selectionHighlightStyle())
        << "the rest is styled";
    EXPECT_EQ(0, CocoaSimulation::liveCGColors());
}

// A multi-line text control is styled natively only on a dark theme.
TEST_F(CocoaThemeTest, AMultiLineTextControlOnADarkTheme) {
    // One sample lies on each side of the theme's dark limit: 40 must be styled, while 120 must
    // leave the view's colours unset.
    for (const wxColour& background : {wxColour(40, 40, 40), wxColour(120, 120, 120)}) {
        theme->m_colours[Layout::Background] = background;
        OrvaneWidgets::OrvTextCtrl* text = nullptr;
        // The factory hands the control back through its pointer argument. Each pass makes a new
        // one, so colours set for the dark background cannot still be there when the lighter one
        // is checked.
        Layout::createOrvTextCtrlStatic(frame.panel(), &text, wxTE_MULTILINE, wxDefaultSize);
        auto* view = dynamic_cast<NSTextView*>(CocoaSimulation::attachTextView(text)->documentView());
        theme->initControl(text);
        // The 100 only sorts the two samples, 40 and 120; the exact value at which the theme
        // switches is not pinned down here.
        const bool dark = background.Red() < 100;
        EXPECT_EQ(dark ? slot(Layout::Field) : std::vector<double>(), rgba(view->backgroundColor()));
        EXPECT_EQ(dark ? slot(Layout::Foreground) : std::vector<double>(), rgba(view->textColor()));
        EXPECT_FALSE(text->customPaint());
    }
}

TEST_F(CocoaThemeTest, TheColourPanelStylesItsSevenFieldsWithItsBackground) {
    // The panel lives on the stack although it has a wx parent. It is destroyed at the end of the
    // test, before the frame, and takes itself off its parent's list of children, so it is not
    // deleted twice.
    OrvaneWidgets::OrvColorPanel panel(frame.panel(), theme, {}, {}, false);
    std::vector<NSTextField*> fields;
    // Views are attached to the channel fields and to the hex field before the background is set,
    // because the styling needs a view to act on.
    for (int c = 0; c < OrvaneWidgets::OrvColorPanel::ChannelCount; ++c)
        fields.push_back(CocoaSimulation::attachTextField(
            panel.field(static_cast<OrvaneWidgets::OrvColorPanel::Channel>(c))));
    fields.push_back(CocoaSimulation::attachTextField(panel.hexField()));
    // Only the R field is given this colour, yet the loop below expects it as the caret colour for
    // the other fields as well. It is set before SetBackgroundColour, since that call triggers the
    // styling.
    panel.field(OrvaneWidgets::OrvColorPanel::R)->SetForegroundColour(kText);
    panel.SetBackgroundColour(kBackground);
    for (NSTextField* field : fields) {
        EXPECT_EQ(rgba(kBackground), rgba(field->backgroundColor()));
        EXPECT_EQ(rgba(kText),
                  rgba(field->window()->fieldEditor_forObject(NO, field)->insertionPointColor()));
    }
}

} // namespace
