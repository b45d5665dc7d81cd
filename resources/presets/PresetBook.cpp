/*
 * Builds layer stacks from a fixed table of recipes and saves each one as a project file. Each
 * recipe calls addLayer once per layer, which lays the recipe's values over the layer's defaults
 * and throws std::logic_error on an unknown key, a wrong type or a value outside its range, so a
 * mistake in a recipe stops the build instead of reaching a file. registerPresetLayers has to run
 * before buildPreset or writePreset. The recipes share no state except constants; each fills the
 * stack it is handed.
 */
#include "resources/presets/PresetBook.h"

#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/filters/LayerDOF.h"
#include "layers/filters/LayerFog.h"
#include "layers/filters/LayerGammaExposure.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerPaint.h"
#include "layers/filters/LayerVignette.h"
#include "layers/sketch/LayerSketch.h"
#include "params/Descriptors.h"
#include "params/MathTypes.h"
#include "params/ParameterMapVector.h"
#include "params/SysUtils.h"

#include <boost/any.hpp>

#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace limnex {
namespace presets {

namespace {

typedef kt::math::vec4<float> Colour;

// The boost::any keeps the exact type of the literal, and addLayer compares types without
// converting: 8 is an int, 6.0f a float, and 6.0 would be a double and be refused for a float
// parameter.
struct Setting {
    const char* key;
    boost::any value;
};

std::string describe(const char* preset, int type, const char* key) {
    return std::string("preset ") + preset + ", layer type " + std::to_string(type) + ", \"" + key + "\"";
}

// Looks for the descriptor whose "bind" names the key and throws if the value lies outside its
// bounds; a value equal to min or max passes. The descriptors come from the layer as it stands, so
// a switch of descriptor set must have reached the layer before this call.
void checkRange(const char* preset, const boost::shared_ptr<Layer>& layer, const Setting& setting) {
    for (const kt::parameter_map_t& descriptor : layer->getParameterDescriptors()) {
        std::string bind;
        if (!kt::get_param("bind", descriptor, bind) || bind != setting.key) continue;
        double min = 0.0, max = 0.0, value = 0.0;
        // Without both bounds, or with a value that cannot be read as a number, there is nothing
        // to compare, so the setting is accepted. A key that no descriptor binds passes the same
        // way.
        if (!kt::get_param("min", descriptor, min) || !kt::get_param("max", descriptor, max) ||
            !kt::get_param(setting.value, value, boost::integral_constant<bool, true>()))
            return;
        if (value < min || value > max)
            throw std::logic_error(describe(preset, layer->getType(), setting.key) +
                                   " lies outside its range");
        return;
    }
}

// Appends a layer with its defaults and the given values laid over them. A value that selects another
// descriptor set (the sketch's algorithm) must come before the values of that set, whose defaults it
// adds; the keys of the first set stay, as they do when a loaded layer is saved again.
void addLayer(const char* preset, LayerStack& stack, int type, std::initializer_list<Setting> settings) {
    boost::shared_ptr<Layer> layer = stack.appendLayer(type);
    if (!layer)
        throw std::logic_error(std::string("preset ") + preset + ": no layer type " + std::to_string(type));
    // The settings go into this local copy, starting from the layer's defaults; keys a recipe
    // leaves out keep those defaults.
    kt::parameter_map_t parameters = layer->getParameters();
    for (const Setting& setting : settings) {
        auto entry = parameters.find(setting.key);
        if (entry == parameters.end())
            throw std::logic_error(describe(preset, type, setting.key) + " is no parameter of the layer");
        // Replacing the content of a boost::any would also replace its type without complaint, so
        // the types are compared before the assignment.
        if (entry->second.type() != setting.value.type())
            throw std::logic_error(describe(preset, type, setting.key) +
                                   " has another type than the layer's");
        entry->second = setting.value;
        // The layer must get the new choice first, because getParameterDescriptors is asked of the
        // layer, not of the map. The defaults then added give the settings that follow an entry
        // for find to hit; without them a key known only to the chosen algorithm would throw as no
        // parameter.
        if (layer->requireNewDescriptors(parameters)) {
            layer->setParameters(parameters);
            kt::makeDefault(parameters, kt::ParameterMapVector(layer->getParameterDescriptors()), true, true);
        }
        checkRange(preset, layer, setting);
    }
    // Values set since the last switch of descriptors exist only in the local map, so the whole
    // map is handed over once every setting has passed.
    stack.setLayerParameters(layer->getId(), parameters);
}

// A bare literal in a boost::any would not be held as a std::string, so addLayer's type check
// would refuse it for a string parameter.
std::string text(const char* value) {
    return value;
}

const Colour kPaper(0.98f, 0.97f, 0.95f, 1.0f);

void pencil1(LayerStack& stack) {
    // Grey guide colours with darker middle tones: dark parts of the view get dark, close strokes, light
    // parts pale, sparse ones, and white stays paper.
    addLayer("Pencil 1", stack, LayerHSV::kType, {{"s", -255}});
    addLayer("Pencil 1", stack, LayerGammaExposure::kType, {{"gamma", 2.0f}});
    // "algorithm" leads the list because the keys after it are looked up in, and checked against,
    // the set it selects.
    addLayer("Pencil 1", stack, LayerSketch::kType,
             {{"algorithm", text("pencil1")},
              {"radius", 1.0f},
              {"density", 0.6f},
              {"variance", 0.15f},
              {"detail_size", 2.0f},
              {"max_brightness", 0.95f},
              {"use_background_color", true},
              {"background_color", kPaper}});
}

// No layer prepares the guide colours here, and "variance" and "detail_size" are not set, unlike
// in the pencil recipes.
void pen1(LayerStack& stack) {
    addLayer("Pen 1", stack, LayerSketch::kType,
             {{"algorithm", text("pen1")},
              {"radius", 1.0f},
              {"density", 0.5f},
              {"max_brightness", 0.95f},
              {"use_background_color", true},
              {"background_color", Colour(1.0f, 1.0f, 1.0f, 1.0f)}});
}

void watercolour(LayerStack& stack) {
    // Flat patches of paint, washed out towards the paper, darkening gently towards the corners.
    addLayer("Watercolour", stack, LayerPaint::kType, {{"radius", 6.0f}, {"intensity", 8}});
    // Both values are ints, as "s" is in Pencil 1; writing 50.0f would fail the type check if the
    // layer holds an int.
    addLayer("Watercolour", stack, LayerHSV::kType, {{"s", -40}, {"v", 50}});
    addLayer("Watercolour", stack, LayerVignette::kType, {{"r", 1.3f}, {"p", 0.4f}});
}

void foggyDepth(LayerStack& stack) {
    addLayer("Fog and focus", stack, LayerFog::kType,
             {{"start", 0.3f},
              {"end", 1.0f},
              {"opacity", 0.7f},
              {"type", text("quadratic")},
              {"color", Colour(0.84f, 0.87f, 0.91f, 1.0f)}});
    addLayer("Fog and focus", stack, LayerDOF::kType, {{"power", 4.0f}});
}

void colouredSketch(LayerStack& stack) {
    // Two sketches in a row read the same view: the first lays broad grey shading on the paper, the
    // second draws coloured pencil strokes over it.
    addLayer("Coloured sketch", stack, LayerGammaExposure::kType, {{"gamma", 1.4f}});
    addLayer("Coloured sketch", stack, LayerSketch::kType,
             {{"algorithm", text("pencil1")},
              {"radius", 2.0f},
              {"density", 0.3f},
              {"variance", 0.2f},
              {"detail_size", 4.0f},
              {"max_brightness", 0.9f},
              {"use_custom_color", true},
              {"custom_color", Colour(0.6f, 0.6f, 0.62f, 1.0f)},
              {"use_background_color", true},
              {"background_color", kPaper}});
    // No background or custom colour is set, unlike in the first sketch: those keys stay at the
    // layer's defaults. The radius is half the first one's and the density twice as high, 0.6
    // against 0.3.
    addLayer("Coloured sketch", stack, LayerSketch::kType,
             {{"algorithm", text("pencil1")},
              {"radius", 1.0f},
              {"density", 0.6f},
              {"variance", 0.15f},
              {"detail_size", 2.0f},
              {"direction", 60.0f},
              {"max_brightness", 0.95f}});
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The
// entries hold functions, not stacks, so the list can be read before any layer type is registered.
const std::vector<InstalledPreset>& installedPresets() {
    static const std::vector<InstalledPreset> book = {
        {"Pencil 1", "graphite pencil strokes on paper, shaded by the view's brightness", pencil1},
        {"Pen 1", "ink pen hatching on white", pen1},
        {"Watercolour", "soft paint with brighter colours and a gentle vignette", watercolour},
        {"Fog and focus", "distance fog and depth of field for a photographic view", foggyDepth},
        {"Coloured sketch", "coloured pencil strokes over a softened, lighter base", colouredSketch},
    };
    return book;
}

void registerPresetLayers() {
    registerFilterLayers();
    registerSketchLayer();
}

// Each call runs the recipe on an empty stack, so two builds of a preset share no layers through
// this function. Exceptions from addLayer pass to the caller.
LayerStack buildPreset(const InstalledPreset& preset) {
    LayerStack stack;
    preset.build(stack);
    return stack;
}

// The stack is built and serialised in memory before the target is touched, so a recipe that
// throws leaves an earlier file of that name as it was. The folder must already exist, since it is
// not created here.
fs::path writePreset(const InstalledPreset& preset, const fs::path& folder) {
    const LayerStack stack = buildPreset(preset);
    const fs::path target = folder / (preset.name + ".lmx");
    std::ostringstream bytes;
    stack.save(bytes);
    const std::string data = bytes.str();
    sys::replaceFile(target.string(), data.data(), data.size());
    return target;
}

} // namespace presets
} // namespace limnex
