/*
 * Builds the descriptor maps that describe layer parameters, and gives filter layers their common
 * behaviour. Each builder starts from the same name, bind and type entries and adds what its
 * control needs. LayerFilter extends the table of Layer with one switch, fills its defaults from
 * that table, and later reads the switch back under the same bind key. Its helpers obtain a usable
 * image or record a translated error.
 */
#include "layers/common/LayerFilter.h"

#include "engine/Translate.h"
#include "params/MathTypes.h"

#include <algorithm>
#include <cmath>

namespace limnex {

// Empty until the first getParameterDescriptors call, which takes emptiness as the sign that the
// table must be built.
std::vector<kt::parameter_map_t> LayerFilter::m_parameterDescriptors;

namespace {

// Only the label is translated; bind must stay as written because it is the key for reading the
// value.
kt::parameter_map_t labelled(const char* label, const char* bind, const char* type) {
    kt::parameter_map_t d;
    d["name"] = translate(label);
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    return d;
}

kt::math::vec2<int> fieldSize() {
    return kt::math::vec2<int>(getParamDescriptorsWidth(), -1);
}

// One T for all three values keeps default, min and max in the type that the type string names,
// float or int.
template <typename T>
kt::parameter_map_t slider(const char* label, const char* bind, const char* type, T def, T min, T max) {
    kt::parameter_map_t d = labelled(label, bind, type);
    d["control_type"] = std::string("slider");
    d["size"] = fieldSize();
    d["slider_size"] = getParamDescriptorsSliderWidth();
    d["default"] = def;
    d["min"] = min;
    d["max"] = max;
    return d;
}

} // namespace

kt::parameter_map_t sliderDescriptor(const char* label, const char* bind, float def, float min, float max) {
    return slider(label, bind, "float", def, min, max);
}

kt::parameter_map_t sliderDescriptor(const char* label, const char* bind, int def, int min, int max) {
    return slider(label, bind, "int", def, min, max);
}

kt::parameter_map_t fieldDescriptor(const char* label, const char* bind, float def, float min, float max) {
    kt::parameter_map_t d = labelled(label, bind, "float");
    d["size"] = fieldSize();
    d["default"] = def;
    d["min"] = min;
    d["max"] = max;
    return d;
}

kt::parameter_map_t colorDescriptor(const char* label, const char* bind, float r, float g, float b, float a) {
    kt::parameter_map_t d = labelled(label, bind, "color");
    d["default"] = kt::math::vec4<float>(r, g, b, a);
    return d;
}

kt::parameter_map_t boolDescriptor(const char* label, const char* bind, bool def, bool withSize) {
    kt::parameter_map_t d = labelled(label, bind, "bool");
    if (withSize) d["size"] = fieldSize();
    d["default"] = def;
    return d;
}

// Each pair is a label and a stored value. Only the label is translated, so def must be the second
// part of a pair, such as color for Color only.
kt::parameter_map_t choiceDescriptor(const char* label, const char* bind, const char* def,
                                     const std::vector<std::pair<const char*, const char*>>& choices) {
    kt::parameter_map_t d = labelled(label, bind, "choice");
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& choice : choices)
        list.emplace_back(translate(choice.first), std::string(choice.second));
    d["choices"] = list;
    d["default"] = std::string(def);
    return d;
}

// A virtual call from here could not reach a derived class's table, so a derived layer has to
// apply its own defaults.
LayerFilter::LayerFilter(int id) : Layer(id) {
    makeDefaultParameters(LayerFilter::getParameterDescriptors());
}

// Labels are translated once, when the table is built, and keep that wording afterwards.
std::vector<kt::parameter_map_t>& LayerFilter::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = Layer::getParameterDescriptors();
        m_parameterDescriptors.push_back(
            boolDescriptor("Affect previous only", "affect_previous_only", false, false));
    }
    return m_parameterDescriptors;
}

bool LayerFilter::affectPreviousOnly() const {
    bool value = false;
    kt::get_param("affect_previous_only", m_parameters, value);
    return value;
}

// A usable image is left as it is. After a capture the same test runs again, since the capture may
// yield nothing.
bool LayerFilter::acquireImage(boost::shared_ptr<Image>& image) {
    if (image && image->isOk() && image->width > 0 && image->height > 0) return true;
    initImageFromViewport(image, false, false, false);
    if (image && image->isOk() && image->width > 0 && image->height > 0) return true;
    m_errorMessage = translate("No image to process");
    return false;
}

// Returning the code lets a step report and stop in one statement.
int LayerFilter::fail(const char* message) {
    m_errorMessage = translate(message);
    return 2;
}

} // namespace limnex
