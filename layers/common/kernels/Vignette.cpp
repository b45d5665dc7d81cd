#include "layers/common/kernels/Vignette.h"

#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace limnex::vignette {

namespace {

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

struct FalloffJob {
    float* out;
    int first, count;
    float centerX, dy2, reach, power;
};

struct FalloffLanes {
    template <int N> static typename lanes::Of<N>::D cosineNearZero(const typename lanes::Of<N>::D& a) {
        const typename lanes::Of<N>::D u = a * a;
        typename lanes::Of<N>::D sum = typename lanes::Of<N>::D{} + kCosine.c[14];
        for (int k = 13; k >= 0; --k)
            sum = sum * u + kCosine.c[k];
        return sum;
    }

    // cos(a)^4 for N arguments a = sqrt(s) / reach x power, bit for bit as the library's cosine gives it.
    template <int N>
    static typename lanes::Of<N>::F falloff(const typename lanes::Of<N>::F& s, const FalloffJob& j) {
        using L = lanes::Of<N>;
        using F = typename L::F;
        using I = typename L::I;
        using D = typename L::D;
        using Long = typename L::L;
        const F a = L::sqrt(s) / j.reach * j.power;
        const D exact = cosineNearZero<N>(__builtin_convertvector(a, D));
        F c = __builtin_convertvector(exact, F);
        // The float's unit in the last place, from its exponent; a power of two has a smaller one below it.
        const I bits = (I)c;
        const F ulp = (F)((bits & 0x7f800000) - (23 << 23));
        const Long magnitude = Long{} + int64_t(0x7fffffffffffffff);
        const D distance = (D)((Long)(exact - __builtin_convertvector(c, D)) & magnitude);
        const D halfUlp = __builtin_convertvector(ulp, D) * 0.5;
        // Near the midpoint between two floats, near zero (where the series' absolute error is no longer far
        // below an ulp), at a power of two (whose lower neighbour is closer) and outside 0..2 the library
        // decides. Near the midpoint, halfUlp - distance <= halfUlp x 2 x margin, is read from the sign of
        // the difference (a zero difference is +0), since double comparisons do not stay whole in the wider
        // forms; the conditions are summed, -1 each that holds (see lanes::Of::pick).
        const F slack = __builtin_convertvector(halfUlp * (2.0 * kMidpointMargin) - (halfUlp - distance), F);
        const I nearMidpoint = ~((I)slack >> 31);
        const I library = nearMidpoint + (a < 0.0f) + (a > kLaneArgumentLimit) + (a != a) +
                          ((bits & 0x7fffffff) < 0x38d1b717) /* 1e-4 */ + ((bits & 0x007fffff) == 0);
        for (int k = 0; k < N; ++k)
            if (library[k]) c[k] = std::cos(a[k]);
        return ((c * c) * c) * c;
    }

    // The falloff of columns first + i .. first + i + N - 1.
    template <int N> static void columns(const FalloffJob& j, int i) {
        using L = lanes::Of<N>;
        typename L::F steps;
        for (int k = 0; k < N; ++k)
            steps[k] = float(k);
        const typename L::F dx = (steps + float(j.first + i)) - j.centerX;
        L::store(j.out + i, falloff<N>(dx * dx + j.dy2, j));
    }

    template <int N> static void run(const FalloffJob& job) {
        // A copy of its own: the floats written cannot alias it, so its fields stay in registers.
        const FalloffJob j = job;
        int i = 0;
        for (; i + N <= j.count; i += N)
            columns<N>(j, i);
        for (; i < j.count; ++i)
            columns<1>(j, i);
    }
};

struct ScaleJob {
    unsigned char* pixels;
    int channels;
    const float* falloff;
    size_t count;
};

// The colour bytes of pixels scaled by their falloff, as a float product truncated and held to 255 (by the
// narrowing); alpha is scaled by 1, which gives it back, and further channels stay.
struct ScaleLanes {
    template <int N> static void scale(unsigned char* p, const typename lanes::Of<N>::F& factor) {
        using L = lanes::Of<N>;
        L::narrow(p, L::toInt(L::toFloat(L::widen(p)) * factor));
    }

    // N pixels a step, each N-byte part of their bytes with the factors of its pixels.
    template <int N, int Channels> static size_t pixels(const ScaleJob& j) {
        using L = lanes::Of<N>;
        typename L::I index[Channels];
        for (int k = 0; k < Channels; ++k)
            index[k] = L::pixelOfByte(k, Channels);
        const typename L::I colour = L::colourLanes(Channels);
        size_t i = 0;
        for (; i + N <= j.count; i += N) {
            const typename L::F f = L::load(j.falloff + i);
            unsigned char* p = j.pixels + i * Channels;
            for (int k = 0; k < Channels; ++k)
                scale<N>(p + k * N, L::pick(colour, L::permute(f, index[k]), L::splat(1.0f)));
        }
        return i;
    }

    template <int N> static void run(const ScaleJob& job) {
        const ScaleJob j = job;
        size_t i = 0;
        if (N > 1 && j.channels == 3) i = pixels<N, 3>(j);
        if (N > 1 && j.channels == 4) i = pixels<N, 4>(j);
        const int colours = std::min(j.channels, 3);
        for (; i < j.count; ++i)
            for (int k = 0; k < colours; ++k)
                scale<1>(j.pixels + i * size_t(j.channels) + size_t(k), lanes::Of<1>::splat(j.falloff[i]));
    }
};

} // namespace

void rowFalloffFor(float* out, int first, int count, float centerX, float dy2, float reach, float power) {
    lanes::runKernel<FalloffLanes>(simd::level(), FalloffJob{out, first, count, centerX, dy2, reach, power});
}

void expandMirror(const float* mirror, size_t firstRight, size_t width, float* falloff) {
    std::copy(mirror, mirror + (width - firstRight), falloff + firstRight);
    const float* pastLeftEdge = mirror + (width - firstRight + 1);
    std::reverse_copy(pastLeftEdge - firstRight, pastLeftEdge, falloff);
}

void applyFalloff(unsigned char* pixels, int channels, const float* falloff, size_t count) {
    lanes::runKernel<ScaleLanes>(simd::level(), ScaleJob{pixels, channels, falloff, count});
}

} // namespace limnex::vignette
