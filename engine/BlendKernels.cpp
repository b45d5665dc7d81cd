#include "engine/BlendFunctors.h"
#include "engine/Simd.h"

namespace limnex::blendop {

namespace {

// The plain form over a run of bytes, as the mix table would give it: the same single-precision
// operations, in lanes. Built for AVX2 only; the table is as fast as SSE2 lanes.
template <typename Mode>
__attribute__((target("avx2"))) void mixRunAvx2(unsigned char* __restrict base,
                                                const unsigned char* __restrict top, size_t count,
                                                float opacity, float inverse) {
    for (size_t i = 0; i < count; ++i) {
        const float B = base[i], T = top[i];
        base[i] = store(Mode::value(B, T) * opacity + B * inverse);
    }
}

// The alpha-weighted form over a run of pixels: a = A / 255 x o from the top's fourth byte, the base's
// first three channels mixed; the same operations as the one-pixel form, the mode value computed in place
// of its table.
template <typename Mode, size_t BaseChannels>
__attribute__((target("avx2"))) void mixAlphaRunAvx2(unsigned char* __restrict base,
                                                     const unsigned char* __restrict top, size_t pixels,
                                                     float opacity) {
    for (size_t i = 0; i < pixels; ++i) {
        const float a = norm(float(top[4 * i + 3])) * opacity;
        const float ia = 1.0f - a;
        for (size_t c = 0; c < 3; ++c) {
            const float B = base[BaseChannels * i + c];
            base[BaseChannels * i + c] = store(Mode::value(B, float(top[4 * i + c])) * a + B * ia);
        }
    }
}

template <typename Mode>
void mixAlphaRun(unsigned char* base, size_t baseChannels, const unsigned char* top, size_t pixels,
                 float opacity) {
    if (baseChannels == 3)
        mixAlphaRunAvx2<Mode, 3>(base, top, pixels, opacity);
    else
        mixAlphaRunAvx2<Mode, 4>(base, top, pixels, opacity);
}

} // namespace

bool mixAlphaRunWide(BlendMode mode, unsigned char* base, size_t baseChannels, const unsigned char* top,
                     size_t pixels, float opacity) {
#if defined(__x86_64__)
    if (!simd::atLeast(simd::Level::Avx2) || (baseChannels != 3 && baseChannels != 4)) return false;
    switch (mode) {
    case BlendNormal:
        mixAlphaRun<Normal>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendAdd:
        mixAlphaRun<Add>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendSubtract:
        mixAlphaRun<Subtract>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendDifference:
        mixAlphaRun<Difference>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendMultiply:
        mixAlphaRun<Multiply>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendScreen:
        mixAlphaRun<Screen>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendOverlay:
        mixAlphaRun<Overlay>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendHardLight:
        mixAlphaRun<HardLight>(base, baseChannels, top, pixels, opacity);
        return true;
    case BlendColorBurn:
        mixAlphaRun<ColorBurn>(base, baseChannels, top, pixels, opacity);
        return true;
    }
    return false;
#else
    (void)mode, (void)base, (void)baseChannels, (void)top, (void)pixels, (void)opacity;
    return false;
#endif
}

bool mixRunWide(BlendMode mode, unsigned char* base, const unsigned char* top, size_t count, float opacity) {
#if defined(__x86_64__)
    if (!simd::atLeast(simd::Level::Avx2)) return false;
    const float inverse = 1.0f - opacity;
    switch (mode) {
    case BlendNormal:
        mixRunAvx2<Normal>(base, top, count, opacity, inverse);
        return true;
    case BlendAdd:
        mixRunAvx2<Add>(base, top, count, opacity, inverse);
        return true;
    case BlendSubtract:
        mixRunAvx2<Subtract>(base, top, count, opacity, inverse);
        return true;
    case BlendDifference:
        mixRunAvx2<Difference>(base, top, count, opacity, inverse);
        return true;
    case BlendMultiply:
        mixRunAvx2<Multiply>(base, top, count, opacity, inverse);
        return true;
    case BlendScreen:
        mixRunAvx2<Screen>(base, top, count, opacity, inverse);
        return true;
    default:
        return false;
    }
#else
    (void)mode, (void)base, (void)top, (void)count, (void)opacity;
    return false;
#endif
}

} // namespace limnex::blendop
