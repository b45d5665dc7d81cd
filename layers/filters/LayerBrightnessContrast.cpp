/*
 * Adjusts brightness and contrast in two passes over the same image. The first sums the bytes of
 * each channel, with combine merging the workers' sums, and averageBytes turns the totals into
 * means. The second builds one table per colour channel around those means and rewrites the pixels
 * through it. The first pass must be finished before the second is set up, since the tables depend
 * on the means of the unchanged image.
 */
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/common/kernels/BrightnessSums.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerBrightnessContrast::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerBrightnessContrast::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        // The defaults, brightness 0 and contrast 1, leave each byte as it was, whatever the
        // average is.
        m_parameterDescriptors.push_back(sliderDescriptor("Brightness", "brightness", 0.0f, -255.0f, 255.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Contrast", "contrast", 1.0f, 0.0f, 5.0f));
    }
    return m_parameterDescriptors;
}

// The sums are 64 bits wide because 32 bits would overflow after about 16.8 million pixels of
// value 255.
FilterFunctorGetAverage::FilterFunctorGetAverage(unsigned char* data, int channels)
    : FilterFunctor(data, channels), m_sums(size_t(channels), 0) {}

void FilterFunctorGetAverage::operator()(int, int, size_t index) {
    const unsigned char* pixel = m_data + index * size_t(m_channels);
    for (int c = 0; c < m_channels; ++c)
        m_sums[size_t(c)] += pixel[c];
}

void FilterFunctorGetAverage::row(int, int x0, int x1, size_t index0) {
    sumChannelBytes(m_data + index0 * size_t(m_channels), size_t(x1 - x0), m_channels, m_sums.data());
}

// The cast is unchecked, so other must be a FilterFunctorGetAverage, with at least as many
// channels as this one.
void FilterFunctorGetAverage::combine(const FilterFunctor& other, int) {
    const auto& worker = static_cast<const FilterFunctorGetAverage&>(other);
    for (size_t c = 0; c < m_sums.size(); ++c)
        m_sums[c] += worker.m_sums[c];
}

std::vector<unsigned char> FilterFunctorGetAverage::averageBytes() const {
    // Negative sides count as zero, and an image without pixels gets averages of 0 instead of a
    // division by zero.
    const uint64_t pixels = uint64_t(m_width > 0 ? m_width : 0) * uint64_t(m_height > 0 ? m_height : 0);
    std::vector<unsigned char> averages(m_sums.size(), 0);
    if (pixels == 0) return averages;
    // A sum is at most 255 x pixels, so the quotient fits a byte. Three pixels that add up to 500
    // give 166.
    for (size_t c = 0; c < m_sums.size(); ++c)
        averages[c] = static_cast<unsigned char>(m_sums[c] / pixels);
    return averages;
}

FilterFunctorBrightnessContrast::FilterFunctorBrightnessContrast(unsigned char* data, int channels,
                                                                 const std::vector<unsigned char>& averages,
                                                                 float brightness, float contrast)
    : FilterFunctorChannelTable(data, channels), m_brightness(brightness), m_contrast(contrast) {
    // averages needs an entry for each colour channel. With average 100, contrast 2 and brightness
    // 10, byte 120 becomes 20 x 2 + 100 + 10 = 150, while byte 20 comes to -50 and is clamped to
    // 0.
    for (int c = 0; c < m_colorChannels; ++c) {
        const int average = averages[size_t(c)];
        for (int v = 0; v < 256; ++v)
            m_table[c][v] = clampToByte(float(v - average) * contrast + float(average) + brightness);
    }
}

LayerBrightnessContrast::LayerBrightnessContrast(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerBrightnessContrast::getParameterDescriptors());
}

int LayerBrightnessContrast::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float brightness = 0.0f, contrast = 0.0f;
    kt::get_param("brightness", parameters, brightness);
    kt::get_param("contrast", parameters, contrast);

    // First the average byte of every channel, then the adjustment around it.
    Filter<FilterFunctorGetAverage> average(image->width, image->height,
                                            FilterFunctorGetAverage(image->data, image->channels));
    // The pass over each row is so cheap that small bands would cost more in handing out than they
    // gain.
    average.m_minBandPixels = tableBandPixels();
    if (!average.doWork()) return fail("Unable to apply brightness, contrast filter");

    Filter<FilterFunctorBrightnessContrast> adjust(
        image->width, image->height,
        FilterFunctorBrightnessContrast(image->data, image->channels, average.m_functor.averageBytes(),
                                        brightness, contrast));
    adjust.m_minBandPixels = tableBandPixels();
    if (!adjust.doWork()) return fail("Unable to apply brightness, contrast filter");
    return 1;
}

} // namespace limnex
