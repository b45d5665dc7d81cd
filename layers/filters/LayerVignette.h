#pragma once

#include "engine/Filter.h"
#include "layers/filters/LayerFilter.h"

#include <vector>

namespace limnex {

// Multiplies the colour bytes by cos(d / reach x power)^4, d being the distance from the image centre and
// the reach half the image diagonal times the radius.
class FilterFunctorVignette : public FilterFunctor {
public:
    FilterFunctorVignette(unsigned char* data, int channels, float radius, float power);
    void setSize(int width, int height) override;
    void operator()(int x, int y, size_t index);
    // A row at once: the falloff of a whole row in vector lanes, then the scaling as one flat loop.
    void row(int y, int x0, int x1, size_t index0);
    // Rows y and height - y lie at opposite offsets from the centre and share their falloff: the whole
    // image is rows ceil(centre) .. height, row `pair` - ceil(centre) of them, each scaling its row and the
    // mirrored one in the image. Needs a width and a height of at least 2.
    int mirroredRowCount() const { return m_height - firstMirroredRow() + 1; }
    void mirroredRows(int pair);

    int m_colorChannels;
    float m_radius;
    float m_reach = 0.0f;
    float m_power;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;

private:
    int firstMirroredRow() const;
    // The falloff of a whole row at vertical offset dy2 (squared) into m_falloff.
    void fullRowFalloff(float dy2);

    std::vector<float> m_falloff;
    std::vector<float> m_mirror;
};

class LayerVignette : public LayerFilter {
public:
    static constexpr int kType = 8;

    explicit LayerVignette(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
