/*
 * Totals the bytes of a run of pixels by channel, with a plain, AVX2 or AVX-512 form for three and
 * four channels and a simple loop for other counts. The vector forms keep a register of 64-bit
 * counters per channel, blank out the other channels' bytes before adding, and fold the counters
 * into sums at the end. Every form adds to what sums already holds, so the caller sets the
 * starting values and can total a picture run by run.
 */
#include "layers/common/kernels/BrightnessSums.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Intrinsics.h"

namespace limnex {

namespace {

// The plain sums of a run of pixels: a row's sums fit 32 bits, and plain counters per channel let the loop
// run without touching the vector.
template <int Channels> void sumRunPlain(const unsigned char* pixel, size_t pixels, uint64_t* sums) {
    // A 32-bit counter holds 16,843,009 bytes of 255, which bounds the pixels of one run.
    uint32_t partial[Channels] = {};
    for (size_t x = 0; x < pixels; ++x, pixel += Channels)
        for (int c = 0; c < Channels; ++c)
            partial[c] += pixel[c];
    for (int c = 0; c < Channels; ++c)
        sums[c] += partial[c];
}

// The wider forms add the bytes of each channel with sums of absolute differences against zero, one mask
// a channel; the sums are exact integers whatever the order.
template <int Channels>
LIMNEX_TARGET_AVX2 void sumRunAvx2(const unsigned char* bytes, size_t pixels, uint64_t* sums) {
    // Three vectors of three-channel pixels start on each channel once; four channels divide 32.
    constexpr int kPeriod = 32 % Channels == 0 ? 1 : Channels;
    // Loads start at (32 x p) % 3, which is 0, 2 and 1 for the three vectors, so the furthest
    // reads 34 entries of the 40.
    static constexpr unsigned char kCycle[40] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1,
                                                 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    __m256i mask[kPeriod][Channels];
    for (int p = 0; p < kPeriod; ++p) {
        const __m256i channel =
            Channels == 3 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCycle + (32 * p) % 3))
                          : _mm256_and_si256(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                                              26, 27, 28, 29, 30, 31),
                                             _mm256_set1_epi8(Channels - 1));
        for (int c = 0; c < Channels; ++c)
            mask[p][c] = _mm256_cmpeq_epi8(channel, _mm256_set1_epi8(char(c)));
    }
    __m256i acc[Channels];
    for (int c = 0; c < Channels; ++c)
        acc[c] = _mm256_setzero_si256();
    const size_t count = pixels * Channels;
    size_t o = 0;
    // Steps by whole periods, 96 bytes or 32 pixels for three channels, so that o always stands on
    // a pixel's first channel.
    for (; o + 32 * kPeriod <= count; o += 32 * kPeriod)
        for (int p = 0; p < kPeriod; ++p) {
            const __m256i x =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + o + 32 * size_t(p)));
            // Each sum of differences covers eight bytes, at most 2040, and lands in a 64-bit
            // lane.
            for (int c = 0; c < Channels; ++c)
                acc[c] = _mm256_add_epi64(
                    acc[c], _mm256_sad_epu8(_mm256_and_si256(x, mask[p][c]), _mm256_setzero_si256()));
        }
    for (int c = 0; c < Channels; ++c) {
        alignas(32) uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc[c]);
        sums[c] += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    // The rest starts on channel 0 and is shorter than one period.
    sumRunPlain<Channels>(bytes + o, (count - o) / Channels, sums);
}

template <int Channels>
LIMNEX_TARGET_AVX512 void sumRunAvx512(const unsigned char* bytes, size_t pixels, uint64_t* sums) {
    constexpr int kPeriod = 64 % Channels == 0 ? 1 : Channels;
    constexpr uint64_t kEvery = Channels == 3 ? 0x9249249249249249u : 0x1111111111111111u;
    __m512i acc[Channels];
    for (int c = 0; c < Channels; ++c)
        acc[c] = _mm512_setzero_si512();
    // A lambda does not take over the target of the function around it, so it names the
    // instruction sets its intrinsics need.
    auto add = [&](__m512i x, int phase) __attribute__((always_inline, target("avx512f,avx512bw"))) {
        for (int c = 0; c < Channels; ++c) {
            // Shifts the pattern to the first byte of channel c. With three channels and phase 1
            // the vector starts on channel 1, so channel 0 gets shift (0 - 1 + 3) % 3 = 2 and
            // bytes 2, 5, 8 and so on.
            const __mmask64 channel = kEvery << ((c - phase + Channels) % Channels);
            acc[c] = _mm512_add_epi64(
                acc[c], _mm512_sad_epu8(_mm512_maskz_mov_epi8(channel, x), _mm512_setzero_si512()));
        }
    };
    const size_t count = pixels * Channels;
    size_t o = 0;
    for (; o + 64 * kPeriod <= count; o += 64 * kPeriod)
        for (int p = 0; p < kPeriod; ++p)
            add(_mm512_loadu_si512(bytes + o + 64 * size_t(p)), (64 * p) % Channels);
    // The main loop stops after a whole period, so phase starts at 0; with three channels each
    // further vector moves it on by one.
    for (int phase = 0; o < count; o += 64, phase = (phase + 64) % Channels) {
        // A shift by 64 would be undefined, so a full vector has its own mask. Ten bytes left give
        // 0x3FF, and the masked load reads no others and fills up with zeros, which add nothing.
        const __mmask64 part = count - o >= 64 ? ~uint64_t(0) : (uint64_t(1) << (count - o)) - 1;
        add(_mm512_maskz_loadu_epi8(part, bytes + o), phase);
    }
    for (int c = 0; c < Channels; ++c) {
        alignas(64) uint64_t lanes[8];
        _mm512_store_si512(lanes, acc[c]);
        for (uint64_t lane : lanes)
            sums[c] += lane;
    }
}

template <int Channels> void sumRun(const unsigned char* bytes, size_t pixels, uint64_t* sums) {
    simd::pick(sumRunPlain<Channels>, sumRunAvx2<Channels>, sumRunAvx512<Channels>)(bytes, pixels, sums);
}

} // namespace

// No pixels leave sums as they were.
void sumChannelBytes(const unsigned char* bytes, size_t pixels, int channels, uint64_t* sums) {
    if (channels == 3) return sumRun<3>(bytes, pixels, sums);
    if (channels == 4) return sumRun<4>(bytes, pixels, sums);
    for (size_t x = 0; x < pixels; ++x, bytes += channels)
        for (int c = 0; c < channels; ++c)
            sums[c] += bytes[c];
}

} // namespace limnex
