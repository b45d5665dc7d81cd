#include "layers/common/LayerGradient.h"

#include "engine/Filter.h"
#include "engine/ImageBuffers.h"
#include "engine/simd/Level.h"
#include "layers/common/LayerFilter.h"
#include "layers/common/kernels/Gradient.h"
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

using gradient::isColour;
using gradient::MagnitudeJob;
using gradient::Normalisation;
using gradient::NormaliseJob;
using gradient::ProductsJob;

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
            gradient::products(level, ProductsJob{source.data + size_t(r) * count, count, source.channels,
                                                  ar.data(), br.data()});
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
        gradient::roots(m_level, j);
        return out.data();
    }

    // Row y of the colour and depth magnitudes normalised and summed (the depth's one value added to each
    // colour byte of its pixel).
    float* sums(int y) {
        float* colour = roots(true, y, m_scratch.values);
        float* depth = roots(false, y, m_scratch.depthValues);
        const size_t s = m_colour.channels, count = size_t(m_width) * s;
        gradient::normalise(m_level, NormaliseJob{colour, count, m_colourRange, nullptr});
        gradient::normalise(m_level, NormaliseJob{depth, size_t(m_width), m_depthRange, nullptr});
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
        gradient::extremes(m_level, j);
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
            gradient::normalise(m_level, NormaliseJob{sums(y), count, m_range, bytes});
        } else {
            MagnitudeJob j = job(m_colour.data != nullptr, y);
            j.range = m_range;
            j.bytes = bytes;
            gradient::roots(m_level, j);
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
