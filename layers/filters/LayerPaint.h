#pragma once

#include "engine/Filter.h"
#include "layers/filters/LayerFilter.h"

#include <cstdint>

namespace limnex {

// The brightness level of every pixel of the source: levels x ((R + G + B) / 3) / 255, truncated, at
// most 255. Written as one byte a pixel into the level plane.
class FilterFunctorPaintLevel : public FilterFunctor {
public:
    FilterFunctorPaintLevel(const unsigned char* source, int sourceChannels, unsigned char* levelPlane,
                            int levels);
    void operator()(int x, int y, size_t index);

    unsigned char m_levelOfSum[766];
};

// Every pixel becomes the mean colour of the most frequent brightness level in the square window around
// it; among levels of equal count the one that reached that count first, in row-major order, wins. The
// window's counts and colour sums are slid along each row (a column in, a column out) instead of being
// rebuilt for every pixel; the result is the same.
class FilterFunctorPaint : public FilterFunctor {
public:
    FilterFunctorPaint(const unsigned char* source, int sourceChannels, unsigned char* target,
                       int targetChannels, const unsigned char* levelPlane, int radius, int levels);
    // Filter runs the operator a row at a time, columns in increasing order.
    void row(int y, int x0, int x1, size_t index0);

    const unsigned char* m_levels;
    int m_radius;
    int m_levelCount;
    int32_t m_count[256];
    int32_t m_sum[3][256];
    int32_t m_tieCount[256];

private:
    void addColumn(int x, int y0, int y1, int sign);
    int leader(int x, int y0, int y1);
};

class LayerPaint : public LayerFilter {
public:
    static constexpr int kType = 9;

    explicit LayerPaint(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
