/*
 * Makes the bright parts of an image glow by adding a squared, blurred copy of the image to
 * itself, in place. The functor's constructor turns the brightness into lookup tables, setSize
 * blurs the source into separate colour planes, and row joins the two for a span of pixels.
 * setSize has to come before the first row, which needs both the planes and the stored image size.
 */
#include "layers/filters/LayerBloom.h"
#include "layers/common/kernels/Bloom.h"

#include "layers/common/RecursiveBlur.h"

#include "engine/ImageBuffers.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace limnex {

std::vector<kt::parameter_map_t> LayerBloom::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerBloom::getParameterDescriptors() {
    // The list is static, so it is filled on the first call and then shared by all layers of this
    // type, with the base class's descriptors first.
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 10.0f, 3.0f, 60.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Brightness", "brightness", 1.0f, 0.0f, 10.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorBloom::FilterFunctorBloom(const unsigned char* source, int sourceChannels, unsigned char* target,
                                       int targetChannels, int size, float brightness)
    : FilterFunctor(target, targetChannels, source, sourceChannels),
      m_colorChannels(std::min(std::min(sourceChannels, targetChannels), 3)), m_size(size),
      m_brightness(brightness) {
    for (int v = 0; v < 256; ++v) {
        // Squaring keeps dark areas almost unchanged: at brightness 1 a blurred 255 adds 255, but
        // a blurred 128 adds only about 64.
        const float t = float(v) / 255.0f;
        m_glow[v] = t * t * 255.0f * brightness * m_weight;
    }
    // Held by shared pointer so that copies of the functor share the 65536 bytes. With brightness
    // 1, blurred value 128 and source byte 200 use entry 32968, where 64 + 200 is held to 255.
    auto sums = boost::make_shared<std::vector<unsigned char>>(256 * 256);
    for (size_t b = 0; b < 256; ++b)
        for (size_t s = 0; s < 256; ++s)
            (*sums)[b * 256 + s] = clampToByte(m_glow[b] + float(s));
    m_sums = sums;
}

void FilterFunctorBloom::setSize(int width, int height) {
    FilterFunctor::setSize(width, height);
    // Only the colour channels that are written need their plane; the buffer comes from the engine's pool.
    const size_t bytes = size_t(width) * size_t(height) * size_t(m_colorChannels);
    // The deleter remembers the size because the pool needs it along with the pointer. The buffer
    // goes back when the last functor copy holding it is gone.
    boost::shared_ptr<unsigned char> planes(imagebuffers::take(bytes),
                                            [bytes](unsigned char* p) { imagebuffers::give(p, bytes); });
    recursiveBlurToPlanes(m_data2, m_channels2, planes.get(), width, height, m_colorChannels,
                          float(m_size) / 3.0f);
    m_planes = planes;
}

void FilterFunctorBloom::row(int, int x0, int x1, size_t index0) {
    // The distance from one colour's plane to the next. Planes hold one byte per pixel, so index0
    // is used as it is there, but is multiplied by the channel count for the interleaved image.
    const size_t pixels = size_t(m_width) * size_t(m_height);
    bloom::addGlow(m_sums->data(), m_planes.get() + index0, pixels, m_colorChannels,
                   m_data2 + index0 * size_t(m_channels2), size_t(m_channels2),
                   m_data + index0 * size_t(m_channels), size_t(m_channels), size_t(x1 - x0));
}

LayerBloom::LayerBloom(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerBloom::getParameterDescriptors());
}

int LayerBloom::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    const int size = getRelativeDimension("size", parameters, image, 15);
    float brightness = 2.0f;
    kt::get_param("brightness", parameters, brightness);

    // Each pixel reads only its own bytes and the blurred planes, which are made before any pixel is
    // written, so the image is both source and destination.
    Filter<FilterFunctorBloom> filter(
        image->width, image->height,
        FilterFunctorBloom(image->data, image->channels, image->data, image->channels, size, brightness));
    if (!filter.doWork()) return fail("Unable to apply bloom filter");
    return 1;
}

} // namespace limnex
