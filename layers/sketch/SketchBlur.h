#pragma once

#include <cstddef>
#include <functional>

namespace limnex {

// Runs body(first, end) over parts of [0, count), possibly on several threads; returns when all are done.
using SketchParallelFor = std::function<void(size_t count, const std::function<void(size_t, size_t)>& body)>;

// Smooths 8-bit planes (width × height each, planes after one another) in place with the order-0 recursive
// Deriche filter, first along rows, then along columns, with Neumann boundaries: the same arithmetic as
// CImg's deriche(sigma, 0, axis, 1) on an unsigned char image, so the bytes come out identical, but with the
// column pass run over blocks of neighbouring columns and both passes split by parallelFor.
void sketchDericheBlur(unsigned char* planes, int width, int height, int planeCount, float sigma,
                       const SketchParallelFor& parallelFor);

// parallelFor that runs everything on the calling thread.
void sketchSerialFor(size_t count, const std::function<void(size_t, size_t)>& body);

} // namespace limnex
