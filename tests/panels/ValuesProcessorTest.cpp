/*
 * Checks how typed text or a raw number becomes the text shown in a panel field and a slider
 * position scaled to 255, both driven by a parameter descriptor. The table rows go through one
 * parameterised body: descriptor() builds the map, processValue() fills the text and the position,
 * and both are compared with the row. The later tests call the numeric overloads, the slider
 * mappings and format() directly, so a failure in the table can be narrowed down to one step.
 */
#include "panels/ValuesProcessor.h"

#include "params/UnitsManager.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cctype>
#include <cfloat>
#include <climits>
#include <ostream>
#include <string>

using OrvaneWidgets::ValuesProcessor;

namespace {

// An empty boost::any means that the bound is absent, so Bounds{} describes a parameter without
// limits. The cases keep the held type equal to the descriptor's type: 0.0f for float, 0.0 for
// double, 0 for int.
struct Bounds {
    boost::any min, max;
};

// Leaves out a key that has no value instead of storing an empty one, so a missing bound, default,
// format or unit is a missing map entry. The texts are converted to std::string or std::wstring
// first, because boost::any gives its content back only under the exact type it was stored with.
kt::parameter_map_t descriptor(const char* type, boost::any def, Bounds bounds,
                               const wchar_t* format = nullptr, const wchar_t* unit = nullptr) {
    kt::parameter_map_t d;
    d["type"] = std::string(type);
    if (!def.empty()) d["default"] = def;
    if (!bounds.min.empty()) d["min"] = bounds.min;
    if (!bounds.max.empty()) d["max"] = bounds.max;
    if (format) d["format"] = std::wstring(format);
    if (unit) d["unit"] = std::wstring(unit);
    return d;
}

// Under this set a value described in metres is typed and shown in feet, and one in degrees
// Celsius in Fahrenheit.
boost::shared_ptr<kt::UnitsManager> usUnits() {
    auto units = boost::make_shared<kt::UnitsManager>();
    units->setCurrentUnitsSet(L"US");
    return units;
}

struct TextCase {
    // Also the source of the test name through caseName(). Two rows must not differ only in
    // punctuation, since both would get the same name and the test library rejects duplicates.
    const char* what;
    kt::parameter_map_t descriptor;
    // Chooses between usUnits() and a null manager; with null the number is converted neither on
    // the way in nor on the way out.
    bool us;
    const char* typed;
    // The text after parsing, clamping and formatting. A lone "-" means that the value equals one
    // of the no-value marks.
    const char* shown;
    int position; // -7: the position is not written
};

// Printed by its description, so that the case's name in a test listing is the same in every run.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.what;
}

// The description as a test name: each run of characters other than letters and digits becomes one "_".
std::string caseName(const ::testing::TestParamInfo<TextCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) {
        // The cast is needed because std::isalnum is undefined for negative arguments, which a
        // plain char can hold for bytes outside ASCII.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    // Only a description that ends in punctuation gets here with a trailing "_"; leading and
    // repeated ones are never added.
    if (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

class TypedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TypedText, ParsesClampsConvertsAndPlaces) {
    const TextCase& c = GetParam();
    wxString shown;
    // No row expects this number as a computed position, so finding it afterwards proves that
    // processValue() left the argument alone, as the string and untyped rows require.
    int position = -7;
    ValuesProcessor::processValue(c.descriptor, wxString::FromUTF8(c.typed), shown, position,
                                  c.us ? usUnits() : boost::shared_ptr<kt::UnitsManager>());
    EXPECT_EQ(shown.ToStdString(wxConvUTF8), c.shown) << c.what;
    EXPECT_EQ(position, c.position) << c.what;
}

// With this range a position is value / 10 * 255 with the fraction cut off: 2.5 gives 63.75 and so
// 63, 7.5 gives 191.25 and so 191.
const Bounds floatRange{0.0f, 10.0f};
const Bounds intRange{0, 10};

// Positions follow the stored value, not the shown one: 10 feet is stored as 3.048 m, and 3.048 /
// 10 * 255 = 77.7 gives 77 while the text stays "10.00". Clamping also happens before the
// conversion back, so 100 feet, or 30.48 m, becomes 10 m and is shown as 32.81. A missing max
// counts as 0 for the position: with only min 5, the value 7 lies at (7 - 5) / (0 - 5) * 255 =
// -102.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedText,
    ::testing::Values(
        TextCase{"float in range", descriptor("float", 2.5f, floatRange), false, "5", "5.00", 127},
        TextCase{"float above max", descriptor("float", 2.5f, floatRange), false, "20", "10.00", 255},
        TextCase{"negative below min", descriptor("float", 2.5f, floatRange), false, "-3", "0.00", 0},
        TextCase{"letters give the default", descriptor("float", 2.5f, floatRange), false, "abc", "2.50", 63},
        TextCase{"empty text gives the default", descriptor("float", 2.5f, floatRange), false, "", "2.50",
                 63},
        TextCase{"number then letters", descriptor("float", 2.5f, Bounds{0.0f, 100.0f}), false, "12abc",
                 "12.00", 30},
        TextCase{"leading blanks", descriptor("float", 2.5f, floatRange), false, "  7.5", "7.50", 191},
        TextCase{"overflowing double", descriptor("float", 2.5f, floatRange), false, "1e999", "2.50", 63},
        TextCase{"not a number", descriptor("float", 2.5f, floatRange), false, "nan", "2.50", 63},
        TextCase{"beyond float, clamped before narrowing", descriptor("float", 1.0f, Bounds{0.0f, 1e30f}),
                 false, "1e200", "1000000015047466219876688855040.00", 255},
        TextCase{"no default and no bounds", descriptor("float", boost::any(), Bounds{}), false, "x", "0.00",
                 0},
        TextCase{"only min: raised, placed against max 0",
                 descriptor("float", 0.0f, Bounds{5.0f, boost::any()}), false, "7", "7.00", -102},
        TextCase{"own format", descriptor("float", 0.0f, floatRange, L"%.1f%%"), false, "3.14", "3.1%", 80},
        TextCase{"format with a second conversion is not used",
                 descriptor("float", 0.0f, floatRange, L"%f %s"), false, "3", "3.00", 76},
        TextCase{"format with a pointer conversion is not used", descriptor("float", 0.0f, floatRange, L"%n"),
                 false, "3", "3.00", 76},
        TextCase{"format with an integer conversion rounds", descriptor("float", 0.0f, floatRange, L"%d px"),
                 false, "2.6", "3 px", 66},
        TextCase{"double keeps its precision", descriptor("double", 0.0, Bounds{0.0, 1.0}, L"%.9f"), false,
                 "0.123456789", "0.123456789", 31},
        TextCase{"double sentinel typed is shown as none", descriptor("double", 0.0, Bounds{}), false,
                 "1.7976931348623157e308", "-", 0},
        TextCase{"int stops at the decimal point", descriptor("int", 3, intRange), false, "7.9", "7", 178},
        TextCase{"int negative clamped to min", descriptor("int", 3, intRange), false, "-4", "0", 0},
        TextCase{"int empty text gives the default", descriptor("int", 3, intRange), false, "", "3", 76},
        TextCase{"int letters give the default", descriptor("int", 3, intRange), false, "seven", "3", 76},
        TextCase{"int beyond 32 bits clamps, never wraps", descriptor("int", 3, Bounds{0, 100}), false,
                 "5000000000", "100", 255},
        TextCase{"int beyond 64 bits gives the default", descriptor("int", 3, Bounds{0, 100}), false,
                 "99999999999999999999999", "3", 7},
        TextCase{"int without bounds saturates at the smallest int", descriptor("int", 0, Bounds{}), false,
                 "-5000000000", "-2147483648", 0},
        TextCase{"int largest is the no-value mark", descriptor("int", 0, Bounds{}), false, "2147483647", "-",
                 0},
        TextCase{"metres typed in feet are stored in metres",
                 descriptor("float", 0.0f, Bounds{0.0f, 10.0f}, nullptr, L"m"), true, "10", "10.00", 77},
        TextCase{"bounds apply in SI, shown in feet",
                 descriptor("float", 0.0f, Bounds{0.0f, 10.0f}, nullptr, L"m"), true, "100", "32.81", 255},
        TextCase{"offset units", descriptor("double", 0.0, Bounds{-50.0, 50.0}, L"%.1f", L"\u00b0C"), true,
                 "212", "122.0", 255},
        TextCase{"no unit manager: no conversion",
                 descriptor("float", 0.0f, Bounds{0.0f, 10.0f}, nullptr, L"m"), false, "5", "5.00", 127},
        TextCase{"int with a unit shows the current unit",
                 descriptor("int", 0, Bounds{0, 100}, nullptr, L"m"), true, "33", "33", 25},
        TextCase{"string passes through", descriptor("string", std::string("x"), Bounds{}), false, "12 abc",
                 "12 abc", -7},
        TextCase{"missing type passes through", kt::parameter_map_t(), false, "hello", "hello", -7}),
    caseName);

TEST(ValuesProcessorValue, NoValueMarksAndClamping) {
    const kt::parameter_map_t f = descriptor("float", 0.0f, Bounds{0.0f, 100.0f});
    wxString shown;
    int position = -1;
    // The mark is recognised before clamping: FLT_MAX lies far above the max of 100, yet the
    // result is "-" and not "100.00".
    ValuesProcessor::processValue(f, FLT_MAX, shown, position, nullptr);
    EXPECT_EQ(shown, "-");
    EXPECT_EQ(position, 0);
    ValuesProcessor::processValue(f, -FLT_MAX, shown, position, nullptr);
    EXPECT_EQ(shown, "-");
    ValuesProcessor::processValue(f, 150.0f, shown, position, nullptr);
    EXPECT_EQ(shown, "100.00");
    EXPECT_EQ(position, 255);

    const kt::parameter_map_t i = descriptor("int", 0, Bounds{});
    // For int the marks are 2147483647 and its negative. INT_MIN is one below the negative mark,
    // so it is an ordinary value and appears in digits.
    ValuesProcessor::processValue(i, -2147483647, shown, position, nullptr);
    EXPECT_EQ(shown, "-");
    ValuesProcessor::processValue(i, INT_MIN, shown, position, nullptr);
    EXPECT_EQ(shown, "-2147483648");

    const kt::parameter_map_t d = descriptor("double", 0.0, Bounds{1.0, 1.0});
    // Clamping pulls 3.0 to the only value allowed, and the position then has no width to divide
    // by.
    ValuesProcessor::processValue(d, 3.0, shown, position, nullptr);
    EXPECT_EQ(shown, "1.00");
    EXPECT_EQ(position, 0) << "a range of zero width places the slider at 0";
    ValuesProcessor::processValue(d, -DBL_MAX, shown, position, nullptr);
    EXPECT_EQ(shown, "-");
}

// toSlider() is (value - min) / (max - min) * 255 without the fraction, and fromSlider() is the
// way back. A round trip loses precision: 5 in 0..10 maps to 127, and 127 maps to about 4.98.
TEST(ValuesProcessorSlider, Mappings) {
    EXPECT_EQ(ValuesProcessor::getSliderScale(), 255.0f);
    EXPECT_EQ(ValuesProcessor::toSlider(0.5f, 0.0f, 1.0f), 127);
    EXPECT_EQ(ValuesProcessor::toSlider(0.5, 0.0, 1.0), 127);
    // The int overload must not divide as integers, which would turn 5 / 10 into 0.
    EXPECT_EQ(ValuesProcessor::toSlider(5, 0, 10), 127);
    EXPECT_EQ(ValuesProcessor::toSlider(3.0f, 2.0f, 2.0f), 0);
    EXPECT_EQ(ValuesProcessor::toSlider(7, 7, 7), 0);
    EXPECT_EQ(ValuesProcessor::toSlider(2.0f, 0.0f, 1.0f), 510) << "no clamping";
    EXPECT_EQ(ValuesProcessor::toSlider(1e30f, 0.0f, 1.0f), INT_MAX) << "saturates instead of overflowing";
    EXPECT_EQ(ValuesProcessor::fromSlider(255, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(ValuesProcessor::fromSlider(0, -2.0f, 2.0f), -2.0f);
    EXPECT_FLOAT_EQ(ValuesProcessor::fromSlider(128, 0.0f, 10.0f), 5.0196078f);
    // The fraction is taken in float even for double bounds, so the expected value is the float
    // quotient widened, which is not the double nearest to 0.2.
    EXPECT_DOUBLE_EQ(ValuesProcessor::fromSlider(51, 0.0, 1.0), double(51.0f / 255.0f));
    EXPECT_EQ(ValuesProcessor::fromSlider(128, 0, 10), 5);
    EXPECT_EQ(ValuesProcessor::fromSlider(255, -10, 10), 10);
}

// The first argument is used only if it holds at most one conversion that a single number can
// fill; otherwise the third one formats the value. A printf function given an unchecked pattern
// would read arguments that were never passed.
TEST(ValuesProcessorFormat, DataIsNeverTheFormatItself) {
    // 2.25 is exact in binary, so the tie goes to the even digit, and "2.2" is padded to a width
    // of five.
    EXPECT_EQ(ValuesProcessor::format("%5.1f|", 2.25, "%g"), "  2.2|");
    EXPECT_EQ(ValuesProcessor::format("%+.2e", 1234.5, "%g"), "+1.23e+03");
    // An integer conversion gets the rounded value. The doubled percent sign is plain text and
    // does not count as a second conversion.
    EXPECT_EQ(ValuesProcessor::format("%i%%", 49.6, "%g"), "50%");
    EXPECT_EQ(ValuesProcessor::format(wxString::FromUTF8("%.0f\u00b0"), 45.0, "%g"),
              wxString::FromUTF8("45\u00b0"));
    EXPECT_EQ(ValuesProcessor::format("none", 1.0, "%g"), "none");
    EXPECT_EQ(ValuesProcessor::format("%s", 1.5, "%.1f"), "1.5");
    // The star would take its width from a further argument, and there is none.
    EXPECT_EQ(ValuesProcessor::format("%*f", 1.5, "%.1f"), "1.5");
    EXPECT_EQ(ValuesProcessor::format("%999f", 1.5, "%.1f"), "1.5") << "widths are bounded";
    EXPECT_EQ(ValuesProcessor::format("%.2f %.2f", 1.5, "%.1f"), "1.5");
    EXPECT_EQ(ValuesProcessor::format("%", 1.5, "%.1f"), "1.5");
}

} // namespace
