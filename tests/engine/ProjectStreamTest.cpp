/*
 * Pins the byte layout of saved layer stacks and the rules for loading them back. Expected bytes
 * come both from numbers written one by one through bytes::Builder and from a stored fixture file,
 * and a stack built through its own calls must match both. Other streams vary child order, global
 * parameters and version, or are damaged or cut short. A load that succeeds marks the stack dirty,
 * while one that fails must return false and leave the existing layers as they were. The expected
 * values depend on the layer types and defaults that registerTestLayers sets up before each test.
 */
#include "Bytes.h"
#include "TestLayers.h"

#include "engine/LayerStack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace testlayers;
using limnex::LayerStack;

std::string saved(const LayerStack& stack) {
    std::ostringstream out;
    stack.save(out);
    return out.str();
}

bool load(LayerStack& stack, const std::string& data) {
    std::istringstream in(data);
    return stack.load(in);
}

std::string readFile(const std::string& path) {
    // Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An entry of the stream with an empty parameter map in its record.
bytes::Builder& entry(bytes::Builder& b, int id, int type, std::vector<int> children = {}) {
    // Id and type appear twice, first for the entry and then inside the layer's record, and the
    // two must agree on load. The sixth number is the parameter count. For example, id 3 with
    // children {5, 4} writes 3, type, 0, 3, type, 0, 2, 5, 4.
    b.i32(id).i32(type).i32(0).i32(id).i32(type).i32(0).i32(int(children.size()));
    for (int child : children)
        b.i32(child);
    return b;
}

// An image layer (named, at opacity 0.75) with a mask child, then a filter, and one global parameter.
void buildFixtureStack(LayerStack& stack) {
    kt::parameter_map_t globals;
    kt::set_param("resolution_x", globals, 1280);
    stack.setParameters(globals);
    auto image = stack.appendLayer(kImage, 0);
    // This is a copy, so the edits below reach the layer only through setLayerParameters.
    kt::parameter_map_t p = image->getParameters();
    kt::set_param("name", p, std::wstring(L"Sky \u00e9"));
    kt::set_param("opacity", p, 0.75f);
    stack.setLayerParameters(0, p);
    // No call here attaches the mask. Appending it after the image is what makes it the image's
    // child, as the child list in fixtureBytes expects.
    stack.appendLayer(kMask, 1);
    stack.appendLayer(kFilter, 2);
}

std::string fixtureBytes() {
    bytes::Builder b;
    // Version 1, one global parameter with its value, then a layer count of 3.
    b.i32(1).i32(1).integer("resolution_x", 1280).i32(3);
    // The closing 9 counts the parameters that follow. They are written in name order, including
    // defaults that buildFixtureStack never sets, so a new or renamed default changes these bytes
    // and the count.
    b.i32(0).i32(kImage).i32(0).i32(0).i32(kImage).i32(9);
    b.text("__descriptor_name__", "")
        .text("blend_mode", "normal")
        .colour("color", 1, 0, 0, 1)
        .boolean("depth_as_mask", false);
    b.boolean("invert_mask", false).text("name", "Sky \xc3\xa9").real("opacity", 0.75f);
    b.boolean("smooth_mask", false).boolean("visible", true);
    // One child, the layer with id 1. The mask and filter entries end with a zero count instead.
    b.i32(1).i32(1);
    b.i32(1).i32(kMask).i32(0).i32(1).i32(kMask).i32(5);
    b.text("__descriptor_name__", "")
        .integer("alpha", 128)
        .text("name", "")
        .integer("passes", 1)
        .boolean("visible", true);
    b.i32(0);
    b.i32(2).i32(kFilter).i32(0).i32(2).i32(kFilter).i32(5);
    b.text("__descriptor_name__", "")
        .boolean("affect_previous_only", false)
        .integer("amount", 10)
        .text("name", "")
        .boolean("visible", true);
    b.i32(0);
    return b.out;
}

class ProjectStream : public ::testing::Test {
protected:
    void SetUp() override { registerTestLayers(); }
};

TEST_F(ProjectStream, EmptyStackIsTwelveBytes) {
    LayerStack stack;
    // Three four-byte numbers, low byte first: version 1, no global parameters, no layers. The
    // explicit length is needed because the literal contains zero bytes.
    EXPECT_EQ(saved(stack), std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST_F(ProjectStream, StackWithMaskChildAndFilterMatchesTheFixture) {
    LayerStack stack;
    buildFixtureStack(stack);
    const std::string bytes = saved(stack);
    EXPECT_EQ(bytes, fixtureBytes());
    EXPECT_EQ(bytes, readFile(LIMNEX_TEST_DATA "/mask_and_filter.lmx"));
}

TEST_F(ProjectStream, SaveLoadSaveGivesTheSameBytes) {
    const std::string fixture = readFile(LIMNEX_TEST_DATA "/mask_and_filter.lmx");
    LayerStack stack;
    ASSERT_TRUE(load(stack, fixture)) << stack.getLoadError();
    // A successful load counts as a change, which is why the damaged-stream test clears the flag
    // before its own check.
    EXPECT_TRUE(stack.isDirty());
    ASSERT_EQ(stack.getLayerCount(), 3);
    EXPECT_EQ(stack.getLayerByID(1)->getParent(), stack.getLayerByID(0));
    EXPECT_EQ(stack.getLayerByID(0)->getName(), "Sky \xc3\xa9");
    EXPECT_EQ(boost::any_cast<kt::math::vec4<float>>(stack.getLayerByID(0)->getParameters().at("color")),
              kt::math::vec4<float>(1, 0, 0, 1));
    EXPECT_EQ(saved(stack), fixture);
}

TEST_F(ProjectStream, ChildrenAreAttachedInStoredOrder) {
    bytes::Builder b;
    b.i32(1).i32(0).i32(3);
    // The list names 5 before 4 while the entries follow as 4 then 5, so neither entry order nor
    // id order could pass for the stored order.
    entry(b, 3, kImage, {5, 4});
    entry(b, 4, kMask);
    entry(b, 5, kMask);
    LayerStack stack;
    ASSERT_TRUE(load(stack, b.out)) << stack.getLoadError();
    const auto& children = stack.getLayerByID(3)->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->getId(), 5);
    EXPECT_EQ(children[1]->getId(), 4);
    // Keys the records lack keep their defaults.
    EXPECT_EQ(boost::any_cast<int>(stack.getLayerByID(4)->getParameters().at("alpha")), 128);
}

TEST_F(ProjectStream, GlobalParametersAreMergedAndVersionZeroHasNone) {
    LayerStack stack;
    kt::parameter_map_t globals;
    kt::set_param("resolution_x", globals, 100);
    kt::set_param("resolution_y", globals, 200);
    stack.setParameters(globals);
    bytes::Builder merged;
    // Only resolution_x is in the stream, so resolution_y must keep its 200 after the load.
    merged.i32(1).i32(1).integer("resolution_x", 640).i32(0);
    ASSERT_TRUE(load(stack, merged.out));
    EXPECT_EQ(boost::any_cast<int>(stack.getParameters().at("resolution_x")), 640);
    EXPECT_EQ(boost::any_cast<int>(stack.getParameters().at("resolution_y")), 200);

    bytes::Builder old;
    // In version 0 the layer count comes straight after the version, with no global map between
    // them. The 640 from the previous load therefore has to survive.
    old.i32(0).i32(1);
    entry(old, 0, kFilter);
    ASSERT_TRUE(load(stack, old.out));
    EXPECT_EQ(stack.getLayerCount(), 1);
    EXPECT_EQ(boost::any_cast<int>(stack.getParameters().at("resolution_x")), 640);
}

TEST_F(ProjectStream, DamagedStreamsLeaveTheStackUntouched) {
    auto stream = [](std::function<void(bytes::Builder&)> body) {
        bytes::Builder b;
        body(b);
        return b.out;
    };
    // Each stream breaks one rule in otherwise well-formed data, so a case shows which check is
    // missing. The headers read version, global count, layer count.
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"newer version", stream([](bytes::Builder& b) { b.i32(2).i32(0).i32(0); })},
        {"unknown type", stream([](bytes::Builder& b) { entry(b.i32(1).i32(0).i32(1), 0, 27); })},
        {"type zero", stream([](bytes::Builder& b) { entry(b.i32(1).i32(0).i32(1), 0, 0); })},
        {"dangling child", stream([](bytes::Builder& b) { entry(b.i32(1).i32(0).i32(1), 0, kImage, {9}); })},
        {"self as child", stream([](bytes::Builder& b) { entry(b.i32(1).i32(0).i32(1), 0, kImage, {0}); })},
        {"cycle", stream([](bytes::Builder& b) {
             entry(b.i32(1).i32(0).i32(2), 0, kImage, {1});
             entry(b, 1, kImage, {0});
         })},
        {"child before parent", stream([](bytes::Builder& b) {
             // Both ids exist and there is no cycle. The load must still fail, because a parent's
             // entry has to come before its children's.
             entry(b.i32(1).i32(0).i32(2), 1, kMask);
             entry(b, 0, kImage, {1});
         })},
        {"duplicate id", stream([](bytes::Builder& b) {
             entry(b.i32(1).i32(0).i32(2), 4, kFilter);
             entry(b, 4, kFilter);
         })},
        {"attached twice", stream([](bytes::Builder& b) {
             entry(b.i32(1).i32(0).i32(3), 0, kImage, {2});
             entry(b, 1, kImage, {2});
             entry(b, 2, kMask);
         })},
        {"filter with children", stream([](bytes::Builder& b) {
             entry(b.i32(1).i32(0).i32(2), 0, kFilter, {1});
             entry(b, 1, kMask);
         })},
        {"record of another layer", stream([](bytes::Builder& b) {
             // Written by hand because entry always repeats the same id. Here the entry says 0 and
             // its record says 1.
             b.i32(1).i32(0).i32(1).i32(0).i32(kFilter).i32(0).i32(1).i32(kFilter).i32(0).i32(0);
         })},
        {"negative layer count", stream([](bytes::Builder& b) { b.i32(1).i32(0).i32(-1); })},
        {"negative child count", stream([](bytes::Builder& b) {
             b.i32(1).i32(0).i32(1).i32(0).i32(kImage).i32(0).i32(0).i32(kImage).i32(0).i32(-2);
         })},
        {"count beyond the data",
         stream([](bytes::Builder& b) { entry(b.i32(1).i32(0).i32(0x7fffffff), 0, kFilter); })},
        {"negative version", stream([](bytes::Builder& b) { b.i32(-1).i32(0); })},
        {"lowest version", stream([](bytes::Builder& b) { b.i32(int32_t(0x80000000)).i32(0); })},
        {"a byte after the last layer",
         stream([](bytes::Builder& b) { entry(b.i32(1).i32(0).i32(1), 0, kFilter).raw("x"); })},
        {"a lowered layer count", stream([](bytes::Builder& b) {
             // Two whole entries under a count of 1 leave the second one as unread data, which
             // must fail the load rather than be dropped.
             entry(b.i32(1).i32(0).i32(1), 0, kFilter);
             entry(b, 1, kFilter);
         })},
        {"bytes after an empty stack", stream([](bytes::Builder& b) { b.i32(1).i32(0).i32(0).i32(0); })},
    };
    const std::string fixture = readFile(LIMNEX_TEST_DATA "/mask_and_filter.lmx");
    for (const auto& c : cases) {
        LayerStack stack;
        ASSERT_TRUE(load(stack, fixture));
        // Loading the fixture set the dirty flag, so it is cleared to let the later check see
        // whether the failed load touches it.
        stack.makeDirty(false);
        boost::shared_ptr<limnex::Image> image(new limnex::Image(1, 1, 3, 0));
        // The cached image reveals a stack that was rebuilt or invalidated even though it still
        // saves to the same bytes.
        stack.getLayerByID(2)->setCache(image);
        EXPECT_FALSE(load(stack, c.data)) << c.what;
        EXPECT_FALSE(stack.getLoadError().empty()) << c.what;
        EXPECT_EQ(saved(stack), fixture) << c.what;
        EXPECT_FALSE(stack.isDirty()) << c.what;
        boost::shared_ptr<limnex::Image> cache;
        EXPECT_TRUE(stack.getLayerByID(2)->getCache(cache)) << c.what;
    }
}

TEST_F(ProjectStream, EveryTruncationFailsCleanly) {
    const std::string fixture = readFile(LIMNEX_TEST_DATA "/mask_and_filter.lmx");
    // Starts with the empty stream and stops one byte short of the full fixture, which would load.
    for (size_t length = 0; length < fixture.size(); ++length) {
        LayerStack stack;
        // Id 7 does not occur in the fixture, whose ids are 0 to 2, so a layer taken from the
        // partial stream cannot be mistaken for this one.
        stack.appendLayer(kFilter, 7);
        EXPECT_FALSE(load(stack, fixture.substr(0, length))) << length;
        ASSERT_EQ(stack.getLayerCount(), 1) << length;
        EXPECT_EQ(stack.getLayer(0)->getId(), 7);
    }
}

} // namespace
