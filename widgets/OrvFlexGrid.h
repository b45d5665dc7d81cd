#pragma once
// A grid whose columns always fill its width: at every size change the columns are sized to their
// contents, then stretched or shrunk in proportion, the last column taking what remains.
#include <wx/grid.h>

namespace OrvaneWidgets {

class OrvFlexGrid : public wxGrid {
public:
    OrvFlexGrid(wxWindow* parent, wxWindowID id);
    ~OrvFlexGrid() override;

    void OnSize(wxSizeEvent& event);
};

} // namespace OrvaneWidgets
