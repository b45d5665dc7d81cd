#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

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
    // The falloff a pair of rows needs: the right half of the upper row, with the left edge's column past
    // its end.
    int mirroredRowLength() const { return m_width - firstMirroredColumn() + 1; }
    // The right half of the pair's falloff (mirroredRowLength() floats) is computed into `rightHalf`, or
    // with `known` was computed there before by the same shape at the same size; without `rightHalf`, a row
    // of the operator's own.
    void mirroredRows(int pair, float* rightHalf = nullptr, bool known = false);

    float m_radius;
    float m_reach = 0.0f;
    float m_power;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;

private:
    int firstMirroredRow() const;
    int firstMirroredColumn() const;
    // The falloff of a whole row at vertical offset dy2 (squared) into m_falloff, its right half through
    // `mirror` (mirroredRowLength() floats; a row of the operator's own when null).
    void fullRowFalloff(float dy2, float* mirror = nullptr);
    // m_falloff from the falloff of the right half of the row.
    void expandMirror(const float* mirror);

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

private:
    // The falloff depends only on the size and the shape, which stay while the view moves: the last one
    // computed, by pair of rows, for views of up to kKeptFalloffPixels pixels (one byte a pixel).
    static constexpr size_t kKeptFalloffPixels = size_t(1) << 23;
    struct KeptFalloff {
        int width = 0, height = 0;
        float radius = 0.0f, power = 0.0f;
        std::vector<float> pairs;
    };
    KeptFalloff m_kept;
};

} // namespace limnex
