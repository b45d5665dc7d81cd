#include "layers/filters/LayerSharpen.h"

#include "engine/Filter.h"
#include "engine/ImageBuffers.h"
#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#define cimg_display 0
#include <CImg.h>

namespace limnex {

std::vector<kt::parameter_map_t> LayerSharpen::m_parameterDescriptors;
std::vector<kt::parameter_map_t> LayerSharpen::m_shockFilterDescriptors;

namespace {

void appendCommon(std::vector<kt::parameter_map_t>& list) {
    list.push_back(
        choiceDescriptor("Algorithm", "algorithm", "inverse_diffusion",
                         {{"Inverse diffusion", "inverse_diffusion"}, {"Shock filter", "shock_filter"}}));
    list.push_back(sliderDescriptor("Size", "size", 100.0f, 1.0f, 1000.0f));
}

// The inverse-diffusion velocity -left - right - up - down + 4 x centre of each colour byte (edges
// repeated), the range of the colour bytes and the largest |velocity|, which scale and clip the result.
struct VelocityRange {
    int low = 255, high = 0, largest = 0;
};

// Three rows of the picture (the outer ones repeated at the top and bottom) and the row written.
struct RowsJob {
    const uint8_t *up, *at, *down;
    uint8_t* out;
    size_t width, channels;
    VelocityRange* range;
    float scale, low, high;
};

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

// Lanes run over the inner bytes of pixels of three or four channels.
inline bool hasLanes(const RowsJob& j) {
    return (j.channels == 3 || j.channels == 4) && j.width > 2;
}

struct Gather {
    template <int N> static void run(const RowsJob& j) {
        using L = lanes::Of<N>;
        using I = typename L::I;
        VelocityRange& r = *j.range;
        const size_t s = j.channels, end = (j.width - 1) * s;
        size_t i = s;
        if (hasLanes(j)) {
            const I mask = L::colourLanes(s);
            I largest = I{}, low = L::splat(255), high = I{};
            for (; i + N <= end; i += N) {
                const I c = L::widen(j.at + i);
                const I v = 4 * c - L::widen(j.at + i - s) - L::widen(j.at + i + s) - L::widen(j.up + i) -
                            L::widen(j.down + i);
                largest = L::max(largest, L::pick(mask, L::max(v, -v), I{}));
                low = L::min(low, L::pick(mask, c, L::splat(255)));
                high = L::max(high, L::pick(mask, c, I{}));
            }
            for (int l = 0; l < N; ++l) {
                r.largest = std::max<int>(r.largest, largest[l]);
                r.low = std::min<int>(r.low, low[l]);
                r.high = std::max<int>(r.high, high[l]);
            }
        }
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
struct Apply {
    template <int N> static void run(const RowsJob& j) {
        using L = lanes::Of<N>;
        using I = typename L::I;
        using F = typename L::F;
        const size_t s = j.channels, end = (j.width - 1) * s;
        size_t i = s;
        if (hasLanes(j)) {
            const I mask = L::colourLanes(s);
            const F scale = L::splat(j.scale), low = L::splat(j.low), high = L::splat(j.high);
            for (; i + N <= end; i += N) {
                const I c = L::widen(j.at + i);
                const I v = 4 * c - L::widen(j.at + i - s) - L::widen(j.at + i + s) - L::widen(j.up + i) -
                            L::widen(j.down + i);
                F f = L::toFloat(v) * scale + L::toFloat(c);
                f = L::pick(f < low, low, L::pick(high < f, high, f));
                L::narrow(j.out + i, L::pick(mask, L::toInt(f), c));
            }
        }
        eachRemainingByte(
            j, i,
            [&](size_t e, size_t left, size_t right) {
                const float v = float(velocity(j, e, left, right)) * j.scale + float(j.at[e]);
                j.out[e] = static_cast<unsigned char>(v < j.low ? j.low : (v > j.high ? j.high : v));
            },
            [&](size_t e) { j.out[e] = j.at[e]; });
    }
};

// One pass over rows of the picture: the source rows and the row written come from `from` and `to`.
template <typename Kernel> struct SharpenRows : FilterFunctor {
    const uint8_t* m_from;
    uint8_t* m_to;
    simd::Level m_level = simd::level();
    VelocityRange m_range;
    float m_scale = 0.0f, m_low = 0.0f, m_high = 0.0f;
    SharpenRows(const uint8_t* from, uint8_t* to, int channels)
        : FilterFunctor(nullptr, channels), m_from(from), m_to(to) {}
    void row(int y, int, int, size_t) {
        const size_t rowBytes = size_t(m_width) * size_t(m_channels);
        RowsJob job{m_from + size_t(y > 0 ? y - 1 : 0) * rowBytes,
                    m_from + size_t(y) * rowBytes,
                    m_from + size_t(y + 1 < m_height ? y + 1 : y) * rowBytes,
                    m_to + size_t(y) * rowBytes,
                    size_t(m_width),
                    size_t(m_channels),
                    &m_range,
                    m_scale,
                    m_low,
                    m_high};
        // The gathering pass keeps the row as it was: the second pass reads its neighbours from there.
        if (std::is_same<Kernel, Gather>::value) std::memcpy(job.out, job.at, rowBytes);
        lanes::runKernel<Kernel>(m_level, job);
    }
    void combine(const FilterFunctor& other, int) override {
        const auto& o = static_cast<const SharpenRows&>(other);
        m_range.low = std::min(m_range.low, o.m_range.low);
        m_range.high = std::max(m_range.high, o.m_range.high);
        m_range.largest = std::max(m_range.largest, o.m_range.largest);
    }
};

} // namespace

std::vector<kt::parameter_map_t>& LayerSharpen::inverseDiffusionDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        appendCommon(m_parameterDescriptors);
    }
    return m_parameterDescriptors;
}

std::vector<kt::parameter_map_t>& LayerSharpen::shockFilterDescriptors() {
    if (m_shockFilterDescriptors.empty()) {
        m_shockFilterDescriptors = LayerFilter::getParameterDescriptors();
        appendCommon(m_shockFilterDescriptors);
        m_shockFilterDescriptors.push_back(sliderDescriptor("Edge", "edge", 1.0f, 0.0f, 50.0f));
        m_shockFilterDescriptors.push_back(sliderDescriptor("Alpha", "alpha", 0.0f, 0.0f, 50.0f));
        m_shockFilterDescriptors.push_back(sliderDescriptor("Sigma", "sigma", 0.0f, 0.0f, 500.0f));
    }
    return m_shockFilterDescriptors;
}

std::vector<kt::parameter_map_t>& LayerSharpen::getParameterDescriptors() {
    kt::get_param("algorithm", m_parameters, m_algorithm);
    return m_algorithm == "shock_filter" ? shockFilterDescriptors() : inverseDiffusionDescriptors();
}

bool LayerSharpen::requireNewDescriptors(const kt::parameter_map_t& parameters) const {
    std::string algorithm;
    kt::get_param("algorithm", parameters, algorithm);
    return algorithm != m_algorithm;
}

LayerSharpen::LayerSharpen(int id) : LayerFilter(id), m_algorithm("inverse_diffusion") {
    m_type = kType;
    makeDefaultParameters(getParameterDescriptors());
}

int LayerSharpen::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    // The shock filter's list holds every parameter either algorithm reads.
    const kt::parameter_map_t parameters = parametersInRange(shockFilterDescriptors());
    std::string algorithm;
    kt::get_param("algorithm", parameters, algorithm);
    const float amplitude = getRelativeDimension("size", parameters, image, 1.0f);
    const float alpha = getRelativeDimension("alpha", parameters, image, 0.0f);
    const float sigma = getRelativeDimension("sigma", parameters, image, 0.0f);
    float edge = 1.0f;
    kt::get_param("edge", parameters, edge);

    if (algorithm != "shock_filter" && image->channels >= 3) {
        // Inverse diffusion in two parallel passes over rows: the ranges the velocity is scaled and clipped
        // to, keeping a copy of the picture, then the sharpened bytes from that copy.
        Image original(image->width, image->height, image->channels, imagebuffers::take(image->byteCount()));
        Filter<SharpenRows<Gather>> gather(image->width, image->height,
                                           SharpenRows<Gather>(image->data, original.data, image->channels));
        gather.doWork();
        const VelocityRange& found = gather.m_functor.m_range;
        if (found.largest > 0) {
            SharpenRows<Apply> rows(original.data, image->data, image->channels);
            rows.m_scale = amplitude / float(found.largest);
            rows.m_low = float(found.low);
            rows.m_high = float(found.high);
            Filter<SharpenRows<Apply>> apply(image->width, image->height, rows);
            apply.doWork();
        }
        return 1;
    }
    cimg_library::CImg<unsigned char> planes;
    image->getRGB(planes);
    planes.sharpen(amplitude, algorithm == "shock_filter", edge, alpha, sigma);
    image->setRGB(planes);
    return 1;
}

} // namespace limnex
