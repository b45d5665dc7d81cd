/*
 * Tests reading and writing a map of named boost::any values. Numbers are converted between a
 * fixed set of types, text is converted between narrow and wide, and other types must match
 * exactly. A read reports success through its return value and leaves the output alone on failure,
 * so the tests give outputs a recognisable start value. Reading into a pointer binds to the value
 * inside the map instead of copying it.
 */
#include "params/ParameterMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using kt::parameter_map_t;

// One held value read through the numeric form into each target; nullopt-like "no" marks a false read.
struct NumericCase {
    const char* name;
    boost::any held;
    // One flag serves all five targets, because acceptance depends on the held type and not on the
    // type asked for.
    bool accepted;
    bool asBool;
    int asInt;
    long asLong;
    // Also the source of the expected float, which is this value narrowed.
    double asDouble;
};

void PrintTo(const NumericCase& c, std::ostream* os) {
    *os << c.name;
}

class NumericRead : public ::testing::TestWithParam<NumericCase> {};

// Each output starts at 7, or false for bool, so a refused read that still wrote something would
// be noticed.
TEST_P(NumericRead, ConvertsAcceptedTypesAndLeavesOutputOtherwise) {
    const NumericCase& c = GetParam();
    parameter_map_t map;
    map["v"] = c.held;
    bool b = false;
    int i = 7;
    long l = 7;
    float f = 7.f;
    double d = 7.0;
    EXPECT_EQ(kt::get_param("v", map, b), c.accepted);
    EXPECT_EQ(kt::get_param("v", map, i), c.accepted);
    EXPECT_EQ(kt::get_param("v", map, l), c.accepted);
    EXPECT_EQ(kt::get_param("v", map, f), c.accepted);
    EXPECT_EQ(kt::get_param("v", map, d), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(b, c.asBool);
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(l, c.asLong);
        EXPECT_EQ(d, c.asDouble);
        EXPECT_EQ(f, static_cast<float>(c.asDouble));
    } else {
        EXPECT_EQ(b, false);
        EXPECT_EQ(i, 7);
        EXPECT_EQ(l, 7);
        EXPECT_EQ(f, 7.f);
        EXPECT_EQ(d, 7.0);
    }
}

// Fractions are cut towards zero, so -2.9 gives -2, while 0.5 is true as a bool although it is 0
// as an int. 0xFFFFFFFF becomes -1 as an int and 4294967295 as a long, and 0x100000002 keeps only
// its low 32 bits, 2, as an int. The expected values need a 64-bit long. long long and signed char
// are refused, though long and char are accepted: they are distinct types in C++.
INSTANTIATE_TEST_SUITE_P(
    Table, NumericRead,
    ::testing::Values(
        NumericCase{"float_2_9", 2.9f, true, true, 2, 2, double(2.9f)},
        NumericCase{"float_minus_2_9", -2.9f, true, true, -2, -2, double(-2.9f)},
        NumericCase{"float_half", 0.5f, true, true, 0, 0, 0.5},
        NumericCase{"double_zero", 0.0, true, false, 0, 0, 0.0},
        NumericCase{"int_2", 2, true, true, 2, 2, 2.0}, NumericCase{"int_3", 3, true, true, 3, 3, 3.0},
        NumericCase{"bool_true", true, true, true, 1, 1, 1.0},
        NumericCase{"bool_false", false, true, false, 0, 0, 0.0},
        NumericCase{"long_minus_5", -5L, true, true, -5, -5, -5.0},
        NumericCase{"unsigned_int_wraps", 0xFFFFFFFFu, true, true, -1, 4294967295L, 4294967295.0},
        NumericCase{"unsigned_long_high", 0x100000002UL, true, true, 2, 0x100000002L, 4294967298.0},
        NumericCase{"short_sign_extended", short(-3), true, true, -3, -3, -3.0},
        NumericCase{"unsigned_short", static_cast<unsigned short>(65535), true, true, 65535, 65535, 65535.0},
        NumericCase{"unsigned_char", static_cast<unsigned char>(200), true, true, 200, 200, 200.0},
        NumericCase{"char", char(65), true, true, 65, 65, 65.0},
        NumericCase{"long_double", 1.5L, true, true, 1, 1, 1.5},
        NumericCase{"long_long_refused", 5LL, false, false, 0, 0, 0},
        NumericCase{"signed_char_refused", static_cast<signed char>(5), false, false, 0, 0, 0},
        NumericCase{"text_refused", std::string("12"), false, false, 0, 0, 0},
        NumericCase{"vector_refused", kt::math::vec2<float>(1, 2), false, false, 0, 0, 0},
        NumericCase{"empty_refused", boost::any(), false, false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<NumericCase>& i) { return std::string(i.param.name); });

// A plain cast of NaN or 1e30 to int is undefined in C++, so these results are a rule of the
// reader: NaN gives 0, and values out of range stop at the nearest limit. As a bool, NaN is true
// because it is not equal to 0.
TEST(NumericRead, NanIsTrueAndOutOfRangeSaturates) {
    parameter_map_t map;
    map["nan"] = std::nan("");
    map["big"] = 1e30;
    map["small"] = -1e30f;
    bool b = false;
    EXPECT_TRUE(kt::get_param("nan", map, b));
    EXPECT_TRUE(b);
    int i = 7;
    EXPECT_TRUE(kt::get_param("nan", map, i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(kt::get_param("big", map, i));
    EXPECT_EQ(i, std::numeric_limits<int>::max());
    EXPECT_TRUE(kt::get_param("small", map, i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
}

TEST(NumericRead, ValueFormWithTag) {
    int out = 7;
    // This form takes the value itself instead of a map and a key, and the true tag selects the
    // numeric conversion. 4.7 becomes 4, which the refused read after it leaves in place.
    EXPECT_TRUE(kt::get_param(boost::any(4.7), out, boost::integral_constant<bool, true>()));
    EXPECT_EQ(out, 4);
    EXPECT_FALSE(kt::get_param(boost::any(), out, boost::integral_constant<bool, true>()));
    EXPECT_EQ(out, 4);
}

TEST(TypedRead, AbsentKeyLeavesOutput) {
    parameter_map_t map;
    int i = 7;
    std::string s = "keep";
    std::wstring w = L"keep";
    kt::math::vec4<float> c(1, 2, 3, 4);
    EXPECT_FALSE(kt::get_param("missing", map, i));
    EXPECT_FALSE(kt::get_param("missing", map, s));
    EXPECT_FALSE(kt::get_param("missing", map, w));
    EXPECT_FALSE(kt::get_param("missing", map, c));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(w, L"keep");
    EXPECT_EQ(c, kt::math::vec4<float>(1, 2, 3, 4));
    EXPECT_FALSE(kt::has_param("missing", map));
}

TEST(TypedRead, EmptyValueIsPresentButUnreadable) {
    parameter_map_t map;
    // The key exists but holds nothing, so has_param says yes while every typed read says no.
    map["e"] = boost::any();
    EXPECT_TRUE(kt::has_param("e", map));
    int i = 7;
    std::string s = "keep";
    std::vector<float> v = {1};
    EXPECT_FALSE(kt::get_param("e", map, i));
    EXPECT_FALSE(kt::get_param("e", map, s));
    EXPECT_FALSE(kt::get_param("e", map, v));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s, "keep");
}

TEST(TypedRead, ExactFormNeedsExactType) {
    parameter_map_t map;
    kt::set_param("c4d", map, kt::math::vec4<double>(1, 2, 3, 4));
    kt::set_param("c4f", map, kt::math::vec4<float>(0.1f, 0.2f, 0.3f, 1.f));
    kt::math::vec4<float> c;
    // The exact form does not narrow double components to float, unlike the reads of single
    // numbers.
    EXPECT_FALSE(kt::get_param("c4d", map, c));
    EXPECT_TRUE(kt::get_param("c4f", map, c));
    EXPECT_EQ(c, kt::math::vec4<float>(0.1f, 0.2f, 0.3f, 1.f));
    std::pair<float, float> pr;
    kt::set_param("pair", map, std::make_pair(1.f, 2.f));
    EXPECT_TRUE(kt::get_param("pair", map, pr));
    EXPECT_EQ(pr, std::make_pair(1.f, 2.f));
}

TEST(TextRead, ConvertsBetweenNarrowAndWide) {
    parameter_map_t map;
    // The accented letter is two bytes in UTF-8 but one wide character, so a conversion byte by
    // byte would fail here.
    kt::set_param("n", map, std::string("caf\xC3\xA9"));
    kt::set_param("w", map, std::wstring(L"caf\u00E9"));
    kt::set_param("i", map, 12);
    std::wstring w;
    std::string s;
    EXPECT_TRUE(kt::get_param("n", map, w));
    EXPECT_EQ(w, L"caf\u00E9");
    EXPECT_TRUE(kt::get_param("w", map, s));
    EXPECT_EQ(s, "caf\xC3\xA9");
    EXPECT_TRUE(kt::get_param("w", map, w));
    EXPECT_EQ(w, L"caf\u00E9");
    w = L"keep";
    s = "keep";
    // A number is not formatted into text; only the two string types convert into each other.
    EXPECT_FALSE(kt::get_param("i", map, w));
    EXPECT_FALSE(kt::get_param("i", map, s));
    EXPECT_EQ(w, L"keep");
    EXPECT_EQ(s, "keep");
    // The explicit template form is the exact read: no conversion.
    EXPECT_FALSE(kt::get_param<std::string>("w", map, s));
    EXPECT_EQ(s, "keep");
}

TEST(Store, ReplacesAnyPreviousType) {
    parameter_map_t map;
    kt::set_param("k", map, 5);
    kt::set_param("k", map, std::string("text"));
    int i = 7;
    EXPECT_FALSE(kt::get_param("k", map, i));
    EXPECT_EQ(boost::any_cast<std::string>(map["k"]), "text");
    // A literal is stored as std::string, not as a pointer to characters, so text reads can find
    // it.
    kt::set_param("lit", map, "literal");
    EXPECT_EQ(boost::any_cast<std::string>(map["lit"]), "literal");
    kt::set_param(std::string("nested"), map, parameter_map_t{{"a", 1}});
    // Three keys, k, lit and nested: the second store under "k" replaced the first.
    EXPECT_EQ(map.size(), 3u);
}

TEST(Binding, PointsIntoTheMap) {
    parameter_map_t map;
    kt::set_param(std::string("nested"), map, parameter_map_t{{"a", 1}});
    kt::set_param("list", map, std::vector<parameter_map_t>(2));
    kt::set_param("w", map, std::wstring(L"wide"));

    parameter_map_t* nested = nullptr;
    // The pointer leads to the map held inside the outer one, so the entry added through it is
    // visible there. It is valid only while that held value stays in place.
    ASSERT_TRUE(kt::get_param("nested", map, nested));
    kt::set_param("b", *nested, 2.f);
    EXPECT_EQ(boost::any_cast<const parameter_map_t&>(map["nested"]).count("b"), 1u);

    // Through a const map only pointers to const can be bound.
    const parameter_map_t& cmap = map;
    const std::vector<parameter_map_t>* list = nullptr;
    ASSERT_TRUE(kt::get_param("list", cmap, list));
    EXPECT_EQ(list->size(), 2u);
    const std::wstring* w = nullptr;
    ASSERT_TRUE(kt::get_param<std::wstring>("w", cmap, w));
    EXPECT_EQ(*w, L"wide");
    const std::vector<boost::any>* anys = nullptr;
    // A list of maps is not a list of boost::any. The bind is refused without conversion, and the
    // pointer stays null.
    EXPECT_FALSE(kt::get_param("list", cmap, anys));
    EXPECT_EQ(anys, nullptr);
    const parameter_map_t* cnested = nullptr;
    EXPECT_TRUE(kt::get_param<const parameter_map_t>("nested", cmap, cnested));
    // The const and the non-const route lead to the same object, so no copy was made on either.
    EXPECT_EQ(cnested, nested);
}

TEST(Binding, HeldFloatPointerIsReadByCopy) {
    float buffer[2] = {1, 2};
    parameter_map_t map;
    // Here the held value is itself a pointer, so the read copies it out and p leads to the
    // buffer, not into the map. The map does not own the buffer, which has to outlive its use.
    kt::set_param("buf", map, static_cast<float*>(buffer));
    float* p = nullptr;
    ASSERT_TRUE(kt::get_param("buf", map, p));
    EXPECT_EQ(p, buffer);
}

} // namespace
