/*
 * Checks the static table that gives each layer type id its category, title and description.
 * LayerInfo::init fills in the built-in entries, getLayerInfo looks them up, and constructing a
 * LayerInfo overwrites the entry of its id. The table outlives a single test, so each test calls
 * init before reading it.
 */
#include "engine/LayerInfo.h"

#include <gtest/gtest.h>

namespace {

using limnex::LayerInfo;

TEST(LayerInfo, RegistersTheBuiltInTypes) {
    LayerInfo::init();
    EXPECT_EQ(LayerInfo::getLayerInfo(0).title, "None");
    EXPECT_EQ(LayerInfo::getLayerInfo(0).description, "None");
    EXPECT_EQ(LayerInfo::getLayerInfo(0).category, 0);
    int counts[4] = {0, 0, 0, 0};
    for (int id = 1; id <= 27; ++id) {
        const LayerInfo& info = LayerInfo::getLayerInfo(id);
        // The range is asserted before the category is used as an index into counts, which has 4
        // slots.
        ASSERT_GE(info.category, 1) << id;
        ASSERT_LE(info.category, 3) << id;
        EXPECT_FALSE(info.title.empty()) << id;
        counts[info.category]++;
    }
    EXPECT_EQ(counts[LayerInfo::CategoryFilter], 15);
    EXPECT_EQ(counts[LayerInfo::CategoryImage], 7);
    EXPECT_EQ(counts[LayerInfo::CategoryMask], 5);
    EXPECT_EQ(LayerInfo::getLayerInfo(3).title, "Gamma, exposure");
    EXPECT_EQ(LayerInfo::getLayerInfo(3).description, "Adjust gamma correction and\nexposure");
    EXPECT_EQ(LayerInfo::getLayerInfo(25).category, LayerInfo::CategoryFilter);
    EXPECT_EQ(LayerInfo::getLayerInfo(20).category, LayerInfo::CategoryImage);
    EXPECT_EQ(LayerInfo::getLayerInfo(15).title, LayerInfo::getLayerInfo(26).title);
}

TEST(LayerInfo, UnknownIdsGiveTheEmptyEntry) {
    LayerInfo::init();
    for (int id : {-1, 28, 1000}) {
        EXPECT_EQ(LayerInfo::getLayerInfo(id).category, 0);
        EXPECT_TRUE(LayerInfo::getLayerInfo(id).title.empty());
        // The address is compared too: unknown ids share one static entry instead of adding new
        // ones to the table.
        EXPECT_EQ(&LayerInfo::getLayerInfo(id), &LayerInfo::m_emptyLayerInfo);
    }
}

TEST(LayerInfo, ConstructingAnEntryReplacesTheRegisteredOne) {
    LayerInfo::init();
    LayerInfo replaced(5, LayerInfo::CategoryMask, "Soft blur", "Blurs\nsoftly");
    EXPECT_EQ(LayerInfo::getLayerInfo(5).title, "Soft blur");
    EXPECT_EQ(LayerInfo::getLayerInfo(5).category, LayerInfo::CategoryMask);
    // A second init puts the built-in entry back over the replacement.
    LayerInfo::init();
    EXPECT_EQ(LayerInfo::getLayerInfo(5).title, "Blur");
}

} // namespace
