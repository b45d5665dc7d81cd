/*
 * Computes small pictures and pencil settings from fixed formulas, so that two calls with the same
 * size give equal bytes and tests can compare separately made paintings. The pictures count rows
 * from the bottom, as the PNG writer expects. Sketch code works on them through pixels(), which
 * passes a pointer into bytes, so the Picture must outlive that view and its vector must not be
 * resized meanwhile.
 */
#pragma once

#include "layers/sketch/LayerSketchSharedData.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace sketchtest {

// An interleaved 8-bit picture for the sketch tests.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<unsigned char> bytes;

    Picture(int w, int h, int c = 3, unsigned char fill = 0)
        : width(w), height(h), channels(c), bytes(size_t(w) * size_t(h) * size_t(c), fill) {}

    // No bounds are checked. With width 4 and 3 channels, (1, 2) starts at byte (2 * 4 + 1) * 3 =
    // 27.
    unsigned char* at(int x, int y) {
        return &bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
    }
    const unsigned char* at(int x, int y) const {
        return &bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
    }
    // Leaves a fourth channel as it was and keeps only the low 8 bits of each value, so callers
    // clamp first.
    void set(int x, int y, int r, int g, int b) {
        unsigned char* p = at(x, y);
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
    }
    limnex::SketchPixels pixels() { return limnex::SketchPixels{width, height, channels, bytes.data()}; }
};

// Flat-shaded boxes over a sky and a ground, as a simple architectural render looks.
inline Picture architecture(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / float(w), fy = float(y) / float(h);
            // Later shapes overwrite earlier ones, so the order of these tests decides what lies
            // in front: the door and windows must follow the wall.
            int r = 205, g = 222, b = 240;                                                      // sky
            if (fy < 0.3f) r = 150, g = 160, b = 140;                                           // ground
            if (fx > 0.1f && fx < 0.45f && fy >= 0.3f && fy < 0.75f) r = 230, g = 225, b = 215; // lit wall
            // The top edge falls from 0.75 at fx = 0.45, level with the lit wall, towards 0.7 at
            // fx = 0.6.
            if (fx >= 0.45f && fx < 0.6f && fy >= 0.3f && fy < 0.7f + 0.05f * (0.6f - fx) / 0.15f)
                r = 150, g = 145, b = 140;                                                   // shaded side
            if (fx > 0.15f && fx < 0.22f && fy >= 0.3f && fy < 0.5f) r = 70, g = 60, b = 55; // door
            for (int k = 0; k < 3; ++k) {
                const float wx = 0.25f + 0.06f * float(k);
                if (fx > wx && fx < wx + 0.035f && fy > 0.55f && fy < 0.68f)
                    r = 60, g = 85, b = 110; // windows
            }
            if (fx > 0.65f && fx < 0.9f && fy >= 0.3f && fy < 0.55f) r = 180, g = 120, b = 95; // brick annex
            if (fx > 0.65f && fx < 0.9f && fy >= 0.55f && fy < 0.6f) r = 90, g = 70, b = 65; // its roof edge
            p.set(x, y, r, g, b);
        }
    return p;
}

// A horizontal ramp from black to white.
inline Picture toneRamp(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division still ends exactly at 255: for w = 800, x = 400 gives 127 and x =
            // 799 gives 255. A single column would divide by zero, hence the test.
            const int v = w > 1 ? x * 255 / (w - 1) : 0;
            p.set(x, y, v, v, v);
        }
    return p;
}

// A smooth, photo-like texture: overlapping waves of colour with fine grain.
inline Picture texture(int w, int h) {
    Picture p(w, h);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / float(std::max(w, h)), fy = float(y) / float(std::max(w, h));
            // Unsigned wrap-around is intended; the top 8 bits are used because the low bits of
            // such a generator repeat after short periods.
            noise = noise * 1664525u + 1013904223u;
            const float grain = float(noise >> 24) / 255.0f - 0.5f;
            const float a = std::sin(fx * 9.0f + std::sin(fy * 5.0f) * 2.0f);
            const float b = std::cos(fy * 7.0f - fx * 3.0f);
            const float c = std::sin((fx + fy) * 13.0f);
            // Blue could reach 100 - 70 - 30 - 10 = -10, which would wrap to a bright value
            // without the clamp.
            auto byte = [](float v) { return int(std::fmax(0.0f, std::fmin(255.0f, v))); };
            p.set(x, y, byte(128 + 80 * a + 30 * c + 20 * grain),
                  byte(120 + 60 * b + 40 * a * b + 20 * grain), byte(100 + 70 * c - 30 * a + 20 * grain));
        }
    return p;
}

// Pixel settings of the pencil with its default radius, density and variance on a w × h image.
inline void pencilDefaults(limnex::SketchStrokeParameters& s, int w, int h) {
    const float side = float(std::max(w, h)) / 1000.0f;
    const float r = 0.5f * side, d = 0.8f, v = 0.1f;
    s.m_startRadius = s.m_endRadius = r;
    s.m_radiusVariance = v;
    s.m_strokeWeight = 2.0f;
    s.m_strokeFill = std::fmax(1.0f - 5.0f * v, 0.1f);
    s.m_strokeStartOpacity = 1.0f;
    s.m_strokeEndOpacity = 0.8f;
    s.m_detailSize = 10.0f * side;
    s.m_maxBrightness = 1.0f;
    // At a longer side of 1000 pixels r is 0.5, so the distances are 0.6 and 1.0; m_maxBrightness
    // must already be set.
    s.m_minDistance = r * (1.0f - d) * s.m_maxBrightness + r;
    s.m_maxDistance = 5.0f * r * (1.0f - d) * s.m_maxBrightness + r;
    s.m_maxLength = 100.0f * side;
    s.m_maxLengthVariance = v;
    s.m_maxColorVariation = 0.2f;
    s.m_colorMix = 1.0f;
    s.m_direction = 45.0f;
    s.m_directionVariance = 5.0f * v;
    s.m_minLength = 2.0f;
}

} // namespace sketchtest
