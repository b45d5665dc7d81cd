#include "layers/filters/LayerSharpen.h"

#include "engine/Filter.h"

#include <algorithm>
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

// The inverse-diffusion velocity -left - right - up - down + 4 x centre of each colour channel (edges
// repeated), kept exactly as small integers, with the range of the bytes and the largest |velocity|.
struct VelocityRows : FilterFunctor {
    short* m_velocity;
    int m_low = 255, m_high = 0, m_largest = 0;
    VelocityRows(unsigned char* data, int channels, short* velocity)
        : FilterFunctor(data, channels), m_velocity(velocity) {}
    void row(int y, int, int, size_t) {
        const size_t w = size_t(m_width), channels = size_t(m_channels);
        const unsigned char* at = m_data + size_t(y) * w * channels;
        const unsigned char* up = m_data + size_t(y > 0 ? y - 1 : 0) * w * channels;
        const unsigned char* down = m_data + size_t(y + 1 < m_height ? y + 1 : y) * w * channels;
        short* out = m_velocity + size_t(y) * w * 3;
        for (size_t x = 0; x < w; ++x) {
            const size_t left = (x > 0 ? x - 1 : 0) * channels, centre = x * channels,
                         right = (x + 1 < w ? x + 1 : x) * channels;
            for (size_t c = 0; c < 3; ++c) {
                const int v = 4 * at[centre + c] - at[left + c] - at[right + c] - up[centre + c] -
                              down[centre + c];
                out[x * 3 + c] = short(v);
                m_largest = std::max(m_largest, v < 0 ? -v : v);
                m_low = std::min<int>(m_low, at[centre + c]);
                m_high = std::max<int>(m_high, at[centre + c]);
            }
        }
    }
    void combine(const FilterFunctor& other, int) override {
        const auto& o = static_cast<const VelocityRows&>(other);
        m_low = std::min(m_low, o.m_low);
        m_high = std::max(m_high, o.m_high);
        m_largest = std::max(m_largest, o.m_largest);
    }
};

// Adds the velocity scaled to the amplitude and clips to the picture's own range, in CImg's float steps.
struct SharpenRows : FilterFunctor {
    const short* m_velocity;
    float m_scale, m_low, m_high;
    SharpenRows(unsigned char* data, int channels, const short* velocity, float scale, int low, int high)
        : FilterFunctor(data, channels), m_velocity(velocity), m_scale(scale), m_low(float(low)),
          m_high(float(high)) {}
    void row(int y, int, int, size_t) {
        const size_t w = size_t(m_width), channels = size_t(m_channels);
        unsigned char* at = m_data + size_t(y) * w * channels;
        const short* velocity = m_velocity + size_t(y) * w * 3;
        for (size_t x = 0; x < w; ++x)
            for (size_t c = 0; c < 3; ++c) {
                const float v = float(velocity[x * 3 + c]) * m_scale + float(at[x * channels + c]);
                at[x * channels + c] = static_cast<unsigned char>(v < m_low ? m_low : (v > m_high ? m_high : v));
            }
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
        // Inverse diffusion in two parallel passes over rows: the velocity with the ranges it is scaled
        // and clipped to, then the sharpened bytes.
        std::vector<short> velocity(image->pixelCount() * 3);
        Filter<VelocityRows> gather(image->width, image->height,
                                    VelocityRows(image->data, image->channels, velocity.data()));
        gather.doWork();
        const VelocityRows& found = gather.m_functor;
        if (found.m_largest > 0) {
            Filter<SharpenRows> apply(image->width, image->height,
                                      SharpenRows(image->data, image->channels, velocity.data(),
                                                  amplitude / float(found.m_largest), found.m_low, found.m_high));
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
