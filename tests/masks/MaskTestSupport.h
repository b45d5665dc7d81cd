#pragma once

#include "engine/Filter.h"
#include "engine/Image.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>

namespace masktest {

struct ThreadCount {
    explicit ThreadCount(int n) { limnex::setWorkerThreadCount(n); }
    ~ThreadCount() { limnex::setWorkerThreadCount(0); }
};

// A width x height image whose pixel (x, y) has the colour (x, y, x + y) (low bytes) and, with four
// channels, the given alpha.
inline boost::shared_ptr<limnex::Image> patternImage(int width, int height, int channels, int alpha) {
    boost::shared_ptr<limnex::Image> image(new limnex::Image(width, height, channels, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = image->data + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x + y);
            if (channels == 4) p[3] = static_cast<unsigned char>(alpha);
        }
    return image;
}

inline int alphaAt(const limnex::Image& image, int x, int y) {
    return image.data[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels) + 3];
}

// True when every colour byte still holds patternImage's value.
inline bool colourUnchanged(const limnex::Image& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p =
                image.data + (size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels);
            if (p[0] != static_cast<unsigned char>(x) || p[1] != static_cast<unsigned char>(y) ||
                p[2] != static_cast<unsigned char>(x + y))
                return false;
        }
    return true;
}

} // namespace masktest
