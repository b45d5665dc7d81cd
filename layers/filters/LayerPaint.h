#pragma once

#include "engine/Filter.h"
#include "layers/common/LayerFilter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Paints the image in bands of rows, as many steps as the work needs, so that the view stays responsive on
// large images and wide windows; every row is painted from the picture as it was at the first step, so
// the result is that of one pass. Only the last step counts towards progress.
class LayerPaint : public LayerFilter {
public:
    static constexpr int kType = 9;
    // Work of one step per worker thread, in window updates: a row costs width x (4 x radius + 2 +
    // levels). About a sixth of the image at 1920 x 1080 with the defaults on eight threads.
    static constexpr size_t kStepWorkPerThread = size_t(1) << 21;

    explicit LayerPaint(int id);
    ~LayerPaint() override;

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    // Tests cut small images into many steps with a lower limit (0 restores the default); a step paints
    // at least one row.
    void setStepWork(size_t work) { m_stepWork = work; }

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;

private:
    struct Run;
    // Prepares a run from the image as it is now: its copy, its level plane, the rows of a step.
    int start(boost::shared_ptr<Image>& image);

    size_t m_stepWork = 0;
    // The evaluation under way, between its first and its last step.
    std::unique_ptr<Run> m_run;
};

} // namespace limnex
