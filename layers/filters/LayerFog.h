#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"
#include "layers/common/kernels/Fog.h"
#include "layers/filters/LayerDOF.h"

namespace limnex {

// Blends each pixel towards the fog colour by Op((z - start) / range, clamped to 0..1, times the amount).
template <typename Op> class FilterFunctorFog : public FilterFunctor, public FilterFunctorDepth {
public:
    FilterFunctorFog(unsigned char* data, int channels, const float* depth, float nearPlane, float farPlane,
                     float start, float end, float amount, const unsigned char* rgb);
    // One pixel, and a row at once in vector lanes (fog::fogRow).
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);

    float m_start;
    float m_end;
    float m_range;
    float m_amount;
    unsigned char m_rgb[3];
};

class LayerFog : public LayerFilter {
public:
    static constexpr int kType = 10;

    explicit LayerFog(int id);
    bool usesDepthFloats() const override { return true; }

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
