#pragma once
// The control of a "grid" descriptor: a table whose rows are parameter maps and whose columns are the
// visible column descriptors under "grid_cols". Clicking a header sorts what the grid shows, never the
// stored rows; an edited cell is written into the stored row that the grid row shows. Rows marked
// "__visible__" false are not shown but stay in the stored value, in their place.

#include "panels/ParamDescriptorGUI.h"

#include "base/bmp_image.h"

#include <wx/bitmap.h>
#include <wx/grid.h>

#include <vector>

namespace OrvaneWidgets {

class GridDescriptorGUI : public ParamDescriptorGUI {
public:
    GridDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                      button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~GridDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override { return m_grid; }
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    // Reads every shown cell back into its stored row, then reports.
    void changed() override;

    void OnGridColSort(wxGridEvent& event);
    void OnGridCellChange(wxGridEvent& event);

    void setColumn(int column, const kt::parameter_map_t& columnDescriptor);
    void setCell(const kt::parameter_map_t& row, const std::string& type, const std::string& bind,
                 const std::wstring& format, const kt::parameter_map_t& columnDescriptor, int gridRow,
                 int gridColumn);
    void getCell(kt::parameter_map_t& row, const std::string& type, const std::string& bind,
                 const kt::parameter_map_t& columnDescriptor, int gridRow, int gridColumn);
    void sort();
    // The stored row that grid row `gridRow` shows.
    int storedRow(int gridRow) const;

    wxGrid* m_grid = nullptr;
    wxStaticText* m_label = nullptr;
    // Entry i: the position, among the shown rows, of the row that grid row i shows (empty: in order).
    std::vector<int> m_rowOrder;
    // The stored rows that are shown, in stored order.
    std::vector<int> m_shownRows;
    kt::parameter_map_t m_colDescriptors;
};

// Draws a cell's image tiled to the cell, behind the cell's text.
class OWImageGridCellRenderer : public wxGridCellStringRenderer {
public:
    explicit OWImageGridCellRenderer(const kt::image::bmp_image& image) : m_image(image) {}
    ~OWImageGridCellRenderer() override;
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int column,
              bool selected) override;

    kt::image::bmp_image m_image;
    wxBitmap m_bitmap;
};

} // namespace OrvaneWidgets
