#pragma once

#include "layers/sketch/SketchRandom.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace limnex {

// Pixels of an 8-bit interleaved image as the sketch code reads and writes them: bytes 0–2 of a pixel are
// red, green and blue, a fourth byte (alpha) is never touched. Row-major, index = y × width + x.
struct SketchPixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* data = nullptr;
};

// Stroke settings of one evaluation, sizes in pixels.
struct SketchStrokeParameters {
    float m_startRadius = 0.0f;
    float m_endRadius = 0.0f;
    float m_radiusVariance = 0.0f;
    float m_strokeWeight = 0.0f;
    float m_strokeFill = 0.0f;
    float m_strokeStartOpacity = 0.0f;
    float m_strokeEndOpacity = 0.0f;
    float m_detailSize = 0.0f;
    float m_minDistance = 0.0f;
    float m_maxDistance = 0.0f;
    float m_minLength = 0.0f;
    float m_maxLength = 0.0f;
    float m_maxLengthVariance = 0.0f;
    float m_maxColorVariation = 0.0f;
    float m_colorMix = 0.0f;
    float m_direction = 0.0f;
    float m_directionVariance = 0.0f;
    float m_maxBrightness = 0.0f;
    bool m_extremitiesOverlap = false;
    bool m_useCustomColor = false;
    bool m_greyscale = false;
    float m_customColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int m_strokeBlend = 0; // 0 normal, 1 pen
};

// The working state of one evaluation of the sketch layer: the stroke settings, the guide image the strokes
// follow, the flag and coverage buffers that persist across the bands, and the target they are painted into.
class LayerSketchSharedData : public SketchStrokeParameters {
public:
    enum : unsigned char {
        kBlocked = 1, // too bright, or covered by an accepted stroke
        kSeedUsed = 2,
    };

    // Takes the guide's colours from source (copied) and paints into target, which must have the same size;
    // owner keeps the target's pixels alive for as long as this object lives. The buffers of a previous
    // evaluation may be handed in for reuse: fresh memory costs a page fault per page, which on a full-HD
    // picture takes longer than clearing it.
    LayerSketchSharedData(const SketchPixels& source, const SketchPixels& target,
                          boost::shared_ptr<void> owner = boost::shared_ptr<void>(),
                          LayerSketchSharedData* previous = nullptr);

    LayerSketchSharedData(const LayerSketchSharedData&) = delete;
    LayerSketchSharedData& operator=(const LayerSketchSharedData&) = delete;

    int m_width = 0;
    int m_height = 0;
    SketchPixels m_target;
    boost::shared_ptr<void> m_targetOwner;

    std::vector<unsigned char> m_flags;
    std::vector<unsigned char> m_coverage;
    // Red, green and blue planes of width × height each, blurred by precompute().
    std::vector<unsigned char> m_guide;

    float m_directionRadians = 0.0f;
    float m_cos = 0.0f;
    float m_sin = 0.0f;
    bool m_vertical = false;

    int m_xStart = 0, m_xEnd = 0, m_xStep = 1;
    int m_yStart = 0, m_yEnd = 0, m_yStep = 1;

    int m_maxBrightnessLevel = 255;
    int m_lowLevel = 0;
    int m_highLevel = 255;
    // Set once the brightness limit has been written into m_flags.
    bool m_brightnessMasked = false;

    // The stroke generator's random numbers; reseeded at the start of every band.
    SketchRandom m_random;

    size_t pixelCount() const { return size_t(m_width) * size_t(m_height); }
    const unsigned char* guidePlane(int channel) const {
        return m_guide.data() + size_t(channel) * pixelCount();
    }

    // Guide blur, direction, scan order and brightness levels from the stroke settings.
    void precompute();
    // The same in parts, for steps of their own: the blur of one guide plane (the planes are independent),
    // then everything else, once all three are blurred.
    void blurGuidePlane(int channel);
    void measureGuide();

    // The brightness levels from the guide's mean and unbiased variance. Each is limited to 255 before they
    // are added, and the sum to the brightness limit.
    void setLevels(double mean, double variance);
};

} // namespace limnex
