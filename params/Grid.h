#pragma once
// Grid (table) parameters: the rows are parameter maps, the columns descriptors under "grid_cols".
// Cell texts for every column type (unit conversion, value ranges, choice labels, yes and no) and the
// display order of the rows for a sort column.

#include "params/ParameterMap.h"

#include <string>
#include <vector>

namespace kt {

class UnitsManager;

void parameterMapToGridDescriptorRow(parameter_map_t& descriptor);
// A lone parameter map becomes a list of one row; anything else is left as it is.
void parameterMapToGridParameterRow(boost::any& value);
void getGridVisibleColDescriptors(const parameter_map_t& descriptor, std::vector<parameter_map_t>& columns);
void removeGridHiddenColDescriptors(parameter_map_t& descriptor);
// The visible column named by "sorting_col" (-1 when none) and "sorting_ascending" (true when absent).
void getGridSortingInfo(const parameter_map_t& descriptor, int& column, bool& ascending);

// The text of one cell; false, with `text` untouched, for a column type without cell text.
bool getGridCellString(const parameter_map_t& row, const std::string& type, const std::string& bind,
                       const std::wstring& format, const parameter_map_t& column, const UnitsManager* units,
                       std::wstring& text);
// "min - max" of a cell whose value marks a range (NaN or the largest finite magnitude), "-" when a
// bound is missing.
template <class T>
std::wstring getCellRangeString(const parameter_map_t& row, const std::string& bind,
                                const std::wstring& format, const parameter_map_t& column,
                                const UnitsManager* units);
std::wstring getCellRangeString(const parameter_map_t& row, const std::string& bind,
                                const parameter_map_t& column, const UnitsManager* units);

// The row order for a sort column: entry k is the row shown at position k. Cell texts that read as
// numbers sort among themselves by value; every other pair of texts by character code (so "-" and the
// empty text come before "1.5"). False, with `order` untouched, when `column` is not a column index.
bool getGridSortMap(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& rows, int column,
                    bool ascending, const UnitsManager* units, std::vector<int>& order);

} // namespace kt
