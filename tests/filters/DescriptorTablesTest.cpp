/*
 * Holds the parameter descriptors of the filter layers to a hand-written table. Each Row describes
 * one parameter of one layer type; the test builds a layer for it, finds the descriptor by its
 * bind and compares label, type, default, range and choices. entry() and expectSame() work as a
 * pair: a key missing from the descriptor becomes an empty value, which matches an empty field of
 * the Row. The layer types are registered before the stack is asked to create one.
 */
#include "FilterTestSupport.h"

#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerSharpen.h"
#include "params/MathTypes.h"

#include <gtest/gtest.h>

namespace limnex {
namespace {

using Choices = std::vector<std::pair<std::string, std::string>>;

// Filled by position, so def, min and max must keep this order. The C++ type of a literal counts
// as much as its number: 0 is held as an int and 0.0f as a float, and expectSame() tells them
// apart. Text defaults are wrapped in std::string because a bare literal would be held as a
// character pointer.
struct Row {
    int layerType;
    const char* bind;
    const char* label;
    const char* type;
    // An empty min also marks the row as not numeric, which decides in the test whether a slider
    // is expected.
    boost::any def, min, max;
    // Compared as a whole vector, so the order of the pairs matters too. Empty means that the
    // descriptor must have no "choices" key.
    Choices choices;
};

// The stored tables, entry by entry: projects keep these binds, and their values are read against these
// defaults and ranges.
const std::vector<Row>& rows() {
    // Must stand before the table, whose initializer copies it. Both are built on the first call
    // and kept until the program ends, so the returned reference stays valid.
    static const boost::any none;
    static const std::vector<Row> table = {
        {1, "h", "Hue", "int", 0, -255, 255, {}},
        {1, "s", "Saturation", "int", 0, -255, 255, {}},
        {1, "v", "Value", "int", 0, -255, 255, {}},
        {2, "brightness", "Brightness", "float", 0.0f, -255.0f, 255.0f, {}},
        {2, "contrast", "Contrast", "float", 1.0f, 0.0f, 5.0f, {}},
        {3, "gamma", "Gamma", "float", 1.0f, 0.1f, 2.0f, {}},
        {3, "exposure", "Exposure", "float", 1.0f, 0.0f, 5.0f, {}},
        {4,
         "algorithm",
         "Algorithm",
         "choice",
         std::string("gaussian"),
         none,
         none,
         {{"Gaussian", "gaussian"}, {"Box filtering", "box"}}},
        {4, "f_z", "Focus Z", "float", 0.5f, 0.0f, 100000.0f, {}},
        {4, "autofocus", "Autofocus", "bool", true, none, none, {}},
        {4, "power", "Power", "float", 3.0f, 0.0f, 10.0f, {}},
        {5, "size", "Size", "float", 3.0f, 3.0f, 60.0f, {}},
        {6, "size", "Size", "float", 5.0f, 0.1f, 10.0f, {}},
        {6, "center_x", "Center X", "float", 0.5f, 0.0f, 1.0f, {}},
        {6, "center_y", "Center Y", "float", 0.5f, 0.0f, 1.0f, {}},
        {6, "start_radius", "Start radius", "float", 0.1f, 0.0f, 2.0f, {}},
        {6, "aspect_ratio", "Aspect ratio", "float", 1.0f, 0.1f, 10.0f, {}},
        {6, "steps", "Steps", "int", 8, 1, 20, {}},
        {7, "size", "Size", "float", 10.0f, 3.0f, 60.0f, {}},
        {7, "brightness", "Brightness", "float", 1.0f, 0.0f, 10.0f, {}},
        {8, "r", "Radius", "float", 1.0f, 1.0f, 5.0f, {}},
        {8, "p", "Power", "float", 0.8f, 0.1f, 2.0f, {}},
        {9, "radius", "Radius", "float", 3.0f, 1.0f, 10.0f, {}},
        {9, "intensity", "Intensity", "int", 20, 0, 250, {}},
        {10, "start", "Start", "float", 0.2f, 0.0f, 10000000.0f, {}},
        {10, "end", "End", "float", 1.0f, 0.0f, 10000000.0f, {}},
        {10, "normalize", "Normalize", "bool", true, none, none, {}},
        {10, "opacity", "Amount", "float", 0.5f, 0.0f, 10000000.0f, {}},
        {10,
         "type",
         "Type",
         "choice",
         std::string("linear"),
         none,
         none,
         {{"Linear", "linear"}, {"Quadratic", "quadratic"}, {"Cubic", "cubic"}}},
        {10, "color", "Color", "color", kt::math::vec4<float>(1, 1, 1, 1), none, none, {}},
        {21, "temperature", "Temperature", "float", 0.0f, -100.0f, 100.0f, {}},
        {21, "tint", "Tint", "float", 0.0f, -100.0f, 100.0f, {}},
        {26, "color", "Color", "color", kt::math::vec4<float>(1, 1, 1, 1), none, none, {}},
        {27,
         "algorithm",
         "Algorithm",
         "choice",
         std::string("inverse_diffusion"),
         none,
         none,
         {{"Inverse diffusion", "inverse_diffusion"}, {"Shock filter", "shock_filter"}}},
        {27, "size", "Size", "float", 100.0f, 1.0f, 1000.0f, {}},
        {27, "edge", "Edge", "float", 1.0f, 0.0f, 50.0f, {}},
        {27, "alpha", "Alpha", "float", 0.0f, 0.0f, 50.0f, {}},
        {27, "sigma", "Sigma", "float", 0.0f, 0.0f, 500.0f, {}},
    };
    return table;
}

// Same type and same value; a float must be the very float of the table.
void expectSame(const boost::any& actual, const boost::any& expected, const std::string& what) {
    if (expected.empty()) {
        EXPECT_TRUE(actual.empty()) << what;
        return;
    }
    // An empty actual reports the type void, so a missing value stops here instead of throwing
    // from the casts by value below. The assertion leaves only this function; the caller goes on
    // to its next check.
    ASSERT_EQ(actual.type().name(), expected.type().name()) << what;
    // The pointer form of any_cast gives null for a different type, so the chain acts as a switch
    // on the type held. A type without a branch ends in FAIL(), so a new kind of default needs a
    // branch of its own.
    if (const float* f = boost::any_cast<float>(&expected))
        EXPECT_EQ(boost::any_cast<float>(actual), *f) << what;
    else if (const int* i = boost::any_cast<int>(&expected))
        EXPECT_EQ(boost::any_cast<int>(actual), *i) << what;
    else if (const bool* b = boost::any_cast<bool>(&expected))
        EXPECT_EQ(boost::any_cast<bool>(actual), *b) << what;
    else if (const std::string* s = boost::any_cast<std::string>(&expected))
        EXPECT_EQ(boost::any_cast<std::string>(actual), *s) << what;
    else if (const auto* c = boost::any_cast<kt::math::vec4<float>>(&expected))
        EXPECT_TRUE(boost::any_cast<kt::math::vec4<float>>(actual) == *c) << what;
    else
        FAIL() << "no comparison for " << what;
}

// Gives an empty any for an absent key, where at() would throw. The "autofocus" row has no min,
// for example, so an absent "min" passes.
boost::any entry(const kt::parameter_map_t& descriptor, const char* key) {
    auto it = descriptor.find(key);
    return it == descriptor.end() ? boost::any() : it->second;
}

TEST(FilterDescriptorTables, EveryEntryIsExact) {
    registerFilterLayers();
    LayerStack stack;
    for (const Row& row : rows()) {
        const std::string what = std::to_string(row.layerType) + " " + row.bind;
        // A new layer for each row keeps the parameters set for one row from reaching the next.
        auto layer = stack.createLayer(row.layerType, 1);
        ASSERT_TRUE(layer) << what;
        // Has to come before the descriptors are read, because the list follows the current
        // algorithm: "edge", "alpha" and "sigma" are looked up with the shock filter chosen. The
        // default of "algorithm" is still expected to be "inverse_diffusion" after this change.
        if (row.layerType == LayerSharpen::kType) {
            // The shock filter's list is a superset of the other.
            kt::parameter_map_t parameters = layer->getParameters();
            parameters["algorithm"] = std::string("shock_filter");
            layer->setParameters(parameters);
        }
        // Points into the list that the layer returns by reference, so it is used only while the
        // layer is alive.
        const kt::parameter_map_t* descriptor = nullptr;
        for (const auto& d : layer->getParameterDescriptors())
            if (boost::any_cast<std::string>(d.at("bind")) == row.bind) descriptor = &d;
        ASSERT_TRUE(descriptor) << what;
        EXPECT_EQ(boost::any_cast<std::string>(descriptor->at("name")), row.label) << what;
        EXPECT_EQ(boost::any_cast<std::string>(descriptor->at("type")), row.type) << what;
        expectSame(entry(*descriptor, "default"), row.def, what + " default");
        expectSame(entry(*descriptor, "min"), row.min, what + " min");
        expectSame(entry(*descriptor, "max"), row.max, what + " max");
        if (!row.choices.empty())
            EXPECT_EQ(boost::any_cast<Choices>(descriptor->at("choices")), row.choices) << what;
        else
            EXPECT_FALSE(descriptor->count("choices")) << what;
        // Numbers are sliders except the typed fields of depth of field and fog.
        const bool number = !row.min.empty();
        // "gamma" has a min and is no field, so it needs a control type and a slider size. "f_z"
        // has a min but is a field, and "autofocus" has no min, so neither may have a
        // "control_type" key.
        const bool field = row.layerType == 10 || std::string(row.bind) == "f_z";
        EXPECT_EQ(descriptor->count("control_type") == 1, number && !field) << what;
        if (number && !field) {
            EXPECT_EQ(boost::any_cast<int>(descriptor->at("slider_size")), 160) << what;
        }
    }
}

} // namespace
} // namespace limnex
