#include "layers/common/kernels/Hsv.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace limnex::hsv {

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

void shiftPixel(unsigned char* rgb, int hue, int saturation, int value) {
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

namespace {

#include "layers/common/kernels/HsvLanes.inc"

size_t shiftRunPlain(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
    return HsvLanes<lanes::Of<4>::F, lanes::Of<4>::I>::run(px, count, channels, hue, saturation, value);
}

LIMNEX_TARGET_AVX2 size_t shiftRunAvx2(unsigned char* px, size_t count, size_t channels, int hue,
                                       int saturation, int value) {
    return HsvLanes<lanes::Of<8>::F, lanes::Of<8>::I>::run(px, count, channels, hue, saturation, value);
}

// The same lanes, sixteen at a time, from a copy of the template built for AVX-512.
LIMNEX_AVX512_REGION_BEGIN
namespace wide {
#include "layers/common/kernels/HsvLanes.inc"
} // namespace wide

LIMNEX_TARGET_AVX512 size_t shiftRunAvx512(unsigned char* px, size_t count, size_t channels, int hue,
                                           int saturation, int value) {
    return wide::HsvLanes<lanes::Of<16>::F, lanes::Of<16>::I>::run(px, count, channels, hue, saturation,
                                                                   value);
}
LIMNEX_AVX512_REGION_END

} // namespace

size_t shiftRun(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
    return simd::pick(shiftRunPlain, shiftRunAvx2, shiftRunAvx512)(px, count, channels, hue, saturation,
                                                                   value);
}

} // namespace limnex::hsv
