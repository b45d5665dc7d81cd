#include "layers/common/kernels/Sharpen.h"

#include "engine/simd/Lanes.h"

#include <algorithm>

namespace limnex::sharpen {

namespace {

inline int velocity(const RowsJob& j, size_t i, size_t left, size_t right) {
    return 4 * j.at[i] - j.at[left] - j.at[right] - j.up[i] - j.down[i];
}

// Calls element(i, left, right) for each colour byte of the pixels at the two ends of the row and of the
// inner bytes from `from` on, where the lanes stopped; alpha and other bytes get other(i).
template <typename Element, typename Other>
inline void eachRemainingByte(const RowsJob& j, size_t from, Element element, Other other) {
    const size_t s = j.channels, w = j.width, last = (w - 1) * s;
    for (size_t c = 0; c < s; ++c) {
        const bool colour = c < 3;
        colour ? element(c, c, (w > 1 ? s : 0) + c) : other(c);
        if (w > 1) colour ? element(last + c, last + c - s, last + c) : other(last + c);
    }
    for (size_t i = std::max(from, s); i < last; ++i)
        i % s < 3 ? element(i, i - s, i + s) : other(i);
}

// Lanes run over the inner bytes of pixels of three or four channels. Three-channel pixels have no lane
// to leave out, so their loops skip the colour mask.
inline bool hasLanes(const RowsJob& j) {
    return (j.channels == 3 || j.channels == 4) && j.width > 2;
}

// velocity() of the lanes from byte i on, c holding their own bytes.
template <typename L> inline typename L::I velocityLanes(const RowsJob& j, const typename L::I& c, size_t i) {
    const size_t s = j.channels;
    return 4 * c - L::widen(j.at + i - s) - L::widen(j.at + i + s) - L::widen(j.up + i) -
           L::widen(j.down + i);
}

struct GatherLanes {
    // The lanes' ranges kept in registers, then folded into *j.range; i is where they stopped.
    template <int N, bool WithAlpha> static void loop(const RowsJob& j, size_t& i) {
        using L = lanes::Of<N>;
        using I = typename L::I;
        VelocityRange& r = *j.range;
        const I mask = L::colourLanes(j.channels);
        I largest = I{}, low = L::splat(255), high = I{};
        for (const size_t end = (j.width - 1) * j.channels; i + N <= end; i += N) {
            const I c = L::widen(j.at + i);
            const I v = velocityLanes<L>(j, c, i);
            const I a = L::max(v, -v);
            largest = L::max(largest, WithAlpha ? L::pick(mask, a, I{}) : a);
            low = L::min(low, WithAlpha ? L::pick(mask, c, L::splat(255)) : c);
            high = L::max(high, WithAlpha ? L::pick(mask, c, I{}) : c);
        }
        for (int l = 0; l < N; ++l) {
            r.largest = std::max<int>(r.largest, largest[l]);
            r.low = std::min<int>(r.low, low[l]);
            r.high = std::max<int>(r.high, high[l]);
        }
    }
    template <int N> static void run(const RowsJob& j) {
        VelocityRange& r = *j.range;
        size_t i = j.channels;
        if (hasLanes(j)) j.channels == 4 ? loop<N, true>(j, i) : loop<N, false>(j, i);
        eachRemainingByte(
            j, i,
            [&](size_t e, size_t left, size_t right) {
                const int v = velocity(j, e, left, right);
                r.largest = std::max(r.largest, v < 0 ? -v : v);
                r.low = std::min<int>(r.low, j.at[e]);
                r.high = std::max<int>(r.high, j.at[e]);
            },
            [](size_t) {});
    }
};

// Adds the velocity scaled to the amplitude and clips to the picture's own range, in CImg's float steps.
struct ApplyLanes {
    template <int N, bool WithAlpha> static void loop(const RowsJob& j, size_t& i) {
        using L = lanes::Of<N>;
        using I = typename L::I;
        using F = typename L::F;
        const I mask = L::colourLanes(j.channels);
        const F scale = L::splat(j.scale), low = L::splat(j.low), high = L::splat(j.high);
        for (const size_t end = (j.width - 1) * j.channels; i + N <= end; i += N) {
            const I c = L::widen(j.at + i);
            const I v = velocityLanes<L>(j, c, i);
            F f = L::toFloat(v) * scale + L::toFloat(c);
            f = L::pick(f < low, low, L::pick(high < f, high, f));
            L::narrow(j.out + i, WithAlpha ? L::pick(mask, L::toInt(f), c) : L::toInt(f));
        }
    }
    template <int N> static void run(const RowsJob& j) {
        size_t i = j.channels;
        if (hasLanes(j)) j.channels == 4 ? loop<N, true>(j, i) : loop<N, false>(j, i);
        eachRemainingByte(
            j, i,
            [&](size_t e, size_t left, size_t right) {
                const float v = float(velocity(j, e, left, right)) * j.scale + float(j.at[e]);
                j.out[e] = static_cast<unsigned char>(v < j.low ? j.low : (v > j.high ? j.high : v));
            },
            [&](size_t e) { j.out[e] = j.at[e]; });
    }
};

} // namespace

void Gather::run(simd::Level level, const RowsJob& job) {
    lanes::runKernel<GatherLanes>(level, job);
}

void Apply::run(simd::Level level, const RowsJob& job) {
    lanes::runKernel<ApplyLanes>(level, job);
}

} // namespace limnex::sharpen
