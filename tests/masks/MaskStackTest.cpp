/*
 * Checks masks as child layers in a LayerStack, from parameters to composited pixels. The fixture
 * appends a white colour layer and then a linear and a radial mask, which attach to it as
 * children. evaluate() drives the top-level layers over an empty view, so the alpha it returns
 * shows what the masks let through. The same expectations are applied to the original stack and to
 * one that was saved and loaded. A last test compares the stored bytes of mask layers with a
 * fixture file.
 */
#include "MaskTestSupport.h"

#include "engine/LayerFactory.h"
#include "engine/LayerImage.h"
#include "engine/LayerStack.h"
#include "layers/masks/MaskLayers.h"
#include "params/MathTypes.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace limnex;
using masktest::alphaAt;

namespace {

// Layer type numbers. registerMaskLayers supplies the constructors for 16 and 17, while the
// fixture registers 15 for the colour layer itself. Saved layers are recreated by type, so a
// number must mean the same layer when saving and loading.
const int kColour = 15;
const int kRadial = 16;
const int kLinear = 17;

// A white picture of the size of the image below, blended normally at full opacity: its masks decide
// everything that reaches the image below.
class ColourLayer : public LayerImage {
public:
    explicit ColourLayer(int id) : LayerImage(id) {
        m_type = kColour;
        // The defaults are filled in first and the two values below then replace theirs, so the
        // picture's strength does not depend on the default settings.
        makeDefaultParameters(LayerImage::getParameterDescriptors());
        m_parameters["opacity"] = 1.0f;
        m_parameters["blend_mode"] = std::string("normal");
    }
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override {
        // The picture is created in step 0 only. Later steps keep it and hand their step number on
        // to combineImage.
        if (step == 0) {
            startProcess();
            // Three channels, so the first mask has to add the alpha channel.
            m_layerImage.reset(new Image(image->width, image->height, 3, 255));
        }
        return combineImage(image, m_layerImage, step, steps);
    }
};

// The view: black with alpha 0, so that the composited alpha equals the colour layer's masked alpha.
boost::shared_ptr<Image> view() {
    return boost::shared_ptr<Image>(new Image(1024, 64, 4, 0));
}

// Runs every top-level layer to its end, as the layer processor does over successive redraws.
boost::shared_ptr<Image> evaluate(LayerStack& stack, std::string* failure = nullptr) {
    boost::shared_ptr<Image> work = view(), parent;
    for (int i = 0; i < stack.getLayerCount(); ++i) {
        const boost::shared_ptr<Layer> layer = stack.getLayer(i);
        // Masks with a parent are skipped because their parent applies them to its own picture.
        if (layer->isChild()) continue;
        int result = LayerAgain;
        // The bound of 100 steps keeps a layer that never finishes from hanging the test. Such a
        // layer leaves the loop with LayerAgain and is treated like a failure below.
        for (int step = 0; result == LayerAgain && step < 100; ++step) {
            int steps = 0;
            result = layer->processCached(work, parent, work, step, steps);
        }
        if (result != LayerDone) {
            if (failure) *failure = layer->m_errorMessage;
            return boost::shared_ptr<Image>();
        }
    }
    return work;
}

void setParameter(LayerStack& stack, int id, const char* key, const boost::any& value) {
    // Changes one entry in a copy of the whole map and hands it back through the stack, so the
    // other parameters keep their values. The value must have the stored type, such as 0.25f and
    // not 0.25.
    kt::parameter_map_t p = stack.getLayerByID(id)->getParameters();
    p[key] = value;
    stack.setLayerParameters(id, p);
}

class MaskStack : public ::testing::TestWithParam<int> {
protected:
    masktest::ThreadCount m_threads{GetParam()};
    LayerStack m_stack;
    int m_colour = -1, m_linear = -1, m_radial = -1;

    void SetUp() override {
        // Registration has to come before appendLayer, whose result is dereferenced at once. The
        // colour layer goes first, because the masks appended after it become its children.
        registerLayerType(kColour, [](int id) { return boost::make_shared<ColourLayer>(id); });
        registerMaskLayers();
        m_colour = m_stack.appendLayer(kColour)->getId();
        m_linear = m_stack.appendLayer(kLinear)->getId();
        m_radial = m_stack.appendLayer(kRadial)->getId();
        setParameter(m_stack, m_linear, "size", 0.25f);
        setParameter(m_stack, m_radial, "start_r", 0.25f);
        setParameter(m_stack, m_radial, "end_r", 0.5f);
    }
    // Replaces the entry for type 15 by an empty function, so the test's own layer type does not
    // stay registered.
    void TearDown() override { registerLayerType(kColour, LayerConstructor()); }

    // Linear ramp over rows 32..48 times the ring from 0.25 to 0.5 image heights around the centre.
    static void expectIntersection(const Image& result) {
        ASSERT_EQ(result.channels, 4);
        EXPECT_EQ(alphaAt(result, 0, 20), 0);
        // Row 40 is halfway up the linear ramp and column 0 is 8 heights from the centre, where
        // the ring is full, so 127 remains. At 512,63 it is the other way round: the linear ramp
        // is full and the ring at 31/64 gives 239. At 512,48 the ring is still 0, although the
        // ramp has reached 255.
        EXPECT_EQ(alphaAt(result, 0, 40), 127);
        EXPECT_EQ(alphaAt(result, 1023, 40), 127);
        EXPECT_EQ(alphaAt(result, 0, 63), 255);
        EXPECT_EQ(alphaAt(result, 512, 63), 239);
        EXPECT_EQ(alphaAt(result, 512, 48), 0);
        EXPECT_EQ(alphaAt(result, 536, 63), 255);
        // The first colour byte confirms that the white picture arrives where the masks are full
        // and that the view stays black where they are 0.
        EXPECT_EQ(result.data[(63 * 1024 + 0) * 4], 255);
        EXPECT_EQ(result.data[(20 * 1024 + 0) * 4], 0);
    }
};

TEST_P(MaskStack, ColourLayerWithLinearAndRadialMasksComposesTheirIntersection) {
    const boost::shared_ptr<Layer> colour = m_stack.getLayerByID(m_colour);
    ASSERT_EQ(colour->getChildren().size(), 2u);
    EXPECT_EQ(colour->getChildren()[0]->getId(), m_linear);
    EXPECT_EQ(colour->getChildren()[1]->getId(), m_radial);
    const boost::shared_ptr<Image> result = evaluate(m_stack);
    ASSERT_TRUE(result);
    expectIntersection(*result);
}

TEST_P(MaskStack, MasksReattachToTheirParentAfterSaveAndLoad) {
    std::stringstream stream;
    m_stack.save(stream);

    LayerStack loaded;
    ASSERT_TRUE(loaded.load(stream)) << loaded.getLoadError();
    ASSERT_EQ(loaded.getLayerCount(), 3);
    const boost::shared_ptr<Layer> colour = loaded.getLayerByID(m_colour);
    const boost::shared_ptr<Layer> linear = loaded.getLayerByID(m_linear);
    const boost::shared_ptr<Layer> radial = loaded.getLayerByID(m_radial);
    // Has to stop the test here, since the lines below dereference all three pointers.
    ASSERT_TRUE(colour && linear && radial);
    EXPECT_EQ(linear->getType(), kLinear);
    EXPECT_EQ(radial->getType(), kRadial);
    EXPECT_EQ(linear->getParent(), colour);
    EXPECT_EQ(radial->getParent(), colour);
    ASSERT_EQ(colour->getChildren().size(), 2u);
    EXPECT_EQ(colour->getChildren()[0], linear);
    EXPECT_EQ(boost::any_cast<float>(linear->getParameters().at("size")), 0.25f);
    EXPECT_EQ(boost::any_cast<float>(radial->getParameters().at("start_r")), 0.25f);

    const boost::shared_ptr<Image> result = evaluate(loaded);
    ASSERT_TRUE(result);
    expectIntersection(*result);
}

TEST_P(MaskStack, InvertedSecondMaskAndAFailingMaskReachTheParent) {
    setParameter(m_stack, m_radial, "invert_mask", true);
    boost::shared_ptr<Image> result = evaluate(m_stack);
    ASSERT_TRUE(result);
    EXPECT_EQ(alphaAt(*result, 0, 40), 0);
    EXPECT_EQ(alphaAt(*result, 512, 48), 255);
    EXPECT_EQ(alphaAt(*result, 512, 63), 15);

    // The capital letter makes the operation unknown. evaluate() reads the message from the
    // top-level layer, so the mask's error must have been passed up to its parent.
    setParameter(m_stack, m_radial, "operation", std::string("Subtract"));
    std::string failure;
    EXPECT_FALSE(evaluate(m_stack, &failure));
    EXPECT_EQ(failure, "Unable to apply mask");
}

TEST_P(MaskStack, HiddenMaskIsSkippedAndAMaskWithoutParentDoesNothing) {
    setParameter(m_stack, m_linear, "visible", false);
    boost::shared_ptr<Image> result = evaluate(m_stack);
    ASSERT_TRUE(result);
    // Without the linear mask the upper rows are no longer cut off, while the 0 at 512,48 shows
    // that the radial mask still works.
    EXPECT_EQ(alphaAt(*result, 0, 20), 255);
    EXPECT_EQ(alphaAt(*result, 512, 48), 0);

    LayerStack orphan;
    orphan.appendLayer(kLinear);
    // evaluate() returns an image only if each top-level layer ends with LayerDone, so a mask
    // without a parent has to finish normally and leave the view's alpha at 0.
    result = evaluate(orphan);
    ASSERT_TRUE(result);
    EXPECT_EQ(alphaAt(*result, 0, 63), 0);
    EXPECT_EQ(result->channels, 4);
}

INSTANTIATE_TEST_SUITE_P(Threads, MaskStack, ::testing::Values(1, 4));

std::string readFile(const std::string& path) {
    // Binary mode prevents line-end translation, which would alter the bytes on Windows. A file
    // that cannot be opened yields an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The stored record of a mask layer: its parameters with their stored types (floats, the operation as
// text, the invert flag as a bool).
TEST(MaskRecord, LinearAndRadialRecordsMatchTheFixture) {
    registerMaskLayers();
    // The ids 3 and 4 are part of the stored records, so they must agree with the fixture.
    const boost::shared_ptr<Layer> linear = createRegisteredLayer(kLinear, 3);
    const boost::shared_ptr<Layer> radial = createRegisteredLayer(kRadial, 4);
    kt::parameter_map_t p = linear->getParameters();
    p["angle"] = 30.0f;
    p["operation"] = std::string("subtract");
    linear->setParameters(p);
    p = radial->getParameters();
    p["invert_mask"] = true;
    p["aspect"] = 2.5f;
    radial->setParameters(p);
    std::ostringstream stream;
    // The records follow each other in one stream, so this order must match the file, and the
    // linear one is the first that the reload below meets.
    linear->save(stream);
    radial->save(stream);
    EXPECT_EQ(stream.str(), readFile(LIMNEX_TEST_DATA "/linear_radial_records.bin"));

    std::istringstream in(stream.str());
    // Created with id 0 so that the 3 found afterwards can only come from the record.
    const boost::shared_ptr<Layer> reloaded = createRegisteredLayer(kLinear, 0);
    reloaded->load(in);
    EXPECT_EQ(reloaded->getId(), 3);
    EXPECT_EQ(boost::any_cast<float>(reloaded->getParameters().at("angle")), 30.0f);
    EXPECT_EQ(boost::any_cast<std::string>(reloaded->getParameters().at("operation")), "subtract");
}

} // namespace
