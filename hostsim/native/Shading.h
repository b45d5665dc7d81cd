#pragma once
// Screen-space ambient occlusion from a depth image: the stand-in's sibling renderer shades with it.

#include <array>
#include <cstdint>
#include <vector>

namespace hostsim {

struct OcclusionSettings {
    float nearPlane = 1, farPlane = 1000;
    bool perspective = true;
    int radius = 8;   // pixels
    int samples = 16; // directions tried around each pixel
    float gain = 1;   // how dark full occlusion gets
    float opacity = 1;
    std::array<uint8_t, 3> background{255, 255, 255};
};

// depth: window depth, rows top-down, 1.0 where nothing was drawn. Returns RGB rows top-down: grey
// shading where there is geometry, the background colour elsewhere.
std::vector<uint8_t> ambientOcclusion(const std::vector<float>& depth, int width, int height,
                                      const OcclusionSettings& settings);

} // namespace hostsim
