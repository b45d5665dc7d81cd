#include "layers/common/kernels/Gradient.h"

#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace limnex::gradient {

namespace {

// CImg's weights of its rotation-invariant 3 x 3 gradient.
const float kA = float(0.25f * (2 - std::sqrt(2.f))), kB = float(0.5f * (std::sqrt(2.f) - 1));

// A magnitude as a byte the way the vector forms narrow it: truncated to an integer, then held to 0..255.
// Beyond the int range (and for NaN) their conversion gives the lowest int, so 0.
inline unsigned char heldByte(float v) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<unsigned char>(std::min(std::max(static_cast<int>(v), 0), 255));
}

// The lane helpers below are inlined wherever they are used, so wide vectors never cross a call.
template <typename V> inline __attribute__((always_inline)) V loadAs(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct ProductsLanes {
    template <int N> static void run(const ProductsJob& j) {
        using L = lanes::Of<N>;
        // The job read once: the stores below may alias it, which would reload it every lane.
        const uint8_t* source = j.source;
        const size_t s = j.channels, count = j.count;
        float* a = j.a + s;
        float* b = j.b + s;
        size_t i = 0;
        for (; i + N <= count; i += N) {
            const typename L::F v = L::toFloat(L::widen(source + i));
            L::store(a + i, kA * v);
            L::store(b + i, kB * v);
        }
        for (; i < count; ++i) {
            const float v = source[i];
            a[i] = kA * v;
            b[i] = kB * v;
        }
        for (size_t c = 0; c < s; ++c) {
            j.a[c] = a[c], j.b[c] = b[c];
            a[count + c] = a[count - s + c], b[count + c] = b[count - s + c];
        }
    }
};

template <typename V> inline __attribute__((always_inline)) V raise(const V& v, int power) {
    if (power == 2) return v * v;
    if (power == 4) return v * v * v * v;
    if constexpr (std::is_same<V, float>::value) {
        return std::pow(v, float(power));
    } else {
        V r;
        for (size_t l = 0; l < sizeof v / sizeof(float); ++l)
            r[l] = std::pow(v[l], float(power));
        return r;
    }
}

// Gx^power + Gy^power of byte i (one float or a vector of them) in CImg's order of operations. CImg
// leaves out the axis of a side one pixel long.
// Power 2 or 4 fixed at compile time, with both axes: the common case, whose loops the compiler keeps in
// registers; 0 reads the power and the axes from the job.
template <typename V, int Power>
inline __attribute__((always_inline)) V powers(const MagnitudeJob& j, size_t i) {
    const size_t s = j.channels, p = i, q = i + s, n = i + 2 * s;
    const int power = Power ? Power : j.power;
    const bool hasX = Power || j.hasX, hasY = Power || j.hasY;
    V m = V{};
    if (hasX)
        m = raise(-loadAs<V>(j.aUp + p) - loadAs<V>(j.bAt + p) - loadAs<V>(j.aDown + p) +
                      loadAs<V>(j.aUp + n) + loadAs<V>(j.bAt + n) + loadAs<V>(j.aDown + n),
                  power);
    if (hasY) {
        const V gy = raise(-loadAs<V>(j.aUp + p) - loadAs<V>(j.bUp + q) - loadAs<V>(j.aUp + n) +
                               loadAs<V>(j.aDown + p) + loadAs<V>(j.bDown + q) + loadAs<V>(j.aDown + n),
                           power);
        m = hasX ? m + gy : gy;
    }
    return m;
}

// Calls Kernel::lanes<N, Power> with the power fixed when it is 2 or 4 and both axes exist.
template <typename Kernel, int N, typename... A> inline void withPower(const MagnitudeJob& j, A&... a) {
    if (j.hasX && j.hasY && j.power == 2) return Kernel::template lanes<N, 2>(j, a...);
    if (j.hasX && j.hasY && j.power == 4) return Kernel::template lanes<N, 4>(j, a...);
    Kernel::template lanes<N, 0>(j, a...);
}

// The smallest and largest Gx^power + Gy^power of the row's colour bytes: their square roots are the
// smallest and largest magnitude, the square root being monotonic.
struct ExtremesLanes {
    // Each loop keeps its extremes in registers of its own, then folds them into *j.low and *j.high.
    template <int N, int Power, bool WithAlpha> static void loop(const MagnitudeJob& j, size_t& at) {
        using L = lanes::Of<N>;
        using F = typename L::F;
        const F infinity = L::splat(std::numeric_limits<float>::infinity());
        const typename L::I mask = L::colourLanes(j.channels);
        F low = infinity, high = -infinity;
        size_t i = 0;
        for (const size_t count = j.count; i + N <= count; i += N) {
            const F m = powers<F, Power>(j, i);
            low = L::min(low, WithAlpha ? L::pick(mask, m, infinity) : m);
            high = L::max(high, WithAlpha ? L::pick(mask, m, -infinity) : m);
        }
        // Lanes read from copies: indexing low and high themselves keeps them in memory through the loop.
        const F lows = low, highs = high;
        for (int l = 0; l < N; ++l) {
            *j.low = std::min(*j.low, lows[l]);
            *j.high = std::max(*j.high, highs[l]);
        }
        at = i;
    }
    template <int N, int Power> static void lanes(const MagnitudeJob& j, size_t& at) {
        j.channels == 4 ? loop<N, Power, true>(j, at) : loop<N, Power, false>(j, at);
    }
    template <int N> static void run(const MagnitudeJob& j) {
        size_t i = 0;
        withPower<ExtremesLanes, N>(j, i);
        for (; i < j.count; ++i)
            if (isColour(i, j.channels)) {
                const float m = powers<float, 0>(j, i);
                *j.low = std::min(*j.low, m);
                *j.high = std::max(*j.high, m);
            }
    }
};

// The magnitudes of the row: square roots as floats into out, or normalised to bytes.
struct RootsLanes {
    template <int N, int Power> static void lanes(const MagnitudeJob& job, size_t& at) {
        using L = lanes::Of<N>;
        // A copy of the job, which the stores below cannot alias: read from the caller's, it would be read
        // again for every lane.
        const MagnitudeJob j = job;
        const Normalisation range = j.range;
        uint8_t* bytes = j.bytes;
        float* out = j.out;
        size_t i = 0;
        for (const size_t count = j.count; i + N <= count; i += N) {
            const typename L::F r = L::sqrt(powers<typename L::F, Power>(j, i));
            bytes ? L::narrow(bytes + i, L::toInt(range(r))) : L::store(out + i, r);
        }
        at = i;
    }
    template <int N> static void run(const MagnitudeJob& j) {
        size_t i = 0;
        withPower<RootsLanes, N>(j, i);
        for (; i < j.count; ++i) {
            const float r = std::sqrt(powers<float, 0>(j, i));
            j.bytes ? void(j.bytes[i] = heldByte(j.range(r))) : void(j.out[i] = r);
        }
    }
};

struct NormaliseLanes {
    template <int N> static void run(const NormaliseJob& j) {
        using L = lanes::Of<N>;
        size_t i = 0;
        for (; i + N <= j.count; i += N) {
            const typename L::F v = j.range(L::load(j.values + i));
            j.bytes ? L::narrow(j.bytes + i, L::toInt(v)) : L::store(j.values + i, v);
        }
        for (; i < j.count; ++i) {
            const float v = j.range(j.values[i]);
            j.bytes ? void(j.bytes[i] = heldByte(v)) : void(j.values[i] = v);
        }
    }
};

} // namespace

void products(simd::Level level, const ProductsJob& job) {
    lanes::runKernel<ProductsLanes>(level, job);
}

void extremes(simd::Level level, const MagnitudeJob& job) {
    lanes::runKernel<ExtremesLanes>(level, job);
}

void roots(simd::Level level, const MagnitudeJob& job) {
    lanes::runKernel<RootsLanes>(level, job);
}

void normalise(simd::Level level, const NormaliseJob& job) {
    lanes::runKernel<NormaliseLanes>(level, job);
}

} // namespace limnex::gradient
