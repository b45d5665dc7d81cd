#pragma once

#include "engine/Filter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace limnex {

// The six ways a mask shape value m (0..1) changes an alpha a (0..255). The inverted twins use 1 - m.
struct FilterFunctorMaskOpIntersect {
    static float apply(float a, float m) { return a * m; }
};
struct FilterFunctorMaskOpAdd {
    static float apply(float a, float m) { return a + 255.0f * m; }
};
struct FilterFunctorMaskOpSubtract {
    static float apply(float a, float m) { return a - 255.0f * m; }
};
struct FilterFunctorMaskOpIntersectInv {
    static float apply(float a, float m) { return a * (1.0f - m); }
};
struct FilterFunctorMaskOpAddInv {
    static float apply(float a, float m) { return a + 255.0f * (1.0f - m); }
};
struct FilterFunctorMaskOpSubtractInv {
    static float apply(float a, float m) { return a - 255.0f * (1.0f - m); }
};

// An alpha limited to 0..255 and truncated toward zero; NaN gives 0.
inline unsigned char maskAlphaByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

// A shape combined with an operation: writes the fourth byte of every pixel of the target buffer (which
// must have four channels) and never touches the colour bytes. Shape and operation are template
// parameters so that the pixel loop holds no virtual call and no test of the operation.
template <class Shape, class Op> class FilterFunctorMask : public Shape {
public:
    explicit FilterFunctorMask(const Shape& shape) : Shape(shape) {}

    void operator()(int x, int y, size_t index) {
        unsigned char& alpha = this->m_data[index * size_t(this->m_channels) + 3];
        alpha = maskAlphaByte(Op::apply(float(alpha), this->getMaskValue(x, y, index)));
    }

    // A row as one loop over 32-bit pixels that the compiler can run in vector lanes: the alpha byte is the
    // top byte of each little-endian word, the colour bytes pass through untouched.
    void row(int y, int x0, int x1, size_t index0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (this->m_channels == 4) {
            unsigned char* pixels = this->m_data + index0 * 4;
            const int n = x1 - x0;
            for (int i = 0; i < n; ++i) {
                uint32_t word;
                std::memcpy(&word, pixels + size_t(i) * 4, 4);
                const float v =
                    Op::apply(float(word >> 24), this->getMaskValue(x0 + i, y, index0 + size_t(i)));
                // maskAlphaByte as selections.
                const uint32_t alpha = v > 0.0f ? (v >= 255.0f ? 255u : uint32_t(int32_t(v))) : 0u;
                word = (word & 0x00ffffffu) | (alpha << 24);
                std::memcpy(pixels + size_t(i) * 4, &word, 4);
            }
            return;
        }
#endif
        for (int x = x0; x < x1; ++x)
            (*this)(x, y, index0 + size_t(x - x0));
    }
};

// Runs shape over a width x height target with the named operation ("intersect", "add" or "subtract",
// exactly), inverted when invert is set. False, with nothing written, for any other operation name.
template <class Shape>
bool runMaskOperation(int width, int height, const Shape& shape, const std::string& operation, bool invert) {
    auto run = [&](auto op, auto inverted) {
        using Plain = decltype(op);
        using Inverted = decltype(inverted);
        if (invert) {
            Filter<FilterFunctorMask<Shape, Inverted>> filter(width, height,
                                                              FilterFunctorMask<Shape, Inverted>(shape));
            return filter.doWork();
        }
        Filter<FilterFunctorMask<Shape, Plain>> filter(width, height, FilterFunctorMask<Shape, Plain>(shape));
        return filter.doWork();
    };
    if (operation == "intersect")
        return run(FilterFunctorMaskOpIntersect(), FilterFunctorMaskOpIntersectInv());
    if (operation == "add") return run(FilterFunctorMaskOpAdd(), FilterFunctorMaskOpAddInv());
    if (operation == "subtract") return run(FilterFunctorMaskOpSubtract(), FilterFunctorMaskOpSubtractInv());
    return false;
}

} // namespace limnex
