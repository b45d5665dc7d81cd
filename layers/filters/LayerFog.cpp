#if defined(__GNUC__)
// The curves and lane helpers are inlined, so the calling convention of wide vectors never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "layers/filters/LayerFog.h"
#include "engine/simd/Level.h"

#include "layers/filters/FilterFunctorGetRange.h"
#include "params/MathTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace limnex {

std::vector<kt::parameter_map_t> LayerFog::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerFog::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(fieldDescriptor("Start", "start", 0.2f, 0.0f, 10000000.0f));
        m_parameterDescriptors.push_back(fieldDescriptor("End", "end", 1.0f, 0.0f, 10000000.0f));
        m_parameterDescriptors.push_back(boolDescriptor("Normalize", "normalize", true, true));
        m_parameterDescriptors.push_back(fieldDescriptor("Amount", "opacity", 0.5f, 0.0f, 10000000.0f));
        m_parameterDescriptors.push_back(
            choiceDescriptor("Type", "type", "linear",
                             {{"Linear", "linear"}, {"Quadratic", "quadratic"}, {"Cubic", "cubic"}}));
        m_parameterDescriptors.push_back(colorDescriptor("Color", "color", 1.0f, 1.0f, 1.0f, 1.0f));
    }
    return m_parameterDescriptors;
}

template <typename Op>
FilterFunctorFog<Op>::FilterFunctorFog(unsigned char* data, int channels, const float* depth, float nearPlane,
                                       float farPlane, float start, float end, float amount,
                                       const unsigned char* rgb)
    : FilterFunctor(data, channels), FilterFunctorDepth(depth, nearPlane, farPlane), m_start(start),
      m_end(end), m_range(std::max(end - start, 1.1920929e-7f)),
      m_amount(amount), m_rgb{rgb[0], rgb[1], rgb[2]}, m_colorChannels(std::min(channels, 3)) {}

template <typename Op> void FilterFunctorFog<Op>::operator()(int, int, size_t index) {
    float t = (sceneDistance(m_depth[index]) - m_start) / m_range;
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    const float f = Op::apply(t * m_amount);
    unsigned char* pixel = m_data + index * size_t(m_channels);
    for (int c = 0; c < m_colorChannels; ++c)
        pixel[c] = clampToByte(float(m_rgb[c]) * f + float(pixel[c]) * (1.0f - f));
}

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));
typedef int32_t Int16 __attribute__((vector_size(64)));

// The row of a fog operator over three- or four-channel pixels, in lanes of Floats: the fog factors of a
// run of pixels first, then one flat loop over their bytes; the same operations as the one-pixel form.
template <typename Op, typename Floats, typename Ints, size_t Channels>
inline __attribute__((always_inline)) void fogRow(const FilterFunctorFog<Op>& fog, size_t index0,
                                                  size_t count) {
    constexpr size_t kLanes = sizeof(Floats) / sizeof(float);
    constexpr size_t kChunk = 64;
    // The fog colour byte by byte; an alpha byte gets factor 0, which gives 0 x 0 + A x 1 = A back.
    float color[kChunk * 4];
    for (size_t i = 0; i < kChunk * Channels; ++i)
        color[i] = i % Channels < 3 ? float(fog.m_rgb[i % Channels]) : 0.0f;
    const float nearPlane = fog.m_near, farPlane = fog.m_far, start = fog.m_start, range = fog.m_range,
                amount = fog.m_amount;
    const float twiceNearFar = 2.0f * nearPlane * farPlane, sum = nearPlane + farPlane,
                span = farPlane - nearPlane;
    float factor[kChunk], perByte[kChunk * 4];
    for (size_t first = 0; first < count; first += kChunk) {
        const size_t n = std::min(kChunk, count - first);
        const float* depth = fog.m_depth + index0 + first;
        size_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            // sceneDistance and the clamp of operator(), lane by lane, branches as selections.
            Floats d;
            std::memcpy(&d, depth + i, sizeof d);
            Floats z = twiceNearFar / (sum - (2.0f * d - 1.0f) * span);
            const Ints finite = (Floats)((Ints)z & 0x7fffffff) <= FLT_MAX;
            z = (Floats)(((Ints)z & finite) | ((Ints)(Floats{} + farPlane) & ~finite));
            Floats t = (z - start) / range;
            const Ints above = 1.0f < t, positive = t > 0.0f;
            t = (Floats)((((Ints)t & ~above) | ((Ints)(Floats{} + 1.0f) & above)) & positive);
            const Floats f = Op::apply(t * amount);
            std::memcpy(factor + i, &f, sizeof f);
        }
        for (; i < n; ++i) {
            float t = (fog.sceneDistance(depth[i]) - start) / range;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            factor[i] = Op::apply(t * amount);
        }
        for (size_t i = 0; i < n; ++i) {
            perByte[i * Channels] = perByte[i * Channels + 1] = perByte[i * Channels + 2] = factor[i];
            if (Channels == 4) perByte[i * 4 + 3] = 0.0f;
        }
        // One flat loop over the bytes, the same operations as the one-pixel form.
        unsigned char* p = fog.m_data + (index0 + first) * Channels;
        const size_t bytes = n * Channels;
        for (size_t i = 0; i < bytes; ++i) {
            const float x = color[i] * perByte[i] + float(p[i]) * (1.0f - perByte[i]);
            // clampToByte as selections: NaN and below 0 give 0, from 255 on 255.
            const float low = x > 0.0f ? x : 0.0f;
            p[i] = static_cast<unsigned char>(int(low < 255.0f ? low : 255.0f));
        }
    }
}

template <typename Op> void fogRowSse2(const FilterFunctorFog<Op>& fog, size_t index0, size_t count) {
    if (fog.m_channels == 3)
        fogRow<Op, Float4, Int4, 3>(fog, index0, count);
    else
        fogRow<Op, Float4, Int4, 4>(fog, index0, count);
}

#if defined(__x86_64__)
template <typename Op>
LIMNEX_TARGET_AVX2 void fogRowAvx2(const FilterFunctorFog<Op>& fog, size_t index0, size_t count) {
    if (fog.m_channels == 3)
        fogRow<Op, Float8, Int8, 3>(fog, index0, count);
    else
        fogRow<Op, Float8, Int8, 4>(fog, index0, count);
}

template <typename Op>
LIMNEX_TARGET_AVX512 void fogRowAvx512(const FilterFunctorFog<Op>& fog, size_t index0, size_t count) {
    if (fog.m_channels == 3)
        fogRow<Op, Float16, Int16, 3>(fog, index0, count);
    else
        fogRow<Op, Float16, Int16, 4>(fog, index0, count);
}
#endif

} // namespace

template <typename Op> void FilterFunctorFog<Op>::row(int y, int x0, int x1, size_t index0) {
    if (m_channels != 3 && m_channels != 4) {
        for (int x = x0; x < x1; ++x)
            (*this)(x, y, index0 + size_t(x - x0));
        return;
    }
    const size_t count = size_t(x1 - x0);
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx512)) return fogRowAvx512(*this, index0, count);
    if (simd::atLeast(simd::Level::Avx2)) return fogRowAvx2(*this, index0, count);
#endif
    fogRowSse2(*this, index0, count);
}

// The three curves' operators, for the layer and for the tests that compare their two forms.
template class FilterFunctorFog<FogOperatorLinear>;
template class FilterFunctorFog<FogOperatorQuadratic>;
template class FilterFunctorFog<FogOperatorCubic>;

namespace {

template <typename Op>
bool applyFog(Image& image, const float* depth, float nearPlane, float farPlane, float start, float end,
              float amount, const unsigned char* rgb) {
    Filter<FilterFunctorFog<Op>> filter(image.width, image.height,
                                        FilterFunctorFog<Op>(image.data, image.channels, depth, nearPlane,
                                                             farPlane, start, end, amount, rgb));
    return filter.doWork();
}

} // namespace

LayerFog::LayerFog(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerFog::getParameterDescriptors());
}

int LayerFog::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float start = 0.0f, end = 0.0f, amount = 0.0f;
    bool normalize = true;
    std::string type;
    kt::math::vec4<float> color(1.0f, 1.0f, 1.0f, 1.0f);
    kt::get_param("start", parameters, start);
    kt::get_param("end", parameters, end);
    kt::get_param("normalize", parameters, normalize);
    kt::get_param("opacity", parameters, amount);
    kt::get_param("type", parameters, type);
    kt::get_param("color", parameters, color);

    const float* depth = getViewportDepthFloat();
    if (!depth) return fail("Unable to apply fog filter");
    if (!viewportDepthCovers(image->width, image->height))
        return fail("Unable to apply fog filter: the depth is of another size");
    if (normalize) {
        float minimum = 0.0f, maximum = 0.0f;
        if (!getDepthRange(depth, image->width, image->height, minimum, maximum))
            return fail("Unable to get depth range");
        const FilterFunctorDepth planes(depth, m_near, m_far);
        const float zmin = planes.sceneDistance(minimum);
        const float zrange = planes.sceneDistance(maximum) - zmin;
        start = start * zrange + zmin;
        end = end * zrange + zmin;
    }
    const unsigned char rgb[3] = {clampToByte(color.x * 255.0f), clampToByte(color.y * 255.0f),
                                  clampToByte(color.z * 255.0f)};

    bool done = false;
    if (type == "linear")
        done = applyFog<FogOperatorLinear>(*image, depth, m_near, m_far, start, end, amount, rgb);
    else if (type == "quadratic")
        done = applyFog<FogOperatorQuadratic>(*image, depth, m_near, m_far, start, end, amount, rgb);
    else if (type == "cubic")
        done = applyFog<FogOperatorCubic>(*image, depth, m_near, m_far, start, end, amount, rgb);
    if (!done) return fail("Unable to apply fog filter");
    return 1;
}

} // namespace limnex
