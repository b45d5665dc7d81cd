/*
 * Paints the whole image in one colour and leaves any alpha as it is. process converts the colour
 * parameter to three bytes and turns away images with fewer than three channels; the functor then
 * fills rows, with a faster path for three and for four channels and the per-pixel operator for
 * the rest.
 */
#include "layers/filters/LayerColor.h"

#include "params/MathTypes.h"

#include <cstdint>
#include <cstring>

namespace limnex {

std::vector<kt::parameter_map_t> LayerColor::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerColor::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(colorDescriptor("Color", "color", 1.0f, 1.0f, 1.0f, 1.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorColor::FilterFunctorColor(unsigned char* data, int channels, const unsigned char* rgb)
    : FilterFunctor(data, channels), m_rgb{rgb[0], rgb[1], rgb[2]} {}

void FilterFunctorColor::operator()(int, int, size_t index) {
    unsigned char* pixel = m_data + index * size_t(m_channels);
    pixel[0] = m_rgb[0];
    pixel[1] = m_rgb[1];
    pixel[2] = m_rgb[2];
}

void FilterFunctorColor::row(int y, int x0, int x1, size_t index0) {
    unsigned char* bytes = m_data + index0 * size_t(m_channels);
    const size_t count = size_t(x1 - x0);
    if (m_channels == 3) {
        // Sixteen pixels are 48 bytes, a whole number of vector stores: copy a prepared run of them.
        unsigned char run[48];
        for (size_t i = 0; i < sizeof run; ++i)
            run[i] = m_rgb[i % 3];
        // Twenty pixels are 60 bytes: one full run of 48, then 12 more. The remainder starts on a
        // pixel boundary, because 48 is a multiple of 3, so copying from the start of the run
        // keeps the colours in step.
        const size_t bytesInRow = count * 3;
        size_t i = 0;
        for (; i + sizeof run <= bytesInRow; i += sizeof run)
            std::memcpy(bytes + i, run, sizeof run);
        std::memcpy(bytes + i, run, bytesInRow - i);
    } else if (m_channels == 4) {
        // Each pixel as one 32-bit word: keep its alpha byte, replace the rest.
        uint32_t color = 0, keep = 0;
        // Both words are built from bytes in memory order, so the masks fit the pixel layout on
        // little- and big-endian processors alike. The colour's fourth byte must be 0, or the OR
        // below would change the alpha that was kept.
        const unsigned char colorBytes[4] = {m_rgb[0], m_rgb[1], m_rgb[2], 0};
        const unsigned char keepBytes[4] = {0, 0, 0, 255};
        std::memcpy(&color, colorBytes, 4);
        std::memcpy(&keep, keepBytes, 4);
        for (size_t i = 0; i < count; ++i, bytes += 4) {
            uint32_t word;
            // Copying through memcpy avoids reading the bytes through a uint32_t pointer, which
            // would break the alignment and aliasing rules.
            std::memcpy(&word, bytes, 4);
            word = (word & keep) | color;
            std::memcpy(bytes, &word, 4);
        }
    } else {
        // Pixels of other sizes go one at a time, with the index advancing from index0 as x does
        // from x0.
        for (int x = x0; x < x1; ++x)
            (*this)(x, y, index0 + size_t(x - x0));
    }
}

LayerColor::LayerColor(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerColor::getParameterDescriptors());
}

int LayerColor::process(boost::shared_ptr<Image>& image, int, int& steps) {
    m_errorMessage.clear();
    steps = 1;
    if (!acquireImage(image)) return 2;
    kt::math::vec4<float> color(1.0f, 1.0f, 1.0f, 1.0f);
    // The colour is read straight from m_parameters, without parametersInRange, so it is
    // clampToByte that holds the components to a byte.
    kt::get_param("color", m_parameters, color);
    const unsigned char rgb[3] = {clampToByte(color.x * 255.0f), clampToByte(color.y * 255.0f),
                                  clampToByte(color.z * 255.0f)};
    // The functor writes three bytes per pixel unchecked. With one or two channels it would spill
    // into the next pixel and, at the last one, past the end of the image.
    if (image->channels <= 2) return fail("Invalid image format");

    Filter<FilterFunctorColor> filter(image->width, image->height,
                                      FilterFunctorColor(image->data, image->channels, rgb));
    if (!filter.doWork()) return fail("Unable to apply color filter");
    return 1;
}

} // namespace limnex
