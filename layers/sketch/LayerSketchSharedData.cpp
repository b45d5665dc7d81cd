/*
 * Prepares what the strokes work from: a planar, optionally blurred copy of the image below, the
 * scan directions and the brightness levels. After construction the stroke settings have to be
 * filled in before precompute() uses them. Alternatively, three calls of blurGuidePlane() and one
 * of measureGuide() spread the same work over several steps.
 */
#include "layers/sketch/LayerSketchSharedData.h"

#include "layers/common/RecursiveBlur.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace limnex {

LayerSketchSharedData::LayerSketchSharedData(const SketchPixels& source, const SketchPixels& target,
                                             boost::shared_ptr<void> owner, LayerSketchSharedData* previous)
    : m_width(source.width), m_height(source.height), m_target(target), m_targetOwner(std::move(owner)) {
    if (source.width <= 0 || source.height <= 0 || !source.data || source.channels < 3)
        throw std::invalid_argument("sketch: the image below has no pixels");
    if (target.width != source.width || target.height != source.height || !target.data || target.channels < 3)
        throw std::invalid_argument("sketch: the target image does not match the image below");
    const size_t n = pixelCount();
    // Takes over the old buffers for their memory only; flags and coverage are zeroed and each
    // guide byte is rewritten below.
    if (previous) {
        m_flags.swap(previous->m_flags);
        m_coverage.swap(previous->m_coverage);
        m_guide.swap(previous->m_guide);
    }
    m_flags.assign(n, 0);
    m_coverage.assign(n, 0);
    m_guide.resize(3 * n);
    const size_t channels = size_t(source.channels);
    for (int c = 0; c < 3; ++c) {
        // Interleaved to planar: with n pixels of four channels, the second channel of pixel i
        // moves from byte 4i + 1 to n + i. Being a copy, the guide is not changed by painting on
        // the target.
        unsigned char* plane = m_guide.data() + size_t(c) * n;
        const unsigned char* in = source.data + c;
        for (size_t i = 0; i < n; ++i)
            plane[i] = in[i * channels];
    }
}

void LayerSketchSharedData::setLevels(double mean, double variance) {
    const long long m = std::clamp<long long>(static_cast<long long>(mean), 0, 255);
    const long long s = std::clamp<long long>(static_cast<long long>(variance), 0, 255);
    m_lowLevel = 0;
    // Mean 100 and variance 40 give 140. The variance is cut at 255, so a strongly varied guide
    // ends at the brightness limit.
    m_highLevel = int(std::min<long long>(m + s, m_maxBrightnessLevel));
    // An all-black guide or a limit of 0 would leave an empty range, so the full one is used.
    if (m_highLevel <= m_lowLevel) {
        m_lowLevel = 0;
        m_highLevel = 255;
    }
}

void LayerSketchSharedData::precompute() {
    if (m_detailSize > FLT_EPSILON) recursiveBlur(m_guide.data(), m_width, m_height, 3, m_detailSize);
    measureGuide();
}

void LayerSketchSharedData::blurGuidePlane(int channel) {
    if (m_detailSize > FLT_EPSILON)
        recursiveBlur(m_guide.data() + size_t(channel) * pixelCount(), m_width, m_height, 1, m_detailSize);
}

void LayerSketchSharedData::measureGuide() {
    m_directionRadians = float(double(m_direction / 180.0f) * M_PI);
    m_cos = std::cos(m_directionRadians);
    m_sin = std::sin(m_directionRadians);
    m_vertical = std::fabs(m_sin) > std::fabs(m_cos);

    if (m_cos > 0.0f) {
        m_xStart = 0, m_xEnd = m_width, m_xStep = 1;
    } else {
        m_xStart = m_width - 1, m_xEnd = 0, m_xStep = -1;
    }
    if (m_sin > 0.0f) {
        m_yStart = 0, m_yEnd = m_height, m_yStep = 1;
    } else {
        m_yStart = m_height - 1, m_yEnd = 0, m_yStep = -1;
    }

    const float limit = m_maxBrightness * 255.0f;
    // A maximum brightness of 0.5 gives 127.5, cut to 127. Set before setLevels() is called,
    // because that caps the high level with it.
    m_maxBrightnessLevel = limit >= 255.0f ? 255 : limit > 0.0f ? int(limit) : 0;

    // Mean and unbiased variance of every guide byte. The sums are whole numbers well inside a double's
    // exact range, so adding them up as integers gives the same result as adding doubles in any order.
    unsigned long long sum = 0, sumOfSquares = 0;
    for (unsigned char v : m_guide) {
        sum += v;
        sumOfSquares += (unsigned long long)v * v;
    }
    const double count = double(m_guide.size());
    const double s = double(sum), s2 = double(sumOfSquares);
    const double variance = m_guide.size() > 1 ? (s2 - s * s / count) / (count - 1) : 0.0;
    // Rounding can push the variance of a uniform guide slightly below zero, hence the cut to 0.
    setLevels(s / count, variance > 0 ? variance : 0);

    // Pixels brighter than the limit get no seed and stop every stroke that reaches them.
    if (m_maxBrightness < 1.0f && !m_brightnessMasked) {
        const size_t n = pixelCount();
        const unsigned char* r = guidePlane(0);
        const unsigned char* g = guidePlane(1);
        const unsigned char* b = guidePlane(2);
        // The mean is a whole number: at a limit of 127 a sum of 383 passes and 384 is blocked.
        // Flags already set on the pixel stay.
        for (size_t i = 0; i < n; ++i)
            if ((r[i] + g[i] + b[i]) / 3 > m_maxBrightnessLevel) m_flags[i] |= kBlocked;
    }
    // Later calls measure again but do not repeat the masking.
    m_brightnessMasked = true;
}

} // namespace limnex
