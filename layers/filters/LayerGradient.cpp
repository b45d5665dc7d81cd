#include "layers/filters/LayerGradient.h"

#include "engine/Filter.h"
#include "layers/filters/LayerFilter.h"
#include "params/MathTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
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

// CImg's linear normalisation to 0..255 of values between low and high: a constant image becomes 0, one
// already spanning 0..255 stays as it is.
struct Normalisation {
    float low = 0.0f, high = 0.0f;
    float operator()(float v) const {
        if (low == high) return 0.0f;
        if (low == 0.0f && high == 255.0f) return v;
        return (v - low) / (high - low) * 255.0f + 0.0f;
    }
};

// Smallest and largest value that a pass wrote, merged over the workers.
struct RangeFunctor : FilterFunctor {
    float m_low = std::numeric_limits<float>::infinity();
    float m_high = -std::numeric_limits<float>::infinity();
    RangeFunctor() : FilterFunctor(nullptr, 0) {}
    void keep(float v) {
        m_low = std::min(m_low, v);
        m_high = std::max(m_high, v);
    }
    void combine(const FilterFunctor& other, int) override {
        const auto& o = static_cast<const RangeFunctor&>(other);
        m_low = std::min(m_low, o.m_low);
        m_high = std::max(m_high, o.m_high);
    }
    Normalisation normalisation() const { return Normalisation{m_low, m_high}; }
};

// sqrt(Gx^power + Gy^power) of CImg's rotation-invariant 3 x 3 gradient (edges repeated) for each plane of
// an interleaved image, into float planes. CImg leaves out the axis of a side one pixel long.
struct MagnitudeRows : RangeFunctor {
    const unsigned char* m_source;
    int m_stride, m_planes;
    float* m_out;
    int m_power;
    float m_a = float(0.25f * (2 - std::sqrt(2.f))), m_b = float(0.5f * (std::sqrt(2.f) - 1));

    MagnitudeRows(const unsigned char* source, int stride, int planes, float* out, int power)
        : m_source(source), m_stride(stride), m_planes(planes), m_out(out), m_power(power) {}

    float raise(float v) const {
        if (m_power == 2) return v * v;
        if (m_power == 4) return v * v * v * v;
        return std::pow(v, float(m_power));
    }

    void row(int y, int, int, size_t) {
        const int w = m_width, h = m_height;
        const bool hasX = w > 1, hasY = h > 1;
        const size_t plane = size_t(w) * size_t(h);
        const size_t stride = size_t(m_stride);
        const unsigned char* up = m_source + size_t(y > 0 ? y - 1 : 0) * size_t(w) * stride;
        const unsigned char* at = m_source + size_t(y) * size_t(w) * stride;
        const unsigned char* down = m_source + size_t(y + 1 < h ? y + 1 : y) * size_t(w) * stride;
        const float a = m_a, b = m_b;
        for (int c = 0; c < m_planes; ++c) {
            const size_t sc = size_t(std::min(c, m_stride - 1));
            float* out = m_out + size_t(c) * plane + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const size_t p = size_t(x > 0 ? x - 1 : 0) * stride + sc, q = size_t(x) * stride + sc,
                             n = size_t(x + 1 < w ? x + 1 : x) * stride + sc;
                const float Ipp = up[p], Ipc = at[p], Ipn = down[p], Icp = up[q], Icn = down[q], Inp = up[n],
                            Inc = at[n], Inn = down[n];
                float m = 0.0f;
                if (hasX) m = raise(-a * Ipp - b * Ipc - a * Ipn + a * Inp + b * Inc + a * Inn);
                if (hasY) {
                    const float gy = raise(-a * Ipp - b * Icp - a * Inp + a * Ipn + b * Icn + a * Inn);
                    m = hasX ? m + gy : gy;
                }
                m = std::sqrt(m);
                out[x] = m;
                keep(m);
            }
        }
    }
};

// Colour and depth magnitudes, each normalised, summed in place of the colour's (the depth's one plane
// added to every colour plane).
struct SumRows : RangeFunctor {
    float* m_colour;
    const float* m_depth;
    int m_planes;
    Normalisation m_colourRange, m_depthRange;
    SumRows(float* colour, const float* depth, int planes, Normalisation colourRange, Normalisation depthRange)
        : m_colour(colour), m_depth(depth), m_planes(planes), m_colourRange(colourRange),
          m_depthRange(depthRange) {}
    void row(int y, int, int, size_t) {
        const size_t plane = size_t(m_width) * size_t(m_height), first = size_t(y) * size_t(m_width);
        for (int c = 0; c < m_planes; ++c)
            for (size_t i = first; i < first + size_t(m_width); ++i) {
                float& v = m_colour[size_t(c) * plane + i];
                v = m_colourRange(v) + m_depthRange(m_depth[i]);
                keep(v);
            }
    }
};

// The normalised planes as bytes into the result's colour channels: each plane its channel (one plane
// into all), or with grayscale the mean of the three.
struct ByteRows : FilterFunctor {
    const float* m_planes;
    int m_count;
    Normalisation m_range;
    bool m_grayscale;
    ByteRows(unsigned char* data, int channels, const float* planes, int count, Normalisation range,
             bool grayscale)
        : FilterFunctor(data, channels), m_planes(planes), m_count(count), m_range(range),
          m_grayscale(grayscale) {}
    unsigned char byte(int c, size_t i) const {
        return static_cast<unsigned char>(m_range(m_planes[size_t(c) * size_t(m_width) * size_t(m_height) + i]));
    }
    void row(int y, int, int, size_t) {
        const size_t first = size_t(y) * size_t(m_width), channels = size_t(m_channels);
        const int colour = std::min(m_channels, 3);
        for (size_t i = first; i < first + size_t(m_width); ++i) {
            unsigned char value[3];
            for (int c = 0; c < 3; ++c)
                value[c] = byte(std::min(c, m_count - 1), i);
            if (m_grayscale && m_count == 3)
                value[0] = value[1] = value[2] =
                    static_cast<unsigned char>((unsigned(value[0]) + value[1] + value[2]) / 3);
            for (int c = 0; c < colour; ++c)
                m_data[i * channels + size_t(c)] = value[m_grayscale ? 0 : c];
        }
    }
};

// The magnitude planes of one source and their range.
Normalisation magnitude(const unsigned char* source, int stride, int planes, int width, int height, int power,
                        std::vector<float>& out) {
    out.resize(size_t(planes) * size_t(width) * size_t(height));
    Filter<MagnitudeRows> pass(width, height, MagnitudeRows(source, stride, planes, out.data(), power));
    pass.doWork();
    return pass.m_functor.normalisation();
}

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
    result.reset(new Image(width, height, kt::math::vec4<float>(0.0f, 0.0f, 0.0f, 1.0f), alpha));

    const bool useColour = mode == "color" || mode == "color_depth";
    const bool useDepth = (mode == "depth" || mode == "color_depth") && depth;
    if ((!useColour && !useDepth) || !source->data || width < 1 || height < 1) return 2;

    // Each pass a parallel loop over rows: the magnitudes with their range, the sum of colour and depth
    // with its range, then the bytes.
    std::vector<float> colour, depthPlane;
    const float* planes = nullptr;
    int planeCount = 0;
    Normalisation range;
    if (useColour) {
        range = magnitude(source->data, source->channels, 3, width, height, power, colour);
        planes = colour.data();
        planeCount = 3;
    }
    if (useDepth) {
        const Normalisation depthRange = magnitude(depth, 1, 1, width, height, power, depthPlane);
        if (useColour) {
            Filter<SumRows> sum(width, height, SumRows(colour.data(), depthPlane.data(), 3, range, depthRange));
            sum.doWork();
            range = sum.m_functor.normalisation();
        } else {
            range = depthRange;
            planes = depthPlane.data();
            planeCount = 1;
        }
    }
    Filter<ByteRows> bytes(width, height,
                           ByteRows(result->data, result->channels, planes, planeCount, range, grayscale));
    bytes.doWork();
    return 0;
}

} // namespace limnex
