#include "layers/filters/LayerVignette.h"
#include "engine/simd/Level.h"
#include "engine/simd/Intrinsics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers start some results from _mm512_undefined_*, which it then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace limnex {

std::vector<kt::parameter_map_t> LayerVignette::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerVignette::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Radius", "r", 1.0f, 1.0f, 5.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Power", "p", 0.8f, 0.1f, 2.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorVignette::FilterFunctorVignette(unsigned char* data, int channels, float radius, float power)
    : FilterFunctor(data, channels), m_colorChannels(std::min(channels, 3)), m_radius(radius),
      m_power(power) {}

void FilterFunctorVignette::setSize(int width, int height) {
    FilterFunctor::setSize(width, height);
    m_centerX = float(width) * 0.5f;
    m_centerY = float(height) * 0.5f;
    m_reach = std::sqrt(m_centerX * m_centerX + m_centerY * m_centerY) * m_radius;
}

#if defined(__GNUC__)
// The lane helpers are always inlined, so the calling convention of wide vectors never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// Sixteen lanes a group: four independent chains of double-precision multiply-adds keep the pipelines busy.
constexpr int kLanes = 16;
typedef float Floats __attribute__((vector_size(4 * kLanes)));
typedef int32_t Ints __attribute__((vector_size(4 * kLanes)));
typedef double Doubles __attribute__((vector_size(8 * kLanes)));
typedef int64_t Longs __attribute__((vector_size(8 * kLanes)));
typedef float Float4 __attribute__((vector_size(16)));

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

#include "layers/filters/VignetteLanes.inc"

inline __attribute__((always_inline)) Floats squareRoot(Floats v) {
#if defined(__SSE2__)
    for (int k = 0; k < kLanes; k += 4) {
        Float4 part;
        std::memcpy(&part, reinterpret_cast<const float*>(&v) + k, sizeof part);
        part = (Float4)_mm_sqrt_ps((__m128)part);
        std::memcpy(reinterpret_cast<float*>(&v) + k, &part, sizeof part);
    }
#else
    for (int k = 0; k < kLanes; ++k)
        v[k] = std::sqrt(v[k]);
#endif
    return v;
}

void rowFalloffSse2(float* out, int first, int count, float centerX, float dy2, float reach, float power) {
    rowFalloff(out, first, count, centerX, dy2, reach, power, squareRoot);
}

#if defined(__x86_64__)
LIMNEX_TARGET_AVX2 void rowFalloffAvx2(float* out, int first, int count, float centerX, float dy2,
                                       float reach, float power) {
    rowFalloff(out, first, count, centerX, dy2, reach, power, squareRoot);
}

LIMNEX_AVX512_REGION_BEGIN
namespace wide {
#include "layers/filters/VignetteLanes.inc"
} // namespace wide

LIMNEX_TARGET_AVX512 inline __attribute__((always_inline)) Floats squareRootAvx512(Floats v) {
    return (Floats)_mm512_mask_sqrt_ps((__m512)v, 0xffff, (__m512)v);
}

LIMNEX_TARGET_AVX512 void rowFalloffAvx512(float* out, int first, int count, float centerX, float dy2,
                                           float reach, float power) {
    wide::rowFalloff(out, first, count, centerX, dy2, reach, power, squareRootAvx512);
}
LIMNEX_AVX512_REGION_END
#endif

void rowFalloffFor(float* out, int first, int count, float centerX, float dy2, float reach, float power) {
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx512))
        return rowFalloffAvx512(out, first, count, centerX, dy2, reach, power);
    if (simd::atLeast(simd::Level::Avx2))
        return rowFalloffAvx2(out, first, count, centerX, dy2, reach, power);
#endif
    rowFalloffSse2(out, first, count, centerX, dy2, reach, power);
}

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

void applyFalloffSse2(unsigned char* pixels, int channels, const float* falloff, size_t count) {
    scaleByFalloff(pixels, channels, falloff, count);
}

#if defined(__x86_64__)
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
#endif

void applyFalloff(unsigned char* pixels, int channels, const float* falloff, size_t count) {
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx512)) return applyFalloffAvx512(pixels, channels, falloff, count);
    if (simd::atLeast(simd::Level::Avx2)) return applyFalloffAvx2(pixels, channels, falloff, count);
#endif
    applyFalloffSse2(pixels, channels, falloff, count);
}

} // namespace

int FilterFunctorVignette::firstMirroredColumn() const {
    return int(std::ceil(m_centerX));
}

void FilterFunctorVignette::fullRowFalloff(float dy2, float* mirror) {
    // Columns x and width - x lie at opposite offsets from the centre, so a full row needs the falloff of
    // its right half only (and of the column at the left edge, mirrored past the right one).
    if (!mirror) {
        m_mirror.resize(size_t(mirroredRowLength()));
        mirror = m_mirror.data();
    }
    rowFalloffFor(mirror, firstMirroredColumn(), mirroredRowLength(), m_centerX, dy2, m_reach, m_power);
    expandMirror(mirror);
}

void FilterFunctorVignette::expandMirror(const float* mirror) {
    m_falloff.resize(size_t(m_width));
    // Columns from the centre on are the mirror row itself; column x left of it is column width - x.
    const size_t firstRight = size_t(firstMirroredColumn()), width = size_t(m_width);
    std::copy(mirror, mirror + (width - firstRight), m_falloff.begin() + ptrdiff_t(firstRight));
    const float* pastLeftEdge = mirror + (width - firstRight + 1);
    std::reverse_copy(pastLeftEdge - firstRight, pastLeftEdge, m_falloff.begin());
}

void FilterFunctorVignette::row(int y, int x0, int x1, size_t index0) {
    const float dy = float(y) - m_centerY;
    const float dy2 = dy * dy;
    const int count = x1 - x0;
    if (x0 == 0 && x1 == m_width && m_width > 1) {
        fullRowFalloff(dy2);
    } else {
        m_falloff.resize(size_t(count));
        rowFalloffFor(m_falloff.data(), x0, count, m_centerX, dy2, m_reach, m_power);
    }
    applyFalloff(m_data + index0 * size_t(m_channels), m_channels, m_falloff.data(), size_t(count));
}

int FilterFunctorVignette::firstMirroredRow() const {
    return int(std::ceil(m_centerY));
}

void FilterFunctorVignette::mirroredRows(int pair, float* rightHalf, bool known) {
    // Row height itself lies outside the image; its mirror is row 0.
    const int y = firstMirroredRow() + pair, mirror = m_height - y;
    const float dy = float(y) - m_centerY;
    if (known)
        expandMirror(rightHalf);
    else
        fullRowFalloff(dy * dy, rightHalf);
    const size_t rowBytes = size_t(m_width) * size_t(m_channels);
    if (y < m_height)
        applyFalloff(m_data + size_t(y) * rowBytes, m_channels, m_falloff.data(), size_t(m_width));
    if (mirror != y && mirror >= 0)
        applyFalloff(m_data + size_t(mirror) * rowBytes, m_channels, m_falloff.data(), size_t(m_width));
}

namespace {

// Runs the vignette over pairs of mirrored rows, so that each falloff row is computed once for two. With
// `kept`, rows of mirroredRowLength() floats a pair, the falloff goes there, or with `known` comes from
// there.
class FilterFunctorVignettePairs : public FilterFunctorVignette {
public:
    FilterFunctorVignettePairs(const FilterFunctorVignette& shape, float* kept, bool known)
        : FilterFunctorVignette(shape), m_kept(kept), m_known(known) {}
    // The filter runs over the pairs; the image keeps its own size.
    void setSize(int, int) override {}
    void row(int pair, int, int, size_t) {
        if (!m_kept) return mirroredRows(pair);
        mirroredRows(pair, m_kept + size_t(pair) * size_t(mirroredRowLength()), m_known);
    }

private:
    float* m_kept;
    bool m_known;
};

} // namespace

void FilterFunctorVignette::operator()(int x, int y, size_t index) {

    const float dx = float(x) - m_centerX, dy = float(y) - m_centerY;
    const float c = std::cos(std::sqrt(dx * dx + dy * dy) / m_reach * m_power);
    const float f = ((c * c) * c) * c;
    unsigned char* pixel = m_data + index * size_t(m_channels);
    for (int k = 0; k < m_colorChannels; ++k)
        pixel[k] = clampToByte(float(pixel[k]) * f);
}

LayerVignette::LayerVignette(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerVignette::getParameterDescriptors());
}

int LayerVignette::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float radius = 1.0f, power = 0.8f;
    kt::get_param("r", parameters, radius);
    kt::get_param("p", parameters, power);

    FilterFunctorVignette vignette(image->data, image->channels, radius, power);
    vignette.setSize(image->width, image->height);
    if (image->width > 1 && image->height > 1) {
        const bool known = m_kept.width == image->width && m_kept.height == image->height &&
                           m_kept.radius == radius && m_kept.power == power;
        if (!known && size_t(image->width) * size_t(image->height) <= kKeptFalloffPixels) {
            m_kept = KeptFalloff{image->width, image->height, radius, power, {}};
            m_kept.pairs.resize(size_t(vignette.mirroredRowCount()) * size_t(vignette.mirroredRowLength()));
        } else if (!known) {
            m_kept = KeptFalloff();
        }
        float* kept = m_kept.pairs.empty() ? nullptr : m_kept.pairs.data();
        Filter<FilterFunctorVignettePairs> pairs(image->width, vignette.mirroredRowCount(),
                                                 FilterFunctorVignettePairs(vignette, kept, known));
        if (!pairs.doWork()) {
            m_kept = KeptFalloff();
            return fail("Unable to apply vignette filter");
        }
        return 1;
    }
    Filter<FilterFunctorVignette> filter(image->width, image->height, vignette);
    if (!filter.doWork()) return fail("Unable to apply vignette filter");
    return 1;
}

} // namespace limnex
