#pragma once

#include "engine/Filter.h"
#include "engine/Image.h"
#include "engine/Layer.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace limnex {
namespace test {

// Writes a colour into a pixel of 1 to 4 channels: grey (the mean of the colour) and alpha below three.
inline void putColour(unsigned char* p, int channels, unsigned char r, unsigned char g, unsigned char b,
                      unsigned char a) {
    if (channels >= 3) {
        p[0] = r, p[1] = g, p[2] = b;
    } else {
        p[0] = static_cast<unsigned char>((r + g + b) / 3);
    }
    if (channels == 2 || channels == 4) p[channels - 1] = a;
}

// A picture with smooth gradients, hard edges and noise, so that every filter has something to change.
inline boost::shared_ptr<Image> makePicture(int width, int height, int channels, uint32_t seed = 1) {
    auto image = boost::make_shared<Image>(width, height, channels, 0);
    uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28);
            putColour(image->data + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels), channels,
                      static_cast<unsigned char>((x * 255) / std::max(width - 1, 1)),
                      static_cast<unsigned char>(((x / 16 + y / 16) % 2) ? 200 + noise : 40 + noise),
                      static_cast<unsigned char>((y * 255) / std::max(height - 1, 1) ^ (noise << 2)),
                      static_cast<unsigned char>(state >> 24));
        }
    return image;
}

inline boost::shared_ptr<Image> solid(int width, int height, int channels, unsigned char r, unsigned char g,
                                      unsigned char b, unsigned char a = 255) {
    auto image = boost::make_shared<Image>(width, height, channels, 0);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        putColour(image->data + i * size_t(channels), channels, r, g, b, a);
    return image;
}

inline boost::shared_ptr<Image> copyOf(const boost::shared_ptr<Image>& image) {
    return boost::make_shared<Image>(*image);
}

inline bool sameBytes(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::memcmp(a.data, b.data, a.byteCount()) == 0;
}

inline std::vector<int> pixelAt(const Image& image, int x, int y) {
    const unsigned char* p =
        image.data + (size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels);
    return std::vector<int>(p, p + image.channels);
}

inline void setPixel(Image& image, int x, int y, std::vector<int> values) {
    unsigned char* p = image.data + (size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels);
    for (size_t c = 0; c < values.size(); ++c)
        p[c] = static_cast<unsigned char>(values[c]);
}

// Forces the worker count of every Filter run while it lives.
class ThreadCount {
public:
    explicit ThreadCount(int count) { setWorkerThreadCount(count); }
    ~ThreadCount() { setWorkerThreadCount(0); }
};

// One evaluation: steps from 0 while the layer asks for another. Checks that it ends done and that only
// its last step counts towards progress; answers the number of steps it took.
inline int runSteps(Layer& layer, boost::shared_ptr<Image>& image) {
    int step = 0, counted = 0, result = LayerAgain;
    while (result == LayerAgain && step < 100000) {
        int steps = -1;
        result = layer.process(image, step++, steps);
        EXPECT_EQ(steps, result == LayerAgain ? 0 : 1);
        counted += steps;
    }
    EXPECT_EQ(result, LayerDone) << layer.m_errorMessage;
    EXPECT_EQ(counted, 1);
    return step;
}

// A float depth buffer whose rows run from depth `top` (row 0) to `bottom` (last row).
inline std::vector<float> depthRamp(int width, int height, float first, float last) {
    std::vector<float> depth(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            depth[size_t(y) * size_t(width) + size_t(x)] = first + (last - first) * float(y) /
                                                                       float(std::max(height - 1, 1)) *
                                                                       (0.5f + 0.5f * float(x % 7) / 6.0f);
    return depth;
}

} // namespace test
} // namespace limnex
