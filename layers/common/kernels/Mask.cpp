#include "layers/common/kernels/Mask.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace limnex::mask {

namespace {

// One form for every level: the compiler makes vector code of the loop over whole pixels.
template <class Shape, class Op>
void rowOf(const Shape& shape, const Frame& frame, unsigned char* pixels, int x0, int y, size_t index0,
           int count) {
    // Local copies: the stores to the pixels cannot change them, so they stay in registers.
    const Shape s = shape;
    const Frame f = frame;
    for (int i = 0; i < count; ++i) {
        unsigned char* pixel = pixels + size_t(i) * 4;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The alpha byte is the top byte of the little-endian word; the colour bytes pass through.
        uint32_t word;
        std::memcpy(&word, pixel, 4);
        const float v = Op::apply(float(word >> 24), s.value(f, x0 + i, y, index0 + size_t(i)));
        const uint32_t alpha = v > 0.0f ? (v >= 255.0f ? 255u : uint32_t(int32_t(v))) : 0u;
        word = (word & 0x00ffffffu) | (alpha << 24);
        std::memcpy(pixel, &word, 4);
#else
        const float v = Op::apply(float(pixel[3]), s.value(f, x0 + i, y, index0 + size_t(i)));
        pixel[3] = static_cast<unsigned char>(v > 0.0f ? (v >= 255.0f ? 255 : int(v)) : 0);
#endif
    }
}

// The picture mean of a picture of Channels channels averaging the first three: with the counts known the
// loop over pixels runs in vector lanes too.
template <int Channels> struct PictureMeanOfThree {
    const unsigned char* data;
    float value(const Frame&, int, int, size_t index) const {
        return PictureMean::meanOf(data + index * Channels, 3);
    }
};

} // namespace

template <class Shape, class Op>
void row(const Shape& shape, const Frame& frame, unsigned char* pixels, int x0, int y, size_t index0,
         int count) {
    if constexpr (std::is_same_v<Shape, PictureMean>) {
        if (shape.averaged == 3 && shape.channels == 3)
            return rowOf<PictureMeanOfThree<3>, Op>({shape.data}, frame, pixels, x0, y, index0, count);
        if (shape.averaged == 3 && shape.channels == 4)
            return rowOf<PictureMeanOfThree<4>, Op>({shape.data}, frame, pixels, x0, y, index0, count);
    }
    rowOf<Shape, Op>(shape, frame, pixels, x0, y, index0, count);
}

#define LIMNEX_MASK_ROWS(Shape)                                                                              \
    template void row<Shape, Intersect>(const Shape&, const Frame&, unsigned char*, int, int, size_t, int);  \
    template void row<Shape, Add>(const Shape&, const Frame&, unsigned char*, int, int, size_t, int);        \
    template void row<Shape, Subtract>(const Shape&, const Frame&, unsigned char*, int, int, size_t, int);   \
    template void row<Shape, IntersectInverted>(const Shape&, const Frame&, unsigned char*, int, int,        \
                                                size_t, int);                                                \
    template void row<Shape, AddInverted>(const Shape&, const Frame&, unsigned char*, int, int, size_t,      \
                                          int);                                                              \
    template void row<Shape, SubtractInverted>(const Shape&, const Frame&, unsigned char*, int, int, size_t, \
                                               int);
LIMNEX_MASK_ROWS(Linear)
LIMNEX_MASK_ROWS(Radial)
LIMNEX_MASK_ROWS(Distance)
LIMNEX_MASK_ROWS(PictureMean)
LIMNEX_MASK_ROWS(PictureAlpha)
#undef LIMNEX_MASK_ROWS

} // namespace limnex::mask
