#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Fog.h"
#include "layers/filters/LayerDOF.h"
#include "layers/common/LayerFilter.h"

namespace limnex {

// Blends each pixel towards the fog colour by Op((z - start) / range, clamped to 0..1, times the amount).
template <typename Op> class FilterFunctorFog : public FilterFunctor, public FilterFunctorDepth {
public:
    FilterFunctorFog(unsigned char* data, int channels, const float* depth, float nearPlane, float farPlane,
                     float start, float end, float amount, const unsigned char* rgb);
    void operator()(int x, int y, size_t index);
    // A row at once: the fog factors of a run of pixels first, then one flat loop over their bytes; the
    // same operations as the one-pixel form, in a shape the compiler turns into vector code.
    void row(int y, int x0, int x1, size_t index0);

    float m_start;
    float m_end;
    float m_range;
    float m_amount;
    unsigned char m_rgb[3];
    int m_colorChannels;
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
