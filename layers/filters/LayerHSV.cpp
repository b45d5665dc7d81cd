#include "layers/filters/LayerHSV.h"
#include "engine/Simd.h"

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

#if defined(__GNUC__) && !defined(__clang__)
// The lane helpers are always inlined, so the calling convention of wide vectors never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// The same steps as FilterFunctorHSV::shift for several pixels at once, one pixel a lane: every lane runs
// the same single-precision operations, so the bytes are those of the one-pixel form. Branches become
// selections between both results.
template <typename F, typename I> struct HsvLanes {
    static constexpr int kLanes = int(sizeof(I) / sizeof(int32_t));

    static inline __attribute__((always_inline)) F splat(float x) { return F{} + x; }
    static inline __attribute__((always_inline)) I splat(int x) { return I{} + x; }
    template <typename V> static inline __attribute__((always_inline)) V pick(I mask, V a, V b) {
        return (V)(((I)a & mask) | ((I)b & ~mask));
    }
    static inline __attribute__((always_inline)) I imax(I a, I b) { return pick(a > b, a, b); }
    static inline __attribute__((always_inline)) I imin(I a, I b) { return pick(a < b, a, b); }
    static inline __attribute__((always_inline)) F toFloat(I x) { return __builtin_convertvector(x, F); }
    static inline __attribute__((always_inline)) I toInt(F x) { return __builtin_convertvector(x, I); }
    static inline __attribute__((always_inline)) F clamp255(F x) {
        const F high = pick(x > 255.0f, splat(255.0f), x);
        return pick(high < 0.0f, F{}, high);
    }
    static inline __attribute__((always_inline)) I scaled(I term, F value) {
        const I factor = imin(imax(255 - term, I{}), splat(255));
        return toInt(toFloat(factor) * value) >> 8;
    }

    // Shifts one group of lanes of the three channel planes in place.
    static inline __attribute__((always_inline)) void shift(int32_t* rp, int32_t* gp, int32_t* bp, int hue,
                                                            int saturation, int value) {
        I r, g, b;
        std::memcpy(&r, rp, sizeof r);
        std::memcpy(&g, gp, sizeof g);
        std::memcpy(&b, bp, sizeof b);
        const I v = imax(imax(r, g), b);
        const I d = v - imin(imin(r, g), b);
        const F fv = toFloat(v), fd = toFloat(d);
        const I nonzero = v != 0;
        const F s = pick(nonzero, 255.0f * fd / fv, F{});
        const I redMax = v == r;
        const I blueSide = imax(r, b) > g;
        const F part = toFloat(pick(redMax, g - b, pick(blueSide, r - g, b - r))) * kSector / fd;
        const F h = pick(nonzero & (s != 0.0f),
                         pick(redMax, part, part + pick(blueSide, splat(171.0f), splat(85.0f))), F{});

        // fmod by the hue circle: the sum stays within two circles, where one subtraction is exact.
        F hs = h + float(hue);
        hs = pick(hs >= kHueCircle, hs - kHueCircle, pick(hs <= -kHueCircle, hs + kHueCircle, hs));
        hs = pick(hs < 0.0f, hs + kHueCircle, hs);
        const F ss = clamp255(s + float(saturation));
        const F vs = clamp255(fv + float(value));

        const I sector = imin(toInt(hs / kSector), splat(5));
        const F f = (hs - kSector * toFloat(sector)) * 6.0f;
        const I p = toInt((255.0f - ss) * vs) >> 8;
        const I q = scaled(toInt(ss * f) >> 8, vs);
        const I t = scaled(toInt(ss * (255.0f - f)) >> 8, vs);
        const I vb = toInt(vs);

        const I grey = ss < 1.1920929e-07f;
        const I s0 = sector == 0, s1 = sector == 1, s2 = sector == 2, s3 = sector == 3, s4 = sector == 4;
        const I red = pick(grey | s0, vb, pick(s1, q, pick(s2 | s3, p, pick(s4, t, vb))));
        const I green = pick(grey | s1 | s2, vb, pick(s0, t, pick(s3, q, p)));
        const I blue = pick(grey | s3 | s4, vb, pick(s0 | s1, p, pick(s2, t, q)));
        std::memcpy(rp, &red, sizeof red);
        std::memcpy(gp, &green, sizeof green);
        std::memcpy(bp, &blue, sizeof blue);
    }

    // Shifts the pixels of a run in blocks: the bytes are spread into channel planes, shifted a group of
    // lanes at a time and gathered back. Returns how many pixels it did; the caller does the rest.
    static inline __attribute__((always_inline)) size_t run(unsigned char* px, size_t count, size_t channels,
                                                            int hue, int saturation, int value) {
        constexpr size_t kBlock = 64;
        alignas(32) int32_t r[kBlock], g[kBlock], b[kBlock];
        size_t done = 0;
        for (; done + kLanes <= count; px += kBlock * channels) {
            const size_t n = std::min(kBlock, (count - done) / kLanes * kLanes);
            for (size_t i = 0; i < n; ++i) {
                r[i] = px[i * channels];
                g[i] = px[i * channels + 1];
                b[i] = px[i * channels + 2];
            }
            for (size_t i = 0; i < n; i += kLanes)
                shift(r + i, g + i, b + i, hue, saturation, value);
            for (size_t i = 0; i < n; ++i) {
                px[i * channels] = static_cast<unsigned char>(r[i]);
                px[i * channels + 1] = static_cast<unsigned char>(g[i]);
                px[i * channels + 2] = static_cast<unsigned char>(b[i]);
            }
            done += n;
        }
        return done;
    }
};

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));

size_t shiftRunSse2(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
    return HsvLanes<Float4, Int4>::run(px, count, channels, hue, saturation, value);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) size_t shiftRunAvx2(unsigned char* px, size_t count, size_t channels, int hue,
                                                    int saturation, int value) {
    return HsvLanes<Float8, Int8>::run(px, count, channels, hue, saturation, value);
}
#endif

size_t shiftRun(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
#if defined(__x86_64__)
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
