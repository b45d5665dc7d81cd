/*
 * Works entirely from the size event: OnSize measures the columns, then assigns widths from left
 * to right and keeps a running remainder, so the last column absorbs rounding and the space set
 * aside for a vertical scrollbar.
 */
#include "widgets/OrvFlexGrid.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <vector>

namespace OrvaneWidgets {

OrvFlexGrid::OrvFlexGrid(wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid") {
    Bind(wxEVT_SIZE, &OrvFlexGrid::OnSize, this);
}

OrvFlexGrid::~OrvFlexGrid() = default;

void OrvFlexGrid::OnSize(wxSizeEvent& event) {
    event.Skip();
    const int count = GetNumberCols();
    if (count <= 0) return;
    AutoSizeColumns(true);
    std::vector<int> natural(count);
    int total = 0;
    for (int i = 0; i < count; ++i) {
        natural[i] = std::max(GetColSize(i), GetColMinimalWidth(i));
        total += natural[i];
    }
    int W = event.GetSize().x;
    if (wxSizer* sizer = GetContainingSizer()) W = std::min(W, sizer->GetSize().x);
    W = std::max(W, GetMinSize().x);
    W -= GetRowLabelSize();
    int rest = W - wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    // Natural widths 50, 100 and 50 with W = 400 and a 16-pixel scrollbar give 100 and 200; the
    // last column gets 384 - 300 = 84, and would keep its natural 50 if less were left.
    for (int i = 0; i < count; ++i) {
        int width;
        if (i == count - 1)
            width = std::max(natural[i], rest);
        else if (total > 0)
            width = static_cast<int>(static_cast<float>(natural[i] > 0 ? natural[i] : 1) / total * W);
        else
            width = W;
        width = std::max(width, GetColMinimalAcceptableWidth());
        SetColSize(i, width);
        rest -= GetColSize(i);
    }
}

} // namespace OrvaneWidgets
