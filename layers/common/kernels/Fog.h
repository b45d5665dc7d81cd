#pragma once

#include <cstddef>

namespace limnex {

// The curves take a float or a vector of floats alike.
struct FogOperatorLinear {
    template <typename T> static T apply(T t) { return t; }
};
struct FogOperatorQuadratic {
    template <typename T> static T apply(T t) { return t * t; }
};
struct FogOperatorCubic {
    template <typename T> static T apply(T t) { return t * t * t; }
};

namespace fog {

// A run of pixels and their window depths, fogged towards rgb by Op((z - start) / range, clamped to 0..1,
// times the amount), z the scene distance between the planes.
struct FogRow {
    unsigned char* pixels;
    const float* depth;
    size_t count;
    int channels;
    float nearPlane, farPlane, start, range, amount;
    const unsigned char* rgb;
};

// The colour bytes of the run fogged; alpha and further channels stay. Every form gives the bytes of one
// pixel at a time.
template <typename Op> void fogRow(const FogRow& row);

} // namespace fog

} // namespace limnex
