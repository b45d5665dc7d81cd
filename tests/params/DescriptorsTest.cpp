/*
 * Checks the descriptor functions on small hand-built lists: filling in defaults, read-only marks,
 * grouping by bind, lookup and editing along bind paths, enumeration and the ordering of nested
 * maps. Descriptors are themselves parameter maps, built by plain and mapDescriptor, while sub and
 * nameOf read results back out of nested maps. Many tests carry one params map or list from step
 * to step, so the order of their calls matters.
 */
#include "params/Descriptors.h"
#include "params/DescriptorLookup.h"

#include <gtest/gtest.h>

namespace {

using kt::parameter_map_t;
using kt::ParameterMapVector;
typedef std::vector<parameter_map_t> list_t;

// An empty def leaves the "default" key out instead of storing an empty value, which is how a
// descriptor without a default is made. Both texts arrive as std::string, so the map holds that
// type and not a char pointer, which any_cast<std::string> would reject.
parameter_map_t plain(const std::string& bind, const boost::any& def, const std::string& type = "float") {
    parameter_map_t d{{"bind", bind}, {"type", type}};
    if (!def.empty()) d["default"] = def;
    return d;
}

// The subs are stored as a whole list under "parameter_map". An empty name leaves the name key
// out. Two of these with one bind and different names act as alternatives for the same parameter.
parameter_map_t mapDescriptor(const std::string& bind, const std::string& name, const list_t& subs,
                              const std::string& type = "parameter_map") {
    parameter_map_t d{{"bind", bind}, {"type", type}, {"parameter_map", subs}};
    if (!name.empty()) d["__descriptor_name__"] = name;
    return d;
}

// An empty result does not prove that the key is missing, because a map can hold an empty name.
// Tests that care about presence also ask has_param.
std::string nameOf(const parameter_map_t& m) {
    std::string s;
    kt::get_param("__descriptor_name__", m, s);
    return s;
}

// A missing key or a value that is not a map throws here, so a wrong result ends the test and adds
// no entry. The reference points into m and lasts only as long as that entry.
const parameter_map_t& sub(const parameter_map_t& m, const std::string& key) {
    return boost::any_cast<const parameter_map_t&>(m.at(key));
}

// With the third argument false the old contents are dropped: "stale" goes, and "opacity" comes
// back as its default 0.5 in place of 1. With the name that makes two keys.
TEST(MakeDefault, FreshStartKeepsOnlyDescriptorName) {
    list_t list = {plain("opacity", 0.5f)};
    parameter_map_t params{{"opacity", 1.f}, {"stale", 3}, {"__descriptor_name__", std::string("x")}};
    EXPECT_TRUE(kt::makeDefault(params, list, false, true));
    EXPECT_EQ(params.size(), 2u);
    EXPECT_EQ(nameOf(params), "x");
    EXPECT_EQ(boost::any_cast<float>(params["opacity"]), 0.5f);

    // The name key is written even for a map that had none, so it exists with empty text.
    parameter_map_t unnamed;
    kt::makeDefault(unnamed, list, false, true);
    EXPECT_TRUE(kt::has_param("__descriptor_name__", unnamed));
    EXPECT_EQ(nameOf(unnamed), "");
}

// A stored value is kept because its key exists, whatever its type, so the text stays under a
// float descriptor. In this mode the result tells whether something was added: true for "size" on
// the first call, false on the second, when both keys are there.
TEST(MakeDefault, KeepExistingKeepsValuesOfAnyType) {
    list_t list = {plain("opacity", 0.5f), plain("size", 3, "int")};
    parameter_map_t params{{"opacity", std::string("text")}};
    EXPECT_TRUE(kt::makeDefault(params, list, true, true));
    EXPECT_EQ(boost::any_cast<std::string>(params["opacity"]), "text");
    EXPECT_EQ(boost::any_cast<int>(params["size"]), 3);
    EXPECT_FALSE(kt::makeDefault(params, list, true, true));
}

TEST(MakeDefault, MissingDefaultAndMissingBind) {
    list_t noDefault = {plain("a", boost::any())};
    parameter_map_t params;
    EXPECT_FALSE(kt::makeDefault(params, noDefault, true, true));
    EXPECT_FALSE(kt::has_param("a", params));
    // A descriptor without "bind" works on the empty key, so its default 2 is stored under "".
    list_t noBind = {parameter_map_t{{"type", std::string("float")}, {"default", 2.f}}};
    EXPECT_TRUE(kt::makeDefault(params, noBind, true, true));
    EXPECT_EQ(boost::any_cast<float>(params[""]), 2.f);
}

// The last argument decides whether an absent sub-map is created. With false, "pen" stays absent
// and the call reports no change; with true, it is created with the descriptor's name and the
// defaults of its subs.
TEST(MakeDefault, NestedMaps) {
    list_t list = {mapDescriptor("pen", "Pen", {plain("width", 2.f)})};
    parameter_map_t params;
    EXPECT_FALSE(kt::makeDefault(params, list, true, false));
    EXPECT_FALSE(kt::has_param("pen", params));
    EXPECT_TRUE(kt::makeDefault(params, list, true, true));
    const parameter_map_t& pen = sub(params, "pen");
    EXPECT_EQ(nameOf(pen), "Pen");
    EXPECT_EQ(boost::any_cast<float>(pen.at("width")), 2.f);
}

// The stored name decides what happens. "B" names the second alternative, so that map keeps its
// two entries. "A" names the first, so a1 keeps 5 and the absent a2 gets 2.
TEST(MakeDefault, OnlyFirstAlternativeIsCompleted) {
    list_t list = {mapDescriptor("tool", "A", {plain("a1", 1.f), plain("a2", 2.f)}),
                   mapDescriptor("tool", "B", {plain("b1", 1.f), plain("b2", 2.f)})};
    parameter_map_t storedB{
        {"tool", parameter_map_t{{"__descriptor_name__", std::string("B")}, {"b1", 5.f}}}};
    parameter_map_t params = storedB;
    EXPECT_FALSE(kt::makeDefault(params, list, true, true));
    EXPECT_EQ(sub(params, "tool").size(), 2u); // "b2" is not added

    params =
        parameter_map_t{{"tool", parameter_map_t{{"__descriptor_name__", std::string("A")}, {"a1", 5.f}}}};
    EXPECT_TRUE(kt::makeDefault(params, list, true, true));
    EXPECT_EQ(nameOf(sub(params, "tool")), "A");
    EXPECT_EQ(boost::any_cast<float>(sub(params, "tool").at("a1")), 5.f);
    EXPECT_EQ(boost::any_cast<float>(sub(params, "tool").at("a2")), 2.f);

    // A stored name that names no alternative is replaced by the first alternative's defaults.
    params = parameter_map_t{{"tool", parameter_map_t{{"__descriptor_name__", std::string("Z")}}}};
    EXPECT_TRUE(kt::makeDefault(params, list, true, true));
    EXPECT_EQ(nameOf(sub(params, "tool")), "A");
}

// The sub-descriptor's default 1 is not stored, since a new multi_map starts without instances.
TEST(MakeDefault, MultiMapGetsOnlyItsName) {
    list_t list = {mapDescriptor("lines", "L", {plain("w", 1.f)}, "multi_map")};
    parameter_map_t params;
    EXPECT_TRUE(kt::makeDefault(params, list, false, true));
    const parameter_map_t& lines = sub(params, "lines");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(nameOf(lines), "L");
}

TEST(SubDefinitions, ReferenceAndListForms) {
    parameter_map_t ref{{"parameter_map_ref", std::make_pair(std::string("dict"), std::string("entry"))}};
    // The flag starts as the opposite of the expected result, which proves that the call writes it
    // on failure too.
    bool found = true;
    EXPECT_TRUE(kt::getParameterSubDefinitions(ref, &found).empty());
    EXPECT_FALSE(found);
    // The reference is a pair of dictionary name and entry name, looked up at each call. The same
    // ref therefore finds nothing before this line and one definition after it.
    kt::addParameterDictionaryEntry({"dict", "entry"}, {plain("x", 1.f)});
    EXPECT_EQ(kt::getParameterSubDefinitions(ref, &found).size(), 1);
    EXPECT_TRUE(found);
    // The dictionary is global, so the entry would otherwise stay visible to tests that run later.
    kt::g_definitionsDictionary.clear();

    parameter_map_t grid{{"grid_cols", list_t{plain("c", 1.f), plain("d", 1.f)}}};
    EXPECT_EQ(kt::getParameterSubDefinitions(grid, &found).size(), 2);
    EXPECT_TRUE(found);
    // A "parameter_map" entry that holds something other than definitions, here an int, counts as
    // not found and does not throw.
    parameter_map_t other{{"parameter_map", 5}};
    EXPECT_TRUE(kt::getParameterSubDefinitions(other, &found).empty());
    EXPECT_FALSE(found);
}

// The list covers three shapes: a map with a list of subs, a plain value, and a parameter_vector
// whose "parameter_map" is a single descriptor and not a list.
TEST(ReadOnly, MarksRecursivelyAndMapTypesAskTheirSubs) {
    list_t list = {mapDescriptor("m", "", {plain("a", 1.f)}), plain("b", 1.f),
                   parameter_map_t{{"bind", std::string("v")},
                                   {"type", std::string("parameter_vector")},
                                   {"parameter_map", plain("item", 1.f)}}};
    EXPECT_FALSE(kt::isReadOnly(ParameterMapVector(list)));
    // The wrapper is a temporary, yet the marks are seen afterwards in list, so it works on the
    // caller's descriptors and not on a copy. The marks also reach the nested descriptors.
    kt::makeReadOnly(ParameterMapVector(list));
    EXPECT_TRUE(kt::isReadOnly(ParameterMapVector(list)));
    EXPECT_TRUE(kt::isReadOnly(kt::getParameterSubDefinitions(list[0])[0]));
    EXPECT_TRUE(kt::isReadOnly(boost::any_cast<const parameter_map_t&>(list[2]["parameter_map"])));

    // A map type is judged by its subs and not by its own flag. With no subs, nothing is writable,
    // so the answer is true even though "read_only" is false.
    parameter_map_t emptyMap = mapDescriptor("e", "", {});
    emptyMap["read_only"] = false;
    EXPECT_TRUE(kt::isReadOnly(emptyMap));
    parameter_map_t numeric = plain("n", 1.f);
    // The flag need not be a bool: the int 2 counts as set.
    numeric["read_only"] = 2;
    EXPECT_TRUE(kt::isReadOnly(numeric));
    EXPECT_TRUE(kt::isReadOnly(ParameterMapVector()));
}

// The name is replaced in place, and a name without an entry is left as it was. The count of three
// pins the table, so a new display name needs a change here.
TEST(DisplayType, KnownNamesOnly) {
    std::string t = "float";
    kt::getParametersDisplayTypeName(t);
    EXPECT_EQ(t, "float");
    t = "gained_color";
    kt::getParametersDisplayTypeName(t);
    EXPECT_EQ(t, "Color");
    EXPECT_EQ(kt::getParametersDisplayTypeMap().size(), 3u);
}

TEST(Groups, ByBindInOrderOfFirstAppearance) {
    list_t list = {plain("a", 1.f), plain("b", 1.f), plain("a", 1.f), parameter_map_t{}, plain("b", 1.f)};
    // The old content {42} must be gone afterwards, which shows that the output is replaced and
    // not extended. The groups hold indices into list: "a" is at 0 and 2, "b" at 1 and 4, and the
    // descriptor without a bind forms its own group at 3.
    std::vector<std::vector<int>> groups = {{42}};
    kt::groupDescriptorsByBind(list, groups);
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0, 2}, {1, 4}, {3}}));
}

TEST(Groups, ActiveAlternative) {
    list_t list = {mapDescriptor("t", "A", {}), mapDescriptor("t", "B", {}), plain("n", 1.f),
                   plain("n", std::string("s"), "string")};
    std::vector<std::vector<int>> groups;
    kt::groupDescriptorsByBind(list, groups);
    std::vector<int> ids;
    // With no stored values each group falls back to its first member: 0 for "t" and 2 for "n".
    kt::getActiveDescriptorIDs(list, groups, parameter_map_t{}, ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 2}));
    // A map value chooses by its stored name and a plain value by its held type. "B" selects index
    // 1, and the string selects the string descriptor at 3 over the float one at 2.
    parameter_map_t params{{"t", parameter_map_t{{"__descriptor_name__", std::string("B")}}},
                           {"n", std::string("x")}};
    kt::getActiveDescriptorIDs(list, groups, params, ids);
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));
    // A map without a name matches no alternative, so the first one is active again.
    params["t"] = parameter_map_t{};
    EXPECT_EQ(kt::getActiveDescriptorID(list, groups[0], params), 0);
}

// ---- lookup and editing ----

list_t nestedList() {
    // Both "tool" alternatives have a "width", with defaults 1 and 2, so a test can tell from the
    // value which one a path went through. The grid keeps its subs under "grid_cols" and not
    // "parameter_map".
    return {plain("x", 1.f),
            mapDescriptor("tool", "Pen", {plain("width", 1.f), mapDescriptor("tip", "", {plain("r", 1.f)})}),
            mapDescriptor("tool", "Pencil", {plain("hardness", 1.f), plain("width", 2.f)}),
            parameter_map_t{{"bind", std::string("rows")},
                            {"type", std::string("grid")},
                            {"grid_cols", list_t{plain("col", 1.f)}}}};
}

TEST(Lookup, ByBindFirstMatch) {
    list_t list = nestedList();
    EXPECT_EQ(kt::getDescriptorByBind("tool", list), 1);
    EXPECT_EQ(kt::getDescriptorByBind("nope", list), -1);
    bool found = false;
    // The result refers to the element inside list, so writing through it changes the list. A miss
    // returns the shared emptyParameterMap instead, so check found before writing.
    parameter_map_t& d = kt::getDescriptorByBind("tool", list, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(&d, &list[1]);
    EXPECT_EQ(&kt::getDescriptorByBind("nope", list, &found), &kt::emptyParameterMap);
    EXPECT_FALSE(found);
    EXPECT_TRUE(kt::getDescriptorCopyByBind("nope", list).empty());
    EXPECT_EQ(kt::getDescriptorByDID("Pencil", list), 2);
}

TEST(Lookup, BindPaths) {
    list_t list = nestedList();
    EXPECT_EQ(kt::getSubDescriptorsByBindPath(list, {"tool"}, "").size(), 2); // first alternative
    EXPECT_EQ(kt::getSubDescriptorsByBindPath(list, {"tool"}, "Pencil")[0].count("bind"), 1u);
    EXPECT_EQ(nameOf(*kt::getDescriptorByBindPath(list, {"tool"}, "Pencil")),
              "Pen"); // name ignored for one step
    // The name selects the alternative that the path passes through. "Pencil" leads to the second
    // "width", whose default is 2, where "Pen" would give 1.
    parameter_map_t* width = kt::getDescriptorByBindPath(list, {"tool", "width"}, "Pencil");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(boost::any_cast<float>((*width)["default"]), 2.f);
    EXPECT_NE(kt::getDescriptorByBindPath(list, {"tool", "tip", "r"}, ""), nullptr);
    EXPECT_NE(kt::getDescriptorByBindPath(list, {"rows", "col"}, ""), nullptr);
    EXPECT_EQ(kt::getDescriptorByBindPath(list, {"x", "y"}, ""), nullptr); // plain descriptors end a path
    EXPECT_TRUE(kt::getSubDescriptorsByBindPath(list, {"x"}, "").empty());
    EXPECT_EQ(kt::getDescriptorByBindPath(list, {}, ""), nullptr);
    // An unknown bind gives a result that reports itself as not valid, so callers can test for it
    // before use.
    EXPECT_FALSE(kt::getSubDescriptorsByBindPath(list, {"missing"}, "").valid());
}

TEST(Editing, EraseByBindAndName) {
    list_t list = {plain("a", 1.f), plain("a", 2.f), plain("b", 1.f)};
    // An empty name matches every descriptor with this bind, so both "a" entries go.
    kt::eraseDescriptorByBind("a", list, "");
    EXPECT_EQ(list.size(), 1u);

    list = {mapDescriptor("t", "A", {}), mapDescriptor("t", "B", {}), plain("t", 1.f)};
    // A name spares only the descriptor that carries a different one. "B" stays, while "A" and the
    // unnamed plain "t" are both erased.
    kt::eraseDescriptorByBind("t", list, "A");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(nameOf(list[0]), "B");

    list = nestedList();
    // Only the "width" inside "Pencil" goes, taking its subs from two to one. "Pen" keeps both of
    // its own.
    kt::eraseDescriptorByBindPath(list, {"tool", "width"}, "Pencil");
    EXPECT_EQ(kt::getSubDescriptorsByBindPath(list, {"tool"}, "Pencil").size(), 1);
    EXPECT_EQ(kt::getSubDescriptorsByBindPath(list, {"tool"}, "Pen").size(), 2);
}

TEST(Editing, InsertByBindPath) {
    list_t list = nestedList();
    // An empty path names no list to insert into, and "x" is a plain descriptor without subs, so
    // both calls fail.
    EXPECT_FALSE(kt::insertDescriptorByBindPath(list, plain("n", 1.f), {}, 0, ""));
    EXPECT_FALSE(kt::insertDescriptorByBindPath(list, plain("n", 1.f), {"x"}, 0, ""));
    // Failed lookups can share this global empty vector. A refused insert must not write to it, or
    // the descriptor would turn up in unrelated lookups.
    EXPECT_TRUE(kt::g_emptyDefinitionsVector.empty());
    EXPECT_TRUE(kt::insertDescriptorByBindPath(list, plain("n", 1.f), {"tool"}, 0, "Pencil"));
    EXPECT_EQ(kt::getDescriptorByBind("n", kt::getSubDescriptorsByBindPath(list, {"tool"}, "Pencil")), 0);
}

TEST(Editing, AddDescriptorAndParam) {
    list_t list;
    parameter_map_t params{{"size", std::string("old")}};
    // The existing value is replaced, not kept: the text "old" becomes the int 4.
    kt::addDescriptorAndParam(list, params, L"Size", "size", "int", L"m", L"%d", boost::any(4));
    ASSERT_EQ(list.size(), 1u);
    // The count pins the full set of keys written to a new descriptor, so adding a key there needs
    // a change here.
    EXPECT_EQ(list[0].size(), 7u);
    EXPECT_EQ(boost::any_cast<std::string>(list[0]["__tag__"]), "size");
    EXPECT_EQ(boost::any_cast<std::wstring>(list[0]["unit"]), L"m");
    EXPECT_EQ(boost::any_cast<int>(params["size"]), 4);
}

TEST(KeyPaths, SubMapsHasAndSet) {
    parameter_map_t inner{{"v", 1}};
    parameter_map_t params{{"a", parameter_map_t{{"b", inner}}}, {"n", 5}};
    EXPECT_NE(kt::getSubParameterMap(&params, std::vector<std::string>{"a", "b"}), nullptr);
    // The pointer form gives null for an empty path and for a path that ends at a value which is
    // not a map. The form below returns the caller's fallback itself, hence the comparison of
    // addresses.
    EXPECT_EQ(kt::getSubParameterMap(&params, std::vector<std::string>{}), nullptr);
    EXPECT_EQ(kt::getSubParameterMap(&params, std::vector<std::string>{"n"}), nullptr);
    parameter_map_t fallback;
    EXPECT_EQ(&kt::getSubParameterMap(&params, std::vector<std::string>{}, fallback), &fallback);
    bool found = true;
    EXPECT_EQ(&kt::getSubParameterMap("n", params, &found), &kt::emptyParameterMap);
    EXPECT_FALSE(found);

    EXPECT_TRUE(kt::hasParameter(params, {"a", "b", "v"}));
    EXPECT_FALSE(kt::hasParameter(params, {"n", "v"}));
    EXPECT_FALSE(kt::hasParameter(params, {}));
    // Setting does not create maps along the way, so a path through an absent key fails and leaves
    // params unchanged.
    EXPECT_FALSE(kt::setParameter(params, {"missing", "x"}, boost::any(1)));
    EXPECT_FALSE(kt::has_param("missing", params));
    // An existing value may be replaced by one of another type, here an int by a string.
    EXPECT_TRUE(kt::setParameter(params, {"n"}, boost::any(std::string("s"))));
    EXPECT_EQ(boost::any_cast<std::string>(params["n"]), "s");
    EXPECT_TRUE(kt::setParameter(params, {"a", "b", "v"}, boost::any(2)));
    EXPECT_EQ(
        boost::any_cast<int>(kt::getSubParameterMap(&params, std::vector<std::string>{"a", "b"})->at("v")),
        2);
}

// The search enters "a" before it reaches the top-level "k", so it yields 1 and not 2. The pointer
// refers to the value stored in params.
TEST(KeyPaths, FindParameterDepthFirst) {
    parameter_map_t params{{"a", parameter_map_t{{"k", 1}}}, {"k", 2}};
    boost::any* out = nullptr;
    ASSERT_TRUE(kt::findParameterByBind(params, "k", &out));
    EXPECT_EQ(boost::any_cast<int>(*out), 1);
    EXPECT_FALSE(kt::findParameterByBind(params, "z", &out));
}

TEST(Enumerate, MultiMapKeysAndRecursion) {
    list_t subs = {plain("w", 1.f)};
    list_t list = {mapDescriptor("lines", "", subs, "multi_map")};
    // The plain "w" carries no number, so the descriptor-driven walk does not report it as an
    // instance; only "w 1" and "w 2" follow "lines".
    parameter_map_t lines{{"w", 0.f}, {"w 1", 1.f}, {"w 2", 2.f}};
    parameter_map_t params{{"lines", lines}};
    std::vector<std::string> seen;
    kt::enumerateParameters(
        params, list,
        [&seen](boost::any&, const std::string& key, const parameter_map_t&) { seen.push_back(key); }, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"lines", "w 1", "w 2"}));

    int count = 0;
    // Without descriptors every entry counts, including the plain "w": "lines" itself plus its
    // three values makes 4.
    kt::enumerateParameters(params, [&count](boost::any&) { ++count; });
    EXPECT_EQ(count, 4);

    std::vector<std::string> binds;
    kt::enumerateDescriptors(list, [&binds](const std::string& b, parameter_map_t&) { binds.push_back(b); });
    EXPECT_EQ(binds, (std::vector<std::string>{"lines", "w"}));
    // An empty callback is not skipped; calling it throws.
    EXPECT_THROW(kt::enumerateParameters(params, kt::value_fn()), boost::bad_function_call);

    // The empty root stands as parent of the top level. "lines" therefore adds 1, and its three
    // entries, whose parent is the "lines" value, add 10 each, giving 31.
    boost::any root;
    int withParent = 0;
    kt::enumerateParametersWithParent(
        root, params, [&](boost::any& parent, boost::any&) { withParent += parent.empty() ? 1 : 10; });
    EXPECT_EQ(withParent, 1 + 30);
}

TEST(DescriptorReading, ChoicesAndSize) {
    // The entry placed here shows when the output is touched. It survives both a missing "choices"
    // key, which returns false, and one of the wrong type, which still returns true; a proper list
    // replaces it.
    kt::choices_t out = {{L"keep", "keep"}};
    parameter_map_t d;
    EXPECT_FALSE(kt::getDescriptorChoices(d, out));
    d["choices"] = 5;
    EXPECT_TRUE(kt::getDescriptorChoices(d, out));
    EXPECT_EQ(out.size(), 1u);
    d["choices"] = std::vector<std::pair<std::string, std::string>>{{"caf\xC3\xA9", "c"}};
    EXPECT_TRUE(kt::getDescriptorChoices(d, out));
    EXPECT_EQ(out, (kt::choices_t{{L"caf\u00E9", "c"}}));

    // Without a "size" key the result is -1 in both directions.
    EXPECT_EQ(kt::getDescriptorSize(d), kt::math::vec2<int>(-1, -1));
    d["size"] = kt::math::vec2<int>(60, 20);
    EXPECT_EQ(kt::getDescriptorSize(d), kt::math::vec2<int>(60, 20));
}

TEST(MapsVector, OrderedByNumberThenKeys) {
    parameter_map_t params{{"word", parameter_map_t{{"i", 0}}}, {"b 1", parameter_map_t{{"i", 1}}},
                           {"b 2", parameter_map_t{{"i", 2}}},  {"b 10", parameter_map_t{{"i", 10}}},
                           {"b x", parameter_map_t{{"i", -1}}}, {"not a map", 3}};
    std::vector<parameter_map_t> maps;
    std::vector<std::string> keys;
    // Keys that end in a number come first, ordered by its value, so 2 precedes 10. "b x" and
    // "word" have no number and follow in key order. The int entry is skipped, which leaves five
    // maps that line up with the keys.
    kt::getParameterMapsVector(params, maps, &keys, true);
    EXPECT_EQ(keys, (std::vector<std::string>{"b 1", "b 2", "b 10", "b x", "word"}));
    EXPECT_EQ(maps.size(), 5u);
    keys.clear();
    maps.clear();
    // Without numeric ordering the keys sort as text, and "b 10" comes before "b 2".
    kt::getParameterMapsVector(params, maps, &keys, false);
    EXPECT_EQ(keys, (std::vector<std::string>{"b 1", "b 10", "b 2", "b x", "word"}));
}

} // namespace
