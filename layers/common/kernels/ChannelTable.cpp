#include "layers/common/kernels/ChannelTable.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Intrinsics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace limnex::channeltable {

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

// One table for every channel (gamma, exposure) needs one lookup a vector instead of three.
bool sameTables(const unsigned char (*table)[256]) {
    return std::memcmp(table[1], table[0], 256) == 0 && std::memcmp(table[2], table[0], 256) == 0;
}

// A 256-entry byte table as sixteen rows of sixteen entries, each row in both 128-bit lanes. Every byte
// looks up its low nibble in each row, and row k answers only while x - 16k lies in 0..15: adding 0x70
// with saturation keeps such an index below 0x80 and lifts every other one to 0x80 or above, which the
// shuffle turns into 0.
LIMNEX_TARGET_AVX2 inline __attribute__((always_inline)) __m256i lookUp32(__m256i x, const __m256i* rows) {
    const __m256i sixteen = _mm256_set1_epi8(16), bias = _mm256_set1_epi8(0x70);
    __m256i y = _mm256_shuffle_epi8(rows[0], _mm256_adds_epu8(x, bias));
    for (int k = 1; k < 16; ++k) {
        x = _mm256_sub_epi8(x, sixteen);
        y = _mm256_or_si256(y, _mm256_shuffle_epi8(rows[k], _mm256_adds_epu8(x, bias)));
    }
    return y;
}

// The bytes of a run of three- or four-channel pixels whose colour channels share one table, 32 at a time,
// for processors without byte permutes. (Three tables cost three lookups a vector, slower than the plain
// loop.)
template <int Channels>
LIMNEX_TARGET_AVX2 void lookUpSameAvx2(unsigned char* bytes, size_t count, const unsigned char* table) {
    __m256i rows[16];
    for (int k = 0; k < 16; ++k)
        rows[k] =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
    // Alpha is every fourth byte, and 32 bytes hold whole pixels.
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    size_t o = 0;
    for (; o + 32 <= count; o += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(bytes + o);
        const __m256i x = _mm256_loadu_si256(at);
        __m256i y = lookUp32(x, rows);
        if (Channels == 4) y = _mm256_blendv_epi8(y, x, alpha);
        _mm256_storeu_si256(at, y);
    }
    for (; o < count; ++o)
        if (Channels == 3 || o % 4 != 3) bytes[o] = table[bytes[o]];
}

template <int Channels>
LIMNEX_TARGET_AVX2 void runSameAvx2(unsigned char* bytes, size_t pixels, int,
                                    const unsigned char (*table)[256]) {
    lookUpSameAvx2<Channels>(bytes, pixels * Channels, table[0]);
}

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

template <int Channels, bool Same>
LIMNEX_TARGET_AVX512VBMI void runVbmi(unsigned char* bytes, size_t pixels, int,
                                      const unsigned char (*table)[256]) {
    lookUpVbmi<Channels, Same>(bytes, pixels * Channels, table);
}

} // namespace

// AVX-512 without byte permutes has no table lookup of its own: it runs the AVX2 form. Three tables on
// AVX2 cost three lookups a vector, slower than the plain loop.
Run runFor(int channels, const unsigned char (*table)[256]) {
    if (channels != 3 && channels != 4) return lookUpPlain;
    const bool same = sameTables(table);
    const Run avx2 = !same ? nullptr : channels == 3 ? runSameAvx2<3> : runSameAvx2<4>;
    const Run vbmi = channels == 3 ? (same ? runVbmi<3, true> : runVbmi<3, false>)
                                   : (same ? runVbmi<4, true> : runVbmi<4, false>);
    return simd::pick<Run>(lookUpPlain, avx2, nullptr, vbmi);
}

} // namespace limnex::channeltable
