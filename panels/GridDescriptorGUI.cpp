/*
 * Shows a list of parameter maps as a table and carries edits back into that list. createGUI
 * builds the columns over an empty grid, set fills the rows, and sort then rearranges the cell
 * texts without touching the list. Because of hidden rows and sorting, a grid row number is no
 * index into the stored value, so each write-back goes through storedRow, which combines
 * m_rowOrder with m_shownRows. An edit travels from the grid event through getCell into m_value,
 * and the base class then reports it.
 */
#include "panels/GridDescriptorGUI.h"

#include "base/StringUtils.h"
#include "panels/ControlsCreator.h"
#include "panels/Theming.h"
#include "params/DescriptorLookup.h"
#include "params/Equality.h"
#include "params/Grid.h"
#include "params/KTTranslation.h"
#include "params/ParameterMapVector.h"
#include "params/UnitsManager.h"
#include "widgets/OrvFlexGrid.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace OrvaneWidgets {

namespace {

typedef std::vector<kt::parameter_map_t> rows_t;

// Decides two things: set() locks a column of any other type, and setCell() writes no text into
// its cells. A "color" cell therefore shows only its background or image.
bool isEditableType(const std::string& type) {
    return type == "string" || type == "int" || type == "bool" || type == "choice" || type == "float" ||
           type == "double";
}

// A row without the flag counts as visible.
bool hidden(const kt::parameter_map_t& row) {
    bool visible = true;
    kt::get_param("__visible__", row, visible);
    return !visible;
}

// Gives an empty string when the key is missing, so callers need no check of their own.
std::string text(const kt::parameter_map_t& map, const char* key) {
    std::string out;
    kt::get_param(key, map, out);
    return out;
}

} // namespace

// Works on m_colDescriptors, a copy of the descriptor, so that dropping hidden columns and filling
// in formats leaves m_descriptor as it was given.
GridDescriptorGUI::GridDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                                     button_callback_t buttonCallback, units_ptr_t units, int alternative)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative),
      m_colDescriptors(descriptor) {
    // Hidden columns go first. From here on, index c in "grid_cols" and grid column c mean the
    // same column, which the other methods rely on.
    kt::removeGridHiddenColDescriptors(m_colDescriptors);
    // A number column without a format shows two decimals, as the number fields do (the cell texts and
    // the sort read the format).
    const kt::ParameterMapVector columns("grid_cols", m_colDescriptors);
    for (int c = 0; c < columns.size(); ++c) {
        const std::string type = text(columns[c], "type");
        std::wstring format;
        if ((type == "float" || type == "double") && !kt::get_param("format", columns[c], format))
            columns[c]["format"] = std::wstring(L"%.2f");
    }
}

GridDescriptorGUI::~GridDescriptorGUI() = default;

// Accepts the two list forms, a vector of maps or a vector of boost::any. Anything else, an empty
// value included, is replaced by the descriptor's default, or by an empty list when there is none.
void GridDescriptorGUI::checkValue(boost::any& value) const {
    if (boost::any_cast<rows_t>(&value) || boost::any_cast<std::vector<boost::any>>(&value)) return;
    rows_t fallback;
    kt::get_param("default", m_colDescriptors, fallback);
    value = fallback;
}

// Without a label the caller's point stays unchanged.
void GridDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_label) point = m_label->GetPosition();
}

void GridDescriptorGUI::enableInputs(bool enable) {
    if (m_grid) m_grid->Enable(enable);
}

// Puts the label at the given row and the grid in the row below, hence the two used rows. The grid
// has columns but no rows until set() is called.
void GridDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                  const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    bool centred = true, readOnly = false;
    kt::get_param("center_horizontal", m_colDescriptors, centred);
    kt::get_param("read_only", m_colDescriptors, readOnly);
    const theme_ptr_t theme = getTheme();
    wxSize size;
    getSize(m_colDescriptors, "size", size, theme);
    addLabel(m_descriptor, theme, parent, sizer, style, row, column, false, centred, 4, &m_label, true,
             wxALIGN_CENTER_VERTICAL | wxTOP);
    // The plain grid is used only when it is centred and has no width of its own. A fixed width or
    // a left-aligned, expanding grid takes the flexible one.
    if (centred && size.x == -1)
        m_grid = new wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    else
        m_grid = new OrvFlexGrid(parent, wxID_ANY);
    if (theme) theme->initControl(m_grid);
    m_grid->SetMinSize(size);
    // The grid needs its table before columns can be appended, so it is created empty here and
    // gets its columns further down.
    m_grid->CreateGrid(0, 0, wxGrid::wxGridSelectCells);
    // Locks the whole grid at once, which is why set() skips the read-only attributes of single
    // columns in this case.
    if (readOnly) m_grid->EnableEditing(false);
    m_grid->EnableGridLines(true);
    m_grid->EnableDragGridSize(false);
    m_grid->EnableDragColMove(false);
    m_grid->EnableDragColSize(false);
    m_grid->EnableDragRowSize(false);
    m_grid->SetMargins(0, 0);
    m_grid->SetColLabelSize(30);
    m_grid->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    m_grid->SetRowLabelSize(0);
    m_grid->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    m_grid->SetDefaultCellAlignment(wxALIGN_RIGHT, wxALIGN_TOP);

    int sortColumn = -1;
    bool ascending = true;
    kt::getGridSortingInfo(m_colDescriptors, sortColumn, ascending);
    // Without a sort column no handler is bound, and sort() returns at once because the grid's
    // sorting column is still wxNOT_FOUND.
    if (sortColumn != -1) {
        m_grid->Bind(wxEVT_GRID_COL_SORT, &GridDescriptorGUI::OnGridColSort, this);
        m_grid->SetSortingColumn(sortColumn, ascending);
    }
    const kt::ParameterMapVector columns("grid_cols", m_colDescriptors);
    // The columns must exist before setColumn() addresses them by index.
    m_grid->AppendCols(columns.size());
    for (int c = 0; c < columns.size(); ++c)
        setColumn(c, columns[c]);

    wxGBSpan span(1, 4);
    getSpan(m_descriptor, span);
    m_usedCols = span.GetColspan();
    m_usedRows = 2;
    if (!readOnly) m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &GridDescriptorGUI::OnGridCellChange, this);
    const int flags =
        centred ? (wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxBOTTOM | wxLEFT | wxRIGHT)
                : (wxEXPAND | wxBOTTOM | wxLEFT | wxRIGHT);
    addToGrid(sizer, m_grid, row + 1, column, span, flags, 2 * style.m_border);
}

// Builds the header text, applies a minimum width and highlights the column if asked. The name
// "Outer wall size" with the unit "mm" gives the three lines "Outer", "wall size" and "[mm]".
void GridDescriptorGUI::setColumn(int column, const kt::parameter_map_t& columnDescriptor) {
    std::wstring name, unit;
    kt::get_param("name", columnDescriptor, name);
    kt::get_param("unit", columnDescriptor, unit);
    wxSize size;
    if (getSize(columnDescriptor, "size", size, getTheme()) && size.x != -1)
        m_grid->SetColMinimalWidth(column, size.x);
    wxString header(name);
    // Only the first blank becomes a line break; later ones stay in the second line.
    const size_t blank = header.find(' ');
    if (blank != wxString::npos) header[blank] = '\n';
    // The header names the unit currently chosen in the units manager, the one that getCell()
    // converts from. Without a manager the descriptor's own unit is shown.
    if (!unit.empty()) header += "\n[" + wxString(m_units ? m_units->getCurrentUnit(unit) : unit) + "]";
    m_grid->SetColLabelValue(column, header);
    bool highlight = false;
    kt::get_param("highlight", columnDescriptor, highlight);
    if (highlight && getTheme()) {
        auto* attr = new wxGridCellAttr();
        attr->SetBackgroundColour(getTheme()->m_colours[3]);
        // The grid takes over the attribute, so it is not deleted here.
        m_grid->SetColAttr(column, attr);
    }
    // The label height only grows, so the tallest header decides for all columns. With a text
    // height of 16, three lines need 48, which replaces the initial 30.
    const int lines = 1 + int(header.Freq('\n'));
    const int height = lines * m_grid->GetTextExtent("X").y;
    if (height > m_grid->GetColLabelSize()) m_grid->SetColLabelSize(height);
}

// Maps in two steps: grid row to position among the shown rows, then to stored row. With stored
// row 1 of four hidden, m_shownRows is {0, 2, 3}; if m_rowOrder is {2, 0, 1}, grid row 0 shows
// stored row 3. Gives -1 when the row is out of range.
int GridDescriptorGUI::storedRow(int gridRow) const {
    int shown = gridRow;
    if (gridRow >= 0 && gridRow < int(m_rowOrder.size())) shown = m_rowOrder[size_t(gridRow)];
    return shown >= 0 && shown < int(m_shownRows.size()) ? m_shownRows[size_t(shown)] : -1;
}

// Checks the value and stores it; once the grid exists, also refills it. An equal value returns
// before any grid row is deleted.
void GridDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    if (!m_grid) {
        m_value = copy;
        return;
    }
    const kt::ParameterMapVector newRows(copy);
    const kt::ParameterMapVector oldRows(m_value);
    const kt::ParameterMapVector columns("grid_cols", m_colDescriptors);
    // Rows are compared by the shown columns, and the hidden flag on its own, since a change of it
    // alters which rows appear.
    if (!m_value.empty() && newRows.size() == oldRows.size()) {
        bool same = true;
        for (int r = 0; r < newRows.size() && same; ++r)
            same =
                hidden(newRows[r]) == hidden(oldRows[r]) && kt::equal(newRows[r], oldRows[r], columns, false);
        if (same) return;
    }
    m_value = copy;
    const kt::ParameterMapVector rows(m_value);
    // Hidden rows keep their place in the stored value; the grid shows the others.
    m_shownRows.clear();
    for (int r = 0; r < rows.size(); ++r)
        if (!hidden(rows[r])) m_shownRows.push_back(r);
    // The old order refers to the previous set of shown rows. It is emptied so that the cells are
    // filled in stored order, and sort() below builds a new one.
    m_rowOrder.clear();
    if (m_grid->GetNumberRows() > 0) m_grid->DeleteRows(0, m_grid->GetNumberRows());
    m_grid->AppendRows(int(m_shownRows.size()));
    bool readOnly = false;
    kt::get_param("read_only", m_colDescriptors, readOnly);
    for (int c = 0; c < columns.size(); ++c) {
        const kt::parameter_map_t& col = columns[c];
        const std::string type = text(col, "type"), bind = text(col, "bind");
        bool colReadOnly = false;
        kt::get_param("read_only", col, colReadOnly);
        // Types that have no text form in getCell() are locked even if the column does not ask for
        // it.
        if (!readOnly && (!isEditableType(type) || colReadOnly)) {
            auto* attr = new wxGridCellAttr();
            attr->SetReadOnly(true);
            m_grid->SetColAttr(c, attr);
        }
        std::wstring format;
        kt::get_param("format", col, format);
        // Here r is both the grid row and the position in m_shownRows; this holds only until
        // sort() runs.
        for (int r = 0; r < int(m_shownRows.size()); ++r)
            setCell(rows[m_shownRows[size_t(r)]], type, bind, format, col, r, c);
    }
    // Sorting moves texts that are already in the cells, so it has to follow the filling.
    sort();
    m_grid->AutoSizeColumns(false);
    m_grid->AutoSizeRows(false);
    int width = 0, height = 0;
    // Each column counts with a tenth more than its width: three columns of 80 give 3 * 88 = 264,
    // and 28 more makes a minimum width of 292.
    for (int c = 0; c < m_grid->GetNumberCols(); ++c)
        width += int(m_grid->GetColSize(c) * 1.1);
    for (int r = 0; r < m_grid->GetNumberRows(); ++r)
        height += m_grid->GetRowSize(r);
    if (width > 0 && height > 0) {
        const wxSize min = m_grid->GetMinSize();
        // The old minimum takes part in the maximum, so the width never shrinks from one set to
        // the next. The height stops at 500; rows beyond that are reached by scrolling.
        m_grid->SetMinSize(wxSize(std::max(min.x, width + m_grid->GetRowLabelSize() + 28),
                                  std::min(std::max(min.y, height + m_grid->GetColLabelSize()), 500)));
    }
    m_grid->Layout();
}

// Fills one cell from a stored row. The text comes from the shared formatting function; choices
// also get an editor, and colours a background or an image.
void GridDescriptorGUI::setCell(const kt::parameter_map_t& row, const std::string& type,
                                const std::string& bind, const std::wstring& format,
                                const kt::parameter_map_t& columnDescriptor, int gridRow, int gridColumn) {
    std::wstring cell;
    // A format that does not fit the value leaves the cell empty rather than failing the whole grid.
    try {
        kt::getGridCellString(row, type, bind, format, columnDescriptor, m_units.get(), cell);
    } catch (const std::exception&) {
        cell.clear();
    }
    if (type == "choice") {
        kt::choices_t choices;
        kt::getDescriptorChoices(columnDescriptor, choices);
        wxArrayString labels;
        for (const auto& choice : choices)
            labels.Add(wxString(choice.first));
        // The false admits no text outside the list. Every row of the column gets the same labels,
        // so the editors can stay in place when sort() moves the texts.
        m_grid->SetCellEditor(gridRow, gridColumn, new wxGridCellChoiceEditor(labels, false));
    }
    if (type == "color") {
        kt::math::vec4<float> colour;
        kt::image::bmp_image image;
        if (kt::get_param(bind.c_str(), row, colour)) {
            // Truncates instead of rounding: 0.5 * 255 = 127.5 becomes 127. The alpha of the
            // colour is not used; the cell is opaque.
            auto byte = [](float v) { return static_cast<unsigned char>(static_cast<int>(v * 255.0f)); };
            m_grid->SetCellBackgroundColour(gridRow, gridColumn,
                                            wxColour(byte(colour.x), byte(colour.y), byte(colour.z), 255));
        } else if (kt::get_param(bind.c_str(), row, image)) {
            m_grid->SetCellRenderer(gridRow, gridColumn, new OWImageGridCellRenderer(image));
        }
    }
    if (!cell.empty() && isEditableType(type)) m_grid->SetCellValue(gridRow, gridColumn, wxString(cell));
}

// The reverse of setCell() for one cell. Text that cannot be read as the column's type leaves the
// stored entry as it was.
void GridDescriptorGUI::getCell(kt::parameter_map_t& row, const std::string& type, const std::string& bind,
                                const kt::parameter_map_t& columnDescriptor, int gridRow, int gridColumn) {
    const wxString cell = m_grid->GetTable()->GetValue(gridRow, gridColumn);
    std::wstring unit;
    // Conversion needs both a units manager and a unit named by the column; otherwise the number
    // is stored as typed.
    const bool convert = m_units && kt::get_param("unit", columnDescriptor, unit) && !unit.empty();
    if (type == "string") {
        row[bind] = kt::toStdString(cell.utf8_string().c_str());
    } else if (type == "int") {
        long long number = 0;
        // Clamped to the stored type's range instead of wrapping.
        if (cell.ToLongLong(&number))
            row[bind] = int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, number)));
    } else if (type == "bool") {
        // Only the translated "yes" counts as true; any other text, an empty cell included, stores
        // false.
        row[bind] = cell.ToStdWstring() == kt::Translation::getTranslation(L"yes");
    } else if (type == "choice") {
        kt::choices_t choices;
        kt::getDescriptorChoices(columnDescriptor, choices);
        for (const auto& choice : choices)
            if (wxString(choice.first) == cell) {
                // The value behind the label is stored, not the label. A text that matches no
                // label changes nothing.
                row[bind] = choice.second;
                break;
            }
    } else if (type == "float" || type == "double") {
        double number = 0;
        // Infinity and NaN are refused like unreadable text, before they can reach the conversion.
        if (!cell.ToDouble(&number) || !std::isfinite(number)) return;
        if (convert) number = m_units->getInverse<double>(number, unit);
        // The limit applies after the unit conversion, to the number that is really stored: 1e39
        // becomes FLT_MAX.
        if (type == "float")
            row[bind] = float(std::max(-double(FLT_MAX), std::min(double(FLT_MAX), number)));
        else
            row[bind] = number;
    }
}

void GridDescriptorGUI::changed() {
    if (m_grid) {
        kt::ParameterMapVector rows(m_value);
        const kt::ParameterMapVector columns("grid_cols", m_colDescriptors);
        for (int c = 0; c < columns.size(); ++c)
            for (int j = 0; j < m_grid->GetNumberRows(); ++j) {
                const int stored = storedRow(j);
                // A grid row without a stored counterpart is passed over instead of writing
                // outside the list.
                if (stored < 0 || stored >= rows.size()) continue;
                getCell(rows[stored], text(columns[c], "type"), text(columns[c], "bind"), columns[c], j, c);
            }
    }
    ParamDescriptorGUI::changed();
}

// Reads back only the edited cell. The others keep their full stored value, which their text may
// not show: 1.23456 appears as 1.23 with two decimals. The rows are not sorted again here.
void GridDescriptorGUI::OnGridCellChange(wxGridEvent& event) {
    const kt::ParameterMapVector columns("grid_cols", m_colDescriptors);
    kt::ParameterMapVector rows(m_value);
    const int c = event.GetCol();
    const int stored = storedRow(event.GetRow());
    if (c >= 0 && c < columns.size() && stored >= 0 && stored < rows.size())
        getCell(rows[stored], text(columns[c], "type"), text(columns[c], "bind"), columns[c], event.GetRow(),
                c);
    // Names the base class on purpose of scope: the override in this class would read every cell
    // back.
    ParamDescriptorGUI::changed();
    event.Skip();
}

// A second click on the same header reverses the direction; a click on another header keeps the
// present one.
void GridDescriptorGUI::OnGridColSort(wxGridEvent& event) {
    const int column = event.GetCol();
    bool ascending = m_grid->IsSortOrderAscending();
    if (column == m_grid->GetSortingColumn()) ascending = !ascending;
    // sort() takes column and direction from the grid, so they are set first.
    m_grid->SetSortingColumn(column, ascending);
    sort();
    // Handled here: an event let through makes the grid flip its sort indicator a second time.
    event.Veto();
}

// Computes a new order from the stored values, not from the texts, then moves texts and background
// colours to match. The stored list stays untouched.
void GridDescriptorGUI::sort() {
    if (!m_grid || m_grid->GetSortingColumn() == wxNOT_FOUND) return;
    const kt::ParameterMapVector all(m_value);
    rows_t shown;
    // Only shown rows are handed over, so the resulting order holds positions among them, as
    // m_rowOrder requires.
    for (int r : m_shownRows)
        shown.push_back(all[r]);
    std::vector<int> order;
    try {
        // If no order can be made, by result or by exception, the grid and m_rowOrder both stay as
        // they were and still agree.
        if (!kt::getGridSortMap(m_colDescriptors, shown, m_grid->GetSortingColumn(),
                                m_grid->IsSortOrderAscending(), m_units.get(), order))
            return;
    } catch (const std::exception&) {
        return;
    }
    // Stops repainting while cells move. No path returns before the matching EndBatch and Thaw.
    m_grid->Freeze();
    m_grid->BeginBatch();
    const int rowsCount = m_grid->GetNumberRows(), cols = m_grid->GetNumberCols();
    std::vector<std::vector<std::pair<wxString, wxColour>>> saved(static_cast<size_t>(rowsCount));
    for (int i = 0; i < rowsCount; ++i) {
        // Undoes the present order while saving: if grid row 0 shows position 2, its cells go to
        // saved[2]. Before the first sort the order is empty and each row is its own slot.
        const int slot = i < int(m_rowOrder.size()) ? m_rowOrder[size_t(i)] : i;
        if (slot < 0 || slot >= rowsCount) continue;
        saved[size_t(slot)].resize(size_t(cols));
        for (int j = 0; j < cols; ++j)
            saved[size_t(slot)][size_t(j)] = {m_grid->GetCellValue(i, j),
                                              m_grid->GetCellBackgroundColour(i, j)};
    }
    // Replaced only now, because the saving loop above still needed the old order.
    m_rowOrder = order;
    for (int i = 0; i < rowsCount && i < int(order.size()); ++i) {
        // With the order {2, 0, 1}, grid row 0 receives the cells of position 2, row 1 those of
        // position 0.
        const auto& cells = saved[size_t(order[size_t(i)])];
        for (int j = 0; j < cols && j < int(cells.size()); ++j) {
            m_grid->SetCellValue(i, j, cells[size_t(j)].first);
            m_grid->SetCellBackgroundColour(i, j, cells[size_t(j)].second);
        }
    }
    m_grid->EndBatch();
    m_grid->Thaw();
}

OWImageGridCellRenderer::~OWImageGridCellRenderer() = default;

// The string renderer paints the background first, and the bitmap then goes over it. An empty cell
// or image ends after the first step.
void OWImageGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                   int column, bool selected) {
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, column, selected);
    if (rect.width <= 0 || rect.height <= 0 || m_image.width <= 0 || m_image.height <= 0) return;
    // The bitmap is kept between paints and rebuilt only when the cell's size differs from it.
    if (!m_bitmap.IsOk() || m_bitmap.GetWidth() != rect.width || m_bitmap.GetHeight() != rect.height) {
        // The image is drawn as 8-bit RGB; other kinds have no cell picture.
        if (m_image.format != kt::image::bmp_image::FORMAT_RGB ||
            m_image.type != kt::image::bmp_image::TYPE_UBYTE)
            return;
        // Works on a copy, so that m_image keeps its own size for the next time the cell changes.
        kt::image::bmp_image tiled = m_image;
        tiled.resizeWithRepeat(rect.width, rect.height);
        wxImage image(rect.width, rect.height);
        // The target holds exactly width * height * 3 bytes, 2400 for a cell of 40 by 20. Copying
        // stops at the smaller of that and the source's length.
        std::copy(tiled.bits.begin(),
                  tiled.bits.begin() +
                      std::min<size_t>(tiled.bits.size(), size_t(rect.width) * rect.height * 3),
                  image.GetData());
        m_bitmap = wxBitmap(image, -1, 1.0);
    }
    dc.DrawBitmap(m_bitmap, rect.GetTopLeft(), false);
}

} // namespace OrvaneWidgets
