#include "layers/common/kernels/Vignette.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Lanes.h"
#include "layers/common/kernels/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace limnex::vignette {

namespace {

// Sixteen lanes a group: four independent chains of double-precision multiply-adds keep the pipelines busy.
constexpr int kLanes = 16;
typedef lanes::Of<kLanes>::F Floats;
typedef lanes::Of<kLanes>::I Ints;
typedef double Doubles __attribute__((vector_size(8 * kLanes)));
typedef int64_t Longs __attribute__((vector_size(8 * kLanes)));
typedef lanes::Of<4>::F Float4;

// (-1)^k / (2k)!, the Taylor coefficients of the cosine up to the power 28.
struct CosineTerms {
    double c[15];
    constexpr CosineTerms() : c() {
        double factorial = 1.0;
        for (int k = 0; k < 15; ++k) {
            if (k > 0) factorial *= double(2 * k - 1) * double(2 * k);
            c[k] = (k % 2 ? -1.0 : 1.0) / factorial;
        }
    }
};
constexpr CosineTerms kCosine;

// Arguments up to 2 (the power over the radius at the image corners) are taken by the lanes.
constexpr float kLaneArgumentLimit = 2.0f;
// The C library's single-precision cosine is within 0.5605 ulp of the true value on 0..2, so its result
// can differ from the correctly rounded one only where the true value lies within 0.061 ulp of the midpoint
// between two floats. Lanes that close to a midpoint take the library's own cosine.
constexpr double kMidpointMargin = 0.075;

#include "layers/common/kernels/VignetteLanes.inc"

inline __attribute__((always_inline)) Floats squareRoot(Floats v) {
    for (int k = 0; k < kLanes; k += 4) {
        Float4 part;
        std::memcpy(&part, reinterpret_cast<const float*>(&v) + k, sizeof part);
        part = (Float4)_mm_sqrt_ps((__m128)part);
        std::memcpy(reinterpret_cast<float*>(&v) + k, &part, sizeof part);
    }
    return v;
}

void rowFalloffPlain(float* out, int first, int count, float centerX, float dy2, float reach, float power) {
    rowFalloff(out, first, count, centerX, dy2, reach, power, squareRoot);
}

LIMNEX_TARGET_AVX2 void rowFalloffAvx2(float* out, int first, int count, float centerX, float dy2,
                                       float reach, float power) {
    rowFalloff(out, first, count, centerX, dy2, reach, power, squareRoot);
}

LIMNEX_AVX512_REGION_BEGIN
namespace wide {
#include "layers/common/kernels/VignetteLanes.inc"
} // namespace wide

LIMNEX_TARGET_AVX512 inline __attribute__((always_inline)) Floats squareRootAvx512(Floats v) {
    return (Floats)_mm512_mask_sqrt_ps((__m512)v, 0xffff, (__m512)v);
}

LIMNEX_TARGET_AVX512 void rowFalloffAvx512(float* out, int first, int count, float centerX, float dy2,
                                           float reach, float power) {
    wide::rowFalloff(out, first, count, centerX, dy2, reach, power, squareRootAvx512);
}
LIMNEX_AVX512_REGION_END

// Scales the colour bytes of count pixels by their falloff; alpha and further channels stay.
inline __attribute__((always_inline)) void scaleByFalloff(unsigned char* pixels, int channels,
                                                          const float* falloff, size_t count) {
    constexpr size_t kChunk = 64;
    float perByte[kChunk * 4];
    for (size_t start = 0; start < count; start += kChunk) {
        const size_t n = std::min(kChunk, count - start);
        unsigned char* p = pixels + start * size_t(channels);
        const float* f = falloff + start;
        if (channels == 3 || channels == 4) {
            // One factor a byte, 1 for alpha (which then keeps its value), so the scaling is one flat loop.
            for (size_t i = 0; i < n; ++i) {
                float* b = perByte + i * size_t(channels);
                b[0] = b[1] = b[2] = f[i];
                if (channels == 4) b[3] = 1.0f;
            }
            const size_t bytes = n * size_t(channels);
            for (size_t i = 0; i < bytes; ++i) {
                // The product lies in 0..255 (the falloff is at most 1): truncating is clampToByte.
                const int v = int(float(p[i]) * perByte[i]);
                p[i] = static_cast<unsigned char>(v < 255 ? v : 255);
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                for (int k = 0; k < std::min(channels, 3); ++k)
                    p[i * size_t(channels) + size_t(k)] =
                        clampToByte(float(p[i * size_t(channels) + size_t(k)]) * f[i]);
        }
    }
}

void applyFalloffPlain(unsigned char* pixels, int channels, const float* falloff, size_t count) {
    scaleByFalloff(pixels, channels, falloff, count);
}

// Which pixel each byte of four 16-byte parts of a run belongs to, one 32-bit lane a byte.
template <int Channels> struct PixelOfByte {
    alignas(64) int32_t at[64];
    constexpr PixelOfByte() : at() {
        for (int j = 0; j < 64; ++j)
            at[j] = j / Channels;
    }
};
template <int Channels> constexpr PixelOfByte<Channels> kPixelOfByte{};

// Eight pixels a step, each eight-byte part of their bytes as 32-bit lanes; alpha is scaled by 1, which
// gives it back.
template <int Channels>
LIMNEX_TARGET_AVX2 void scaleByFalloffAvx2(unsigned char* pixels, const float* falloff, size_t count) {
    __m256i pick[Channels];
    for (int k = 0; k < Channels; ++k)
        pick[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPixelOfByte<Channels>.at + 8 * k));
    const __m256 one = _mm256_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 f = _mm256_loadu_ps(falloff + i);
        unsigned char* p = pixels + i * Channels;
        for (int k = 0; k < Channels; ++k) {
            __m256 factor = _mm256_permutevar8x32_ps(f, pick[k]);
            if (Channels == 4) factor = _mm256_blend_ps(factor, one, 0x88);
            const __m256i bytes =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i*>(p + 8 * k)));
            const __m256i scaled =
                _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(bytes), factor)),
                                 _mm256_set1_epi32(255));
            const __m128i words =
                _mm_packs_epi32(_mm256_castsi256_si128(scaled), _mm256_extracti128_si256(scaled, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 8 * k), _mm_packus_epi16(words, words));
        }
    }
    scaleByFalloff(pixels + i * Channels, Channels, falloff + i, count - i);
}

LIMNEX_TARGET_AVX2 void applyFalloffAvx2(unsigned char* pixels, int channels, const float* falloff,
                                         size_t count) {
    if (channels == 3) return scaleByFalloffAvx2<3>(pixels, falloff, count);
    if (channels == 4) return scaleByFalloffAvx2<4>(pixels, falloff, count);
    scaleByFalloff(pixels, channels, falloff, count);
}

// Sixteen pixels a step: each 16-byte quarter of their bytes widened to 32-bit lanes, each lane given its
// pixel's falloff by a permute, scaled as the plain loop scales a byte (float product, truncated, at most
// 255) and narrowed back. Four-channel pixels store their colour bytes only.
template <int Channels>
LIMNEX_TARGET_AVX512 void scaleByFalloffAvx512(unsigned char* pixels, const float* falloff, size_t count) {
    __m512i pick[Channels];
    for (int k = 0; k < Channels; ++k)
        pick[k] = _mm512_load_si512(kPixelOfByte<Channels>.at + 16 * k);
    const __m512i top = _mm512_set1_epi32(255);
    const __mmask16 colour = Channels == 4 ? __mmask16(0x7777) : __mmask16(0xFFFF);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512 f = _mm512_loadu_ps(falloff + i);
        unsigned char* p = pixels + i * Channels;
        for (int k = 0; k < Channels; ++k) {
            const __m512i bytes =
                _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(p + 16 * k)));
            const __m512 product =
                _mm512_mul_ps(_mm512_cvtepi32_ps(bytes), _mm512_permutexvar_ps(pick[k], f));
            const __m512i scaled = _mm512_min_epi32(_mm512_cvttps_epi32(product), top);
            _mm_mask_storeu_epi8(p + 16 * k, colour, _mm512_cvtepi32_epi8(scaled));
        }
    }
    scaleByFalloff(pixels + i * Channels, Channels, falloff + i, count - i);
}

LIMNEX_TARGET_AVX512 void applyFalloffAvx512(unsigned char* pixels, int channels, const float* falloff,
                                             size_t count) {
    if (channels == 3) return scaleByFalloffAvx512<3>(pixels, falloff, count);
    if (channels == 4) return scaleByFalloffAvx512<4>(pixels, falloff, count);
    scaleByFalloff(pixels, channels, falloff, count);
}

} // namespace

void rowFalloffFor(float* out, int first, int count, float centerX, float dy2, float reach, float power) {
    simd::pick(rowFalloffPlain, rowFalloffAvx2, rowFalloffAvx512)(out, first, count, centerX, dy2, reach,
                                                                  power);
}

void expandMirror(const float* mirror, size_t firstRight, size_t width, float* falloff) {
    std::copy(mirror, mirror + (width - firstRight), falloff + firstRight);
    const float* pastLeftEdge = mirror + (width - firstRight + 1);
    std::reverse_copy(pastLeftEdge - firstRight, pastLeftEdge, falloff);
}

void applyFalloff(unsigned char* pixels, int channels, const float* falloff, size_t count) {
    simd::pick(applyFalloffPlain, applyFalloffAvx2, applyFalloffAvx512)(pixels, channels, falloff, count);
}

} // namespace limnex::vignette
