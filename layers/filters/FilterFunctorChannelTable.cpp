#include "layers/filters/FilterFunctorChannelTable.h"
#include "engine/Simd.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace limnex {

namespace channeltable {

namespace {

void lookUpPlain(unsigned char* pixel, size_t pixels, int channels, const unsigned char (*table)[256]) {
    const int colorChannels = std::min(channels, 3);
    if (colorChannels != 3) {
        for (size_t i = 0; i < pixels; ++i, pixel += channels)
            for (int c = 0; c < colorChannels; ++c)
                pixel[c] = table[c][pixel[c]];
        return;
    }
    const unsigned char *red = table[0], *green = table[1], *blue = table[2];
    for (size_t i = 0; i < pixels; ++i, pixel += channels) {
        pixel[0] = red[pixel[0]];
        pixel[1] = green[pixel[1]];
        pixel[2] = blue[pixel[2]];
    }
}

#if defined(__x86_64__)

// The bits j of a 64-byte vector whose byte is channel c, when its first byte is channel `phase`.
constexpr uint64_t channelBits(int channels, int c, int phase) {
    return (channels == 3 ? 0x9249249249249249u : 0x1111111111111111u) << ((c - phase + channels) % channels);
}

// A 256-entry byte table held in four registers: two two-register permutes take the lower and the upper
// half by the index's low seven bits, its top bit picks between them.
LIMNEX_TARGET_AVX512VBMI inline __attribute__((always_inline)) __m512i lookUp64(__m512i index,
                                                                                const __m512i* q) {
    const __m512i low = _mm512_permutex2var_epi8(q[0], index, q[1]);
    const __m512i high = _mm512_permutex2var_epi8(q[2], index, q[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// The bytes of one vector of three- or four-channel pixels whose first byte is channel `phase`: channel c
// through q[c], or every colour channel through q[0] when Same; alpha kept.
template <int Channels, bool Same>
LIMNEX_TARGET_AVX512VBMI inline __attribute__((always_inline)) __m512i convert64(__m512i x, int phase,
                                                                                 const __m512i (*q)[4]) {
    if (Same) {
        if (Channels == 3) return lookUp64(x, q[0]);
        const uint64_t alpha = channelBits(Channels, 3, phase);
        return _mm512_mask_blend_epi8(alpha, lookUp64(x, q[0]), x);
    }
    __m512i y = Channels == 3 ? lookUp64(x, q[0]) : x;
    for (int c = Channels == 3 ? 1 : 0; c < 3; ++c)
        y = _mm512_mask_blend_epi8(channelBits(Channels, c, phase), y, lookUp64(x, q[c]));
    return y;
}

// The bytes of a run of three- or four-channel pixels.
template <int Channels, bool Same>
LIMNEX_TARGET_AVX512VBMI void lookUpVbmi(unsigned char* bytes, size_t count,
                                         const unsigned char (*table)[256]) {
    // Three vectors of three-channel pixels start on each channel once; other counts divide 64.
    constexpr int kPeriod = 64 % Channels == 0 ? 1 : Channels;
    __m512i q[3][4];
    for (int c = 0; c < (Same ? 1 : 3); ++c)
        for (int k = 0; k < 4; ++k)
            q[c][k] = _mm512_loadu_si512(table[c] + 64 * k);
    size_t o = 0;
    for (; o + 64 * kPeriod <= count; o += 64 * kPeriod)
        for (int p = 0; p < kPeriod; ++p) {
            unsigned char* at = bytes + o + 64 * size_t(p);
            _mm512_storeu_si512(at,
                                convert64<Channels, Same>(_mm512_loadu_si512(at), (64 * p) % Channels, q));
        }
    for (int phase = 0; o < count; o += 64, phase = (phase + 64) % Channels) {
        const __mmask64 part = count - o >= 64 ? ~uint64_t(0) : (uint64_t(1) << (count - o)) - 1;
        _mm512_mask_storeu_epi8(
            bytes + o, part, convert64<Channels, Same>(_mm512_maskz_loadu_epi8(part, bytes + o), phase, q));
    }
}

template <int Channels>
LIMNEX_TARGET_AVX512VBMI void lookUpVbmi(unsigned char* bytes, size_t count,
                                         const unsigned char (*table)[256]) {
    // One table for every channel (gamma, exposure) needs one lookup a vector instead of three.
    bool same = true;
    for (int c = 1; c < 3; ++c)
        same = same && std::memcmp(table[c], table[0], 256) == 0;
    if (same)
        lookUpVbmi<Channels, true>(bytes, count, table);
    else
        lookUpVbmi<Channels, false>(bytes, count, table);
}

#endif

} // namespace

void lookUp(unsigned char* bytes, size_t pixels, int channels, const unsigned char (*table)[256]) {
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx512Vbmi)) {
        const size_t count = pixels * size_t(channels);
        switch (channels) {
        case 3:
            return lookUpVbmi<3>(bytes, count, table);
        case 4:
            return lookUpVbmi<4>(bytes, count, table);
        default:
            break;
        }
    }
#endif
    lookUpPlain(bytes, pixels, channels, table);
}

} // namespace channeltable

void FilterFunctorChannelTable::row(int, int x0, int x1, size_t index0) {
    channeltable::lookUp(m_data + index0 * size_t(m_channels), size_t(x1 - x0), m_channels, m_table);
}

} // namespace limnex
