#include "layers/filters/LayerHSV.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace limnex {

std::vector<kt::parameter_map_t> LayerHSV::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerHSV::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Hue", "h", 0, -255, 255));
        m_parameterDescriptors.push_back(sliderDescriptor("Saturation", "s", 0, -255, 255));
        m_parameterDescriptors.push_back(sliderDescriptor("Value", "v", 0, -255, 255));
    }
    return m_parameterDescriptors;
}

namespace {

constexpr float kSector = 43.0f;
constexpr float kHueCircle = 6.0f * kSector;

float clampTo255(float x) {
    return std::max(std::min(x, 255.0f), 0.0f);
}

// (255 - term) x value / 256 with the term's overshoot near a sector end held at 0..255, so a colour on
// the border of two sectors cannot wrap to the far end of the byte range.
unsigned char scaled(int term, float value) {
    const int factor = std::min(std::max(255 - term, 0), 255);
    return static_cast<unsigned char>(uint32_t(int32_t(float(factor) * value)) >> 8);
}

} // namespace

FilterFunctorHSV::FilterFunctorHSV(unsigned char* data, int channels, int hue, int saturation, int value)
    : FilterFunctor(data, channels), m_colorChannels(std::min(channels, 3)), m_hue(hue),
      m_saturation(saturation), m_value(value) {}

void FilterFunctorHSV::shift(unsigned char* rgb, int hue, int saturation, int value) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const int v = std::max(std::max(r, g), b);
    const int d = v - std::min(std::min(r, g), b);
    float h = 0.0f, s = 0.0f;
    if (v != 0) {
        s = 255.0f * float(d) / float(v);
        if (s != 0.0f) {
            if (v == r)
                h = float(g - b) * kSector / float(d);
            else if (std::max(r, b) > g)
                h = float(r - g) * kSector / float(d) + 171.0f;
            else
                h = float(b - r) * kSector / float(d) + 85.0f;
        }
    }

    float hs = std::fmod(h + float(hue), kHueCircle);
    if (hs < 0.0f) hs += kHueCircle;
    const float ss = clampTo255(s + float(saturation));
    const float vs = clampTo255(float(v) + float(value));

    if (ss < 1.1920929e-07f) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<unsigned char>(vs);
        return;
    }
    const int sector = std::min(int(hs / kSector), 5);
    const float f = (hs - kSector * float(sector)) * 6.0f;
    const unsigned char p = static_cast<unsigned char>(uint32_t(int32_t((255.0f - ss) * vs)) >> 8);
    const unsigned char q = scaled(int(ss * f) >> 8, vs);
    const unsigned char t = scaled(int(ss * (255.0f - f)) >> 8, vs);
    const unsigned char vb = static_cast<unsigned char>(vs);
    switch (sector) {
    case 0:
        rgb[0] = vb, rgb[1] = t, rgb[2] = p;
        break;
    case 1:
        rgb[0] = q, rgb[1] = vb, rgb[2] = p;
        break;
    case 2:
        rgb[0] = p, rgb[1] = vb, rgb[2] = t;
        break;
    case 3:
        rgb[0] = p, rgb[1] = q, rgb[2] = vb;
        break;
    case 4:
        rgb[0] = t, rgb[1] = p, rgb[2] = vb;
        break;
    default:
        rgb[0] = vb, rgb[1] = p, rgb[2] = q;
        break;
    }
}

void FilterFunctorHSV::operator()(int, int, size_t index) {
    shift(m_data + index * size_t(m_channels), m_hue, m_saturation, m_value);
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
    if (image->channels < 3) return fail("Invalid image format");

    Filter<FilterFunctorHSV> filter(image->width, image->height,
                                    FilterFunctorHSV(image->data, image->channels, hue, saturation, value));
    if (!filter.doWork()) return fail("Unable to apply HSV filter");
    return 1;
}

} // namespace limnex
