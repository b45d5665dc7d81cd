/*
 * Checks whether a parameter descriptor is shown, given its conditions on other parameters and the
 * current values. A table row supplies the descriptor, the other descriptors in the list, the
 * values and the expected answer, and one parameterized test evaluates it. Small builders make the
 * referenced descriptors and the judged one, and with changes a single key. Conditions name other
 * parameters by their bind. Cycles and the listing of those binds have tests of their own.
 */
#include "params/Visibility.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using kt::parameter_map_t;
typedef std::vector<parameter_map_t> list_t;

// An empty def leaves the "default" key out altogether. That matters because a bool with neither a
// value nor a default counts as true.
parameter_map_t boolParam(const std::string& bind, const boost::any& def = boost::any()) {
    parameter_map_t d{{"bind", bind}, {"type", std::string("bool")}};
    if (!def.empty()) d["default"] = def;
    return d;
}

parameter_map_t choiceParam(const std::string& bind, const std::string& def) {
    return parameter_map_t{{"bind", bind}, {"type", std::string("choice")}, {"default", def}};
}

struct VisCase {
    // Also used as the name of the test instance, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    parameter_map_t descriptor; // the descriptor evaluated, placed last in the list
    // The descriptors that the conditions may refer to; a bool condition whose descriptor is not
    // in the list fails even when params holds a fitting value.
    list_t others;
    parameter_map_t params;
    bool visible;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of the raw bytes of the struct.
void PrintTo(const VisCase& c, std::ostream* os) {
    *os << c.name;
}

class Visibility : public ::testing::TestWithParam<VisCase> {};

TEST_P(Visibility, FullEvaluation) {
    const VisCase& c = GetParam();
    list_t list = c.others;
    // The descriptor is added before list.back() is taken, because growing the vector can move its
    // elements. Being part of the list itself, it can also be found by a condition that names its
    // own bind.
    list.push_back(c.descriptor);
    EXPECT_EQ(kt::isDescriptorVisible(list.back(), list, c.params), c.visible);
}

// Builds the judged descriptor with bind "me". Empty arguments leave their keys out, so the table
// can tell an absent condition from one that is set. Without op the binds are joined by "and":
// with flag true and other false the descriptor is hidden.
parameter_map_t cond(const boost::any& binds, const boost::any& val, const char* op = nullptr) {
    parameter_map_t d{{"bind", std::string("me")}, {"type", std::string("float")}};
    if (!binds.empty()) d["visible_bool_cond"] = binds;
    if (!val.empty()) d["visible_bool_cond_val"] = val;
    if (op) d["visible_bool_cond_op"] = std::string(op);
    return d;
}

// The key chooses the meaning of val: "visible_choice_cond_val" lists values that show the
// descriptor, "visible_choice_cond_n_val" values that hide it. With no value at all the descriptor
// is hidden, unlike a bool condition without an expected value.
parameter_map_t choice(const char* valKey, const boost::any& val) {
    parameter_map_t d{{"bind", std::string("me")}, {"visible_choice_cond", std::string("mode")}};
    if (!val.empty()) d[valKey] = val;
    return d;
}

// Takes the descriptor by value and returns the changed copy, so calls can be nested to set
// several keys.
parameter_map_t with(parameter_map_t d, const std::string& key, const boost::any& v) {
    d[key] = v;
    return d;
}

// A std::string object, because a bare literal would not be stored in boost::any as a std::string.
const std::string on = "flag";
// A parameter with no value at all counts as belonging to this set: the descriptor is shown when
// the set lists showing values and hidden when it lists hiding ones.
const std::set<std::string> ab = {"a", "b"};

// With "or", an empty bind counts as holding, so "" and "flag" show the descriptor although flag
// is false. An expected value without binds holds for "and" but not for "or". The numbers 0 and
// 0.f read as false, while the text "0" is not read as a bool: the default true is used, and a
// condition expecting false fails. A hidden descriptor cannot satisfy a condition, whatever its
// value. A grid is hidden when its value is an empty list or no list, but shown when it has no
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, Visibility,
    ::testing::Values(
        VisCase{"visible_false_wins",
                with(cond(on, true), "visible", false),
                {boolParam("flag")},
                {{"flag", true}},
                false},
        VisCase{"no_conditions", parameter_map_t{}, {}, {}, true},
        VisCase{"bool_holds", cond(on, true), {boolParam("flag")}, {{"flag", true}}, true},
        VisCase{"bool_fails", cond(on, true), {boolParam("flag")}, {{"flag", false}}, false},
        VisCase{"no_expected_value", cond(on, boost::any()), {boolParam("flag")}, {{"flag", false}}, true},
        VisCase{"expected_without_binds_and", cond(boost::any(), true), {}, {}, true},
        VisCase{"expected_without_binds_or", cond(boost::any(), true, "or"), {}, {}, false},
        VisCase{"or_with_empty_entry",
                cond(std::vector<std::string>{"", "flag"}, true, "or"),
                {boolParam("flag")},
                {{"flag", false}},
                true},
        VisCase{"or_all_fail",
                cond(std::vector<std::string>{"flag", "other"}, true, "or"),
                {boolParam("flag"), boolParam("other")},
                {{"flag", false}, {"other", false}},
                false},
        VisCase{"and_one_fails",
                cond(std::vector<std::string>{"flag", "other"}, true),
                {boolParam("flag"), boolParam("other")},
                {{"flag", true}, {"other", false}},
                false},
        VisCase{"other_operator_never_hides",
                cond(on, true, "xor"),
                {boolParam("flag")},
                {{"flag", false}},
                true},
        VisCase{"missing_descriptor_fails", cond(on, true), {}, {{"flag", true}}, false},
        VisCase{"hidden_reference_cascades",
                cond(on, true),
                {with(boolParam("flag"), "visible", false)},
                {{"flag", true}},
                false},
        VisCase{"default_decides", cond(on, false), {boolParam("flag", false)}, {}, true},
        VisCase{"no_default_is_true", cond(on, true), {boolParam("flag")}, {}, true},
        VisCase{"int_zero_is_false", cond(on, false), {boolParam("flag", true)}, {{"flag", 0}}, true},
        VisCase{"float_zero_is_false", cond(on, false), {boolParam("flag", true)}, {{"flag", 0.f}}, true},
        VisCase{"text_falls_back_to_default",
                cond(on, false),
                {boolParam("flag", true)},
                {{"flag", std::string("0")}},
                false},
        VisCase{"self_reference_is_false",
                with(cond(std::string("me"), true), "type", std::string("bool")),
                {},
                {},
                false},
        VisCase{"choice_without_expected_hides",
                choice("visible_choice_cond_val", boost::any()),
                {choiceParam("mode", "a")},
                {},
                false},
        VisCase{"choice_shown_value",
                choice("visible_choice_cond_val", std::string("a")),
                {choiceParam("mode", "b")},
                {{"mode", std::string("a")}},
                true},
        VisCase{"choice_shown_value_other",
                choice("visible_choice_cond_val", std::string("a")),
                {choiceParam("mode", "b")},
                {},
                false},
        VisCase{"choice_hiding_value",
                choice("visible_choice_cond_n_val", std::string("a")),
                {choiceParam("mode", "a")},
                {},
                false},
        VisCase{"choice_hiding_value_other",
                choice("visible_choice_cond_n_val", std::string("a")),
                {choiceParam("mode", "a")},
                {{"mode", std::wstring(L"b")}},
                true},
        VisCase{"choice_shown_set_empty_value", choice("visible_choice_cond_val", ab), {}, {}, true},
        VisCase{"choice_hiding_set_empty_value", choice("visible_choice_cond_n_val", ab), {}, {}, false},
        VisCase{"choice_shown_set_member",
                choice("visible_choice_cond_val", ab),
                {choiceParam("mode", "c")},
                {{"mode", std::string("b")}},
                true},
        VisCase{"choice_hidden_reference",
                choice("visible_choice_cond_val", std::string("a")),
                {with(choiceParam("mode", "a"), "visible", false)},
                {},
                false},
        VisCase{"second_choice_condition",
                with(with(choice("visible_choice_cond_val", std::string("a")), "visible_choice_cond_2",
                          std::string("mode2")),
                     "visible_choice_cond_n_val_2", std::string("x")),
                {choiceParam("mode", "a"), choiceParam("mode2", "x")},
                {},
                false},
        VisCase{"grid_empty_rows_hidden",
                parameter_map_t{{"bind", std::string("rows")}, {"type", std::string("grid")}},
                {},
                {{"rows", std::vector<parameter_map_t>()}},
                false},
        VisCase{"grid_not_a_list_hidden",
                parameter_map_t{{"bind", std::string("rows")}, {"type", std::string("grid")}},
                {},
                {{"rows", 5}},
                false},
        VisCase{"grid_absent_visible",
                parameter_map_t{{"bind", std::string("rows")}, {"type", std::string("grid")}},
                {},
                {},
                true}),
    [](const ::testing::TestParamInfo<VisCase>& i) { return std::string(i.param.name); });

// Two descriptors whose conditions refer to each other: the evaluation finishes and both are hidden.
TEST(VisibilityCycles, MutualReferenceTerminates) {
    parameter_map_t a = cond(std::string("b"), true);
    // The builder sets the bind to "me", so it is renamed here; otherwise the condition in b would
    // find no descriptor.
    a["bind"] = std::string("a");
    parameter_map_t b = cond(std::string("a"), true);
    b["bind"] = std::string("b");
    // The third descriptor refers to itself through a choice condition, so that the choice path is
    // tried for endless recursion too.
    parameter_map_t c{{"bind", std::string("c")},
                      {"visible_choice_cond", std::string("c")},
                      {"visible_choice_cond_val", std::string("")}};
    const list_t list = {a, b, c};
    // The pair is entered from both ends, and with no values given the answers come from the
    // descriptors alone.
    EXPECT_FALSE(kt::isDescriptorVisible(list[0], list, parameter_map_t{}));
    EXPECT_FALSE(kt::isDescriptorVisible(list[1], list, parameter_map_t{}));
    EXPECT_FALSE(kt::isDescriptorVisible(list[2], list, parameter_map_t{}));
}

TEST(VisibilityBinds, ListsBoolThenChoice) {
    parameter_map_t d{{"visible_bool_cond", std::vector<std::string>{"a", "b"}},
                      {"visible_choice_cond", std::string("c")},
                      {"visible_choice_cond_2", std::string("d")}};
    // Starts with an old entry to show that the list is emptied before it is filled.
    std::vector<std::string> binds = {"stale"};
    EXPECT_TRUE(kt::getVisibilityConditionsBind(d, binds));
    // The bind "d" of the second choice condition is not listed, although that condition does
    // count when visibility is evaluated.
    EXPECT_EQ(binds, (std::vector<std::string>{"a", "b", "c"}));
    // With a second choice condition alone the call reports no binds, and it also clears the three
    // left from the call before.
    EXPECT_FALSE(
        kt::getVisibilityConditionsBind(parameter_map_t{{"visible_choice_cond_2", std::string("d")}}, binds));
    EXPECT_TRUE(binds.empty());
    // This form gets neither a list nor values and judges the descriptor by itself. An integer 0
    // under "visible" hides it just as false does.
    EXPECT_TRUE(kt::isDescriptorVisible(parameter_map_t{}));
    EXPECT_FALSE(kt::isDescriptorVisible(parameter_map_t{{"visible", 0}}));
}

} // namespace
