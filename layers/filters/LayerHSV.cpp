#include "layers/filters/LayerHSV.h"
#include "engine/simd/Level.h"
#include "engine/simd/Intrinsics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

#if defined(__GNUC__)
// The lane helpers are always inlined, so the calling convention of wide vectors never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

#include "layers/filters/HsvLanes.inc"

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));

size_t shiftRunSse2(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
    return HsvLanes<Float4, Int4>::run(px, count, channels, hue, saturation, value);
}

#if defined(__x86_64__)
LIMNEX_TARGET_AVX2 size_t shiftRunAvx2(unsigned char* px, size_t count, size_t channels, int hue,
                                       int saturation, int value) {
    return HsvLanes<Float8, Int8>::run(px, count, channels, hue, saturation, value);
}

// The same lanes, sixteen at a time, from a copy of the template built for AVX-512.
LIMNEX_AVX512_REGION_BEGIN
namespace wide {
#include "layers/filters/HsvLanes.inc"
} // namespace wide

typedef float Float16 __attribute__((vector_size(64)));
typedef int32_t Int16 __attribute__((vector_size(64)));

LIMNEX_TARGET_AVX512 size_t shiftRunAvx512(unsigned char* px, size_t count, size_t channels, int hue,
                                           int saturation, int value) {
    return wide::HsvLanes<Float16, Int16>::run(px, count, channels, hue, saturation, value);
}
LIMNEX_AVX512_REGION_END
#endif

size_t shiftRun(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx512))
        return shiftRunAvx512(px, count, channels, hue, saturation, value);
    if (simd::atLeast(simd::Level::Avx2)) return shiftRunAvx2(px, count, channels, hue, saturation, value);
#endif
    return shiftRunSse2(px, count, channels, hue, saturation, value);
}

} // namespace

void FilterFunctorHSV::operator()(int, int, size_t index) {
    shift(m_data + index * size_t(m_channels), m_hue, m_saturation, m_value);
}

void FilterFunctorHSV::row(int, int x0, int x1, size_t index0) {
    unsigned char* px = m_data + index0 * size_t(m_channels);
    const size_t count = size_t(x1 - x0);
    size_t done = 0;
    // The lanes' hue wrap holds for shifts within the slider's range only.
    if (m_colorChannels == 3 && std::abs(m_hue) <= 255)
        done = shiftRun(px, count, size_t(m_channels), m_hue, m_saturation, m_value);
    for (size_t i = done; i < count; ++i)
        shift(px + i * size_t(m_channels), m_hue, m_saturation, m_value);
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
