/*
 * Sharpens an image by one of two algorithms, chosen by the "algorithm" parameter. Inverse
 * diffusion on three or more channels runs here as two passes of SharpenRows: the first measures
 * the whole picture and copies it, the second sharpens from that copy using the measurements.
 * Other cases go through CImg. The descriptor list follows the algorithm too, and m_algorithm
 * remembers which list was last handed out.
 */
#include "layers/filters/LayerSharpen.h"

#include "engine/Filter.h"
#include "engine/ImageBuffers.h"
#include "engine/simd/Level.h"
#include "layers/common/kernels/Sharpen.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

// CImg reads this macro when it is included, so it must come first; 0 builds it without display
// support.
#define cimg_display 0
#include <CImg.h>

namespace limnex {

std::vector<kt::parameter_map_t> LayerSharpen::m_parameterDescriptors;
std::vector<kt::parameter_map_t> LayerSharpen::m_shockFilterDescriptors;

namespace {

using sharpen::Apply;
using sharpen::Gather;
using sharpen::RowsJob;
using sharpen::VelocityRange;

// The algorithm choice is in both lists, so that the user can switch back from either one.
void appendCommon(std::vector<kt::parameter_map_t>& list) {
    list.push_back(
        choiceDescriptor("Algorithm", "algorithm", "inverse_diffusion",
                         {{"Inverse diffusion", "inverse_diffusion"}, {"Shock filter", "shock_filter"}}));
    list.push_back(sliderDescriptor("Size", "size", 100.0f, 1.0f, 1000.0f));
}

// One pass over rows of the picture: the source rows and the row written come from `from` and `to`.
template <typename Kernel> struct SharpenRows : FilterFunctor {
    const uint8_t* m_from;
    uint8_t* m_to;
    simd::Level m_level = simd::level();
    // Filled while gathering; copies of the functor each collect their own range until combine()
    // merges them.
    VelocityRange m_range;
    float m_scale = 0.0f, m_low = 0.0f, m_high = 0.0f;
    SharpenRows(const uint8_t* from, uint8_t* to, int channels)
        : FilterFunctor(nullptr, channels), m_from(from), m_to(to) {}
    void row(int y, int, int, size_t) {
        const size_t rowBytes = size_t(m_width) * size_t(m_channels);
        // The border rows stand in for their missing neighbours: row 0 is its own upper row and
        // the last row its own lower one. A picture one row high uses the same row three times.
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
        Kernel::run(m_level, job);
    }
    // Minimum and maximum give the same result in whatever order the copies are merged: ranges of
    // -12 to 30 and -20 to 25 become -20 to 30. The cast needs the other functor to be of the same
    // kernel.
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

// Compares with the algorithm that getParameterDescriptors() last recorded, so calling that
// function with the new parameters first would hide the change.
bool LayerSharpen::requireNewDescriptors(const kt::parameter_map_t& parameters) const {
    std::string algorithm;
    kt::get_param("algorithm", parameters, algorithm);
    return algorithm != m_algorithm;
}

// m_algorithm is set before the defaults are made because it selects the list they come from.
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
    // Read into a local, not into m_algorithm, so that rendering does not change what
    // requireNewDescriptors() compares with.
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
        // This pass has to finish before the next one starts: the scale needs the largest velocity
        // of all rows, and the second pass overwrites the image.
        Filter<SharpenRows<Gather>> gather(image->width, image->height,
                                           SharpenRows<Gather>(image->data, original.data, image->channels));
        gather.doWork();
        const VelocityRange& found = gather.m_functor.m_range;
        // With a largest velocity of 0 the division below is impossible; the image still holds its
        // original bytes, as gathering only read it.
        if (found.largest > 0) {
            SharpenRows<Apply> rows(original.data, image->data, image->channels);
            // An amplitude of 100 and a largest velocity of 250 give a scale of 0.4, which takes
            // that velocity to 100.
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
    // Edge, alpha and sigma matter to the shock filter only; inverse diffusion, here for fewer
    // than three channels, uses just the amplitude.
    planes.sharpen(amplitude, algorithm == "shock_filter", edge, alpha, sigma);
    image->setRGB(planes);
    return 1;
}

} // namespace limnex
