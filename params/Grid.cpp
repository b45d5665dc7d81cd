/*
 * Turns grid cells into display text and derives the row order for a sorted column from those
 * texts. getGridSortMap builds a key for each row through getGridCellString, so rows sort by what
 * is displayed, after unit conversion, rounding and translation. A float or double cell whose
 * value is a range marker branches off to the bounds stored under the bind plus "_min" and "_max".
 * The descriptor helpers turn a lone parameter map into a one-row grid and drop hidden columns.
 */
#include "params/Grid.h"

#include "params/DescriptorLookup.h"
#include "params/KTTranslation.h"
#include "params/UnitsManager.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <limits>

namespace kt {

using detail::text;

void parameterMapToGridDescriptorRow(parameter_map_t& descriptor) {
    bool found = false;
    const ParameterMapVector subs = getParameterSubDefinitions(descriptor, &found);
    if (!found) return;
    // The columns are copied out first, so they no longer depend on the "parameter_map" entry that
    // is erased below.
    const std::vector<parameter_map_t> columns(static_cast<const std::vector<parameter_map_t>&>(subs).begin(),
                                               static_cast<const std::vector<parameter_map_t>&>(subs).end());
    descriptor["type"] = std::string("grid");
    descriptor["grid_cols"] = columns;
    descriptor.erase("parameter_map");
}

void parameterMapToGridParameterRow(boost::any& value) {
    if (const parameter_map_t* map = boost::any_cast<parameter_map_t>(&value))
        value = std::vector<parameter_map_t>(1, *map);
}

void getGridVisibleColDescriptors(const parameter_map_t& descriptor, std::vector<parameter_map_t>& columns) {
    columns.clear();
    const ParameterMapVector all("grid_cols", descriptor);
    for (int i = 0; i < all.size(); ++i) {
        bool visible = true;
        get_param("visible", all[i], visible);
        if (visible) columns.push_back(all[i]);
    }
}

void removeGridHiddenColDescriptors(parameter_map_t& descriptor) {
    std::vector<parameter_map_t> columns;
    getGridVisibleColDescriptors(descriptor, columns);
    descriptor["grid_cols"] = columns;
}

// The index counts visible columns only: with a, hidden b and c, sorting by c gives 1 and sorting
// by b gives -1. The first of several visible columns with the same bind wins.
void getGridSortingInfo(const parameter_map_t& descriptor, int& column, bool& ascending) {
    std::vector<parameter_map_t> columns;
    getGridVisibleColDescriptors(descriptor, columns);
    const std::string sortBind = text(descriptor, "sorting_col");
    column = -1;
    for (size_t i = 0; i < columns.size(); ++i)
        if (text(columns[i], "bind") == sortBind) {
            column = static_cast<int>(i);
            break;
        }
    ascending = true;
    get_param("sorting_ascending", descriptor, ascending);
}

namespace {

// The column's "default" first, then the row's value, read the same way.
template <class T>
T cellValue(const parameter_map_t& row, const std::string& bind, const parameter_map_t& column, T initial) {
    get_param("default", column, initial);
    get_param(bind.c_str(), row, initial);
    return initial;
}

template <class T> T converted(T value, const parameter_map_t& column, const UnitsManager* units) {
    std::wstring unit;
    if (units && get_param("unit", column, unit)) return units->get<T>(value, unit);
    return value;
}

// The format must use exactly one argument, since boost::format by default throws on a surplus or
// missing one. L"%.2f" with 1.5 gives 1.50.
template <class T> std::wstring formatted(const std::wstring& format, T value) {
    return (boost::wformat(format) % value).str();
}

template <class T>
bool floatCell(const parameter_map_t& row, const std::string& bind, const std::wstring& format,
               const parameter_map_t& column, const UnitsManager* units, std::wstring& text) {
    const T value = cellValue<T>(row, bind, column, T(0));
    // The marker is tested before the unit conversion, which could change it beyond recognition.
    // Infinity is not a marker and is formatted like a number.
    if (std::isnan(value) || std::fabs(value) == std::numeric_limits<T>::max()) {
        text = getCellRangeString<T>(row, bind, format, column, units);
        return true;
    }
    text = formatted(format, converted(value, column, units));
    return true;
}

// Component x 255 in single precision, rounded half up.
int colorByte(float component) {
    const float x = component * 255.f;
    const float f = std::floor(x);
    const float r = (x - f >= 0.5f) ? f + 1.f : f;
    // Casting a float outside int's range is undefined, so NaN becomes 0 and the rest is clamped;
    // 2147483520 is the largest float below 2^31. Component 0.5 gives 127.5 and so 128; a
    // component above 1 is not held to 255.
    if (std::isnan(r)) return 0;
    return static_cast<int>(std::max(-2147483648.f, std::min(r, 2147483520.f)));
}

} // namespace

template <class T>
std::wstring getCellRangeString(const parameter_map_t& row, const std::string& bind,
                                const std::wstring& format, const parameter_map_t& column,
                                const UnitsManager* units) {
    const std::wstring dash = Translation::getTranslation("-");
    const T marker = std::numeric_limits<T>::max();
    // Each bound starts at the opposite extreme, so an absent bound, or one stored as that
    // extreme, is recognised by comparison and gives the dash.
    T lo = marker, hi = -marker;
    get_param((bind + "_min").c_str(), row, lo);
    get_param((bind + "_max").c_str(), row, hi);
    if (lo == marker || hi == -marker) return dash;
    // Bounds closer than epsilon print as one value; the test uses the unconverted numbers. With
    // L"%.1f" and no unit, 2 and 2 give "2.0", while 1 and 3 give "1.0 - 3.0".
    if (hi - lo < std::numeric_limits<T>::epsilon()) return formatted(format, converted(lo, column, units));
    return formatted(format, converted(lo, column, units)) + L" - " +
           formatted(format, converted(hi, column, units));
}

// The template's body is only here, so other sources can link against just these two
// instantiations; a further type needs its own line.
template std::wstring getCellRangeString<float>(const parameter_map_t&, const std::string&,
                                                const std::wstring&, const parameter_map_t&,
                                                const UnitsManager*);
template std::wstring getCellRangeString<double>(const parameter_map_t&, const std::string&,
                                                 const std::wstring&, const parameter_map_t&,
                                                 const UnitsManager*);

std::wstring getCellRangeString(const parameter_map_t& row, const std::string& bind,
                                const parameter_map_t& column, const UnitsManager* units) {
    const std::string type = text(column, "type");
    std::wstring format;
    get_param("format", column, format);
    if (type == "float") return getCellRangeString<float>(row, bind, format, column, units);
    if (type == "double") return getCellRangeString<double>(row, bind, format, column, units);
    return std::wstring();
}

bool getGridCellString(const parameter_map_t& row, const std::string& type, const std::string& bind,
                       const std::wstring& format, const parameter_map_t& column, const UnitsManager* units,
                       std::wstring& text) {
    if (type == "string") {
        get_param("default", column, text);
        get_param(bind.c_str(), row, text);
    } else if (type == "int") {
        text = formatted(L"%i", cellValue<int>(row, bind, column, 0));
    } else if (type == "bool") {
        text = Translation::getTranslation(cellValue<bool>(row, bind, column, false) ? "yes" : "no");
    } else if (type == "choice") {
        const std::string value = cellValue<std::string>(row, bind, column, std::string());
        choices_t choices;
        getDescriptorChoices(column, choices);
        // A value that matches no choice leaves text as the caller passed it; with duplicate
        // values the last label wins.
        for (const auto& choice : choices)
            if (choice.second == value) text = choice.first;
    } else if (type == "float") {
        floatCell<float>(row, bind, format, column, units, text);
    } else if (type == "double") {
        floatCell<double>(row, bind, format, column, units, text);
    } else if (type == "color") {
        const math::vec4<float> c = cellValue<math::vec4<float>>(row, bind, column, math::vec4<float>());
        text = (boost::wformat(L"%i%i%i") % colorByte(c.x) % colorByte(c.y) % colorByte(c.z)).str();
    } else {
        return false;
    }
    return true;
}

namespace {

// A cell text as a number: the whole text, leading white space allowed, in range.
bool asNumber(const std::wstring& text, double& value) {
    if (text.empty()) return false;
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    // errno must be cleared because wcstod does not reset it on success. "12 m" is refused for its
    // tail, while "nan" is accepted as a number, which numberBefore then has to order.
    errno = 0;
    value = std::wcstod(start, &end);
    return end != start && *end == L'\0' && errno != ERANGE;
}

struct SortKey {
    int row;
    bool number;
    double value;
    std::wstring text;
};

// Two numbers compare by value (NaN after every other number); anything else compares by text. That
// pairwise rule is not transitive ("10" < "9a" < "9" < "10"), so the numbers and the other texts are each
// sorted on their own and then merged by text: the result keeps the pairwise rule wherever an order can.
bool numberBefore(const SortKey& a, const SortKey& b) {
    // NaN is unordered under <, which would break the strict weak ordering that stable_sort
    // requires.
    const bool na = std::isnan(a.value), nb = std::isnan(b.value);
    if (na || nb) return !na && nb;
    return a.value < b.value;
}

bool textBefore(const SortKey& a, const SortKey& b) {
    return a.text < b.text;
}

std::vector<SortKey> sortKeys(std::vector<SortKey> keys, bool ascending) {
    auto before = [ascending](bool (*less)(const SortKey&, const SortKey&)) {
        return [ascending, less](const SortKey& a, const SortKey& b) {
            // Descending order swaps the arguments instead of negating the result, so equal keys
            // stay equivalent and keep their input order in both directions.
            return ascending ? less(a, b) : less(b, a);
        };
    };
    const auto split =
        std::stable_partition(keys.begin(), keys.end(), [](const SortKey& k) { return k.number; });
    std::stable_sort(keys.begin(), split, before(numberBefore));
    std::stable_sort(split, keys.end(), before(textBefore));
    std::vector<SortKey> merged;
    merged.reserve(keys.size());
    std::merge(std::make_move_iterator(keys.begin()), std::make_move_iterator(split),
               std::make_move_iterator(split), std::make_move_iterator(keys.end()),
               std::back_inserter(merged), before(textBefore));
    return merged;
}

} // namespace

bool getGridSortMap(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& rows, int column,
                    bool ascending, const UnitsManager* units, std::vector<int>& order) {
    // column indexes the whole "grid_cols" list, while getGridSortingInfo counts visible columns
    // only. The two agree once removeGridHiddenColDescriptors has run on the descriptor.
    const ParameterMapVector columns("grid_cols", descriptor);
    if (column < 0 || column >= columns.size()) return false;
    const parameter_map_t col = columns[column];
    const std::string type = text(col, "type"), bind = text(col, "bind");
    std::wstring format;
    get_param("format", col, format);

    std::vector<SortKey> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SortKey key{static_cast<int>(i), false, 0.0, std::wstring()};
        // The key's text starts empty, so a column type without cell text gives equal keys and the
        // rows keep their order.
        getGridCellString(rows[i], type, bind, format, col, units, key.text);
        key.number = asNumber(key.text, key.value);
        keys.push_back(std::move(key));
    }
    // Texts "10", "9", "-" in rows 0 to 2, ascending: the numbers sort to 9, 10, then the merge
    // puts "-" before "9", and order becomes 2, 1, 0.
    keys = sortKeys(std::move(keys), ascending);
    order.resize(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        order[k] = keys[k].row;
    return true;
}

} // namespace kt
