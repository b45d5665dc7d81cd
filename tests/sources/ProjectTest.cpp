// Every image-source layer keeps its parameters through a saved project, byte for byte.
#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "layers/sources/SourceLayers.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace limnex;

namespace {

// A value of the same type as the default, and different from it.
boost::any changed(const boost::any& value) {
    // Each cast sits behind its own type check because boost::any_cast by value throws on any
    // other type.
    if (value.type() == typeid(bool)) return !boost::any_cast<bool>(value);
    if (value.type() == typeid(int)) return boost::any_cast<int>(value) + 1;
    // A value from 0 to 1 stays in that range: 0 becomes 0.125 and 1 becomes 0.625.
    if (value.type() == typeid(float)) return boost::any_cast<float>(value) * 0.5f + 0.125f;
    if (value.type() == typeid(std::string)) return boost::any_cast<std::string>(value) + "x";
    // Wide texts are stored as UTF-8 and come back narrow.
    if (value.type() == typeid(std::wstring)) return std::string("layer \xc3\xa9");
    if (value.type() == typeid(kt::math::vec4<float>)) return kt::math::vec4<float>(0.25f, 0.5f, 0.75f, 1.0f);
    return value;
}

} // namespace

class SourceProject : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { registerSourceLayers(); }
};

TEST_P(SourceProject, EveryParameterSurvivesSaveAndLoad) {
    LayerStack stack;
    const boost::shared_ptr<Layer> layer = stack.appendLayer(GetParam());
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->getType(), GetParam());
    // This is a copy, so the edits below reach the layer only through setLayerParameters.
    kt::parameter_map_t parameters = layer->getParameters();
    for (auto& [key, value] : parameters)
        if (key != "__descriptor_name__") value = changed(value);
    stack.setLayerParameters(layer->getId(), parameters);

    std::stringstream saved;
    stack.save(saved);
    LayerStack loaded;
    ASSERT_TRUE(loaded.load(saved)) << loaded.getLoadError();
    ASSERT_EQ(loaded.getLayerCount(), 1);
    const boost::shared_ptr<Layer> back = loaded.getLayer(0);
    EXPECT_EQ(back->getType(), GetParam());
    std::stringstream again;
    loaded.save(again);
    // Comparing the text of two saves finds a value lost or altered in loading without comparing
    // boost::any values, which have no equality operator. str() returns the whole buffer,
    // including what load has already read.
    EXPECT_EQ(again.str(), saved.str());
    for (const auto& [key, value] : layer->getParameters()) {
        ASSERT_TRUE(back->getParameters().count(key)) << key;
        // Equal text does not prove equal types, since a number could come back as a string that
        // prints the same, so the type held under each key is compared as well.
        EXPECT_EQ(back->getParameters().at(key).type(), value.type()) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SourceProject, ::testing::Values(11, 12, 13, 14, 15, 20, 22));
