#include "engine/BlendFunctors.h"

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

} // namespace

bool mixRunWide(BlendMode mode, unsigned char* base, const unsigned char* top, size_t count, float opacity) {
#if defined(__x86_64__)
    if (!wideVectorsEnabled()) return false;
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
