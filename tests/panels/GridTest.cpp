// The grid control in a parameter panel: sorting shows rows in another order without moving the stored
// rows, edits land in the stored row the grid row shows, and hidden rows stay in the stored value.
#include "panels/GridDescriptorGUI.h"
#include "panels/OrvParamsPanel.h"

#include "PanelTesting.h"

#include <wx/textctrl.h>

#include <climits>

using namespace OrvaneWidgets;

namespace {

// Builds a panel with one grid over four stored rows, one of them hidden, then drives it with
// typed cell edits and header clicks. The tests compare two sides: the cell text the grid displays
// and the parameter map the panel returns. Row numbers differ between them, since the stored order
// is a, hidden, b, c while the grid opens as b, c, a. Values pass as boost::any, so a cast back
// must name exactly the type put in.
kt::parameter_map_t column(const wchar_t* name, const char* bind, const char* type) {
    kt::parameter_map_t c;
    c["name"] = std::wstring(name);
    c["bind"] = std::string(bind);
    c["type"] = std::string(type);
    return c;
}

// A shown row carries no visibility key at all, so a missing key has to count as visible.
kt::parameter_map_t row(const wchar_t* name, float size, int count, bool visible = true) {
    kt::parameter_map_t r;
    r["name"] = std::wstring(name);
    r["size"] = size;
    r["count"] = count;
    if (!visible) r["__visible__"] = false;
    return r;
}

struct GridFixture : PanelFrameFixture {
    GridFixture() : PanelFrameFixture(wxSize(480, 360), "grid") {}
    // Not owned: it points into the panel's control map and is good only while the panel keeps
    // that control.
    GridDescriptorGUI* grid = nullptr;

    void SetUp() override {
        kt::parameter_map_t d;
        d["name"] = std::wstring(L"Lights");
        d["bind"] = std::string("lights");
        d["type"] = std::string("grid");
        // This order fixes the column numbers used below: 0 is the name, 1 the size, 2 the count.
        d["grid_cols"] = std::vector<kt::parameter_map_t>{column(L"Light name", "name", "string"),
                                                          column(L"Size", "size", "float"),
                                                          column(L"Count", "count", "int")};
        d["sorting_col"] = std::string("size");
        d["sorting_ascending"] = false;
        kt::parameter_map_t values;
        // The hidden row has the largest size and sits between shown ones, so ignoring its flag
        // would put it first, and skipping it wrongly would shift the stored index of b and c.
        values["lights"] = std::vector<kt::parameter_map_t>{row(L"a", 1, 10), row(L"hidden", 5, 50, false),
                                                            row(L"b", 3, 30), row(L"c", 2, 20)};
        showPanel({d}, values);
        grid = dynamic_cast<GridDescriptorGUI*>(panel->getControls().at("lights").get());
    }

    std::vector<std::wstring> shownNames() const {
        std::vector<std::wstring> names;
        for (int r = 0; r < grid->m_grid->GetNumberRows(); ++r)
            names.push_back(grid->m_grid->GetCellValue(r, 0).ToStdWstring());
        return names;
    }
    // Casting to a value copies the rows, so a result kept in a variable does not follow later
    // edits.
    std::vector<kt::parameter_map_t> stored() const {
        return boost::any_cast<std::vector<kt::parameter_map_t>>(panel->getParameters(false).at("lights"));
    }
    // Types into a cell and presses Enter, as the user edits it.
    void editCell(int r, int c, const wxString& typed) {
        guitest::setFocus(grid->m_grid->GetGridWindow());
        // The cursor must be on the cell first, because the edit control opens at the cursor.
        grid->m_grid->SetGridCursor(r, c);
        grid->m_grid->EnableCellEditControl();
        guitest::pump();
        auto* editor = grid->m_grid->GetCellEditor(r, c);
        if (auto* text = dynamic_cast<wxTextCtrl*>(editor->GetWindow())) {
            // Selecting everything makes the typed text replace the old content instead of joining
            // it.
            text->SelectAll();
            text->WriteText(typed);
        }
        // GetCellEditor hands out a counted reference, which has to be given back here.
        editor->DecRef();
        grid->m_grid->DisableCellEditControl(); // ends the edit and keeps the text, as Enter does
        guitest::pump();
    }
};

TEST_F(GridFixture, ShowsVisibleRowsSortedAndEditsTheRightStoredRow) {
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(shownNames(), (std::vector<std::wstring>{L"b", L"c", L"a"}))
        << "descending by size, hidden row left out";
    EXPECT_EQ(grid->m_grid->GetColLabelValue(0), "Light\nname") << "the first blank becomes a line break";
    guitest::capture(frame.get(), "grid_sorted_descending");

    int changes = 0;
    // Skip lets the event travel on to other handlers; without it this counter could swallow the
    // change before it is stored.
    grid->m_grid->Bind(wxEVT_GRID_CELL_CHANGED, [&changes](wxGridEvent& e) {
        ++changes;
        e.Skip();
    });
    editCell(0, 0, "B2");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reports, 1);
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 4u) << "the hidden row is still stored";
    EXPECT_EQ(boost::any_cast<std::wstring>(rows[2].at("name")), L"B2") << "grid row 0 shows stored row 2";
    EXPECT_EQ(boost::any_cast<std::wstring>(rows[0].at("name")), L"a");
    EXPECT_EQ(boost::any_cast<std::wstring>(rows[1].at("name")), L"hidden");
    EXPECT_FALSE(boost::any_cast<bool>(rows[1].at("__visible__")));
    EXPECT_EQ(boost::any_cast<float>(rows[1].at("size")), 5.0f) << "the hidden row is kept whole";
}

TEST_F(GridFixture, HeaderClicksFlipTheDirectionAndLeaveTheStoredOrder) {
    // The rectangle starts where column 0 ends, so its centre lies on the size header, the column
    // already sorted by; the click therefore only turns the direction.
    const wxRect header(grid->m_grid->GetColSize(0), 0, grid->m_grid->GetColSize(1),
                        grid->m_grid->GetColLabelSize());
    guitest::click(grid->m_grid->GetGridColLabelWindow(),
                   header.GetPosition() + wxPoint(header.width / 2, header.height / 2));
    guitest::pump();
    EXPECT_TRUE(grid->m_grid->IsSortOrderAscending());
    EXPECT_EQ(shownNames(), (std::vector<std::wstring>{L"a", L"c", L"b"}));
    // Ascending sizes are a 1, c 2, b 3, so grid row 2 is b, and 7 keeps it last.
    editCell(2, 1, "7");
    const auto rows = stored();
    EXPECT_EQ(boost::any_cast<float>(rows[2].at("size")), 7.0f) << "grid row 2 shows stored row 2 (b)";
    EXPECT_EQ(boost::any_cast<std::wstring>(rows[0].at("name")), L"a") << "stored order unchanged";
    guitest::click(grid->m_grid->GetGridColLabelWindow(),
                   header.GetPosition() + wxPoint(header.width / 2, header.height / 2));
    guitest::pump();
    EXPECT_FALSE(grid->m_grid->IsSortOrderAscending()) << "a second click flips it back";
}

TEST_F(GridFixture, TypedNumbersAreCheckedBeforeTheyAreStored) {
    const auto before = stored();
    // Five thousand million is beyond a 32-bit int; plain wrapping would store 705032704.
    editCell(0, 2, "5000000000");
    EXPECT_EQ(boost::any_cast<int>(stored()[2].at("count")), INT_MAX) << "clamped, not wrapped";
    // The count is not the sort key, so grid row 0 is still b with size 3.
    editCell(0, 1, "not a number");
    EXPECT_EQ(boost::any_cast<float>(stored()[2].at("size")), 3.0f)
        << "text that is no number leaves the value";
}

TEST_F(GridFixture, SettingTheSameRowsChangesNothing) {
    // This writes to the grid's cell only, not to the stored rows, so a rebuild would show b here
    // again.
    grid->m_grid->SetCellValue(0, 0, "unsaved");
    panel->setParameters(panel->getParameters(false));
    guitest::pump();
    EXPECT_EQ(grid->m_grid->GetCellValue(0, 0), "unsaved") << "an equal value does not rebuild the grid";
}

} // namespace
