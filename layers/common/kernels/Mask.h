#pragma once

#include "layers/common/kernels/Depth.h"

#include <cmath>
#include <cstddef>

namespace limnex::mask {

// The six ways a mask shape value m (0..1) changes an alpha a (0..255). The inverted twins use 1 - m.
struct Intersect {
    static float apply(float a, float m) { return a * m; }
};
struct Add {
    static float apply(float a, float m) { return a + 255.0f * m; }
};
struct Subtract {
    static float apply(float a, float m) { return a - 255.0f * m; }
};
struct IntersectInverted {
    static float apply(float a, float m) { return a * (1.0f - m); }
};
struct AddInverted {
    static float apply(float a, float m) { return a + 255.0f * (1.0f - m); }
};
struct SubtractInverted {
    static float apply(float a, float m) { return a - 255.0f * (1.0f - m); }
};

// The picture a shape covers: its size, and its width over its height.
struct Frame {
    int width, height;
    float aspect;
};

// The shapes' values at pixel (x, y), index `index`, written with selections rather than branches so that
// a row of them runs in vector lanes.

// A straight ramp: 0 on one side of the line through the centre turned by the angle, rising to 1 over
// `size` picture heights on the other side. Horizontal offsets are measured in picture heights.
struct Linear {
    float size, centerX, centerY, negSine, cosine;
    float value(const Frame& f, int x, int y, size_t) const {
        const float dx = float(x) / float(f.width) - centerX;
        const float dy = float(y) / float(f.height) - centerY;
        const float t = cosine * dy + negSine * (f.aspect * dx);
        const float ramp = t / size;
        const float inside = t >= size ? 1.0f : ramp;
        return t > 0.0f ? inside : 0.0f;
    }
};

// A ring ramp around the centre: 0 inside startR, 1 beyond endR, linear between, radii in picture heights;
// ellipseAspect stretches horizontal offsets and shrinks vertical ones.
struct Radial {
    float centerX, centerY, startR, endR, ellipseAspect;
    float value(const Frame& f, int x, int y, size_t) const {
        const float u = (float(x) / float(f.width) - centerX) * ellipseAspect * f.aspect;
        const float v = (float(y) / float(f.height) - centerY) / ellipseAspect;
        const float d = u * u + v * v;
        // The centre itself (and a NaN distance) is 0.
        const float r = std::sqrt(d);
        const float ramp = (r - startR) / (endR - startR);
        const float step = startR < r ? 1.0f : 0.0f;
        const float between = endR > startR ? ramp : step;
        const float outside = r > endR ? 1.0f : between;
        const float ring = startR > r ? 0.0f : outside;
        return d > 1.1920929e-7f ? ring : 0.0f;
    }
};

// Distance from the eye of each pixel's window depth: 0 nearer than start, rising to 1 over range.
struct Distance {
    const float* depth;
    float nearPlane, farPlane, start, range;
    float value(const Frame&, int, int, size_t index) const {
        const float t = (sceneDistance(depth[index], nearPlane, farPlane) - start) / range;
        if (!(t > 0.0f)) return 0.0f;
        return t < 1.0f ? t : 1.0f;
    }
};

// The plain mean of the first `averaged` bytes of each pixel of a second picture of `channels` channels.
struct PictureMean {
    const unsigned char* data;
    int channels, averaged;
    float value(const Frame&, int, int, size_t index) const {
        return meanOf(data + index * size_t(channels), averaged);
    }
    static float meanOf(const unsigned char* p, int averaged) {
        int sum = 0;
        for (int c = 0; c < averaged; ++c)
            sum += p[c];
        return float(sum) / (float(averaged) * 255.0f);
    }
};

// The alpha byte of each pixel of a second, four-channel picture.
struct PictureAlpha {
    const unsigned char* data;
    float value(const Frame&, int, int, size_t index) const { return float(data[index * 4 + 3]) / 255.0f; }
};

// The alpha bytes of `count` four-channel pixels from pixel (x0, y), index index0, changed by Op with the
// shape's values: limited to 0..255 and truncated toward zero, NaN giving 0. The colour bytes stay.
template <class Shape, class Op>
void row(const Shape& shape, const Frame& frame, unsigned char* pixels, int x0, int y, size_t index0,
         int count);

} // namespace limnex::mask
