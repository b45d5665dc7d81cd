/*
 * Checks equality of parameter values as steered by their descriptors, then the functions that
 * merge maps. A table of value pairs covers the simple types, each compared in both directions;
 * separate tests cover maps, multi-maps, grids, parameter vectors and descriptor lists. The merge
 * tests change a value together with its descriptor and then inspect both, since the two must stay
 * in step.
 */
#include "params/Equality.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kt::parameter_map_t;
typedef std::vector<parameter_map_t> list_t;

// The bind is fixed because these comparisons are chosen by "type". Tests for structured types add
// their sub-definitions to the returned map.
parameter_map_t typed(const std::string& type) {
    return parameter_map_t{{"type", type}, {"bind", std::string("v")}};
}

struct ValueCase {
    // This also becomes the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    std::string type;
    boost::any a, b;
    bool equal;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside ValueCase.
// Without it, failure messages would show the raw bytes of the case.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueEquality : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueEquality, ByDescriptorType) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(kt::equal(c.a, c.b, typed(c.type)), c.equal);
    // The swapped call checks that the result does not depend on which side a value is on.
    EXPECT_EQ(kt::equal(c.b, c.a, typed(c.type)), c.equal);
}

// NaN is unequal to itself under ==, so the float and double rows pass only with a special rule.
// The vec2 row shows that vector elements have no such rule.
const float nanf_ = std::nanf("");
typedef kt::math::vec4<float> c4;

// Held types matter as well as values: float 1 and double 1 differ. "string" matches narrow UTF-8
// text with wide text, "file" needs the same string type on both sides, and "choice" rejects wide
// text even when equal. The rows ending in "never" give false for identical values, so a caller
// cannot take false as proof of a change. A separator compares only the held type, so 1 equals 2.
// A plot with matching "__seed__" values is equal although x differs, and without a seed it is
// unequal.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueEquality,
    ::testing::Values(
        ValueCase{"color_alpha_ignored", "color", c4(1, 0, 0, 1), c4(1, 0, 0, 0.5f), true},
        ValueCase{"color_blue_differs", "color", c4(1, 0, 0, 1), c4(1, 0, 0.5f, 1), false},
        ValueCase{"float_nan", "float", nanf_, nanf_, true},
        ValueCase{"float_values", "float", 1.f, 1.f, true},
        ValueCase{"float_vs_double", "float", 1.f, 1.0, false},
        ValueCase{"double_nan", "double", std::nan(""), std::nan(""), true},
        ValueCase{"vec2_nan", "vec2", kt::math::vec2<float>(nanf_, 0), kt::math::vec2<float>(nanf_, 0),
                  false},
        ValueCase{"vec3", "vec3", kt::math::vec3<float>(1, 2, 3), kt::math::vec3<float>(1, 2, 3), true},
        ValueCase{"string_mixed", "string", std::string("caf\xC3\xA9"), std::wstring(L"caf\u00E9"), true},
        ValueCase{"string_int", "string", std::string("1"), 1, false},
        ValueCase{"file_mixed", "file", std::string("caf\xC3\xA9"), std::wstring(L"caf\u00E9"), false},
        ValueCase{"file_same", "file", std::wstring(L"a"), std::wstring(L"a"), true},
        ValueCase{"choice_wide", "choice", std::wstring(L"a"), std::wstring(L"a"), false},
        ValueCase{"choice", "choice", std::string("a"), std::string("a"), true},
        ValueCase{"gained_color_never", "gained_color", 1, 1, false},
        ValueCase{"blackbody_never", "blackbody", 1, 1, false},
        ValueCase{"spectrum_never", "irregular_spectrum", 1, 1, false},
        ValueCase{"texture_never", "image_texture", 1, 1, false},
        ValueCase{"unknown_never", "mystery", 1, 1, false}, ValueCase{"no_type_never", "", 1, 1, false},
        ValueCase{"separator_same_type", "separator", 1, 2, true},
        ValueCase{"separator_vs_empty", "separator", 1, boost::any(), false},
        ValueCase{"bool", "bool", true, true, true}, ValueCase{"bool_as_int", "bool", 1, 1, true},
        ValueCase{"bool_differs", "bool", true, false, false}, ValueCase{"int", "int", 3, 4, false},
        ValueCase{"string_list", "string_list", std::vector<std::wstring>{L"a"},
                  std::vector<std::wstring>{L"a"}, true},
        ValueCase{"plot_seed", "plot", parameter_map_t{{"__seed__", 3}, {"x", 1}},
                  parameter_map_t{{"__seed__", 3}, {"x", 2}}, true},
        ValueCase{"plot_no_seed", "plot", parameter_map_t{}, parameter_map_t{}, false}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.name); });

TEST(MapEquality, DescriptorNamesAndDescribedKeys) {
    parameter_map_t d = typed("parameter_map");
    d["parameter_map"] = list_t{parameter_map_t{{"bind", std::string("x")}, {"type", std::string("int")}}};
    const parameter_map_t a{{"__descriptor_name__", std::string("A")}, {"x", 1}, {"undescribed", 1}};
    parameter_map_t b{{"__descriptor_name__", std::string("B")}, {"x", 1}, {"undescribed", 2}};
    // Both maps carry a name and the names differ, which is enough for false even though x
    // matches.
    EXPECT_FALSE(kt::equal(boost::any(a), boost::any(b), d));
    // With the name on one side only, it no longer decides. The described x is equal, and
    // "undescribed" is ignored although it holds 1 and 2.
    b.erase("__descriptor_name__");
    EXPECT_TRUE(kt::equal(boost::any(a), boost::any(b), d));
    // A described key present on one side only makes the maps differ.
    b.erase("x");
    EXPECT_FALSE(kt::equal(boost::any(a), boost::any(b), d));
}

TEST(MapEquality, MultiMapInstances) {
    const list_t subs = {parameter_map_t{{"bind", std::string("w")}, {"type", std::string("int")}}};
    const parameter_map_t a{{"w 1", 1}, {"w 2", 2}}, b{{"w 1", 1}};
    // The last argument makes each numbered key an instance of "w". "w 2" exists only in a, so the
    // maps differ.
    EXPECT_FALSE(kt::equal(a, b, subs, true));
    EXPECT_TRUE(kt::equal(a, b, subs, false)); // single level: "w" absent in both
    std::vector<std::string> postfixes;
    // The postfixes are the union from both maps. The empty one stands for the key without a
    // number and comes first.
    kt::generateMultimapPostfixes(a, b, true, postfixes);
    EXPECT_EQ(postfixes, (std::vector<std::string>{"", " 1", " 2"}));
}

TEST(StructuredEquality, GridRowsUnderColumns) {
    parameter_map_t d = typed("grid");
    d["grid_cols"] = list_t{parameter_map_t{{"bind", std::string("c")}, {"type", std::string("int")}}};
    // Only the column "c" is described, so x does not take part in comparing rows.
    const std::vector<boost::any> a{parameter_map_t{{"c", 1}, {"x", 1}}};
    const std::vector<parameter_map_t> b{parameter_map_t{{"c", 1}, {"x", 2}}};
    EXPECT_TRUE(kt::equal(boost::any(a), boost::any(a), d));
    // The rows agree in "c", but one side is a vector of boost::any and the other a vector of
    // maps, and that alone gives false.
    EXPECT_FALSE(kt::equal(boost::any(a), boost::any(b), d)); // different held types
    const std::vector<boost::any> c{parameter_map_t{{"c", 2}}};
    EXPECT_FALSE(kt::equal(boost::any(a), boost::any(c), d));
}

TEST(StructuredEquality, ParameterVectorItems) {
    parameter_map_t d = typed("parameter_vector");
    // This single descriptor applies to the "value" of each item. The "name" is compared too,
    // including its held type: narrow "n" and wide "n" differ.
    d["parameter_map"] = typed("int");
    auto item = [](const boost::any& name, int v) {
        return boost::any(parameter_map_t{{"name", name}, {"value", v}});
    };
    const std::vector<boost::any> a{item(std::string("n"), 1)};
    EXPECT_TRUE(kt::equal(boost::any(a), boost::any(std::vector<boost::any>{item(std::string("n"), 1)}), d));
    EXPECT_FALSE(kt::equal(boost::any(a), boost::any(std::vector<boost::any>{item(std::string("m"), 1)}), d));
    EXPECT_FALSE(
        kt::equal(boost::any(a), boost::any(std::vector<boost::any>{item(std::wstring(L"n"), 1)}), d));
    EXPECT_TRUE(kt::equal(boost::any(std::vector<boost::any>()), boost::any(std::vector<boost::any>()), d));
}

TEST(ListEquality, ShapeOnly) {
    list_t a = {
        parameter_map_t{{"type", std::string("float")}, {"name", std::wstring(L"N")}, {"default", 1.f}}};
    // Defaults and "min" do not count, and the name matches across narrow and wide text. A missing
    // "visible" is taken as true, so stating true changes nothing while false makes the lists
    // differ.
    list_t b = {parameter_map_t{{"type", std::string("float")},
                                {"name", std::string("N")},
                                {"default", 2.f},
                                {"visible", true},
                                {"min", 0.f}}};
    EXPECT_TRUE(kt::equal(kt::ParameterMapVector(a), kt::ParameterMapVector(b)));
    b[0]["visible"] = false;
    EXPECT_FALSE(kt::equal(kt::ParameterMapVector(a), kt::ParameterMapVector(b)));
}

TEST(Merging, InsertOverwriteAndMergeKeepTarget) {
    parameter_map_t target{{"a", 1}};
    kt::insertOverwrite(parameter_map_t{{"a", 2}, {"b", 3}}, target);
    EXPECT_EQ(boost::any_cast<int>(target["a"]), 2);

    parameter_map_t sourceD = typed("parameter_map");
    sourceD["parameter_map"] = list_t{typed("int")};
    parameter_map_t targetD = typed("parameter_map");
    targetD["parameter_map"] = list_t{};
    boost::any targetValue = parameter_map_t{{"a", 1}};
    // On a clash the target wins: "a" stays 1 where the source has 5, and only "b" is added. The
    // target's definitions grow from none to one, so the added value is described.
    EXPECT_TRUE(kt::mergeParameterMap(sourceD, parameter_map_t{{"a", 5}, {"b", 6}}, targetD, targetValue));
    const auto& merged = boost::any_cast<const parameter_map_t&>(targetValue);
    EXPECT_EQ(boost::any_cast<int>(merged.at("a")), 1);
    EXPECT_EQ(boost::any_cast<int>(merged.at("b")), 6);
    EXPECT_EQ(kt::getParameterSubDefinitions(targetD).size(), 1);
    // A source value that is not a map is refused.
    EXPECT_FALSE(kt::mergeParameterMap(sourceD, 5, targetD, targetValue));

    parameter_map_t gridD = typed("grid");
    boost::any rows = std::vector<parameter_map_t>{parameter_map_t{{"a", 1}}, parameter_map_t{}};
    // With a grid as target the values go into rows: the first gains "b", while the empty second
    // row stays empty.
    EXPECT_TRUE(kt::mergeParameterMap(sourceD, parameter_map_t{{"a", 5}, {"b", 6}}, gridD, rows));
    const auto& r = boost::any_cast<const std::vector<parameter_map_t>&>(rows);
    EXPECT_EQ(r[0].size(), 2u);
    EXPECT_TRUE(r[1].empty());
}

TEST(Merging, FlattenSubMap) {
    parameter_map_t inner = typed("parameter_map");
    inner["bind"] = std::string("pen");
    inner["parameter_map"] =
        list_t{parameter_map_t{{"bind", std::string("w")}, {"type", std::string("int")}}};
    parameter_map_t parentD = typed("parameter_map");
    parentD["parameter_map"] =
        list_t{inner, parameter_map_t{{"bind", std::string("x")}, {"type", std::string("int")}}};
    // The inner map holds one new key, one that clashes with the parent and one named like the map
    // itself. After flattening, w arrives as 3, x keeps the parent's 1 and not 9, and "pen" is
    // gone.
    boost::any parent = parameter_map_t{{"pen", parameter_map_t{{"w", 3}, {"x", 9}, {"pen", 1}}}, {"x", 1}};
    EXPECT_TRUE(kt::mergeSubParameterMap("pen", parentD, parent));
    const auto& p = boost::any_cast<const parameter_map_t&>(parent);
    EXPECT_FALSE(p.count("pen"));
    EXPECT_EQ(boost::any_cast<int>(p.at("w")), 3);
    EXPECT_EQ(boost::any_cast<int>(p.at("x")), 1);
    // The definitions follow the values: "pen" is removed and its "w" is placed after the existing
    // "x".
    const kt::ParameterMapVector subs = kt::getParameterSubDefinitions(parentD);
    EXPECT_EQ(subs.size(), 2);
    EXPECT_EQ(kt::detail::text(subs[0], "bind"), "x");
    EXPECT_EQ(kt::detail::text(subs[1], "bind"), "w");
    // A second call finds no "pen" left to flatten and reports false.
    EXPECT_FALSE(kt::mergeSubParameterMap("pen", parentD, parent));
}

TEST(Merging, CopySkipsNonMaps) {
    // Starting with three elements shows that the old content is replaced. Of the three source
    // entries the int is dropped, while the empty map still counts, giving 2.
    std::vector<parameter_map_t> target(3);
    kt::copy(std::vector<boost::any>{parameter_map_t{{"a", 1}}, 5, parameter_map_t{}}, target);
    EXPECT_EQ(target.size(), 2u);
}

} // namespace
