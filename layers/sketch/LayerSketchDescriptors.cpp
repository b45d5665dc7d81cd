/*
 * Builds the descriptor tables behind the sketch settings and the list for the chosen algorithm.
 * The full table is the root: the pencil and pen tables copy it, put three parameters of their own
 * in front and drop the entries they do not offer. These tables are static and built on first use,
 * while each layer keeps its own combined list, rebuilt once its algorithm differs from the one
 * the list was made for. The defaults and ranges given here also govern how the layer reads its
 * stroke settings.
 */
#include "layers/sketch/LayerSketch.h"

#include "engine/Translate.h"
#include "params/MathTypes.h"
#include "params/Util.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerSketch::m_fullSubDescriptors;
std::vector<kt::parameter_map_t> LayerSketch::m_pencil1SubDescriptors;
std::vector<kt::parameter_map_t> LayerSketch::m_pen1SubDescriptors;

namespace {

// Takes the descriptor by value and returns the changed copy, so it can wrap an entry inside the
// table's initialiser.
kt::parameter_map_t visibleWhen(kt::parameter_map_t d, const char* bind, bool value) {
    d["visible_bool_cond"] = std::string(bind);
    d["visible_bool_cond_val"] = value;
    return d;
}

kt::parameter_map_t inDegrees(kt::parameter_map_t d) {
    d["unit"] = std::string("\u00b0");
    return d;
}

// The three parameters from which the pencil and the pen derive most stroke settings.
std::vector<kt::parameter_map_t> ownDescriptors() {
    // The radius counts in thousandths of the longer image side: 0.5 on 1920 pixels is 0.96
    // pixels. Density 1 removes the brightness-dependent part of the stroke spacing, and variance
    // drives several kinds of variation at once.
    return {
        sliderDescriptor("Radius", "radius", 0.5f, 0.1f, 10.0f),
        sliderDescriptor("Density", "density", 0.8f, 0.0f, 1.0f),
        sliderDescriptor("Variance", "variance", 0.1f, 0.0f, 1.0f),
    };
}

// Removing a descriptor takes away the control, not the setting: initFullParameters() still adds
// the full set's defaults to the layer's parameters, and the pencil or pen function then overrides
// what it derives.
void buildDerivedSet(std::vector<kt::parameter_map_t>& set, const std::vector<const char*>& removed) {
    std::vector<kt::parameter_map_t> list = ownDescriptors();
    const std::vector<kt::parameter_map_t>& full = LayerSketch::getFullSubDescriptors();
    list.insert(list.end(), full.begin(), full.end());
    for (const char* bind : removed)
        kt::eraseDescriptorByBind(bind, kt::ParameterMapVector(list), std::string());
    // Assigned only when complete, so an exception on the way leaves the set empty and the next
    // call builds it again.
    set = std::move(list);
}

} // namespace

std::vector<kt::parameter_map_t>& LayerSketch::getFullSubDescriptors() {
    if (m_fullSubDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = {
            sliderDescriptor("Start radius", "start_radius", 1.0f, 0.0f, 30.0f),
            sliderDescriptor("End radius", "end_radius", 1.0f, 0.0f, 30.0f),
            sliderDescriptor("Radius variance", "radius_variance", 0.0f, 0.0f, 15.0f),
            sliderDescriptor("Stroke weight", "stroke_weight", 2.0f, 0.5f, 4.0f),
            sliderDescriptor("Stroke fill", "stroke_fill", 1.0f, 0.0f, 1.0f),
            sliderDescriptor("Stroke start opacity", "stroke_start_opacity", 1.0f, 0.0f, 1.0f),
            sliderDescriptor("Stroke end opacity", "stroke_end_opacity", 1.0f, 0.0f, 1.0f),
            sliderDescriptor("Detail size", "detail_size", 10.0f, 0.0f, 15.0f),
            sliderDescriptor("Min distance", "min_distance", 10.0f, 0.5f, 100.0f),
            sliderDescriptor("Max distance", "max_distance", 30.0f, 0.5f, 100.0f),
            sliderDescriptor("Max length", "max_length", 100.0f, 0.0f, 500.0f),
            sliderDescriptor("Max length variance", "max_length_variance", 0.2f, 0.0f, 1.0f),
            sliderDescriptor("Min length", "min_length", 10.0f, 0.5f, 2000.0f),
            sliderDescriptor("Max color variation", "max_color_variation", 0.2f, 0.0f, 1.0f),
            sliderDescriptor("Color mix", "color_mix", 0.0f, 0.0f, 1.0f),
            inDegrees(sliderDescriptor("Direction", "direction", 45.0f, 0.0f, 360.0f)),
            inDegrees(sliderDescriptor("Direction variance", "direction_variance", 2.0f, 0.0f, 360.0f)),
            sliderDescriptor("Max brightness", "max_brightness", 1.0f, 0.0f, 1.0f),
            boolDescriptor("Extremities overlap", "extremities_overlap", false, false),
            boolDescriptor("Use custom color", "use_custom_color", false, false),
            visibleWhen(boolDescriptor("Greyscale", "greyscale", false, false), "use_custom_color", false),
            visibleWhen(colorDescriptor("Custom color", "custom_color", 0, 0, 0, 1), "use_custom_color",
                        true),
            boolDescriptor("Use background color", "use_background_color", false, false),
            visibleWhen(colorDescriptor("Background color", "background_color", 1, 1, 1, 1),
                        "use_background_color", true),
            choiceDescriptor("Blend mode", "blend_mode", "normal", {{"Normal", "normal"}, {"Pen", "pen"}}),
        };
        m_fullSubDescriptors = std::move(list);
    }
    return m_fullSubDescriptors;
}

// Leaves ten entries: three of its own and seven of the full 25. Stroke weight, maximum length,
// colour variation and greyscale have no control here and are not derived either, so they follow
// the layer's parameters, by default the full table's values.
std::vector<kt::parameter_map_t>& LayerSketch::getPencil1SubDescriptors() {
    if (m_pencil1SubDescriptors.empty())
        buildDerivedSet(m_pencil1SubDescriptors,
                        {"start_radius", "end_radius", "radius_variance", "stroke_weight", "stroke_fill",
                         "stroke_start_opacity", "stroke_end_opacity", "min_distance", "max_distance",
                         "max_length", "max_length_variance", "min_length", "max_color_variation",
                         "color_mix", "direction_variance", "extremities_overlap", "greyscale",
                         "blend_mode"});
    return m_pencil1SubDescriptors;
}

// Leaves eleven entries. Maximum length and greyscale stay adjustable, unlike for the pencil;
// detail size goes because the pen sets it to zero.
std::vector<kt::parameter_map_t>& LayerSketch::getPen1SubDescriptors() {
    if (m_pen1SubDescriptors.empty())
        buildDerivedSet(m_pen1SubDescriptors,
                        {"start_radius", "end_radius", "radius_variance", "stroke_weight", "stroke_fill",
                         "stroke_start_opacity", "stroke_end_opacity", "min_distance", "max_distance",
                         "max_length_variance", "min_length", "max_color_variation", "color_mix",
                         "direction_variance", "extremities_overlap", "blend_mode", "detail_size"});
    return m_pen1SubDescriptors;
}

std::vector<kt::parameter_map_t>& LayerSketch::getParameterDescriptors() {
    // A rebuild replaces the contents of the same vector, so iterators and element references from
    // an earlier call do not outlive a change of algorithm.
    if (!m_descriptors.empty() && !requireNewDescriptors(m_parameters)) return m_descriptors;
    kt::get_param("algorithm", m_parameters, m_algorithm);
    m_descriptors = LayerFilter::getParameterDescriptors();
    m_descriptors.push_back(
        choiceDescriptor("Algorithm", "algorithm", "pencil1", {{"Pencil 1", "pencil1"}, {"Pen 1", "pen1"}}));
    const std::vector<kt::parameter_map_t>* set = nullptr;
    // Accepted here and by step0(), though the choice above does not offer it.
    if (m_algorithm == "full_parameters")
        set = &getFullSubDescriptors();
    else if (m_algorithm == "pencil1")
        set = &getPencil1SubDescriptors();
    else if (m_algorithm == "pen1")
        set = &getPen1SubDescriptors();
    // An unknown algorithm leaves the common part and the choice, so another can still be picked;
    // step0() reports it as an error.
    if (set) m_descriptors.insert(m_descriptors.end(), set->begin(), set->end());
    return m_descriptors;
}

bool LayerSketch::requireNewDescriptors(const kt::parameter_map_t& parameters) const {
    std::string algorithm;
    kt::get_param("algorithm", parameters, algorithm);
    return algorithm != m_algorithm;
}

} // namespace limnex
