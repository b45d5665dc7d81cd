/*
 * Exercises the base layer: its default parameters, its binary record, its cache and its child
 * links. A record holds the id, the type and a parameter count followed by the entries, and
 * loading lays those entries over the defaults. processCached decides between returning a copy of
 * the cache, processing such a copy and processing the image handed in, and stores a result only
 * when the layer is done. The small PlainLayer makes that choice visible by counting its calls and
 * changing one byte.
 */
#include "Bytes.h"
#include "TestLayers.h"

#include "engine/LayerInfo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using testlayers::FilterLayer;
using testlayers::ImageLayer;
using testlayers::MaskLayer;

// A filter layer whose only parameters are the base ones.
class PlainLayer : public limnex::Layer {
public:
    explicit PlainLayer(int id) : Layer(id) { m_type = 3; }
    // Adds 10 to the first byte per successful call, so the value shows which image was processed:
    // 10 from a fresh image, 20 from a copy of the first result. Setting result to another code
    // makes the layer fail or ask for another step without touching the image.
    int process(boost::shared_ptr<limnex::Image>& image, int, int& steps) override {
        ++calls;
        steps = 1;
        if (result == limnex::LayerDone) {
            if (!image) image.reset(new limnex::Image(2, 2, 3, 0));
            image->data[0] = static_cast<unsigned char>(image->data[0] + 10);
        }
        return result;
    }
    int calls = 0;
    int result = limnex::LayerDone;
};

TEST(Layer, BaseParametersNameAndVisibility) {
    limnex::LayerInfo::init();
    auto layer = boost::make_shared<PlainLayer>(4);
    const kt::parameter_map_t& p = layer->getParameters();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(boost::any_cast<std::string>(p.at("__descriptor_name__")), "");
    EXPECT_EQ(boost::any_cast<std::wstring>(p.at("name")), L"");
    EXPECT_EQ(boost::any_cast<bool>(p.at("visible")), true);
    EXPECT_TRUE(layer->visible());
    // An empty name falls back to the title registered for type 3, which is why LayerInfo::init
    // has to run first.
    EXPECT_EQ(layer->getName(), "Gamma, exposure");

    kt::parameter_map_t changed = p;
    kt::set_param("name", changed, std::wstring(L"Warm é"));
    // An int in place of a bool is accepted: 0 hides the layer. Without the key the layer counts
    // as visible.
    kt::set_param("visible", changed, 0);
    layer->setParameters(changed);
    EXPECT_EQ(layer->getName(), "Warm \xc3\xa9");
    EXPECT_FALSE(layer->visible());
    changed.erase("visible");
    layer->setParameters(changed);
    EXPECT_TRUE(layer->visible());
}

TEST(Layer, RecordBytes) {
    auto layer = boost::make_shared<FilterLayer>(7);
    std::ostringstream out;
    layer->save(out);
    // After the first number come id 7, type 5 and the count of 5 parameters. The entries follow
    // in ascending key order, with "__descriptor_name__" first because '_' sorts before the
    // lowercase letters. The wide name is written as plain text.
    const std::string expected = bytes::Builder()
                                     .i32(0)
                                     .i32(7)
                                     .i32(5)
                                     .i32(5)
                                     .text("__descriptor_name__", "")
                                     .boolean("affect_previous_only", false)
                                     .integer("amount", 10)
                                     .text("name", "")
                                     .boolean("visible", true)
                                     .out;
    EXPECT_EQ(out.str(), expected);
}

TEST(Layer, RecordRoundTripConvertsStorableTypes) {
    auto layer = boost::make_shared<FilterLayer>(2);
    kt::parameter_map_t p = layer->getParameters();
    kt::set_param("colour", p, kt::math::vec4<float>(0.1f, 0.2f, 0.3f, 0.4f));
    kt::set_param("count", p, 5L);
    kt::set_param("big", p, 0x100000007LL);
    kt::set_param("ratio", p, 0.25);
    kt::set_param("scale", p, 1.5f);
    kt::set_param("size", p, kt::math::vec2<int>(3, 4));
    kt::set_param("ids", p, std::vector<int>{4, 5, 6});
    kt::set_param("none", p, std::vector<int>{});
    kt::set_param("name", p, std::wstring(L"Fog \u00e9"));
    layer->setParameters(p);
    std::stringstream stream;
    layer->save(stream);

    // Starts with id 99 to prove that the id comes from the record.
    auto loaded = boost::make_shared<FilterLayer>(99);
    loaded->load(stream);
    const kt::parameter_map_t& q = loaded->getParameters();
    EXPECT_EQ(loaded->getId(), 2);
    EXPECT_EQ(loaded->getType(), 5);
    EXPECT_EQ(boost::any_cast<kt::math::vec4<float>>(q.at("colour")),
              kt::math::vec4<float>(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(boost::any_cast<int>(q.at("count")), 5);
    // Wide integers are stored in 32 bits: 0x100000007 is 2^32 + 7, and only the 7 remains.
    EXPECT_EQ(boost::any_cast<int>(q.at("big")), 7);
    EXPECT_EQ(boost::any_cast<double>(q.at("ratio")), 0.25);
    EXPECT_EQ(boost::any_cast<float>(q.at("scale")), 1.5f);
    // A vec2<int> has no stored form, so the key is left out of the record.
    EXPECT_EQ(q.count("size"), 0u);
    EXPECT_EQ(boost::any_cast<std::vector<int>>(q.at("ids")), (std::vector<int>{4, 5, 6}));
    // An empty list has no element to tell its type, so it comes back as a vector of boost::any.
    // Code that reads it as std::vector<int> would throw.
    EXPECT_TRUE(boost::any_cast<std::vector<boost::any>>(q.at("none")).empty());
    EXPECT_EQ(boost::any_cast<std::string>(q.at("name")), "Fog \xc3\xa9");
    EXPECT_EQ(loaded->getName(), "Fog \xc3\xa9");
    // The saved copy was converted, the layer's own map was not.
    EXPECT_EQ(layer->getParameters().at("count").type(), typeid(long));
}

TEST(Layer, RecordWithoutAKeyKeepsItsDefault) {
    const std::string record = bytes::Builder().i32(0).i32(3).i32(5).i32(1).integer("amount", 42).out;
    std::istringstream in(record);
    auto layer = boost::make_shared<FilterLayer>(0);
    layer->load(in);
    EXPECT_EQ(boost::any_cast<int>(layer->getParameters().at("amount")), 42);
    // The record names one parameter only; keys it does not mention keep the values set by the
    // constructor.
    EXPECT_EQ(boost::any_cast<bool>(layer->getParameters().at("visible")), true);
}

// A value of a type that a save would drop (here an empty nested map) must not replace the default:
// otherwise the next save loses the key and a reload brings the default back, so the bytes drift.
TEST(Layer, StoredValueOfAnUnsavedTypeKeepsTheDefault) {
    const std::string record = bytes::Builder().i32(0).i32(3).i32(5).i32(1).key("amount").i32(40).i32(0).out;
    std::istringstream in(record);
    auto layer = boost::make_shared<FilterLayer>(0);
    layer->load(in);
    EXPECT_EQ(boost::any_cast<int>(layer->getParameters().at("amount")), 10);

    std::ostringstream first;
    layer->save(first);
    auto again = boost::make_shared<FilterLayer>(0);
    std::istringstream reread(first.str());
    again->load(reread);
    std::ostringstream second;
    again->save(second);
    // Saving, loading and saving again has to give the same bytes.
    EXPECT_EQ(first.str(), second.str());
}

TEST(Layer, ShortRecordFailsAndLeavesTheLayer) {
    const std::string full = bytes::Builder().i32(0).i32(3).i32(5).i32(1).integer("amount", 42).out;
    // Tries each cut from 0 bytes up to one byte short of the full record. Since id and amount
    // must be unchanged after the throw, load may not assign anything until the whole record has
    // been read.
    for (size_t length = 0; length < full.size(); ++length) {
        std::istringstream in(full.substr(0, length));
        auto layer = boost::make_shared<FilterLayer>(8);
        EXPECT_ANY_THROW(layer->load(in)) << length;
        EXPECT_EQ(layer->getId(), 8);
        EXPECT_EQ(boost::any_cast<int>(layer->getParameters().at("amount")), 10);
    }
}

TEST(Layer, ProcessCachedUsesAndRenewsTheCache) {
    auto layer = boost::make_shared<PlainLayer>(1);
    boost::shared_ptr<limnex::Image> image, parent;
    int steps = 1;
    ASSERT_EQ(layer->processCached(image, parent, image, 0, steps), limnex::LayerDone);
    EXPECT_EQ(layer->calls, 1);
    EXPECT_EQ(image->data[0], 10);

    // A cache hit copies the cache and skips the layer.
    image.reset();
    // The image is null and steps is 0, so both the pixels and the step count of 1 must come from
    // the cached path.
    steps = 0;
    EXPECT_EQ(layer->processCached(image, parent, image, 0, steps), limnex::LayerDone);
    EXPECT_EQ(layer->calls, 1);
    EXPECT_EQ(steps, 1);
    // Writing to the returned image must not reach the cache. If both shared one buffer, the check
    // below would read 99.
    image->data[0] = 99;
    boost::shared_ptr<limnex::Image> cached;
    ASSERT_TRUE(layer->getCache(cached));
    EXPECT_EQ(cached->data[0], 10);

    // Recombine-only processes a copy of the cache and stores the new result.
    layer->setMustRecombineOnly();
    EXPECT_EQ(layer->processCached(image, parent, image, 0, steps), limnex::LayerDone);
    EXPECT_EQ(layer->calls, 2);
    // 10 from the cache + 10 = 20. Had the layer worked on the image passed in, which holds 99,
    // the byte would be 109.
    EXPECT_EQ(image->data[0], 20);
    EXPECT_FALSE(layer->m_mustRecombineOnly);
    ASSERT_TRUE(layer->getCache(cached));
    EXPECT_EQ(cached->data[0], 20);

    // Results 2 and 3 leave the cache alone.
    layer->clearCache(false);
    // Neither a failed nor an unfinished result may be kept, as a later call would then return it
    // as if it were complete.
    for (int result : {limnex::LayerFailed, limnex::LayerAgain}) {
        layer->result = result;
        EXPECT_EQ(layer->processCached(image, parent, image, 0, steps), result);
        EXPECT_FALSE(layer->getCache(cached));
    }
    boost::shared_ptr<limnex::Image> none;
    // Storing a null image leaves the layer without a cache.
    layer->setCache(none);
    EXPECT_FALSE(layer->getCache(cached));
}

TEST(Layer, MaskWithoutLiveParentIsSkipped) {
    auto mask = boost::make_shared<MaskLayer>(2);
    {
        // The parent dies at the end of this block although the mask still refers to it. A child
        // must not own its parent: with the parent owning its children, the two would keep each
        // other alive.
        auto parent = boost::make_shared<ImageLayer>(1);
        parent->addChild(mask);
    }
    boost::shared_ptr<limnex::Image> image(new limnex::Image(2, 2, 3, 5)), none;
    int steps = 7;
    // An orphaned mask reports done so that the run goes on, without being processed and with
    // steps left at 7.
    EXPECT_EQ(mask->processCached(image, none, image, 0, steps), limnex::LayerDone);
    EXPECT_EQ(steps, 7);
    EXPECT_TRUE(mask->seenSteps.empty());
}

TEST(Layer, ChildListOperations) {
    auto parent = boost::make_shared<ImageLayer>(1);
    auto a = boost::make_shared<MaskLayer>(2), b = boost::make_shared<MaskLayer>(3);
    parent->addChild(a);
    parent->addChild(b);
    // The same child may be added twice, which gives a, b, a. Moves act on the first match: a
    // cannot go up from the front, and going down it swaps with b to give b, a, a.
    parent->addChild(a);
    auto stranger = boost::make_shared<MaskLayer>(4);
    EXPECT_EQ(a->getParent(), parent);
    EXPECT_FALSE(parent->moveChildUp(a));
    EXPECT_TRUE(parent->moveChildDown(a));
    EXPECT_EQ(parent->getChildren(), (std::vector<boost::shared_ptr<limnex::Layer>>{b, a, a}));
    EXPECT_FALSE(parent->moveChildUp(stranger));
    EXPECT_FALSE(parent->moveChildDown(stranger));
    parent->removeChild(a);
    // Removal takes out both entries of a, so no stale one remains after its parent link is cut.
    EXPECT_EQ(parent->getChildren(), (std::vector<boost::shared_ptr<limnex::Layer>>{b}));
    EXPECT_FALSE(a->isChild());
    EXPECT_FALSE(parent->moveChildDown(b));
    // Removing a layer that is no longer a child changes nothing, and b keeps its parent.
    parent->removeChild(a);
    EXPECT_TRUE(b->isChild());
}

} // namespace
