/*
 * Edits a layer stack and checks the order, the parent links and the caches that result. The stack
 * keeps one flat list in which children stand right behind their image layer, and each image layer
 * also lists its children; an edit has to keep both views in step. Parameter changes go through
 * the stack rather than the layer, because the stack decides which caches become stale.
 */
#include "TestLayers.h"

#include "engine/LayerStack.h"

#include <gtest/gtest.h>

namespace {

using namespace testlayers;
using limnex::LayerStack;

class Stack : public ::testing::Test {
protected:
    void SetUp() override { registerTestLayers(); }
    LayerStack stack;

    std::vector<int> order() const {
        std::vector<int> ids;
        for (const auto& layer : stack.m_layers)
            ids.push_back(layer->getId());
        return ids;
    }
    std::vector<int> children(int id) const {
        std::vector<int> ids;
        for (const auto& child : stack.getLayerByID(id)->getChildren())
            ids.push_back(child->getId());
        return ids;
    }
    // Changes a copy of the map and hands it back through the stack, so that the stack can compare
    // old and new. The value is stored with the type it is passed in, so opacity has to be given
    // as 0.9f, not 0.9.
    void setParam(int id, const char* key, const boost::any& value) {
        kt::parameter_map_t p = stack.getLayerByID(id)->getParameters();
        p[key] = value;
        stack.setLayerParameters(id, p);
    }
    // Gives every layer a cache so that the test can see which ones an edit drops.
    void fillCaches() {
        // One tiny image can serve all layers, since only the presence of a cache is tested.
        boost::shared_ptr<limnex::Image> image(new limnex::Image(1, 1, 3, 0));
        for (const auto& layer : stack.m_layers)
            layer->setCache(image);
    }
    std::vector<int> cached() const {
        std::vector<int> ids;
        boost::shared_ptr<limnex::Image> out;
        for (const auto& layer : stack.m_layers)
            if (layer->getCache(out)) ids.push_back(layer->getId());
        return ids;
    }
};

TEST_F(Stack, CreatesOnlyRegisteredTypesAndUniqueIds) {
    EXPECT_FALSE(stack.createLayer(0, -1));
    EXPECT_FALSE(stack.createLayer(28, -1));
    EXPECT_FALSE(stack.appendLayer(27));
    EXPECT_TRUE(stack.m_layers.empty());
    EXPECT_EQ(stack.getUniqueLayerID(), 0);
    stack.appendLayer(kFilter, 0);
    stack.appendLayer(kFilter, 1);
    stack.appendLayer(kFilter, 3);
    stack.appendLayer(kFilter, -5);
    // The ids in use are 0, 1, 3 and -5, so 2 is the lowest free number from 0 upwards.
    EXPECT_EQ(stack.getUniqueLayerID(), 2);
    EXPECT_FALSE(stack.getLayer(-1));
    EXPECT_FALSE(stack.getLayer(stack.getLayerCount()));
    EXPECT_FALSE(stack.insertLayer(kFilter, 42));
}

TEST_F(Stack, MasksAttachToTheNearestImageLayerBefore) {
    stack.appendLayer(kMask, 0); // no image layer yet: stays top-level
    EXPECT_FALSE(stack.getLayerByID(0)->isChild());
    stack.eraseLayer(0);
    stack.appendLayer(kImage, 0);  // A
    stack.appendLayer(kMask, 1);   // m
    stack.appendLayer(kFilter, 2); // F
    stack.appendLayer(kImage, 3);  // B
    EXPECT_EQ(children(0), std::vector<int>{1});
    auto n = stack.insertLayer(kMask, 2);
    // The new mask lands in front of F but still joins A, the nearest image layer before it. B
    // comes later in the list and gets nothing.
    EXPECT_EQ(children(0), (std::vector<int>{1, n->getId()}));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, n->getId(), 2, 3}));
    stack.appendLayer(kMask, 10);
    EXPECT_EQ(children(3), std::vector<int>{10});
}

TEST_F(Stack, AffectPreviousOnlyFilterJoinsAndLeaves) {
    stack.appendLayer(kImage, 0);
    stack.appendLayer(kMask, 1);
    stack.appendLayer(kFilter, 2);
    stack.appendLayer(kFilter, 3);
    setParam(2, "affect_previous_only", true);
    // Setting the parameter does not regroup the layers by itself; fixHierarchy does. It returns
    // true only when a link changed, hence false on the second call.
    EXPECT_TRUE(stack.fixHierarchy());
    EXPECT_EQ(children(0), (std::vector<int>{1, 2}));
    EXPECT_FALSE(stack.fixHierarchy());
    setParam(2, "affect_previous_only", false);
    EXPECT_TRUE(stack.fixHierarchy());
    EXPECT_EQ(children(0), std::vector<int>{1});
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Stack, ErasingAnImageLayerHandsItsMasksToTheOneBefore) {
    stack.appendLayer(kImage, 0);
    stack.appendLayer(kMask, 1);
    stack.appendLayer(kImage, 2);
    stack.appendLayer(kMask, 3);
    stack.appendLayer(kMask, 4);
    stack.eraseLayer(2);
    // Masks 3 and 4 lose their parent 2 and go behind mask 1 in the child list of layer 0, in
    // their old order.
    EXPECT_EQ(children(0), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_FALSE(stack.getLayerByID(2));
    stack.eraseLayer(3);
    EXPECT_EQ(children(0), (std::vector<int>{1, 4}));
    // An unknown id leaves the stack as it is.
    stack.eraseLayer(77);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 4}));
}

TEST_F(Stack, MovingLayersKeepsChildrenWithTheirParent) {
    stack.appendLayer(kFilter, 0);
    stack.appendLayer(kImage, 1);
    stack.appendLayer(kMask, 2);
    stack.appendLayer(kMask, 3);
    stack.appendLayer(kFilter, 4);
    // Up means towards the front. Filter 4 jumps over the whole group 1, 2, 3, as landing between
    // a parent and its children would split them.
    EXPECT_TRUE(stack.moveLayerUp(4));
    EXPECT_EQ(order(), (std::vector<int>{0, 4, 1, 2, 3}));
    EXPECT_TRUE(stack.moveLayerDown(4));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The image layer takes masks 2 and 3 along past filter 0.
    EXPECT_TRUE(stack.moveLayerUp(1));
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 0, 4}));
    EXPECT_FALSE(stack.moveLayerUp(1));
    EXPECT_FALSE(stack.moveLayerDown(4));
    // A child moves only within its parent: mask 2 is the first child and cannot go above layer 1.
    EXPECT_FALSE(stack.moveLayerUp(2));
    EXPECT_TRUE(stack.moveLayerDown(2));
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 0, 4}));
    // Mask 2 is now the last child, so it stops here although layer 0 follows in the list.
    EXPECT_FALSE(stack.moveLayerDown(2));
    EXPECT_EQ(children(1), (std::vector<int>{3, 2}));
    EXPECT_FALSE(stack.moveLayerUp(99));
}

TEST_F(Stack, EditsDropTheCachesTheyAffect) {
    stack.appendLayer(kFilter, 0);
    stack.appendLayer(kImage, 1);
    stack.appendLayer(kMask, 2);
    stack.appendLayer(kFilter, 3);
    fillCaches();
    setParam(1, "opacity", 0.9f); // blending only
    // Layer 1 and the later layer 3 no longer offer a cache. Layer 0 comes before the edit, and
    // mask 2 keeps its own.
    EXPECT_EQ(cached(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(stack.getLayerByID(1)->m_mustRecombineOnly);

    fillCaches();
    setParam(2, "alpha", 7); // a mask: its parent only recombines
    EXPECT_EQ(cached(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(stack.getLayerByID(1)->m_mustRecombineOnly);

    fillCaches();
    setParam(1, "color", kt::math::vec4<float>(0, 0, 1, 1));
    EXPECT_EQ(cached(), (std::vector<int>{0, 2}));
    // A new colour needs the layer's own image made again. The same caches drop as before, but the
    // recombine mark must be off.
    EXPECT_FALSE(stack.getLayerByID(1)->m_mustRecombineOnly);

    fillCaches();
    EXPECT_FALSE(stack.moveLayerDown(3));
    // The move is refused because 3 is already last, yet its cache is dropped all the same.
    EXPECT_EQ(cached(), (std::vector<int>{0, 1, 2}));

    fillCaches();
    kt::parameter_map_t globals;
    kt::set_param("resolution_x", globals, 640);
    stack.setParameters(globals);
    // Global parameters such as the resolution concern every layer, so no cache survives.
    EXPECT_TRUE(cached().empty());
}

TEST_F(Stack, QueriesAndClear) {
    EXPECT_EQ(stack.getRequiredSteps(), 0);
    stack.appendLayer(kImage, 0);
    stack.appendLayer(kMask, 1);
    setParam(1, "passes", 4);
    stack.appendLayer(kFilter, 2);
    // Image layer 1 + its mask 4 + filter 1 = 6 steps.
    EXPECT_EQ(stack.getRequiredSteps(), 6);
    EXPECT_TRUE(stack.multiPass());
    EXPECT_FALSE(stack.canModifyViewPosition());
    EXPECT_FALSE(stack.hasStyleLayers());

    kt::parameter_map_t globals;
    kt::set_param("resolution_x", globals, 640);
    stack.setParameters(globals);
    // Lowers the flag first, so that the dirty state seen below can only come from clear. The
    // global parameters outlast the layers.
    stack.makeDirty(false);
    stack.clear();
    EXPECT_TRUE(stack.isDirty());
    EXPECT_EQ(stack.getLayerCount(), 0);
    EXPECT_EQ(boost::any_cast<int>(stack.getParameters().at("resolution_x")), 640);
}

} // namespace
