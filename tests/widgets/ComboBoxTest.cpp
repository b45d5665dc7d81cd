/*
 * Drives the combo box and its pop-up list with simulated clicks and keys, and checks opening,
 * picking, dismissal, item bookkeeping and sizing. The fixture writes the selection callback and
 * the combo box event into one list of strings, so a test can check their order as well as their
 * arrival, and an empty list means that no choice was made. Time limits run on a clock the tests
 * advance by hand, while waitFor and settle let window events arrive.
 */
#include "WidgetTest.h"

#include "widgets/OrvComboBox.h"
#include "widgets/OrvTextCtrl.h"

#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>

#include <string>

using OrvaneWidgets::OrvComboBox;
using OrvaneWidgets::OrvComboPopup;
using namespace std::chrono_literals;

namespace {

// Sets up a combo of four items with nothing selected. The callback is attached to the pop-up, but
// the event is caught at the frame, which it reaches by travelling up through the parent windows.
class ComboBoxTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        wxArrayString choices;
        for (const char* c : {"Linear", "Radial", "Angle", "Diamond"})
            choices.Add(c);
        combo = new OrvComboBox(frame.panel(), wxID_ANY, wxPoint(20, 20), wxSize(160, -1), choices);
        theme->initControl(static_cast<wxWindow*>(frame.panel()));
        theme->initControl(combo);
        combo->getPopup()->setSelectCallback(
            [this](int i) { steps.push_back("callback " + std::to_string(i)); });
        frame->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
            // Logs the index carried by the event and the selection at the moment of handling, so
            // "event 2 2" proves that the selection was already in place.
            steps.push_back("event " + std::to_string(event.GetInt()) + " " +
                            std::to_string(combo->GetSelection()));
        });
        frame.show();
    }
    OrvComboPopup* popup() const { return combo->getPopup(); }
    wxPoint arrowCentre() const {
        const wxSize s = combo->getArrowButton()->GetClientSize();
        return wxPoint(s.x / 2, s.y / 2);
    }
    // Clicks and then polls, since the pop-up need not be visible when the click returns. The
    // result is false if it never shows, as with an empty combo.
    bool openWithArrow() {
        guitest::click(combo->getArrowButton(), arrowCentre());
        return guitest::waitFor([this] { return popup()->IsShown(); });
    }
    // GetItemRect answers in the coordinates of the list, which are also those the click is given
    // in.
    wxPoint itemCentre(int i) const {
        wxRect r;
        popup()->getList()->GetItemRect(i, r);
        return wxPoint(r.x + 20, r.y + r.height / 2);
    }

    guitest::TestFrame frame{wxSize(400, 300)};
    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme = widgettest::windowTheme();
    OrvComboBox* combo = nullptr;
    std::vector<std::string> steps;
};

TEST_F(ComboBoxTest, ArrowOpensTheListAndAClickPicks) {
    ASSERT_TRUE(openWithArrow());
    // The pop-up hangs directly below the combo, with left edges aligned.
    EXPECT_EQ(popup()->GetScreenPosition(), combo->GetScreenPosition() + wxPoint(0, combo->GetSize().y));
    EXPECT_EQ(popup()->getList()->GetItemCount(), 4);
    guitest::capture(frame.panel(), "combobox_open");
    guitest::click(popup()->getList(), itemCentre(2));
    ASSERT_TRUE(guitest::waitFor([this] { return steps.size() == 2; }));
    // The selection and the callback come first; the queued event arrives after them.
    EXPECT_EQ(steps, (std::vector<std::string>{"callback 2", "event 2 2"}));
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(combo->GetStringSelection(), "Angle");
    EXPECT_EQ(combo->getTextCtrl()->GetValue(), "Angle");
    guitest::capture(frame.panel(), "combobox_picked");
}

TEST_F(ComboBoxTest, PressOnTheReadOnlyTextOpensTheList) {
    guitest::click(combo->getTextCtrl(), wxPoint(10, 5));
    EXPECT_TRUE(guitest::waitFor([this] { return popup()->IsShown(); }));
    // The press places no caret and selects nothing.
    long from = 0, to = 0;
    combo->getTextCtrl()->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
}

TEST_F(ComboBoxTest, EscapeClosesWithoutAChoice) {
    // Selecting from code logs nothing, so the empty log checked below still proves that Escape
    // made no choice.
    combo->SetSelection(1);
    ASSERT_TRUE(openWithArrow());
    wxListView* list = popup()->getList();
    // The key reaches the window of the list that has the keyboard.
    wxWindow* keys = list->GetChildren().empty() ? static_cast<wxWindow*>(list) : list->GetChildren().front();
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(keys);
    keys->GetEventHandler()->ProcessEvent(escape);
    guitest::settle();
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(combo->GetSelection(), 1);
}

TEST_F(ComboBoxTest, PressOutsideClosesOnlyAfter301Milliseconds) {
    ASSERT_TRUE(openWithArrow());
    guitest::settle();
    // The test clock has not moved since the opening, so this press comes after 0 ms and is
    // ignored, however long settle took in real time.
    guitest::click(frame.panel(), wxPoint(350, 250));
    guitest::settle();
    EXPECT_TRUE(popup()->IsShown()) << "a press right after opening belongs to the opening click";
    m_clock.advance(301ms);
    guitest::click(frame.panel(), wxPoint(350, 250));
    EXPECT_TRUE(guitest::waitFor([this] { return !popup()->IsShown(); }));
    guitest::settle();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(combo->GetSelection(), -1);
}

TEST_F(ComboBoxTest, ArrowWhileOpenClosesAndItsClickDoesNotReopen) {
    ASSERT_TRUE(openWithArrow());
    guitest::settle();
    // 400 ms is past the limit for outside presses, so the press on the arrow closes the list. The
    // rest of the same click then reaches the arrow button and must not open it again; after a
    // further 150 ms a new click does.
    m_clock.advance(400ms);
    guitest::click(combo->getArrowButton(), arrowCentre());
    guitest::settle();
    EXPECT_FALSE(popup()->IsShown());
    m_clock.advance(150ms);
    EXPECT_TRUE(openWithArrow());
}

TEST_F(ComboBoxTest, SelectionIndexFollowsDeleteAndClear) {
    // An index beyond the four items is stored as given, but reads as empty text.
    combo->SetSelection(5);
    EXPECT_EQ(combo->GetSelection(), 5);
    EXPECT_EQ(combo->GetStringSelection(), "");
    EXPECT_EQ(combo->getTextCtrl()->GetValue(), "");

    combo->SetSelection(2);
    // Removing an item before the selected one moves the index from 2 to 1, still on "Angle".
    // Three items remain, so Delete(3) is out of range and does nothing. Delete(1) removes the
    // selected item itself, which resets the index to -1 and empties the text, leaving "Radial"
    // and "Diamond".
    combo->Delete(0);
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_EQ(combo->GetStringSelection(), "Angle");
    combo->Delete(3);
    EXPECT_EQ(combo->GetSelection(), 1);
    combo->Delete(1);
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(combo->getTextCtrl()->GetValue(), "");
    EXPECT_EQ(combo->GetString(1), "Diamond");

    combo->SetSelection(0);
    combo->Clear();
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(combo->GetCount(), 0u);
    EXPECT_EQ(combo->getTextCtrl()->GetValue(), "");
    // An empty combo does not open.
    guitest::click(combo->getArrowButton(), arrowCentre());
    guitest::settle();
    EXPECT_FALSE(popup()->IsShown());
}

TEST_F(ComboBoxTest, ItemsKeepTheirDataAndObjects) {
    int a = 1;
    combo->Append("With data", &a);
    combo->Append("With object", new wxStringClientData("x"));
    // The fixture's four items take indices 0 to 3, so the two added here are 4 and 5. Index 99 is
    // out of range: the getters return null or empty text and SetString does nothing.
    EXPECT_EQ(combo->GetClientData(4), &a);
    EXPECT_EQ(static_cast<wxStringClientData*>(combo->GetClientObject(5))->GetData(), "x");
    EXPECT_EQ(combo->GetClientData(99), nullptr);
    EXPECT_EQ(combo->GetClientObject(99), nullptr);
    combo->SetString(99, "ignored");
    EXPECT_EQ(combo->GetString(99), "");
    combo->SetClientObject(5, new wxStringClientData("y"));
    EXPECT_EQ(static_cast<wxStringClientData*>(combo->GetClientObject(5))->GetData(), "y");
}

TEST_F(ComboBoxTest, MinimumWidthGrowsWithTheLongestItemUpToTheMaximum) {
    const int pad = 2 * OrvaneWidgets::OrvGraphicLayout::getFontSize(combo);
    const wxString longText = "A much longer choice than the others";
    combo->Append(longText);
    // The text part needs the width of its longest item plus twice the font size, and the whole
    // combo adds the arrow button to that. Append alone must bring this about.
    const int expected = combo->GetTextExtent(longText).x + pad;
    EXPECT_EQ(combo->getTextCtrl()->GetMinSize().x, expected);
    EXPECT_EQ(combo->GetMinSize().x, expected + combo->getArrowButton()->GetSize().x);
    combo->SetMaxSize(wxSize(120, -1));
    combo->updateMinSize();
    // The cap applies to the text part, which would otherwise need the full width of the long
    // item.
    EXPECT_EQ(combo->getTextCtrl()->GetMinSize().x, 120);
}

TEST_F(ComboBoxTest, LongListIsCutToHalfTheDisplayAndKeptOffTheBottom) {
    for (int i = 0; i < 200; ++i)
        combo->Append(wxString::Format("Item %d", i));
    // So low on the screen, a list placed under the combo would run past the bottom edge.
    frame->Move(20, 900);
    guitest::settle();
    ASSERT_TRUE(openWithArrow());
    const wxRect display = wxDisplay(0u).GetGeometry();
    const int listHeight = display.height / 2;
    EXPECT_EQ(popup()->GetSize().y, listHeight + 2);
    // On a display 1080 high the list gets 540 and the pop-up 542, with its top at 1080 - 540 - 50
    // = 490, so it ends at 1032.
    EXPECT_EQ(popup()->GetScreenPosition().y, display.height - listHeight - 50);
    EXPECT_EQ(popup()->GetSize().x, combo->getTextCtrl()->GetSize().x + combo->getArrowButton()->GetSize().x +
                                        4 + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, popup()) + 2);
    popup()->close();
}

} // namespace
