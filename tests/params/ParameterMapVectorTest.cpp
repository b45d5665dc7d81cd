/*
 * Checks a view that treats a vector of parameter maps, or a vector of boost::any holding such
 * maps, as one list with an adjustable window. Test maps carry a single integer under "i", so
 * content and order can be read back as ids through named and idOf. Edits go through a view and
 * are then looked up in the vector it was built on. A read that finds no map is compared by
 * address with one shared empty map.
 */
#include "params/ParameterMapVector.h"

#include <gtest/gtest.h>

namespace {

using kt::parameter_map_t;
using kt::ParameterMapVector;

parameter_map_t named(int i) {
    return parameter_map_t{{"i", i}};
}

// Starts from -1, an id no test uses, so a lookup that leaves i alone shows up as a mismatch.
int idOf(const parameter_map_t& m) {
    int i = -1;
    kt::get_param("i", m, i);
    return i;
}

std::vector<parameter_map_t> five() {
    return {named(0), named(1), named(2), named(3), named(4)};
}

TEST(ParameterMapVector, UnboundViewIsEmptyAndInert) {
    ParameterMapVector v;
    EXPECT_EQ(v.size(), 0);
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(v.valid());
    EXPECT_EQ(&v.get(0), &ParameterMapVector::m_emptyParameterMap);
    // The list from five() lives until the end of this statement, long enough for append to read
    // it.
    v.append(ParameterMapVector(five()));
    v.insert(named(9), 0);
    v.erase(0);
    EXPECT_EQ(v.size(), 0);
    // The empty map is static and handed out by reference, so an edit that landed in it would show
    // in later reads that find no map.
    EXPECT_TRUE(ParameterMapVector::m_emptyParameterMap.empty());
}

TEST(ParameterMapVector, AnyFormReadsNonMapsAsEmpty) {
    std::vector<boost::any> anys = {named(0), std::string("text"), named(2)};
    ParameterMapVector v(anys);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(idOf(v[0]), 0);
    // The text entry still counts towards the size and keeps its place, so the map after it stays
    // at index 2.
    EXPECT_EQ(&v.get(1), &ParameterMapVector::m_emptyParameterMap);
    EXPECT_EQ(idOf(v[2]), 2);
}

TEST(ParameterMapVector, ConversionOfAnyFormSharesOneVector) {
    std::vector<boost::any> a = {named(1)}, b = {named(2), named(3)};
    const std::vector<parameter_map_t>& ra = ParameterMapVector(a);
    const std::vector<parameter_map_t>& rb = ParameterMapVector(b);
    // Both references point at one shared vector, and the second conversion overwrites the first:
    // ra now shows the two maps of b. A caller must copy the result before converting another
    // list.
    EXPECT_EQ(&ra, &rb);
    EXPECT_EQ(ra.size(), 2u);
    EXPECT_EQ(idOf(ra[1]), 3);
    std::vector<parameter_map_t> maps = five();
    // A view on real maps needs no conversion and hands back the very vector it was bound to.
    EXPECT_EQ(&static_cast<const std::vector<parameter_map_t>&>(ParameterMapVector(maps)), &maps);
}

TEST(ParameterMapVector, InsertPositions) {
    struct Case {
        int pos;
        std::vector<int> ids;
    };
    // Both -1 and 99 lie outside the list and append. Position 3 equals the size and is the end as
    // well, while 1 moves ids 1 and 2 back by one.
    for (const Case& c : {Case{-1, {0, 1, 2, 9}}, Case{99, {0, 1, 2, 9}}, Case{0, {9, 0, 1, 2}},
                          Case{3, {0, 1, 2, 9}}, Case{1, {0, 9, 1, 2}}}) {
        std::vector<parameter_map_t> maps = {named(0), named(1), named(2)};
        std::vector<boost::any> anys = {named(0), named(1), named(2)};
        ParameterMapVector(maps).insert(named(9), c.pos);
        ParameterMapVector(anys).insert(named(9), c.pos);
        std::vector<int> ids, anyIds;
        for (const auto& m : maps)
            ids.push_back(idOf(m));
        for (const auto& a : anys)
            anyIds.push_back(idOf(boost::any_cast<const parameter_map_t&>(a)));
        EXPECT_EQ(ids, c.ids) << c.pos;
        EXPECT_EQ(anyIds, c.ids) << c.pos;
    }
}

TEST(ParameterMapVector, EraseWithinList) {
    std::vector<parameter_map_t> maps = {named(0), named(1), named(2)};
    ParameterMapVector v(maps);
    // Position 3 is one past the last entry, so nothing is removed.
    v.erase(3);
    EXPECT_EQ(maps.size(), 3u);
    v.erase(0);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(idOf(maps[0]), 1);
}

TEST(ParameterMapVector, AppendCopiesOtherList) {
    std::vector<parameter_map_t> maps = {named(0)};
    std::vector<boost::any> anys;
    ParameterMapVector(anys).append(ParameterMapVector(maps));
    // The order of the two calls matters: anys holds one map only after the first append, and
    // copying it here brings maps to two.
    ParameterMapVector(maps).append(ParameterMapVector(anys));
    EXPECT_EQ(anys.size(), 1u);
    EXPECT_EQ(maps.size(), 2u);
}

TEST(ParameterMapVector, SetRangeWindows) {
    struct Case {
        int b, e, size, first;
    };
    // The range is half open and cut to the list: 1 to 3 gives ids 1 and 2, -3 to 10 gives all
    // five, and 4 to 2 gives none.
    for (const Case& c : {Case{1, 3, 2, 1}, Case{-3, 10, 5, 0}, Case{4, 2, 0, 0}, Case{0, 0, 0, 0}}) {
        std::vector<parameter_map_t> maps = five();
        ParameterMapVector v(maps);
        v.setRange(c.b, c.e);
        EXPECT_EQ(v.size(), c.size) << c.b << "," << c.e;
        if (c.size) {
            EXPECT_EQ(idOf(v[0]), c.first);
        }
        EXPECT_EQ(v.internalSize(), 5);
    }
}

TEST(ParameterMapVector, WindowStaysWithinShrunkList) {
    std::vector<parameter_map_t> maps = five();
    ParameterMapVector v(maps);
    v.setRange(1, 5);
    maps.resize(3);
    // The window is measured against the current length: 1 to 5 held four entries, and with three
    // maps left only indexes 1 and 2 remain.
    EXPECT_EQ(v.size(), 2);
}

TEST(ParameterMapVector, BindsFromKeyOrValue) {
    parameter_map_t d;
    d["maps"] = five();
    d["anys"] = std::vector<boost::any>{named(7)};
    d["strings"] = std::vector<std::string>{"a"};
    EXPECT_EQ(ParameterMapVector("maps", d).size(), 5);
    EXPECT_EQ(idOf(ParameterMapVector("anys", d)[0]), 7);
    // A list of another element type leaves the view unbound, just as an absent key does.
    EXPECT_FALSE(ParameterMapVector("strings", d).valid());
    EXPECT_FALSE(ParameterMapVector("missing", d).valid());
    EXPECT_TRUE(ParameterMapVector(d["maps"]).valid());
    EXPECT_FALSE(ParameterMapVector(d["strings"]).valid());
}

} // namespace
