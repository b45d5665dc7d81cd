/*
 * Shifts the hue, saturation and value of an image in place, leaving the colour arithmetic to the
 * hsv kernels. process() reads the three shifts from the parameters, hands them to a functor
 * together with the image's bytes, and lets a Filter run that functor over the picture. The
 * functor works on one pixel or on a run of them, in both cases finding its bytes from a pixel
 * index times the channel count.
 */
#include "layers/filters/LayerHSV.h"
#include "layers/common/kernels/Hsv.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerHSV::m_parameterDescriptors;

// The list is static, so all layers of this class share it; the empty check keeps later calls from
// appending the sliders again.
std::vector<kt::parameter_map_t>& LayerHSV::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Hue", "h", 0, -255, 255));
        m_parameterDescriptors.push_back(sliderDescriptor("Saturation", "s", 0, -255, 255));
        m_parameterDescriptors.push_back(sliderDescriptor("Value", "v", 0, -255, 255));
    }
    return m_parameterDescriptors;
}

FilterFunctorHSV::FilterFunctorHSV(unsigned char* data, int channels, int hue, int saturation, int value)
    : FilterFunctor(data, channels), m_hue(hue), m_saturation(saturation), m_value(value) {}

void FilterFunctorHSV::shift(unsigned char* rgb, int hue, int saturation, int value) {
    hsv::shiftPixel(rgb, hue, saturation, value);
}

void FilterFunctorHSV::operator()(int, int, size_t index) {
    shift(m_data + index * size_t(m_channels), m_hue, m_saturation, m_value);
}

// x1 is exclusive, so the run is x1 - x0 pixels long; with 4 channels and index0 10 it starts at
// byte 40.
void FilterFunctorHSV::row(int, int x0, int x1, size_t index0) {
    hsv::shiftRun(m_data + index0 * size_t(m_channels), size_t(x1 - x0), size_t(m_channels), m_hue,
                  m_saturation, m_value);
}

LayerHSV::LayerHSV(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerHSV::getParameterDescriptors());
}

int LayerHSV::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    int hue = 0, saturation = 0, value = 0;
    kt::get_param("h", parameters, hue);
    kt::get_param("s", parameters, saturation);
    kt::get_param("v", parameters, value);
    // The round trip through hue, saturation and value is not exact, so no shift leaves the image alone.
    if (hue == 0 && saturation == 0 && value == 0) return 1;
    // Tested after the zero-shift return, so an image with fewer than three channels fails only
    // when a shift is asked for.
    if (image->channels < 3) return fail("Invalid image format");

    Filter<FilterFunctorHSV> filter(image->width, image->height,
                                    FilterFunctorHSV(image->data, image->channels, hue, saturation, value));
    if (!filter.doWork()) return fail("Unable to apply HSV filter");
    return 1;
}

} // namespace limnex
