/*
 * Checks how a grid hands out its width to its columns when it is resized. Each test builds a
 * grid, shows the frame, records the columns' natural widths and only then resizes, because the
 * recording auto-sizes the columns and would overwrite the widths under test. Expected values are
 * computed from those recorded widths and the scroll bar metric, so no font's pixel widths are
 * written into the tests.
 */
#include "WidgetTest.h"

#include "widgets/OrvFlexGrid.h"

#include <wx/settings.h>

using OrvaneWidgets::OrvFlexGrid;

namespace {

class FlexGridTest : public widgettest::ClockFixture {
protected:
    OrvFlexGrid* makeGrid(int columns) {
        auto* grid = new OrvFlexGrid(frame.panel(), wxID_ANY);
        grid->CreateGrid(2, columns);
        grid->SetRowLabelSize(0);
        const char* texts[] = {"a", "a much wider cell text", "mid text"};
        for (int c = 0; c < columns; ++c)
            grid->SetCellValue(0, c, texts[c % 3]);
        return grid;
    }
    // What auto-sizing to the contents gives each column, as the grid's own sizing starts from.
    std::vector<int> natural(OrvFlexGrid* grid) {
        grid->AutoSizeColumns(true);
        std::vector<int> widths;
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            widths.push_back(grid->GetColSize(c));
        return widths;
    }
    void resize(OrvFlexGrid* grid, int width) {
        grid->SetSize(wxSize(width, 120));
        guitest::settle();
    }
    guitest::TestFrame frame{wxSize(700, 200)};
    int scrollMetric = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y);
};

TEST_F(FlexGridTest, ColumnsShareTheWidthByTheirNaturalWidths) {
    OrvFlexGrid* grid = makeGrid(2);
    frame.show();
    const std::vector<int> n = natural(grid);
    const int n0 = n[0], n1 = n[1];
    resize(grid, 600);
    ASSERT_LT(n0, n1);
    // The share is cut from the full 600; the scroll bar metric comes off the last column alone.
    // With natural widths 50 and 150, column 0 gets 50 / 200 * 600 = 150 and column 1 gets 450
    // less the metric.
    const int first = static_cast<int>(static_cast<float>(n0) / (n0 + n1) * 600);
    EXPECT_EQ(grid->GetColSize(0), std::max(first, grid->GetColMinimalAcceptableWidth()));
    EXPECT_EQ(grid->GetColSize(1), std::max(n1, 600 - scrollMetric - grid->GetColSize(0)));
    EXPECT_EQ(grid->GetColSize(0) + grid->GetColSize(1), 600 - scrollMetric);
    guitest::capture(frame.panel(), "flexgrid");
}

TEST_F(FlexGridTest, NarrowGridKeepsTheLastColumnsNaturalWidth) {
    OrvFlexGrid* grid = makeGrid(3);
    frame.show();
    const std::vector<int> n = natural(grid);
    resize(grid, 90);
    // The last column's floor is its natural width, while the others may shrink to the grid's
    // minimal acceptable width, so the columns together may exceed 90.
    EXPECT_GE(grid->GetColSize(2), n[2]);
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(grid->GetColSize(c), grid->GetColMinimalAcceptableWidth());
}

TEST_F(FlexGridTest, SingleColumnTakesTheWholeWidth) {
    OrvFlexGrid* grid = makeGrid(1);
    frame.show();
    const std::vector<int> n = natural(grid);
    resize(grid, 500);
    EXPECT_EQ(grid->GetColSize(0), std::max(n[0], 500 - scrollMetric));
}

} // namespace
