/*
 * Exercises the grid and unit code from the column description to the shown cell. Descriptors are
 * normalised into a list of column maps first, because visibility, sorting info and sorting all
 * read that list. Cell texts come from a row map plus its column map, with an optional units
 * manager that scales the numbers. Sorting works on the same kind of columns and returns row
 * indexes instead of moving rows. The units tests build a fresh manager for each case, whereas the
 * translation test works on static state and has to put the translator back.
 */
#include "params/DescriptorLookup.h"
#include "params/Grid.h"
#include "params/KTTranslation.h"
#include "params/UnitsManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <set>

namespace {

using kt::parameter_map_t;
typedef std::vector<parameter_map_t> list_t;

// Both values are held as std::string, not as char pointers, which is why the tests can read them
// back with an exact any_cast to std::string.
parameter_map_t column(const std::string& bind, const std::string& type) {
    return parameter_map_t{{"bind", bind}, {"type", type}};
}

// Takes the map by value, so the column passed in stays unchanged and calls can be nested to add
// several keys.
parameter_map_t with(parameter_map_t d, const std::string& key, const boost::any& v) {
    d[key] = v;
    return d;
}

// ---- grid descriptors ----

TEST(GridDescriptor, MapToGridConversions) {
    // A lone map is wrapped into a list of one row; the size check on element 0 shows that its
    // content came along.
    boost::any v = parameter_map_t{{"a", 1}};
    kt::parameterMapToGridParameterRow(v);
    ASSERT_EQ(v.type(), typeid(list_t));
    EXPECT_EQ(boost::any_cast<const list_t&>(v)[0].size(), 1u);
    // A value that is already a list, a value of another type and an empty value all keep their
    // type. The reference taken before the call stays valid because type_info objects live until
    // the program ends.
    for (boost::any other : {boost::any(list_t(2)), boost::any(5), boost::any()}) {
        const std::type_info& before = other.type();
        kt::parameterMapToGridParameterRow(other);
        EXPECT_EQ(other.type(), before);
    }

    // The old form is renamed in place: the type becomes "grid", the columns move to "grid_cols"
    // and the old key disappears.
    parameter_map_t d{{"type", std::string("parameter_map")},
                      {"parameter_map", list_t{column("a", "int"), column("b", "int")}}};
    kt::parameterMapToGridDescriptorRow(d);
    EXPECT_EQ(boost::any_cast<std::string>(d["type"]), "grid");
    EXPECT_EQ(boost::any_cast<const list_t&>(d["grid_cols"]).size(), 2u);
    EXPECT_FALSE(d.count("parameter_map"));

    // A descriptor of another type must not gain keys, so its size stays 1.
    parameter_map_t plain{{"type", std::string("float")}};
    kt::parameterMapToGridDescriptorRow(plain);
    EXPECT_EQ(plain.size(), 1u);

    // A descriptor that is already a grid still has its columns changed from a vector of
    // boost::any to a list of maps, the form that the any_cast calls in these tests expect.
    parameter_map_t grid{{"type", std::string("grid")},
                         {"grid_cols", std::vector<boost::any>{column("a", "int")}}};
    kt::parameterMapToGridDescriptorRow(grid);
    EXPECT_EQ(grid["grid_cols"].type(), typeid(list_t));
}

TEST(GridDescriptor, VisibleColumnsAndSortingInfo) {
    // Column a is hidden, b is explicitly visible and c has no "visible" key, which counts as
    // visible. The visible list is therefore b, c.
    parameter_map_t d{{"grid_cols", std::vector<boost::any>{with(column("a", "int"), "visible", false),
                                                            with(column("b", "int"), "visible", true),
                                                            column("c", "int")}}};
    list_t visible;
    kt::getGridVisibleColDescriptors(d, visible);
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(boost::any_cast<std::string>(visible[0]["bind"]), "b");

    // An empty any in either of the first two fields means that the key is left out of the
    // descriptor.
    struct Case {
        boost::any sortingCol, ascendingValue;
        int column;
        bool ascending;
    };
    // The index counts visible columns only: c is third in the descriptor but gets 1, and the
    // hidden a gets -1. The int 0 is accepted as a false direction, and a missing direction means
    // ascending.
    for (const Case& c :
         {Case{std::string("a"), boost::any(), -1, true}, Case{std::string("c"), 0, 1, false},
          Case{std::string("b"), true, 0, true}, Case{boost::any(), boost::any(), -1, true}}) {
        parameter_map_t g = d;
        if (!c.sortingCol.empty()) g["sorting_col"] = c.sortingCol;
        if (!c.ascendingValue.empty()) g["sorting_ascending"] = c.ascendingValue;
        // Both outputs start at values that differ from the defaults, so a call that forgot to
        // write them would show up as 42 or false.
        int col = 42;
        bool asc = false;
        kt::getGridSortingInfo(g, col, asc);
        EXPECT_EQ(col, c.column);
        EXPECT_EQ(asc, c.ascending);
    }
    // Without a sorting_col, a column that has no bind is picked, giving 0. In the last case of
    // the table above every column has a bind, and the result is -1.
    parameter_map_t unbound{
        {"grid_cols", list_t{parameter_map_t{{"type", std::string("int")}}, column("x", "int")}}};
    int col = 42;
    bool asc = false;
    kt::getGridSortingInfo(unbound, col, asc);
    EXPECT_EQ(col, 0);

    // Works on the descriptor itself: of the three columns only b and c remain.
    kt::removeGridHiddenColDescriptors(d);
    EXPECT_EQ(boost::any_cast<const list_t&>(d["grid_cols"]).size(), 2u);
    // A map without "grid_cols" receives a value of the list type. Had the call stored nothing,
    // the lookup below would create an empty any and the type check would fail.
    parameter_map_t none;
    kt::removeGridHiddenColDescriptors(none);
    EXPECT_EQ(none["grid_cols"].type(), typeid(list_t));
}

// ---- cell texts ----

struct CellCase {
    const char* name;
    parameter_map_t column;
    parameter_map_t row;
    // True passes a manager set to SI, false passes a null pointer, in which case numbers are
    // shown as stored.
    bool units;
    std::wstring text; // starting from L"prev"
    // The expected return value: whether the column type is handled at all. It can be true
    // although the text was left alone, as for an absent string.
    bool known;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its name
// rather than as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class GridCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(GridCell, Text) {
    const CellCase& c = GetParam();
    kt::UnitsManager units;
    units.setCurrentUnitsSet(L"SI");
    std::string type, bind;
    std::wstring format;
    // A key that the column lacks leaves its variable as it was, so the format stays empty for
    // columns without one.
    kt::get_param("type", c.column, type);
    kt::get_param("bind", c.column, bind);
    kt::get_param("format", c.column, format);
    std::wstring text = L"prev";
    EXPECT_EQ(kt::getGridCellString(c.row, type, bind, format, c.column, c.units ? &units : nullptr, text),
              c.known);
    EXPECT_EQ(text, c.text);
}

// The largest float, its negative or NaN in a cell means that the row has no single value, and the
// text is built from v_min and v_max. Bounds 1 and 2 give "1 - 2", equal bounds give one number,
// inverted bounds 5 and 2 give "5", and a missing bound gives "-".
const float fmax_ = std::numeric_limits<float>::max();
// These constants are built from one another, so their order matters: within one source file they
// are initialised from top to bottom.
const parameter_map_t fcol = with(column("v", "float"), "format", std::wstring(L"%g"));
const parameter_map_t fcolCm = with(fcol, "unit", std::wstring(L"cm"));
// Pairs of label and stored value. The value "2" occurs twice on purpose: the last match wins, so
// the cell shows "Again".
const kt::choices_t choices = {{L"First", "1"}, {L"Second", "2"}, {L"Again", "2"}};

// A row value beats the default, and 3.9 is cut to 3 in an int column. Colour components are
// scaled to 255 and joined without separators, leaving out the fourth: 1, 0.5, 0 becomes 255, 128,
// 0 and so "2551280". In double_range the row has no "v", so the default supplies the value that
// switches to the bounds.
INSTANTIATE_TEST_SUITE_P(
    Table, GridCell,
    ::testing::Values(
        CellCase{"int_empty", column("v", "int"), {}, false, L"0", true},
        CellCase{"int_default", with(column("v", "int"), "default", 7), {}, false, L"7", true},
        CellCase{"int_row_wins", with(column("v", "int"), "default", 7), {{"v", 3.9f}}, false, L"3", true},
        CellCase{"bool_empty", column("v", "bool"), {}, false, L"no", true},
        CellCase{"bool_true", column("v", "bool"), {{"v", 1}}, false, L"yes", true},
        CellCase{"string_row",
                 column("v", "string"),
                 {{"v", std::string("caf\xC3\xA9")}},
                 false,
                 L"caf\u00E9",
                 true},
        CellCase{"string_absent_keeps", column("v", "string"), {}, false, L"prev", true},
        CellCase{"choice_label",
                 with(column("v", "choice"), "choices", choices),
                 {{"v", std::string("1")}},
                 false,
                 L"First",
                 true},
        CellCase{"choice_last_duplicate",
                 with(column("v", "choice"), "choices", choices),
                 {{"v", std::string("2")}},
                 false,
                 L"Again",
                 true},
        CellCase{"choice_no_match",
                 with(column("v", "choice"), "choices", choices),
                 {{"v", std::string("9")}},
                 false,
                 L"prev",
                 true},
        CellCase{"color",
                 column("v", "color"),
                 {{"v", kt::math::vec4<float>(1, 0.5f, 0, 1)}},
                 false,
                 L"2551280",
                 true},
        CellCase{"color_blue",
                 column("v", "color"),
                 {{"v", kt::math::vec4<float>(0, 0, 1, 1)}},
                 false,
                 L"00255",
                 true},
        CellCase{"float", fcol, {{"v", 1.5f}}, false, L"1.5", true},
        CellCase{"float_unit_with_manager", fcolCm, {{"v", 0.5f}}, true, L"50", true},
        CellCase{"float_unit_without_manager", fcolCm, {{"v", 0.5f}}, false, L"0.5", true},
        CellCase{"range_single", fcol, {{"v", fmax_}, {"v_min", 2}, {"v_max", 2}}, false, L"2", true},
        CellCase{"range_inverted", fcol, {{"v", fmax_}, {"v_min", 5}, {"v_max", 2}}, false, L"5", true},
        CellCase{"range_two", fcol, {{"v", -fmax_}, {"v_min", 1}, {"v_max", 2.0}}, false, L"1 - 2", true},
        CellCase{"range_missing_bound", fcol, {{"v", std::nanf("")}, {"v_min", 1}}, false, L"-", true},
        CellCase{
            "range_units", fcolCm, {{"v", fmax_}, {"v_min", 0.01f}, {"v_max", 0.02f}}, true, L"1 - 2", true},
        CellCase{"double_range",
                 with(with(column("v", "double"), "format", std::wstring(L"%.1f")), "default",
                      std::numeric_limits<double>::max()),
                 {{"v_min", 1}, {"v_max", 3}},
                 false,
                 L"1.0 - 3.0",
                 true},
        CellCase{"other_type", column("v", "vec2"), {}, false, L"prev", false}),
    [](const ::testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

// ---- sorting ----

std::vector<int> sorted(const std::vector<std::wstring>& texts, bool ascending) {
    // The rows hold wide text under the bind of the single column, so index 0 is the only valid
    // sort column here.
    parameter_map_t d{{"grid_cols", list_t{column("v", "string")}}};
    list_t rows;
    for (const auto& t : texts)
        rows.push_back(parameter_map_t{{"v", t}});
    std::vector<int> order;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns a vector.
    EXPECT_TRUE(kt::getGridSortMap(d, rows, 0, ascending, nullptr, order));
    return order;
}

TEST(GridSort, NumbersByValueOtherTextsByText) {
    struct Case {
        std::vector<std::wstring> texts;
        bool ascending;
        std::vector<int> order;
    };
    // Each order lists row indexes from top to bottom. For "10", "9", "abc" descending, {2, 0, 1}
    // reads as abc, 10, 9.
    const Case cases[] = {
        {{L"10", L"9", L"abc"}, true, {1, 0, 2}},
        {{L"10", L"9", L"abc"}, false, {2, 0, 1}},
        // A range with a missing bound shows "-", which is text and sorts before "1.5" by character code.
        {{L"1.5", L"-"}, true, {1, 0}},
        {{L"1.5", L"-"}, false, {0, 1}},
        // The empty text (an unmatched choice) is no number and comes before every other text.
        {{L"abc", L"3", L""}, true, {2, 1, 0}},
        {{L"abc", L"3", L""}, false, {0, 1, 2}},
        // "1 " is text, " 2" a number; the blank of " 2" sorts it before "-" and "1 " as text too.
        {{L"1 ", L" 2", L"", L"-"}, true, {2, 1, 3, 0}},
        // Numbers keep their value order even where their texts would not ("10" < "9" as text).
        {{L"b", L"10", L"a", L"9"}, true, {3, 1, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.texts, c.ascending), c.order) << ::testing::PrintToString(c.texts) << c.ascending;
}

TEST(GridSort, MixedColumnIsWellOrdered) {
    // Texts that make the pairwise rule intransitive: "10" < "9" as text, 9 < 10 as numbers.
    std::vector<std::wstring> texts;
    // Two of three texts are plain numbers from 0 to 100, the rest a digit followed by x: i = 1
    // gives "37", i = 3 gives "3x". The 133 numbers share 101 possible values, so ties occur and
    // the checks below have to allow equal neighbours.
    for (int i = 0; i < 200; ++i)
        texts.push_back(i % 3 ? std::to_wstring((i * 37) % 101) : std::to_wstring(i % 7) + L"x");
    // "nan" is ordered among the numbers, while "1e999", too large for a double, is expected among
    // the texts.
    texts.push_back(L"nan");
    texts.push_back(L"1e999");
    for (bool ascending : {true, false}) {
        const std::vector<int> order = sorted(texts, ascending);
        ASSERT_EQ(order.size(), texts.size());
        // Equal sizes together with every slot marked prove that the order is a permutation: no
        // row is lost or listed twice.
        std::vector<bool> seen(texts.size());
        for (int i : order)
            seen[static_cast<size_t>(i)] = true;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(texts.size()));
        // Numbers in value order ("nan" after them all ascending), other texts in text order.
        double lastNumber = ascending ? -1 : 1e9;
        // The first text has no predecessor, and an empty start value would fail the descending
        // comparison, hence the anyText flag.
        std::wstring lastText;
        bool anyText = false, nanSeen = false;
        for (int i : order) {
            const std::wstring& t = texts[static_cast<size_t>(i)];
            if (t == L"nan") {
                nanSeen = true;
                continue;
            }
            // These texts must be taken out before std::stod, which would read "3x" as 3 and throw
            // for "1e999".
            if (t.back() == L'x' || t == L"1e999") {
                if (anyText) {
                    EXPECT_TRUE(ascending ? lastText <= t : lastText >= t) << lastText << " " << t;
                }
                lastText = t;
                anyText = true;
                continue;
            }
            // Ascending, no number may follow "nan"; descending, "nan" has to come before the
            // first number.
            EXPECT_EQ(nanSeen, !ascending);
            EXPECT_TRUE(ascending ? std::stod(t) >= lastNumber : std::stod(t) <= lastNumber);
            lastNumber = std::stod(t);
        }
    }
}

TEST(GridSort, ColumnOutOfRangeAndEmptyRows) {
    parameter_map_t d{{"grid_cols", list_t{column("v", "string")}}};
    // The old content shows that a refused column leaves the output untouched, whereas a
    // successful call with no rows empties it.
    std::vector<int> order = {7};
    EXPECT_FALSE(kt::getGridSortMap(d, list_t(2), 1, true, nullptr, order));
    EXPECT_FALSE(kt::getGridSortMap(d, list_t(2), -1, true, nullptr, order));
    EXPECT_EQ(order, std::vector<int>{7});
    EXPECT_TRUE(kt::getGridSortMap(d, list_t(), 0, true, nullptr, order));
    EXPECT_TRUE(order.empty());
}

TEST(GridSort, FloatColumnSortsConvertedValues) {
    // In inches the rows show about 7.87, 3.94 and 39.37. Compared as text, 39.37 would come
    // before 7.87 and give {1, 2, 0}; by value the order is {1, 0, 2}.
    parameter_map_t d{{"grid_cols", list_t{fcolCm}}};
    const list_t rows = {parameter_map_t{{"v", 0.2f}}, parameter_map_t{{"v", 0.1f}},
                         parameter_map_t{{"v", 1.f}}};
    kt::UnitsManager us;
    us.setCurrentUnitsSet(L"US");
    std::vector<int> order;
    ASSERT_TRUE(kt::getGridSortMap(d, rows, 0, true, &us, order));
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
}

// ---- units ----

TEST(Units, NewManagerAppliesSiRowsOnly) {
    // With no set chosen, get still turns 0.5 into 50 cm, yet the factor query answers 1 and the
    // set name is empty.
    kt::UnitsManager m;
    EXPECT_FLOAT_EQ(m.get<float>(0.5f, L"cm"), 50.f);
    EXPECT_EQ(m.getCurrentUnit(L"cm"), L"cm");
    EXPECT_EQ(m.getConversionFactor(L"cm"), 1.0);
    EXPECT_EQ(m.getCurrentUnitsSet(), L"");
}

struct UnitCase {
    const wchar_t* set;
    const wchar_t* unit;
    // The value as the program keeps it, before conversion; the next field is the same quantity in
    // the unit of the chosen set.
    double stored;
    double shown;
    const wchar_t* display;
};

TEST(Units, ConversionTable) {
    // US temperatures use a factor and an offset: 100 * 1.8 + 32 = 212. US2 differs from US for
    // W/mK by a factor of 12 but gives the same result for W/m. An unlisted unit passes unchanged,
    // and an unknown set name still gets the SI conversion of cm.
    const UnitCase cases[] = {
        {L"SI", L"cm", 0.5, 50, L"cm"},
        {L"SI", L"m", 2, 2, L"m"},
        {L"SI", L"kW", 1500, 1.5, L"kW"},
        {L"SI", L"mm²", 1e-6, 1, L"mm²"},
        {L"US", L"cm", 0.5, 19.68504, L"in."},
        {L"US", L"°C", 100, 212, L"F"},
        {L"US", L"W/m", 1, 1.04, L"Btu/(h*ft)"},
        {L"US", L"W/m²", 1, 0.31699832732, L"Btu/(h*ft²)"},
        {L"US", L"W/mK", 1, 0.57778931654, L"Btu*ft/\n(h*ft²*F)"},
        {L"US2", L"W/mK", 1, 6.9334717985, L"Btu*in/\n(h*ft²*F)"},
        {L"US2", L"W/m", 1, 1.04, L"Btu/(h*ft)"},
        {L"US", L"unlisted", 3, 3, L"unlisted"},
        {L"Nope", L"cm", 0.5, 50, L"cm"},
    };
    for (const UnitCase& c : cases) {
        kt::UnitsManager m;
        m.setCurrentUnitsSet(c.set);
        EXPECT_NEAR(m.get<double>(c.stored, c.unit), c.shown, 1e-9) << c.set << " " << c.unit;
        EXPECT_NEAR(m.getInverse<double>(c.shown, c.unit), c.stored, 1e-9) << c.set << " " << c.unit;
        EXPECT_EQ(m.getCurrentUnit(c.unit), c.display);
    }
}

TEST(Units, IntegerInverseInDoubleRounded) {
    struct Case {
        const wchar_t* set;
        const wchar_t* unit;
        long shown, stored;
    };
    // The inverse is computed in double and rounded only at the end: 150 cm is 1.5 and becomes 2,
    // 149 cm is 1.49 and becomes 1. For 212 the offset goes first: (212 - 32) / 1.8 = 100.
    for (const Case& c : {Case{L"SI", L"kW", 2, 2000}, Case{L"SI", L"cm", 150, 2}, Case{L"SI", L"cm", 149, 1},
                          Case{L"US", L"°C", 212, 100}, Case{L"US", L"m", 10, 3}, Case{L"US", L"m/s", 10, 4},
                          Case{L"US", L"mm", 1, 0}}) {
        kt::UnitsManager m;
        m.setCurrentUnitsSet(c.set);
        EXPECT_EQ(m.getInverse<long>(c.shown, c.unit), c.stored) << c.set << " " << c.unit;
    }
}

TEST(Units, FloatArithmeticAndSetNames) {
    kt::UnitsManager m;
    m.setCurrentUnitsSet(L"US");
    EXPECT_FLOAT_EQ(m.get<float>(100.f, L"°C"), 212.f);
    // The form with a set name answers for that set, whatever the current one is: US is active
    // here, yet SI gives 100.
    EXPECT_EQ(m.getConversionFactor(L"cm", L"SI"), 100.0);
    EXPECT_EQ(m.getConversionOffset(L"°C", L"US2"), 32.0);
    EXPECT_EQ(m.getConversionOffset(L"°C", L"SI"), 0.0);
    // The names are appended, so an entry already in the caller's list survives.
    std::list<std::wstring> names = {L"x"};
    kt::UnitsManager::getUnitSetNames(names);
    EXPECT_EQ(names, (std::list<std::wstring>{L"x", L"SI", L"US", L"US2"}));
}

TEST(Units, FormatTime) {
    struct Case {
        double t, range;
        const wchar_t* format;
        const wchar_t* text;
    };
    const double day = 86400;
    // The unit changes with the size of the value: 240 stays in seconds, 300 becomes 5 m, 7200 is
    // still minutes and 18000 is hours. With a range of 31536000 seconds, which is 365 days, the
    // month name is shown instead; day 40 is in February, and day 405 wraps round to the same
    // month.
    for (const Case& c :
         {Case{7200, 0, L"%.1f", L"120.0 m"}, Case{18000, 0, L"%.1f", L"5.0 h"}, Case{30, 0, L"%g", L"30 s"},
          Case{240, 0, L"%g", L"240 s"}, Case{300, 0, L"%g", L"5 m"}, Case{864000, 0, L"%g", L"10 d"},
          Case{40 * day, 31536000, L"%g", L"February"}, Case{0, 31536000, L"%g", L"January"},
          Case{364 * day, 31536000, L"%g", L"December"},
          Case{365 * day + 40 * day, 31536000, L"%g", L"February"}}) {
        std::wstring out;
        kt::UnitsManager::formatTime(c.t, out, c.range, c.format);
        EXPECT_EQ(out, c.text) << c.t;
    }
}

// ---- translation hook ----

TEST(Translation, RingAndTranslators) {
    EXPECT_EQ(kt::Translation::getTranslation("cm²"), L"cm²");
    EXPECT_EQ(kt::Translation::getTranslation(L"wide"), L"wide");

    // Narrow texts are returned by reference into a ring of 64 slots. This call and the 63 in the
    // loop use each slot once, so the next call lands on the first slot again and overwrites its
    // text. A reference therefore holds only for the following 63 calls.
    const std::wstring* first = &kt::Translation::getTranslation("a");
    std::set<const std::wstring*> slots = {first};
    for (int i = 1; i < 64; ++i)
        slots.insert(&kt::Translation::getTranslation("b"));
    EXPECT_EQ(slots.size(), 64u);
    // The wide form keeps its own index, which a narrow call must not move.
    const int wideIndex = kt::Translation::m_helper.index;
    EXPECT_EQ(&kt::Translation::getTranslation("c"), first);
    EXPECT_EQ(*first, L"c");
    EXPECT_EQ(kt::Translation::m_helper.index, wideIndex);

    // The translator appends instead of assigning, which reveals that it receives the slot with
    // its old text. It copies one character only, enough for the "x" used below.
    kt::Translation::setTranslatorC(
        [](const char* text, std::wstring& slot) { slot += L"+" + std::wstring(text, text + 1); });
    // The next slot has to be copied before the call, since that call changes it.
    const std::wstring before =
        kt::Translation::m_helperC.ring[static_cast<size_t>((kt::Translation::m_helperC.index + 1) % 64)];
    EXPECT_EQ(kt::Translation::getTranslation("x"), before + L"+x");
    // An empty function brings back plain widening. Without this, the appending translator would
    // stay active for whatever runs later in the process.
    kt::Translation::setTranslatorC(boost::function<void(const char*, std::wstring&)>());
    EXPECT_EQ(kt::Translation::getTranslation("x"), L"x");
}

} // namespace
