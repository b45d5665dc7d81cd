/*
 * Drives a themed check box inside a test frame and checks its value, the events it sends, its
 * minimum size and its painted colours. The fixture styles the panel and the box, then records the
 * checkbox events that travel up to the frame, pairing the event's integer with the box's value at
 * delivery. Those events are queued, so a test has to run the event loop before it reads the
 * record, also when it expects the record to stay empty.
 */
#include "WidgetTest.h"

#include "widgets/OrvCheckBox.h"
#include "widgets/wxHelpers.h"

using OrvaneWidgets::OrvCheckBox;
using OrvaneWidgets::OrvGraphicLayout;

namespace {

class CheckBoxTest : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        box = new OrvCheckBox(frame.panel(), wxID_ANY, "Show grid", wxPoint(10, 10), wxSize(150, 24));
        theme->initControl(static_cast<wxWindow*>(frame.panel()));
        theme->initControl(box);
        // The frame sees the toggle as a command event travelling up, after the value changed.
        frame->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
            // The value is read at delivery, not at the click, so after two quick clicks both
            // entries may hold the final value; only the event's integer tells them apart.
            seen.push_back({event.GetInt(), box->getValue()});
        });
        frame.show();
    }
    guitest::TestFrame frame{wxSize(300, 100)};
    boost::shared_ptr<OrvGraphicLayout> theme = widgettest::windowTheme();
    OrvCheckBox* box = nullptr;
    std::vector<std::pair<int, bool>> seen;
};

TEST_F(CheckBoxTest, ClicksToggleAndQueueTheirEventsInOrder) {
    guitest::click(box, wxPoint(6, 12));
    guitest::click(box, wxPoint(60, 12));
    ASSERT_TRUE(guitest::waitFor([this] { return seen.size() == 2; }));
    // Each event carries the state it made; both arrive after the value changed.
    EXPECT_EQ(seen[0].first, 1);
    EXPECT_EQ(seen[1].first, 0);
    EXPECT_FALSE(box->getValue());
}

TEST_F(CheckBoxTest, EventIsQueuedNotSentDuringTheClick) {
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(box);
    up.SetPosition(wxPoint(6, 12));
    box->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(box->getValue());
    EXPECT_TRUE(seen.empty());
    guitest::pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(1, true));
}

TEST_F(CheckBoxTest, DisabledIgnoresClicksAndSetValueSendsNothing) {
    box->Enable(false);
    guitest::click(box, wxPoint(6, 12));
    guitest::settle();
    EXPECT_FALSE(box->getValue());
    box->setValue(true);
    guitest::settle();
    EXPECT_TRUE(box->getValue());
    EXPECT_TRUE(seen.empty());
}

TEST_F(CheckBoxTest, MinimumSizeHoldsBoxAndLabel) {
    const int b = box->getBoxSize();
    EXPECT_EQ(b, box->GetTextExtent("X").y);
    // The size it was made with is its own minimum, which the box and label only ever enlarge.
    EXPECT_EQ(box->GetMinSize(), wxSize(150, 24));
    auto* labelled = new OrvCheckBox(frame.panel(), wxID_ANY, "Show grid");
    // Dropping the explicit minimum leaves the one computed from box and label.
    labelled->SetMinSize(wxSize(-1, -1));
    // The leading space stands for the gap between box and label, so it counts towards the width.
    const wxSize text = labelled->GetTextExtent(" Show grid");
    EXPECT_EQ(labelled->GetMinSize(), wxSize(b + text.x, std::max(b, text.y)));
    auto* bare = new OrvCheckBox(frame.panel(), wxID_ANY);
    bare->SetMinSize(wxSize(-1, -1));
    EXPECT_EQ(bare->GetMinSize(), wxSize(b, b));
}

TEST_F(CheckBoxTest, PaintsBoxMarkAndDisabledShades) {
    box->setValue(true);
    guitest::settle();
    const wxImage on = guitest::grab(box);
    guitest::capture(box, "checkbox_checked");
    const wxColour boxColour = theme->m_colours[OrvGraphicLayout::ButtonBackground];
    const wxColour mark = theme->m_colours[OrvGraphicLayout::Foreground];
    EXPECT_GT(guitest::countPixels(on, boxColour, 2), 5);
    // Counting stops at the box's right edge, so label text cannot help to reach the count.
    EXPECT_GT(guitest::countPixels(on, wxRect(0, 0, box->getBoxSize(), 24), mark, 10), 9);

    box->Enable(false);
    guitest::settle();
    const wxImage off = guitest::grab(box);
    guitest::capture(box, "checkbox_disabled");
    const wxColour disabledBox = theme->m_colours[OrvGraphicLayout::ButtonDisabled];
    EXPECT_GT(guitest::countPixels(off, disabledBox, 2), 5);
    EXPECT_GT(guitest::countPixels(off, kt::wx::interpolate(mark, disabledBox, 0.5), 10), 9);
    // The disabled mark is mixed halfway towards the disabled box colour, so no pixel near the
    // full mark colour may remain.
    EXPECT_EQ(guitest::countPixels(off, wxRect(0, 0, box->getBoxSize(), 24), mark, 10), 0);
}

} // namespace
