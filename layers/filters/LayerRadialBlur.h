#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

namespace limnex {

// Each pixel becomes the mean of samples on the line from the centre through it, further out, over a
// length that grows with its elliptic distance from the centre beyond the start radius.
class FilterFunctorRadialBlur : public FilterFunctor {
public:
    FilterFunctorRadialBlur(const unsigned char* source, int sourceChannels, unsigned char* target,
                            int targetChannels, float size, float centerX, float centerY, float startRadius,
                            float aspectRatio, int steps);
    void setSize(int width, int height) override;
    void operator()(int x, int y, size_t index);

    int m_colorChannels;
    float m_strength;
    float m_startRadius;
    float m_aspectRatio;
    int m_steps;
    float m_centerX;
    float m_centerY;
};

class LayerRadialBlur : public LayerFilter {
public:
    static constexpr int kType = 6;

    explicit LayerRadialBlur(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
