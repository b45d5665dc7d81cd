#pragma once

#include "engine/Image.h"

#include <random>

namespace limnex::bench {

constexpr int kViewWidth = 1920, kViewHeight = 1080;

// A 1920 x 1080 RGB picture like a rendered view: smooth gradients with hard-edged blocks and a little noise.
inline const Image& viewPicture() {
    static const Image image = [] {
        Image p(kViewWidth, kViewHeight, 3, 0);
        std::mt19937 random(7);
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x) {
                unsigned char* q = p.data + (size_t(y) * kViewWidth + size_t(x)) * 3;
                const int noise = int(random() % 8);
                const bool block = ((x / 120) + (y / 90)) % 3 == 0;
                q[0] = static_cast<unsigned char>(x * 255 / kViewWidth);
                q[1] = static_cast<unsigned char>(block ? 200 + noise : 60 + noise);
                q[2] = static_cast<unsigned char>(y * 255 / kViewHeight);
            }
        return p;
    }();
    return image;
}

} // namespace limnex::bench
