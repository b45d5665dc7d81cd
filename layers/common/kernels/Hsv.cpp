#include "layers/common/kernels/Hsv.h"

#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace limnex::hsv {

namespace {

constexpr float kSector = 43.0f;
constexpr float kHueCircle = 6.0f * kSector;

struct ShiftJob {
    unsigned char* px;
    size_t count, channels;
    int hue, saturation, value;
};

// The shift of pixels one a lane: every lane runs the same single-precision steps, with branches as
// selections between both results.
struct ShiftLanes {
    template <int N> static typename lanes::Of<N>::F clamp255(const typename lanes::Of<N>::F& x) {
        using L = lanes::Of<N>;
        return L::max(L::min(x, L::splat(255.0f)), typename L::F{});
    }

    // (255 - term) x value / 256 with the term's overshoot near a sector end held at 0..255, so a colour
    // on the border of two sectors cannot wrap to the far end of the byte range.
    template <int N>
    static typename lanes::Of<N>::I scaled(const typename lanes::Of<N>::I& term,
                                           const typename lanes::Of<N>::F& value) {
        using L = lanes::Of<N>;
        const typename L::I factor = L::min(L::max(255 - term, typename L::I{}), L::splat(255));
        return L::toInt(L::toFloat(factor) * value) >> 8;
    }

    // Converts N pixels' channels to hue, saturation and value on a byte scale, shifts them and converts
    // back, in place.
    template <int N>
    static void shift(typename lanes::Of<N>::I& r, typename lanes::Of<N>::I& g, typename lanes::Of<N>::I& b,
                      const ShiftJob& j) {
        using L = lanes::Of<N>;
        using F = typename L::F;
        using I = typename L::I;
        const I v = L::max(L::max(r, g), b);
        const I d = v - L::min(L::min(r, g), b);
        const F fv = L::toFloat(v), fd = L::toFloat(d);
        // Where v is 0, so is s, and the hue stays 0.
        const F s = L::pick(v != 0, 255.0f * fd / fv, F{});
        const I redMax = v == r;
        const I blueSide = L::max(r, b) > g;
        const F part = L::toFloat(L::pick(redMax, g - b, L::pick(blueSide, r - g, b - r))) * kSector / fd;
        const F h =
            L::pick(s != 0.0f,
                    L::pick(redMax, part, part + L::pick(blueSide, L::splat(171.0f), L::splat(85.0f))), F{});

        // fmod by the hue circle: the sum stays within two circles, where one subtraction is exact.
        F hs = h + float(j.hue);
        hs = L::pick(hs >= kHueCircle, hs - kHueCircle, L::pick(hs <= -kHueCircle, hs + kHueCircle, hs));
        hs = L::pick(hs < 0.0f, hs + kHueCircle, hs);
        const F ss = clamp255<N>(s + float(j.saturation));
        const F vs = clamp255<N>(fv + float(j.value));

        const I sector = L::min(L::toInt(hs / kSector), L::splat(5));
        const F f = (hs - kSector * L::toFloat(sector)) * 6.0f;
        // A grey takes its value in every channel, whatever its sector.
        const I grey = ss < 1.1920929e-07f, vb = L::toInt(vs);
        const I p = L::pick(grey, vb, L::toInt((255.0f - ss) * vs) >> 8);
        const I q = L::pick(grey, vb, scaled<N>(L::toInt(ss * f) >> 8, vs));
        const I t = L::pick(grey, vb, scaled<N>(L::toInt(ss * (255.0f - f)) >> 8, vs));
        r = L::pick(sector < 1, vb,
                    L::pick(sector < 2, q, L::pick(sector < 4, p, L::pick(sector < 5, t, vb))));
        g = L::pick(sector < 1, t, L::pick(sector < 3, vb, L::pick(sector < 4, q, p)));
        b = L::pick(sector < 2, p, L::pick(sector < 3, t, L::pick(sector < 5, vb, q)));
    }

    // The pixels of a run in blocks: their bytes spread into channel planes, shifted N at a time and
    // gathered back. Returns how many pixels it did, from the first on.
    template <int N> static size_t blocks(const ShiftJob& j) {
        using I = typename lanes::Of<N>::I;
        constexpr size_t kBlock = 64;
        alignas(64) int32_t r[kBlock], g[kBlock], b[kBlock];
        unsigned char* px = j.px;
        size_t done = 0;
        for (; done + N <= j.count; px += kBlock * j.channels) {
            const size_t n = std::min(kBlock, (j.count - done) / N * N);
            for (size_t i = 0; i < n; ++i) {
                r[i] = px[i * j.channels];
                g[i] = px[i * j.channels + 1];
                b[i] = px[i * j.channels + 2];
            }
            for (size_t i = 0; i < n; i += N) {
                I lr, lg, lb;
                std::memcpy(&lr, r + i, sizeof lr);
                std::memcpy(&lg, g + i, sizeof lg);
                std::memcpy(&lb, b + i, sizeof lb);
                shift<N>(lr, lg, lb, j);
                std::memcpy(r + i, &lr, sizeof lr);
                std::memcpy(g + i, &lg, sizeof lg);
                std::memcpy(b + i, &lb, sizeof lb);
            }
            for (size_t i = 0; i < n; ++i) {
                px[i * j.channels] = static_cast<unsigned char>(r[i]);
                px[i * j.channels + 1] = static_cast<unsigned char>(g[i]);
                px[i * j.channels + 2] = static_cast<unsigned char>(b[i]);
            }
            done += n;
        }
        return done;
    }

    template <int N> static void run(const ShiftJob& job) {
        // A copy of its own: the bytes written cannot alias it, so its fields stay in registers.
        const ShiftJob j = job;
        size_t i = N > 1 ? blocks<N>(j) : 0;
        for (; i < j.count; ++i) {
            unsigned char* px = j.px + i * j.channels;
            lanes::Of<1>::I r{px[0]}, g{px[1]}, b{px[2]};
            shift<1>(r, g, b, j);
            px[0] = static_cast<unsigned char>(r[0]);
            px[1] = static_cast<unsigned char>(g[0]);
            px[2] = static_cast<unsigned char>(b[0]);
        }
    }
};

// The shift with the hue folded into one turn, which the lanes' wrap needs.
ShiftJob job(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
    return ShiftJob{px, count, channels, hue % int(kHueCircle), saturation, value};
}

} // namespace

void shiftPixel(unsigned char* rgb, int hue, int saturation, int value) {
    ShiftLanes::run<1>(job(rgb, 1, 3, hue, saturation, value));
}

void shiftRun(unsigned char* px, size_t count, size_t channels, int hue, int saturation, int value) {
    lanes::runKernel<ShiftLanes>(simd::level(), job(px, count, channels, hue, saturation, value));
}

} // namespace limnex::hsv
