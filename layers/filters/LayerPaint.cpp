/*
 * Gives each pixel the mean colour of the commonest brightness level in the square window around
 * it, which yields flat, brush-like patches. start() copies the image and fills a plane with the
 * level of each pixel; process() then paints one band of rows per call, reading the copy and the
 * plane and writing the image. What must last between calls sits in m_run, which step 0 creates
 * and the last band or a failure drops, so step 0 has to come first.
 */
#include "layers/filters/LayerPaint.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace limnex {

std::vector<kt::parameter_map_t> LayerPaint::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerPaint::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Radius", "radius", 3.0f, 1.0f, 10.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Intensity", "intensity", 20, 0, 250));
    }
    return m_parameterDescriptors;
}

FilterFunctorPaintLevel::FilterFunctorPaintLevel(const unsigned char* source, int sourceChannels,
                                                 unsigned char* levelPlane, int levels)
    : FilterFunctor(levelPlane, 1, source, sourceChannels) {
    // Three bytes add up to at most 765, hence 766 entries. With 20 levels a sum of 384 gives 20 x
    // 128 / 255, cut to 10, and only pure white reaches level 20.
    for (int sum = 0; sum < 766; ++sum) {
        const int level = int(double(levels) * (double(sum) / 3.0) / 255.0);
        m_levelOfSum[sum] = static_cast<unsigned char>(std::min(std::max(level, 0), 255));
    }
}

void FilterFunctorPaintLevel::operator()(int, int, size_t index) {
    const unsigned char* pixel = m_data2 + index * size_t(m_channels2);
    m_data[index] = m_levelOfSum[pixel[0] + pixel[1] + pixel[2]];
}

// The level count is one more than the setting because white gets the top level itself; the clamp
// to 255 matches the one in the level table.
FilterFunctorPaint::FilterFunctorPaint(const unsigned char* source, int sourceChannels, unsigned char* target,
                                       int targetChannels, const unsigned char* levelPlane, int radius,
                                       int levels)
    : FilterFunctor(target, targetChannels, source, sourceChannels), m_levels(levelPlane), m_radius(radius),
      m_levelCount(std::min(std::max(levels, 0), 255) + 1) {
    std::memset(m_count, 0, sizeof(m_count));
    std::memset(m_sum, 0, sizeof(m_sum));
    std::memset(m_tieCount, 0, sizeof(m_tieCount));
}

// Adds (sign 1) or removes (sign -1) one column of the window, y1 included. A column must leave
// with the same y0 and y1 it entered with, or the counts no longer describe the window.
void FilterFunctorPaint::addColumn(int x, int y0, int y1, int sign) {
    for (int y = y0; y <= y1; ++y) {
        const size_t index = size_t(y) * size_t(m_width) + size_t(x);
        const unsigned char* pixel = m_data2 + index * size_t(m_channels2);
        const int level = m_levels[index];
        m_count[level] += sign;
        m_sum[0][level] += sign * pixel[0];
        m_sum[1][level] += sign * pixel[1];
        m_sum[2][level] += sign * pixel[2];
    }
}

// Returns the commonest level of the window around x. m_count must already describe exactly that
// window, since a tie is settled by reading the same pixels again.
int FilterFunctorPaint::leader(int x, int y0, int y1) {
    int best = 0, ties = 0;
    for (int level = 0; level < m_levelCount; ++level) {
        if (m_count[level] > m_count[best]) {
            best = level;
            ties = 0;
        } else if (m_count[level] == m_count[best] && level != best) {
            ++ties;
        }
    }
    if (ties == 0) return best;
    // Several levels share the highest count: the winner is the one whose count got there first in scan
    // order, so replay the window for the tied levels only.
    const int highest = m_count[best];
    const int x0 = std::max(x - m_radius, 0), x1 = std::min(x + m_radius, m_width - 1);
    int winner = -1;
    for (int y = y0; y <= y1 && winner < 0; ++y) {
        const unsigned char* levels = m_levels + size_t(y) * size_t(m_width);
        for (int u = x0; u <= x1; ++u) {
            const int level = levels[u];
            // Levels below the highest count are skipped before their tie counter moves. With
            // levels 4, 7, 7, 4 in scan order both occur twice, but 7 reaches two at the third
            // pixel and wins.
            if (m_count[level] == highest && ++m_tieCount[level] == highest) {
                winner = level;
                break;
            }
        }
    }
    // The next tie relies on these counters being zero, and row() does not clear them.
    for (int level = 0; level < m_levelCount; ++level)
        m_tieCount[level] = 0;
    return winner;
}

// Slides the window along the row, so a step costs two columns instead of the whole square. The
// counts are rebuilt at the start of each call, as y0 and y1 change with the row.
void FilterFunctorPaint::row(int y, int x0, int x1, size_t index0) {
    if (x0 >= x1) return;
    unsigned char* target = m_data + index0 * size_t(m_channels);
    // A negative radius makes an empty window, whose count of 0 would be a divisor below; such
    // pixels are painted black.
    if (m_radius < 0) {
        for (int x = x0; x < x1; ++x, target += m_channels)
            target[0] = target[1] = target[2] = 0;
        return;
    }
    const int y0 = std::max(y - m_radius, 0), y1 = std::min(y + m_radius, m_height - 1);
    std::memset(m_count, 0, sizeof(m_count));
    std::memset(m_sum, 0, sizeof(m_sum));
    for (int u = std::max(x0 - m_radius, 0); u <= std::min(x0 + m_radius, m_width - 1); ++u)
        addColumn(u, y0, y1, 1);
    for (int x = x0; x < x1; ++x, target += m_channels) {
        // Going from x 9 to 10 with radius 3, column 6 leaves and column 13 enters; columns
        // outside the image were never counted and are skipped.
        if (x > x0) {
            if (x - m_radius - 1 >= 0) addColumn(x - m_radius - 1, y0, y1, -1);
            if (x + m_radius < m_width) addColumn(x + m_radius, y0, y1, 1);
        }
        const int level = leader(x, y0, y1);
        // At least 1, because the window contains the pixel itself.
        const int32_t count = m_count[level];
        target[0] = static_cast<unsigned char>(m_sum[0][level] / count);
        target[1] = static_cast<unsigned char>(m_sum[1][level] / count);
        target[2] = static_cast<unsigned char>(m_sum[2][level] / count);
    }
}

// The functors hold plain pointers into source and levelPlane, so a Run has to outlive every pass
// made from it.
struct LayerPaint::Run {
    Image source;
    std::vector<unsigned char> levelPlane;
    int radius = 0;
    int levels = 0;
    int rowsPerStep = 1;
    int nextRow = 0;
};

LayerPaint::LayerPaint(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerPaint::getParameterDescriptors());
}

LayerPaint::~LayerPaint() = default;

// Returns 1 once m_run is ready; any other value is the result process() passes on, with m_run
// left empty.
int LayerPaint::start(boost::shared_ptr<Image>& image) {
    m_run.reset();
    if (!acquireImage(image)) return 2;
    if (image->channels < 3) return fail("Invalid image format");
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    auto run = std::make_unique<Run>();
    run->radius = getRelativeDimension("radius", parameters, image, 3);
    run->levels = 20;
    kt::get_param("intensity", parameters, run->levels);

    // The operators read the copy and write the image, so no pixel sees another's result.
    run->source = *image;
    run->levelPlane.resize(image->pixelCount());
    Filter<FilterFunctorPaintLevel> levelPass(
        image->width, image->height,
        FilterFunctorPaintLevel(run->source.data, run->source.channels, run->levelPlane.data(), run->levels));
    if (!levelPass.doWork()) return fail("Unable to apply Paint filter");

    const size_t levelCount = size_t(std::min(std::max(run->levels, 0), 255)) + 1;
    // Estimated work of a row: per pixel two columns of 2 x radius + 1 entries, plus leader()'s
    // scan of the levels. Radius 3 and 20 levels give 12 + 2 + 21 = 35 per pixel.
    const size_t rowWork = size_t(image->width) * (4 * size_t(std::max(run->radius, 0)) + 2 + levelCount);
    const size_t stepWork = m_stepWork > 0 ? m_stepWork : kStepWorkPerThread * size_t(workerThreadCount());
    // At least one row, so that each call makes progress however costly a row is, and at most the
    // whole image.
    run->rowsPerStep = int(std::min<size_t>(std::max<size_t>(stepWork / std::max<size_t>(rowWork, 1), 1),
                                            size_t(image->height)));
    m_run = std::move(run);
    return 1;
}

// steps stays 0 while bands remain and becomes 1 on the call that finishes or fails. Beyond step 0
// the position comes from nextRow, not from the step number.
int LayerPaint::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    steps = 0;
    if (step == 0) {
        const int started = start(image);
        if (started != 1) {
            steps = 1;
            return started;
        }
    } else if (!m_run) {
        steps = 1;
        return fail("The painting was not prepared");
    }
    Run& run = *m_run;
    // The copy and the level plane are indexed with the image's dimensions, so a picture of
    // another shape would be read out of bounds.
    if (!image || !image->isOk() || image->width != run.source.width || image->height != run.source.height ||
        image->channels != run.source.channels) {
        m_run.reset();
        steps = 1;
        return fail("The image changed size while it was being painted");
    }

    const int first = run.nextRow, last = std::min(run.nextRow + run.rowsPerStep, image->height);
    FilterFunctorPaint band(run.source.data, run.source.channels, image->data, image->channels,
                            run.levelPlane.data(), run.radius, run.levels);
    // The margins confine the pass to rows first to last - 1, while the full image size lets
    // windows read source rows beyond the band. At height 100 with 30 rows a step, the second band
    // has margins 30 and 40.
    band.m_marginTop = first;
    band.m_marginBottom = image->height - last;
    Filter<FilterFunctorPaint> paint(image->width, image->height, band);
    // A row costs hundreds of point operations per pixel, so a row or two is band enough.
    paint.m_minBandPixels = size_t(image->width);
    if (!paint.doWork()) {
        m_run.reset();
        steps = 1;
        return fail("Unable to apply Paint filter");
    }
    run.nextRow = last;
    if (last < image->height) return LayerAgain;
    m_run.reset();
    steps = 1;
    return LayerDone;
}

} // namespace limnex
