/*
 * Blends an image in place towards one colour, more strongly as scene distance grows from start to
 * end. process reads the settings, converts start and end to scene distances if they are
 * normalized, and picks the curve by name. applyFog then runs a functor compiled for that curve,
 * which hands single pixels and whole rows to the same fog::fogRow kernel. The depth buffer must
 * match the image, because one index serves both.
 */
#include "layers/filters/LayerFog.h"

#include "layers/common/FilterFunctorGetRange.h"
#include "params/MathTypes.h"

#include <algorithm>

namespace limnex {

std::vector<kt::parameter_map_t> LayerFog::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerFog::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        // Start and end are fractions of the scene's depth range while "normalize" is on, and
        // plain scene distances when it is off, so the fields accept values far above 1.
        m_parameterDescriptors.push_back(fieldDescriptor("Start", "start", 0.2f, 0.0f, 10000000.0f));
        m_parameterDescriptors.push_back(fieldDescriptor("End", "end", 1.0f, 0.0f, 10000000.0f));
        m_parameterDescriptors.push_back(boolDescriptor("Normalize", "normalize", true, true));
        m_parameterDescriptors.push_back(fieldDescriptor("Amount", "opacity", 0.5f, 0.0f, 10000000.0f));
        m_parameterDescriptors.push_back(
            choiceDescriptor("Type", "type", "linear",
                             {{"Linear", "linear"}, {"Quadratic", "quadratic"}, {"Cubic", "cubic"}}));
        m_parameterDescriptors.push_back(colorDescriptor("Color", "color", 1.0f, 1.0f, 1.0f, 1.0f));
    }
    return m_parameterDescriptors;
}

// m_range divides the distance past start, so it is held to a small positive floor. If end equals
// or lies below start, the fog becomes a hard step at start instead of a division by zero or a
// negative slope.
template <typename Op>
FilterFunctorFog<Op>::FilterFunctorFog(unsigned char* data, int channels, const float* depth, float nearPlane,
                                       float farPlane, float start, float end, float amount,
                                       const unsigned char* rgb)
    : FilterFunctor(data, channels), FilterFunctorDepth(depth, nearPlane, farPlane), m_start(start),
      m_end(end), m_range(std::max(end - start, 1.1920929e-7f)),
      m_amount(amount), m_rgb{rgb[0], rgb[1], rgb[2]} {}

// A single pixel is a run of length 1 through the row kernel, so the blend formula exists in one
// place only.
template <typename Op> void FilterFunctorFog<Op>::operator()(int, int, size_t index) {
    fog::fogRow<Op>(fog::FogRow{m_data + index * size_t(m_channels), m_depth + index, 1, m_channels, m_near,
                                m_far, m_start, m_range, m_amount, m_rgb});
}

// The byte pointer advances by index0 times the channel count, the depth pointer by index0 alone,
// since depth has one float per pixel.
template <typename Op> void FilterFunctorFog<Op>::row(int, int x0, int x1, size_t index0) {
    fog::fogRow<Op>(fog::FogRow{m_data + index0 * size_t(m_channels), m_depth + index0, size_t(x1 - x0),
                                m_channels, m_near, m_far, m_start, m_range, m_amount, m_rgb});
}

// The three curves' operators, for the layer and for the tests that compare their two forms.
template class FilterFunctorFog<FogOperatorLinear>;
// The template bodies are in this .cpp, so other files can link only to the operators instantiated
// here. A new curve used elsewhere needs its own line.
template class FilterFunctorFog<FogOperatorQuadratic>;
template class FilterFunctorFog<FogOperatorCubic>;

namespace {

// Makes the curve a compile-time choice, so the name is compared once per image and not per pixel.
template <typename Op>
bool applyFog(Image& image, const float* depth, float nearPlane, float farPlane, float start, float end,
              float amount, const unsigned char* rgb) {
    Filter<FilterFunctorFog<Op>> filter(image.width, image.height,
                                        FilterFunctorFog<Op>(image.data, image.channels, depth, nearPlane,
                                                             farPlane, start, end, amount, rgb));
    return filter.doWork();
}

} // namespace

LayerFog::LayerFog(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerFog::getParameterDescriptors());
}

int LayerFog::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float start = 0.0f, end = 0.0f, amount = 0.0f;
    bool normalize = true;
    std::string type;
    kt::math::vec4<float> color(1.0f, 1.0f, 1.0f, 1.0f);
    kt::get_param("start", parameters, start);
    kt::get_param("end", parameters, end);
    kt::get_param("normalize", parameters, normalize);
    kt::get_param("opacity", parameters, amount);
    kt::get_param("type", parameters, type);
    kt::get_param("color", parameters, color);

    const float* depth = getViewportDepthFloat();
    if (!depth) return fail("Unable to apply fog filter");
    // This check comes before the range scan and the blend, since both read one depth value for
    // each image pixel.
    if (!viewportDepthCovers(image->width, image->height))
        return fail("Unable to apply fog filter: the depth is of another size");
    if (normalize) {
        float minimum = 0.0f, maximum = 0.0f;
        if (!getDepthRange(depth, image->width, image->height, minimum, maximum))
            return fail("Unable to get depth range");
        const FilterFunctorDepth planes(depth, m_near, m_far);
        // Maps the fractions onto the scene. With distances from 2 to 12, start 0.2 and end 1
        // become 4 and 12, so a pixel at 8 is halfway into the fog. If the whole depth is equal,
        // both ends fall on zmin and the floor in the functor's constructor keeps the range above
        // 0.
        const float zmin = planes.sceneDistance(minimum);
        const float zrange = planes.sceneDistance(maximum) - zmin;
        start = start * zrange + zmin;
        end = end * zrange + zmin;
    }
    // Colour components of 0..1 become bytes; the colour's fourth component is not used.
    const unsigned char rgb[3] = {clampToByte(color.x * 255.0f), clampToByte(color.y * 255.0f),
                                  clampToByte(color.z * 255.0f)};

    // Stays false for a type name that matches no curve, so that case ends in the same error as a
    // failed pass.
    bool done = false;
    if (type == "linear")
        done = applyFog<FogOperatorLinear>(*image, depth, m_near, m_far, start, end, amount, rgb);
    else if (type == "quadratic")
        done = applyFog<FogOperatorQuadratic>(*image, depth, m_near, m_far, start, end, amount, rgb);
    else if (type == "cubic")
        done = applyFog<FogOperatorCubic>(*image, depth, m_near, m_far, start, end, amount, rgb);
    if (!done) return fail("Unable to apply fog filter");
    return 1;
}

} // namespace limnex
