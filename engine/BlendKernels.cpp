#include "engine/BlendFunctors.h"
#include "engine/simd/Dispatch.h"
#include "engine/simd/Intrinsics.h"

namespace limnex::blendop {

void mixAlphaRunTables(unsigned char* base, const unsigned char* top, size_t pixels, size_t baseChannels,
                       const AlphaTables& tables) {
    const float* modes = tables.modes;
    const float* weights = tables.weights;
    const unsigned char* mixes = tables.mixes;
    const bool skipClear = tables.skipClear;
    unsigned char* b = base;
    const unsigned char* t = top;
    for (size_t i = 0; i < pixels; ++i, b += baseChannels, t += 4) {
        // A clear top pixel gives M x 0 + B x 1 = B (every mode value is finite); an opaque one has the
        // weight of the opacity itself, which is the plain form's table.
        if (t[3] == 0 && skipClear) continue;
        if (t[3] == 255) {
            b[0] = mixes[size_t(b[0]) << 8 | t[0]];
            b[1] = mixes[size_t(b[1]) << 8 | t[1]];
            b[2] = mixes[size_t(b[2]) << 8 | t[2]];
            continue;
        }
        const float a = weights[t[3]];
        const float ia = 1.0f - a;
        // The three channels in the lanes of one register: the same single-precision operations as
        // store(M x a + B x (1 - a)), the saturating packs clamping the truncated values to 0..255 as it
        // does.
        const __m128 m = _mm_setr_ps(modes[size_t(b[0]) << 8 | t[0]], modes[size_t(b[1]) << 8 | t[1]],
                                     modes[size_t(b[2]) << 8 | t[2]], 0.0f);
        const __m128 B = _mm_setr_ps(float(b[0]), float(b[1]), float(b[2]), 0.0f);
        const __m128 x = _mm_add_ps(_mm_mul_ps(m, _mm_set1_ps(a)), _mm_mul_ps(B, _mm_set1_ps(ia)));
        __m128i v = _mm_cvttps_epi32(x);
        v = _mm_packs_epi32(v, v);
        v = _mm_packus_epi16(v, v);
        const uint32_t packed = uint32_t(_mm_cvtsi128_si32(v));
        b[0] = static_cast<unsigned char>(packed);
        b[1] = static_cast<unsigned char>(packed >> 8);
        b[2] = static_cast<unsigned char>(packed >> 16);
    }
}

namespace {

// The plain form over a run of bytes, as the mix table would give it: the same single-precision
// operations, in lanes. Built for AVX2 only; the table is as fast as SSE2 lanes.
template <typename Mode>
LIMNEX_TARGET_AVX2 void mixRunAvx2(unsigned char* __restrict base, const unsigned char* __restrict top,
                                   size_t count, float opacity) {
    const float inverse = 1.0f - opacity;
    for (size_t i = 0; i < count; ++i) {
        const float B = base[i], T = top[i];
        base[i] = store(Mode::value(B, T) * opacity + B * inverse);
    }
}

// The alpha-weighted form over a run of pixels: a = A / 255 x o from the top's fourth byte, the base's
// first three channels mixed; the same operations as the one-pixel form, the mode value computed in place
// of its table.
template <typename Mode, size_t BaseChannels>
LIMNEX_TARGET_AVX2 void mixAlphaRunAvx2(unsigned char* __restrict base, const unsigned char* __restrict top,
                                        size_t pixels, float opacity) {
    for (size_t i = 0; i < pixels; ++i) {
        const float a = norm(float(top[4 * i + 3])) * opacity;
        const float ia = 1.0f - a;
        for (size_t c = 0; c < 3; ++c) {
            const float B = base[BaseChannels * i + c];
            base[BaseChannels * i + c] = store(Mode::value(B, float(top[4 * i + c])) * a + B * ia);
        }
    }
}

// The forms in sixteen single-precision lanes. Each mode value is the one-pixel form's operations in the same
// order, so every lane rounds as the table does.
namespace wide {

// v / 255 for whole numbers 0..255, rounded once as the division is: 1/255 split into two floats, the
// larger part applied in one fused step (exact for every byte, which the tests check through the output).
constexpr float kInverse255High = 0x1.010102p-8f;
constexpr float kInverse255Low = -0x1.fdfdfep-33f;

LIMNEX_TARGET_AVX512 inline __m512 norm(__m512 v) {
    return _mm512_fmadd_ps(v, _mm512_set1_ps(kInverse255High),
                           _mm512_mul_ps(v, _mm512_set1_ps(kInverse255Low)));
}

LIMNEX_TARGET_AVX512 inline __m512 one() {
    return _mm512_set1_ps(1.0f);
}

LIMNEX_TARGET_AVX512 inline __m512 value(Normal, __m512, __m512 T) {
    return T;
}
LIMNEX_TARGET_AVX512 inline __m512 value(Add, __m512 B, __m512 T) {
    return _mm512_add_ps(T, B);
}
LIMNEX_TARGET_AVX512 inline __m512 value(Subtract, __m512 B, __m512 T) {
    return _mm512_sub_ps(B, T);
}
LIMNEX_TARGET_AVX512 inline __m512 value(Difference, __m512 B, __m512 T) {
    return _mm512_abs_ps(_mm512_sub_ps(B, T));
}
LIMNEX_TARGET_AVX512 inline __m512 value(Multiply, __m512 B, __m512 T) {
    return _mm512_mul_ps(_mm512_set1_ps(255.0f), _mm512_mul_ps(norm(T), norm(B)));
}
LIMNEX_TARGET_AVX512 inline __m512 value(Screen, __m512 B, __m512 T) {
    const __m512 product = _mm512_mul_ps(_mm512_sub_ps(one(), norm(T)), _mm512_sub_ps(one(), norm(B)));
    return _mm512_mul_ps(_mm512_set1_ps(255.0f), _mm512_sub_ps(one(), product));
}
// 2 x p x q below one half of the switching value s, 1 - 2 x (1 - p) x (1 - q) from there on.
LIMNEX_TARGET_AVX512 inline __m512 lightMix(__m512 s, __m512 p, __m512 q) {
    const __m512 two = _mm512_set1_ps(2.0f);
    const __m512 low = _mm512_mul_ps(_mm512_mul_ps(two, p), q);
    const __m512 high = _mm512_sub_ps(
        one(), _mm512_mul_ps(_mm512_mul_ps(two, _mm512_sub_ps(one(), p)), _mm512_sub_ps(one(), q)));
    const __mmask16 below = _mm512_cmp_ps_mask(s, _mm512_set1_ps(0.5f), _CMP_LT_OQ);
    return _mm512_mul_ps(_mm512_set1_ps(255.0f), _mm512_mask_blend_ps(below, high, low));
}
LIMNEX_TARGET_AVX512 inline __m512 value(Overlay, __m512 B, __m512 T) {
    const __m512 b = norm(B);
    return lightMix(b, b, norm(T));
}
LIMNEX_TARGET_AVX512 inline __m512 value(HardLight, __m512 B, __m512 T) {
    const __m512 t = norm(T);
    return lightMix(t, t, norm(B));
}
LIMNEX_TARGET_AVX512 inline __m512 value(ColorBurn, __m512 B, __m512 T) {
    const __m512 t = norm(T);
    // B / -255 is -(B / 255) exactly: division rounds symmetrically.
    const __m512 q = _mm512_div_ps(_mm512_sub_ps(one(), norm(B)), t);
    const __mmask16 lit =
        _mm512_cmp_ps_mask(t, _mm512_set1_ps(std::numeric_limits<float>::epsilon()), _CMP_GT_OQ);
    return _mm512_maskz_mov_ps(lit, _mm512_mul_ps(_mm512_set1_ps(255.0f), _mm512_sub_ps(one(), q)));
}

LIMNEX_TARGET_AVX512 inline __m512 bytes(__m128i v) {
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(v));
}

// store() in lanes: truncated, negatives to 0 (so is the integer indefinite value), above 255 saturated.
LIMNEX_TARGET_AVX512 inline __m128i store(__m512 x) {
    return _mm512_cvtusepi32_epi8(_mm512_max_epi32(_mm512_cvttps_epi32(x), _mm512_setzero_si512()));
}

template <typename Mode>
LIMNEX_TARGET_AVX512 inline __m128i mixPlain(__m128i base, __m128i top, __m512 opacity, __m512 inverse) {
    const __m512 B = bytes(base);
    return store(
        _mm512_add_ps(_mm512_mul_ps(value(Mode(), B, bytes(top)), opacity), _mm512_mul_ps(B, inverse)));
}

template <typename Mode>
LIMNEX_TARGET_AVX512 void mixRun(unsigned char* __restrict base, const unsigned char* __restrict top,
                                 size_t count, float opacity) {
    const __m512 o = _mm512_set1_ps(opacity), io = _mm512_set1_ps(1.0f - opacity);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(base + i), mixPlain<Mode>(b, t, o, io));
    }
    if (i < count) {
        const __mmask16 m = __mmask16((1u << (count - i)) - 1u);
        const __m128i b = _mm_maskz_loadu_epi8(m, base + i);
        const __m128i t = _mm_maskz_loadu_epi8(m, top + i);
        _mm_mask_storeu_epi8(base + i, m, mixPlain<Mode>(b, t, o, io));
    }
}

// Four pixels in sixteen lanes, one per byte of the four-channel top: a = A / 255 x o from each pixel's
// fourth lane, x = M x a + B x (1 - a) in the colour lanes; the fourth lane takes (AT + AB) x o + AB x (1 -
// o), the merged alpha (the plain add form at the opacity). b holds the base's bytes in the same lanes.
template <typename Mode>
LIMNEX_TARGET_AVX512 inline __m128i mixAlphaPixels(__m128i b, __m128i t, __m512 o, __m512 io) {
    const __mmask16 alphaLanes = 0x8888;
    const __m512 B = bytes(b), T = bytes(t);
    const __m512 a = _mm512_mul_ps(norm(_mm512_permute_ps(T, 0xFF)), o);
    const __m512 w = _mm512_mask_blend_ps(alphaLanes, a, o);
    const __m512 iw = _mm512_mask_blend_ps(alphaLanes, _mm512_sub_ps(one(), a), io);
    const __m512 M = _mm512_mask_blend_ps(alphaLanes, value(Mode(), B, T), _mm512_add_ps(T, B));
    return store(_mm512_add_ps(_mm512_mul_ps(M, w), _mm512_mul_ps(B, iw)));
}

// The alpha-weighted form over a run of pixels, sixteen at a time with whole-register loads and stores (a
// masked store followed by a load of the same register span stalls the pipeline), the last few four at a
// time under masks. A four-channel base keeps its alpha unless mergeAlpha.
template <typename Mode, size_t BaseChannels>
LIMNEX_TARGET_AVX512 void mixAlphaRun(unsigned char* __restrict base, const unsigned char* __restrict top,
                                      size_t pixels, float opacity, bool mergeAlpha) {
    const __m512 o = _mm512_set1_ps(opacity);
    const __m512 io = _mm512_set1_ps(1.0f - opacity);
    // Three-channel base bytes spread to four lanes a pixel and gathered back.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __mmask16 kept = BaseChannels == 4 && !mergeAlpha ? 0x8888 : 0;
    auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto put = [](unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        unsigned char* b = base + BaseChannels * i;
        const unsigned char* t = top + 4 * i;
        if (BaseChannels == 4) {
            for (size_t k = 0; k < 4; ++k) {
                const __m128i bb = load(b + 16 * k);
                const __m128i x = mixAlphaPixels<Mode>(bb, load(t + 16 * k), o, io);
                put(b + 16 * k, _mm_mask_blend_epi8(kept, x, bb));
            }
        } else {
            const __m128i in0 = load(b), in1 = load(b + 16), in2 = load(b + 32);
            const __m128i g0 = mixAlphaPixels<Mode>(_mm_shuffle_epi8(in0, spread), load(t), o, io);
            const __m128i g1 = mixAlphaPixels<Mode>(_mm_shuffle_epi8(_mm_alignr_epi8(in1, in0, 12), spread),
                                                    load(t + 16), o, io);
            const __m128i g2 = mixAlphaPixels<Mode>(_mm_shuffle_epi8(_mm_alignr_epi8(in2, in1, 8), spread),
                                                    load(t + 32), o, io);
            const __m128i g3 =
                mixAlphaPixels<Mode>(_mm_shuffle_epi8(_mm_srli_si128(in2, 4), spread), load(t + 48), o, io);
            const __m128i p0 = _mm_shuffle_epi8(g0, gather), p1 = _mm_shuffle_epi8(g1, gather);
            const __m128i p2 = _mm_shuffle_epi8(g2, gather), p3 = _mm_shuffle_epi8(g3, gather);
            put(b, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
            put(b + 16, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
            put(b + 32, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
        }
    }
    for (; i < pixels; i += 4) {
        const size_t n = std::min<size_t>(4, pixels - i);
        const __mmask16 baseMask = __mmask16((1u << (BaseChannels * n)) - 1u);
        unsigned char* b = base + BaseChannels * i;
        __m128i bb = _mm_maskz_loadu_epi8(baseMask, b);
        if (BaseChannels == 3) bb = _mm_shuffle_epi8(bb, spread);
        __m128i x = mixAlphaPixels<Mode>(
            bb, _mm_maskz_loadu_epi8(__mmask16((1u << (4 * n)) - 1u), top + 4 * i), o, io);
        if (BaseChannels == 3) x = _mm_shuffle_epi8(x, gather);
        _mm_mask_storeu_epi8(b, __mmask16(baseMask & ~kept), x);
    }
}

// Byte orders for the permutes over sixteen pixels of a layout with Channels channels: channel c of pixel j
// into the low byte of 32-bit lane j, and from the order the saturating packs leave (pixel 4k + m's channel c
// at byte 16k + 4c + m) back to the layout.
template <size_t Channels> struct PixelOrder {
    unsigned char channel[4][64];
    unsigned char join[64];
    constexpr PixelOrder() : channel(), join() {
        for (size_t c = 0; c < Channels; ++c)
            for (size_t j = 0; j < 16; ++j)
                channel[c][4 * j] = static_cast<unsigned char>(Channels * j + c);
        for (size_t p = 0; p < 16; ++p)
            for (size_t c = 0; c < Channels; ++c)
                join[Channels * p + c] = static_cast<unsigned char>(16 * (p / 4) + 4 * c + p % 4);
    }
};
template <size_t Channels> constexpr PixelOrder<Channels> kPixelOrder{};

// Channel c of sixteen pixels held in v, one per lane.
template <size_t Channels> LIMNEX_TARGET_AVX512VBMI inline __m512 channel(__m512i v, size_t c) {
    const __m512i order = _mm512_loadu_si512(kPixelOrder<Channels>.channel[c]);
    return _mm512_cvtepi32_ps(_mm512_maskz_permutexvar_epi8(0x1111111111111111ull, order, v));
}

template <typename Mode>
LIMNEX_TARGET_AVX512 inline __m512i mixWeighted(__m512 B, __m512 T, __m512 a, __m512 ia) {
    return _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(value(Mode(), B, T), a), _mm512_mul_ps(B, ia)));
}

// Sixteen pixels of base b and top t: the base's bytes with the colours mixed and, with mergeAlpha, the
// alphas merged. The two saturating packs clamp to 0..255 as store() does (the integer indefinite value of
// a NaN or an overflow is negative, so it becomes 0 as there).
template <typename Mode, size_t BaseChannels>
LIMNEX_TARGET_AVX512VBMI inline __m512i mixAlphaPlanes(__m512i b, __m512i t, __m512 o, __m512 io,
                                                       bool mergeAlpha) {
    const __m512 A = channel<4>(t, 3);
    const __m512 a = _mm512_mul_ps(norm(A), o);
    const __m512 ia = _mm512_sub_ps(one(), a);
    const __m512i x0 = mixWeighted<Mode>(channel<BaseChannels>(b, 0), channel<4>(t, 0), a, ia);
    const __m512i x1 = mixWeighted<Mode>(channel<BaseChannels>(b, 1), channel<4>(t, 1), a, ia);
    const __m512i x2 = mixWeighted<Mode>(channel<BaseChannels>(b, 2), channel<4>(t, 2), a, ia);
    __m512i x3 = _mm512_setzero_si512();
    if (BaseChannels == 4) {
        const __m512 AB = channel<4>(b, 3);
        x3 = mergeAlpha ? mixWeighted<Add>(AB, A, o, io) : _mm512_cvttps_epi32(AB);
    }
    const __m512i packed = _mm512_packus_epi16(_mm512_packs_epi32(x0, x1), _mm512_packs_epi32(x2, x3));
    return _mm512_permutexvar_epi8(_mm512_loadu_si512(kPixelOrder<BaseChannels>.join), packed);
}

// The alpha-weighted form sixteen pixels a step, each channel in lanes of its own (byte permutes split and
// join the pixels), so each pixel's weight is worked out once; the last pixels of the run under masks.
template <typename Mode, size_t BaseChannels>
LIMNEX_TARGET_AVX512VBMI void mixAlphaRunPlanes(unsigned char* __restrict base,
                                                const unsigned char* __restrict top, size_t pixels,
                                                float opacity, bool mergeAlpha) {
    const __m512 o = _mm512_set1_ps(opacity);
    const __m512 io = _mm512_set1_ps(1.0f - opacity);
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        unsigned char* b = base + BaseChannels * i;
        const __m512i t = _mm512_loadu_si512(top + 4 * i);
        if (BaseChannels == 4) {
            _mm512_storeu_si512(b, mixAlphaPlanes<Mode, 4>(_mm512_loadu_si512(b), t, o, io, mergeAlpha));
        } else {
            // Whole-register loads and stores: a masked store followed by a load of the same register
            // span stalls the pipeline.
            const __m256i b01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
            const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 32));
            const __m512i x = mixAlphaPlanes<Mode, 3>(_mm512_inserti32x4(_mm512_castsi256_si512(b01), b2, 2),
                                                      t, o, io, false);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(b), _mm512_castsi512_si256(x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 32), _mm512_extracti32x4_epi32(x, 2));
        }
    }
    if (i < pixels) {
        const size_t n = pixels - i;
        const __mmask64 baseMask = (__mmask64(1) << (BaseChannels * n)) - 1;
        unsigned char* b = base + BaseChannels * i;
        const __m512i t = _mm512_maskz_loadu_epi8((__mmask64(1) << (4 * n)) - 1, top + 4 * i);
        const __m512i x =
            mixAlphaPlanes<Mode, BaseChannels>(_mm512_maskz_loadu_epi8(baseMask, b), t, o, io, mergeAlpha);
        _mm512_mask_storeu_epi8(b, baseMask, x);
    }
}

} // namespace wide

} // namespace

void mergeAlphaRun(unsigned char* base, const unsigned char* top, size_t pixels, float opacity) {
    const float inverse = 1.0f - opacity;
    for (size_t i = 0; i < pixels; ++i)
        base[4 * i + 3] = mergeAlpha(base[4 * i + 3], top[4 * i + 3], opacity, inverse);
}

namespace {

// The AVX2 alpha-weighted form with the merged alpha of a four-channel base in a pass of its own.
template <typename Mode, size_t BaseChannels>
void mixAlphaRunAvx2Merged(unsigned char* base, const unsigned char* top, size_t pixels, float opacity,
                           bool mergeAlpha) {
    mixAlphaRunAvx2<Mode, BaseChannels>(base, top, pixels, opacity);
    if (BaseChannels == 4 && mergeAlpha) mergeAlphaRun(base, top, pixels, opacity);
}

template <typename Mode, size_t BaseChannels> MixAlphaRun mixAlphaRunOf() {
    return simd::pick<MixAlphaRun>(nullptr, mixAlphaRunAvx2Merged<Mode, BaseChannels>,
                                   wide::mixAlphaRun<Mode, BaseChannels>,
                                   wide::mixAlphaRunPlanes<Mode, BaseChannels>);
}

// The table is as fast as the AVX2 lanes for the modes that switch between formulas.
template <typename Mode>
constexpr bool kAvx2Mixes =
    Mode::mode != BlendOverlay&& Mode::mode != BlendHardLight&& Mode::mode != BlendColorBurn;

} // namespace

MixRun mixRunForm(BlendMode mode) {
    MixRun form = nullptr;
    withMode(mode, [&](auto m) {
        using Mode = decltype(m);
        form = simd::pick<MixRun>(nullptr, kAvx2Mixes<Mode> ? mixRunAvx2<Mode> : nullptr, wide::mixRun<Mode>);
    });
    return form;
}

MixAlphaRun mixAlphaRunForm(BlendMode mode, size_t baseChannels) {
    MixAlphaRun form = nullptr;
    withMode(mode, [&](auto m) {
        using Mode = decltype(m);
        if (baseChannels == 3) form = mixAlphaRunOf<Mode, 3>();
        if (baseChannels == 4) form = mixAlphaRunOf<Mode, 4>();
    });
    return form;
}

} // namespace limnex::blendop
