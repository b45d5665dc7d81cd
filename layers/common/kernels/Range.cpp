#include "layers/common/kernels/Range.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace limnex {

namespace {

constexpr size_t kMostLanes = 16;

// The smallest and largest qualifying value of each lane over the whole vectors of a run, NaNs failing every
// comparison as in the one-value loop; lows and highs take kMostLanes values (lanes beyond these vectors'
// width keep the start values). Returns how many values it took.
template <int N>
inline __attribute__((always_inline)) size_t rangeOfLanes(const float* values, size_t count,
                                                          float skippedByMinimum, float skippedByMaximum,
                                                          float* lows, float* highs) {
    typedef typename lanes::Of<N>::F Floats;
    typedef typename lanes::Of<N>::I Ints;
    Floats low, high;
    std::memcpy(&low, lows, sizeof low);
    std::memcpy(&high, highs, sizeof high);
    size_t i = 0;
    for (; i + N <= count; i += N) {
        Floats v;
        std::memcpy(&v, values + i, sizeof v);
        const Ints lower = (v < low) & (v != skippedByMinimum), higher = (v > high) & (v != skippedByMaximum);
        low = (Floats)(((Ints)v & lower) | ((Ints)low & ~lower));
        high = (Floats)(((Ints)v & higher) | ((Ints)high & ~higher));
    }
    std::memcpy(lows, &low, sizeof low);
    std::memcpy(highs, &high, sizeof high);
    return i;
}

size_t rangeOfLanesPlain(const float* values, size_t count, float skippedByMinimum, float skippedByMaximum,
                         float* lows, float* highs) {
    return rangeOfLanes<4>(values, count, skippedByMinimum, skippedByMaximum, lows, highs);
}

LIMNEX_TARGET_AVX2 size_t rangeOfLanesAvx2(const float* values, size_t count, float skippedByMinimum,
                                           float skippedByMaximum, float* lows, float* highs) {
    return rangeOfLanes<8>(values, count, skippedByMinimum, skippedByMaximum, lows, highs);
}

// Sixteen lanes in intrinsics: the compiler splits sixteen-lane comparisons of a template that is not itself
// built for AVX-512 into single values.
LIMNEX_TARGET_AVX512 size_t rangeOfLanesAvx512(const float* values, size_t count, float skippedByMinimum,
                                               float skippedByMaximum, float* lows, float* highs) {
    __m512 low = _mm512_loadu_ps(lows), high = _mm512_loadu_ps(highs);
    const __m512 skipLow = _mm512_set1_ps(skippedByMinimum), skipHigh = _mm512_set1_ps(skippedByMaximum);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512 v = _mm512_loadu_ps(values + i);
        // v < low and v > high are false for a NaN, v != skipped is true.
        const __mmask16 lower =
            _mm512_cmp_ps_mask(v, low, _CMP_LT_OS) & _mm512_cmp_ps_mask(v, skipLow, _CMP_NEQ_UQ);
        const __mmask16 higher =
            _mm512_cmp_ps_mask(v, high, _CMP_GT_OS) & _mm512_cmp_ps_mask(v, skipHigh, _CMP_NEQ_UQ);
        low = _mm512_mask_mov_ps(low, lower, v);
        high = _mm512_mask_mov_ps(high, higher, v);
    }
    _mm512_storeu_ps(lows, low);
    _mm512_storeu_ps(highs, high);
    return i;
}

// The first qualifying zero of a run, whose sign the one-value loop keeps.
float firstZero(const float* values, size_t count, float skipped, float zero) {
    for (size_t i = 0; i < count; ++i)
        if (values[i] == 0.0f && values[i] != skipped) return values[i];
    return zero;
}

} // namespace

void foldFloatRange(const float* values, size_t count, float skippedByMinimum, float skippedByMaximum,
                    float& minimum, float& maximum) {
    float lows[kMostLanes], highs[kMostLanes];
    std::fill(lows, lows + kMostLanes, std::numeric_limits<float>::max());
    std::fill(highs, highs + kMostLanes, -std::numeric_limits<float>::max());
    size_t i = simd::pick(rangeOfLanesPlain, rangeOfLanesAvx2,
                          rangeOfLanesAvx512)(values, count, skippedByMinimum, skippedByMaximum, lows, highs);
    float low = std::numeric_limits<float>::max(), high = -low;
    for (size_t k = 0; k < kMostLanes; ++k) {
        if (lows[k] < low) low = lows[k];
        if (highs[k] > high) high = highs[k];
    }
    for (; i < count; ++i) {
        const float v = values[i];
        if (v != skippedByMinimum && v < low) low = v;
        if (v != skippedByMaximum && v > high) high = v;
    }
    // Only the sign of a zero can depend on the order of the lanes: the one-value loop keeps the first.
    if (low == 0.0f) low = firstZero(values, count, skippedByMinimum, low);
    if (high == 0.0f) high = firstZero(values, count, skippedByMaximum, high);
    // Equal to the range so far, the earlier value stays.
    if (low < minimum) minimum = low;
    if (high > maximum) maximum = high;
}

} // namespace limnex
