#include "layers/filters/LayerGradient.h"

#include "engine/Filter.h"
#include "engine/ImageBuffers.h"
#include "layers/filters/LayerFilter.h"
#include "engine/simd/Lanes.h"
#include "params/MathTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace limnex {

std::vector<kt::parameter_map_t> LayerGradient::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerGradient::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors.push_back(sliderDescriptor("Power", "power", 2, 2, 10));
        m_parameterDescriptors.push_back(choiceDescriptor(
            "Mode", "mode", "color",
            {{"Color only", "color"}, {"Depth only", "depth"}, {"Color and depth", "color_depth"}}));
        m_parameterDescriptors.push_back(boolDescriptor("Grayscale", "grayscale", false, true));
    }
    return m_parameterDescriptors;
}

namespace {

// CImg's weights of its rotation-invariant 3 x 3 gradient.
const float kA = float(0.25f * (2 - std::sqrt(2.f))), kB = float(0.5f * (std::sqrt(2.f) - 1));

// CImg's linear normalisation to 0..255 of values between low and high: a constant image becomes 0, one
// already spanning 0..255 stays as it is.
// Works on one float or a vector of them.
struct Normalisation {
    float low = 0.0f, high = 0.0f;
    template <typename V> inline __attribute__((always_inline)) V operator()(const V& v) const {
        if (low == high) return V{};
        if (low == 0.0f && high == 255.0f) return v;
        return (v - low) / (high - low) * 255.0f + 0.0f;
    }
};

// Whether byte i of a row of pixels `channels` bytes wide is a colour byte (alpha is not).
inline bool isColour(size_t i, size_t channels) {
    return channels != 4 || i % 4 != 3;
}

// The lane helpers below are inlined wherever they are used, so wide vectors never cross a call.
template <typename V> inline __attribute__((always_inline)) V loadAs(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a x I and b x I of each byte of a source row, with the first and last pixel once more beyond each end
// (edges repeated), so that every pixel reads its neighbours at the same offsets.
struct ProductsJob {
    const uint8_t* source;
    size_t count, channels;
    float *a, *b;
};

struct Products {
    template <int N> static void run(const ProductsJob& j) {
        using L = lanes::Of<N>;
        const size_t s = j.channels;
        float* a = j.a + s;
        float* b = j.b + s;
        size_t i = 0;
        for (; i + N <= j.count; i += N) {
            const typename L::F v = L::toFloat(L::widen(j.source + i));
            L::store(a + i, kA * v);
            L::store(b + i, kB * v);
        }
        for (; i < j.count; ++i) {
            const float v = j.source[i];
            a[i] = kA * v;
            b[i] = kB * v;
        }
        for (size_t c = 0; c < s; ++c) {
            j.a[c] = a[c], j.b[c] = b[c];
            a[j.count + c] = a[j.count - s + c], b[j.count + c] = b[j.count - s + c];
        }
    }
};

// One row of magnitudes from the products of the rows above, at and below it: their range, their square
// roots, or those normalised to bytes.
struct MagnitudeJob {
    const float *aUp, *bUp, *bAt, *aDown, *bDown;
    size_t count, channels;
    int power;
    bool hasX, hasY;
    float *low, *high;
    float* out;
    Normalisation range;
    uint8_t* bytes;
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
struct Extremes {
    template <int N, int Power, bool WithAlpha, typename F>
    static void loop(const MagnitudeJob& j, size_t& at, F& lowest, F& highest) {
        using L = lanes::Of<N>;
        const F infinity = L::splat(std::numeric_limits<float>::infinity());
        const typename L::I mask = L::colourLanes(j.channels);
        F low = lowest, high = highest;
        size_t i = 0;
        for (const size_t count = j.count; i + N <= count; i += N) {
            const F m = powers<F, Power>(j, i);
            low = L::min(low, WithAlpha ? L::pick(mask, m, infinity) : m);
            high = L::max(high, WithAlpha ? L::pick(mask, m, -infinity) : m);
        }
        lowest = low, highest = high, at = i;
    }
    template <int N, int Power, typename F>
    static void lanes(const MagnitudeJob& j, size_t& at, F& low, F& high) {
        j.channels == 4 ? loop<N, Power, true>(j, at, low, high) : loop<N, Power, false>(j, at, low, high);
    }
    template <int N> static void run(const MagnitudeJob& j) {
        using L = lanes::Of<N>;
        using F = typename L::F;
        F low = L::splat(std::numeric_limits<float>::infinity()), high = -low;
        size_t i = 0;
        withPower<Extremes, N>(j, i, low, high);
        for (int l = 0; l < N; ++l) {
            *j.low = std::min(*j.low, low[l]);
            *j.high = std::max(*j.high, high[l]);
        }
        for (; i < j.count; ++i)
            if (isColour(i, j.channels)) {
                const float m = powers<float, 0>(j, i);
                *j.low = std::min(*j.low, m);
                *j.high = std::max(*j.high, m);
            }
    }
};

// The magnitudes of the row: square roots as floats into out, or normalised to bytes.
struct Roots {
    template <int N, int Power> static void lanes(const MagnitudeJob& j, size_t& at) {
        using L = lanes::Of<N>;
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
        withPower<Roots, N>(j, i);
        for (; i < j.count; ++i) {
            const float r = std::sqrt(powers<float, 0>(j, i));
            j.bytes ? void(j.bytes[i] = static_cast<unsigned char>(j.range(r))) : void(j.out[i] = r);
        }
    }
};

// Normalised values of a row, as floats in place or as bytes.
struct NormaliseJob {
    float* values;
    size_t count;
    Normalisation range;
    uint8_t* bytes;
};

struct Normalise {
    template <int N> static void run(const NormaliseJob& j) {
        using L = lanes::Of<N>;
        size_t i = 0;
        for (; i + N <= j.count; i += N) {
            const typename L::F v = j.range(L::load(j.values + i));
            j.bytes ? L::narrow(j.bytes + i, L::toInt(v)) : L::store(j.values + i, v);
        }
        for (; i < j.count; ++i) {
            const float v = j.range(j.values[i]);
            j.bytes ? void(j.bytes[i] = static_cast<unsigned char>(v)) : void(j.values[i] = v);
        }
    }
};

// Interleaved bytes, `channels` a pixel.
struct Source {
    const uint8_t* data = nullptr;
    size_t channels = 0;
};

// The products of the three source rows around the one worked on, each kept while the next row still
// needs it.
struct RowProducts {
    std::vector<float> a[3], b[3];
    int held[3] = {-1, -1, -1};

    MagnitudeJob job(const Source& source, int width, int height, int y, int power, simd::Level level) {
        const size_t count = size_t(width) * source.channels;
        int slot[3];
        for (int k = 0; k < 3; ++k) {
            const int r = std::min(std::max(y - 1 + k, 0), height - 1);
            slot[k] = r % 3;
            if (held[slot[k]] == r) continue;
            std::vector<float>&ar = a[slot[k]], &br = b[slot[k]];
            ar.resize(count + 2 * source.channels);
            br.resize(count + 2 * source.channels);
            lanes::runKernel<Products>(level, ProductsJob{source.data + size_t(r) * count, count,
                                                          source.channels, ar.data(), br.data()});
            held[slot[k]] = r;
        }
        MagnitudeJob j{};
        j.aUp = a[slot[0]].data(), j.bUp = b[slot[0]].data(), j.bAt = b[slot[1]].data();
        j.aDown = a[slot[2]].data(), j.bDown = b[slot[2]].data();
        j.count = count, j.channels = source.channels, j.power = power;
        j.hasX = width > 1, j.hasY = height > 1;
        return j;
    }
};

// A worker's rows; a copy starts empty, so handing a functor to a worker copies no rows.
struct Scratch {
    RowProducts colour, depth;
    std::vector<float> values, depthValues;
    std::vector<uint8_t> bytes;
    Scratch() = default;
    Scratch(const Scratch&) {}
    Scratch& operator=(const Scratch&) { return *this; }
};

// Passes over rows of the magnitudes of the colour, of the depth, or of both: each pass computes them
// again from the bytes, which costs less than keeping float planes.
struct MagnitudeRows : FilterFunctor {
    Source m_colour, m_depth;
    int m_power;
    Normalisation m_colourRange, m_depthRange;
    simd::Level m_level = simd::level();
    Scratch m_scratch;

    MagnitudeRows(Source colour, Source depth, int power)
        : FilterFunctor(nullptr, 0), m_colour(colour), m_depth(depth), m_power(power) {}

    // Bytes a pixel of the rows values() gives.
    size_t channels() const { return m_colour.data ? m_colour.channels : 1; }

    MagnitudeJob job(bool colour, int y) {
        return colour ? m_scratch.colour.job(m_colour, m_width, m_height, y, m_power, m_level)
                      : m_scratch.depth.job(m_depth, m_width, m_height, y, m_power, m_level);
    }

    // The magnitudes of row y of one source.
    float* roots(bool colour, int y, std::vector<float>& out) {
        MagnitudeJob j = job(colour, y);
        out.resize(j.count);
        j.out = out.data();
        lanes::runKernel<Roots>(m_level, j);
        return out.data();
    }

    // Row y of the colour and depth magnitudes normalised and summed (the depth's one value added to each
    // colour byte of its pixel).
    float* sums(int y) {
        float* colour = roots(true, y, m_scratch.values);
        float* depth = roots(false, y, m_scratch.depthValues);
        const size_t s = m_colour.channels, count = size_t(m_width) * s;
        lanes::runKernel<Normalise>(m_level, NormaliseJob{colour, count, m_colourRange, nullptr});
        lanes::runKernel<Normalise>(m_level, NormaliseJob{depth, size_t(m_width), m_depthRange, nullptr});
        for (size_t i = 0; i < count; ++i)
            colour[i] += depth[i / s];
        return colour;
    }
};

// The smallest and largest value of a pass, merged over the workers.
struct Range {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    void merge(const Range& o) {
        low = std::min(low, o.low);
        high = std::max(high, o.high);
    }
};

// The range of one source's magnitudes (Gx^power + Gy^power, to be square-rooted), the source given as
// the colour.
struct ExtremeRows : MagnitudeRows {
    Range m_range;
    using MagnitudeRows::MagnitudeRows;
    void row(int y, int, int, size_t) {
        MagnitudeJob j = job(true, y);
        j.low = &m_range.low;
        j.high = &m_range.high;
        lanes::runKernel<Extremes>(m_level, j);
    }
    void combine(const FilterFunctor& other, int) override {
        m_range.merge(static_cast<const ExtremeRows&>(other).m_range);
    }
};

// The range of the sums of the normalised colour and depth magnitudes.
struct SumRows : MagnitudeRows {
    Range m_range;
    using MagnitudeRows::MagnitudeRows;
    void row(int y, int, int, size_t) {
        const float* v = sums(y);
        const size_t s = channels(), count = size_t(m_width) * s;
        for (size_t i = 0; i < count; ++i)
            if (isColour(i, s)) {
                m_range.low = std::min(m_range.low, v[i]);
                m_range.high = std::max(m_range.high, v[i]);
            }
    }
    void combine(const FilterFunctor& other, int) override {
        m_range.merge(static_cast<const SumRows&>(other).m_range);
    }
};

// The normalised magnitudes (or sums) as bytes into the result's colour channels: each channel its own
// (the one of a single plane into all), or with grayscale the mean of the three; then the alpha bytes
// when the result has them.
struct ByteRows : MagnitudeRows {
    uint8_t* m_result;
    const uint8_t* m_alpha;
    Normalisation m_range;
    bool m_grayscale;
    ByteRows(Source colour, Source depth, int power, uint8_t* result, const uint8_t* alpha, bool grayscale)
        : MagnitudeRows(colour, depth, power), m_result(result), m_alpha(alpha), m_grayscale(grayscale) {}
    void row(int y, int, int, size_t) {
        const size_t w = size_t(m_width), s = channels(), count = w * s, rc = m_alpha ? 4 : 3;
        uint8_t* out = m_result + size_t(y) * w * rc;
        const bool direct = s == 3 && rc == 3 && !m_grayscale;
        m_scratch.bytes.resize(direct ? 0 : count);
        uint8_t* bytes = direct ? out : m_scratch.bytes.data();
        if (m_colour.data && m_depth.data) {
            lanes::runKernel<Normalise>(m_level, NormaliseJob{sums(y), count, m_range, bytes});
        } else {
            MagnitudeJob j = job(m_colour.data != nullptr, y);
            j.range = m_range;
            j.bytes = bytes;
            lanes::runKernel<Roots>(m_level, j);
        }
        if (direct) return;
        const uint8_t* in = bytes;
        const uint8_t* alpha = m_alpha ? m_alpha + size_t(y) * w : nullptr;
        const size_t green = std::min<size_t>(1, s - 1), blue = std::min<size_t>(2, s - 1);
        for (size_t x = 0; x < w; ++x, in += s, out += rc) {
            uint8_t r = in[0], g = in[green], b = in[blue];
            if (m_grayscale) r = g = b = static_cast<uint8_t>((unsigned(r) + g + b) / 3);
            out[0] = r, out[1] = g, out[2] = b;
            if (alpha) out[3] = alpha[x];
        }
    }
};

} // namespace

int LayerGradient::getGradient(boost::shared_ptr<Image> source, const unsigned char* depth,
                               const unsigned char* alpha, const kt::parameter_map_t& parameters,
                               boost::shared_ptr<Image>& result) const {
    int power = 2;
    std::string mode = "color";
    bool grayscale = false;
    kt::get_param("power", parameters, power);
    kt::get_param("mode", parameters, mode);
    kt::get_param("grayscale", parameters, grayscale);
    // A power from an edited file is held to the descriptor's 2..10, where the raised components stay finite;
    // an even power keeps every one of them non-negative.
    power = std::min(std::max(power, 2), 10) / 2 * 2;

    const int width = source->width, height = source->height;
    const bool useColour = mode == "color" || mode == "color_depth";
    const bool useDepth = (mode == "depth" || mode == "color_depth") && depth;
    if ((!useColour && !useDepth) || !source->data || width < 1 || height < 1) {
        result.reset(new Image(width, height, kt::math::vec4<float>(0.0f, 0.0f, 0.0f, 1.0f), alpha));
        return 2;
    }
    // Every byte of the result is written below.
    const int channels = alpha ? 4 : 3;
    result.reset(
        new Image(width, height, channels, imagebuffers::take(Image::byteCount(width, height, channels))));

    // The colour planes are the first three channels (the last standing in for missing ones); a picture of
    // more than four channels is repacked into three.
    Source colour, depthSource;
    Image packed;
    if (useColour) {
        colour = Source{source->data, size_t(source->channels)};
        if (source->channels > 4) {
            packed = Image(width, height, 3, 0);
            const size_t s = size_t(source->channels);
            for (size_t i = 0; i < source->pixelCount(); ++i)
                std::memcpy(packed.data + i * 3, source->data + i * s, 3);
            colour = Source{packed.data, 3};
        }
    }
    if (useDepth) depthSource = Source{depth, 1};

    // Each pass a parallel loop over rows: the range of each source's magnitudes, the range of their
    // normalised sum when there are two, then the bytes.
    auto extremes = [&](const Source& from) {
        Filter<ExtremeRows> pass(width, height, ExtremeRows(from, Source{}, power));
        pass.doWork();
        return Normalisation{std::sqrt(pass.m_functor.m_range.low), std::sqrt(pass.m_functor.m_range.high)};
    };
    ByteRows bytes(colour, depthSource, power, result->data, alpha, grayscale);
    if (useColour && useDepth) {
        SumRows sum(colour, depthSource, power);
        sum.m_colourRange = bytes.m_colourRange = extremes(colour);
        sum.m_depthRange = bytes.m_depthRange = extremes(depthSource);
        Filter<SumRows> pass(width, height, sum);
        pass.doWork();
        bytes.m_range = Normalisation{pass.m_functor.m_range.low, pass.m_functor.m_range.high};
    } else {
        bytes.m_range = extremes(useColour ? colour : depthSource);
    }
    Filter<ByteRows> pass(width, height, bytes);
    pass.doWork();
    return 0;
}

} // namespace limnex
