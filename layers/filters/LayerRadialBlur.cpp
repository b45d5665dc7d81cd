/*
 * Blurs a picture outwards from a centre point and leaves an ellipse around that point sharp.
 * process() copies the image, then Filter runs the functor over the pixels, sampling the copy and
 * writing the image. The centre and the start radius are passed as fractions and become pixels in
 * setSize(), which therefore has to run before the operator.
 */
#include "layers/filters/LayerRadialBlur.h"

#include <algorithm>
#include <cmath>

namespace limnex {

std::vector<kt::parameter_map_t> LayerRadialBlur::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerRadialBlur::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 5.0f, 0.1f, 10.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Center X", "center_x", 0.5f, 0.0f, 1.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Center Y", "center_y", 0.5f, 0.0f, 1.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Start radius", "start_radius", 0.1f, 0.0f, 2.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Aspect ratio", "aspect_ratio", 1.0f, 0.1f, 10.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Steps", "steps", 8, 1, 20));
    }
    return m_parameterDescriptors;
}

// The target becomes the base's m_data and the source its m_data2, each with its own channel
// count. At most three channels are blurred, so the fourth byte of a target pixel keeps its value.
FilterFunctorRadialBlur::FilterFunctorRadialBlur(const unsigned char* source, int sourceChannels,
                                                 unsigned char* target, int targetChannels, float size,
                                                 float centerX, float centerY, float startRadius,
                                                 float aspectRatio, int steps)
    : FilterFunctor(target, targetChannels, source, sourceChannels),
      m_colorChannels(std::min(std::min(sourceChannels, targetChannels), 3)), m_strength(size),
      m_startRadius(startRadius), m_aspectRatio(aspectRatio), m_steps(steps), m_centerX(centerX),
      m_centerY(centerY) {}

// Scales the fields in place, so a second call on the same object would scale them again. At 1000
// x 500 a centre of 0.5, 0.5 becomes 500, 250, a start radius of 0.1 becomes 100 pixels and a size
// of 5 becomes a strength of 5 / 100 = 0.05.
void FilterFunctorRadialBlur::setSize(int width, int height) {
    FilterFunctor::setSize(width, height);
    const float larger = float(std::max(width, height));
    m_centerX *= float(width);
    m_centerY *= float(height);
    m_startRadius *= larger;
    m_strength /= larger / 10.0f;
}

void FilterFunctorRadialBlur::operator()(int x, int y, size_t index) {
    const unsigned char* source = m_data2;
    unsigned char* target = m_data + index * size_t(m_channels);
    const float dx = float(x) - m_centerX, dy = float(y) - m_centerY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The centre has no direction to blur in, and dx / d below would divide by zero, so the pixel
    // is copied.
    if (d < 1.1920929e-7f) {
        const unsigned char* pixel = source + index * size_t(m_channels2);
        for (int c = 0; c < m_colorChannels; ++c)
            target[c] = pixel[c];
        return;
    }
    // The aspect ratio changes the distance but not the direction. At a ratio of 2 a point 10
    // pixels to the right measures 20 and one 10 pixels below measures 5, which makes the sharp
    // ellipse tall and narrow.
    const float ey = dy / m_aspectRatio, ex = dx * m_aspectRatio;
    const float e = std::sqrt(ey * ey + ex * ex);
    // Inside the start radius the length is 0 and the samples all fall on the pixel itself. With a
    // strength of 0.05 and a start radius of 100, a distance of 500 gives 20 pixels.
    const float length = std::max(e - m_startRadius, 0.0f) * m_strength;
    const float ux = dx / d * length, uy = dy / d * length;
    const float weight = 1.0f / float(m_steps);
    const float maxX = float(m_width - 1), maxY = float(m_height - 1);
    // Scratch in locals: the compiler keeps them in registers, which it cannot do for fields that the
    // byte stores might alias.
    float accumulator[3] = {0.0f, 0.0f, 0.0f};
    // Starting at 1 leaves out the pixel's own position and includes the far end: a length of 20
    // in 8 steps is sampled at 2.5, 5 and so on up to 20.
    for (int i = 1; i <= m_steps; ++i) {
        const float t = float(i) / float(m_steps);
        // Clamping repeats the border pixels outside the image and keeps the coordinates
        // non-negative, so the casts to int round down.
        const float sx = std::max(std::min(float(x) + ux * t, maxX), 0.0f);
        const float sy = std::max(std::min(float(y) + uy * t, maxY), 0.0f);
        const int ix = int(sx), iy = int(sy);
        const int ix1 = std::min(ix + 1, m_width - 1), iy1 = std::min(iy + 1, m_height - 1);
        const float fx = sx - float(ix), fy = sy - float(iy);
        const unsigned char* p00 = source + (size_t(iy) * size_t(m_width) + size_t(ix)) * size_t(m_channels2);
        const unsigned char* p10 =
            source + (size_t(iy) * size_t(m_width) + size_t(ix1)) * size_t(m_channels2);
        const unsigned char* p01 =
            source + (size_t(iy1) * size_t(m_width) + size_t(ix)) * size_t(m_channels2);
        const unsigned char* p11 =
            source + (size_t(iy1) * size_t(m_width) + size_t(ix1)) * size_t(m_channels2);
        for (int c = 0; c < m_colorChannels; ++c) {
            const float sample = (float(p00[c]) * (1.0f - fx) + float(p10[c]) * fx) * (1.0f - fy) +
                                 (float(p01[c]) * (1.0f - fx) + float(p11[c]) * fx) * fy;
            accumulator[c] += sample * weight;
        }
    }
    for (int c = 0; c < m_colorChannels; ++c)
        target[c] = clampToByte(std::min(accumulator[c], 255.0f));
}

LayerRadialBlur::LayerRadialBlur(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerRadialBlur::getParameterDescriptors());
}

int LayerRadialBlur::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float size = 0.3f, centerX = 0.5f, centerY = 0.5f, startRadius = 100.0f, aspectRatio = 1.0f;
    int sampleCount = 3;
    kt::get_param("size", parameters, size);
    kt::get_param("center_x", parameters, centerX);
    kt::get_param("center_y", parameters, centerY);
    kt::get_param("start_radius", parameters, startRadius);
    kt::get_param("aspect_ratio", parameters, aspectRatio);
    kt::get_param("steps", parameters, sampleCount);

    // The operator reads the copy and writes the image, so no pixel sees another's result.
    const Image source(*image);
    Filter<FilterFunctorRadialBlur> filter(image->width, image->height,
                                           FilterFunctorRadialBlur(source.data, source.channels, image->data,
                                                                   image->channels, size, centerX, centerY,
                                                                   startRadius, aspectRatio, sampleCount));
    if (!filter.doWork()) return fail("Unable to apply radial blur filter");
    return 1;
}

} // namespace limnex
