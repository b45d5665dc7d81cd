#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Mask.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace limnex {

// The six ways a mask shape value m (0..1) changes an alpha a (0..255). The inverted twins use 1 - m.
using FilterFunctorMaskOpIntersect = mask::Intersect;
using FilterFunctorMaskOpAdd = mask::Add;
using FilterFunctorMaskOpSubtract = mask::Subtract;
using FilterFunctorMaskOpIntersectInv = mask::IntersectInverted;
using FilterFunctorMaskOpAddInv = mask::AddInverted;
using FilterFunctorMaskOpSubtractInv = mask::SubtractInverted;

// The picture a functor covers, as the mask kernels take it.
inline mask::Frame maskFrame(const FilterFunctor& f) {
    return mask::Frame{f.m_width, f.m_height, f.m_aspect};
}

// A shape whose values are those of kernel shape K, so that its rows run in the mask kernels.
template <class K> class FilterFunctorMaskShape : public FilterFunctor {
public:
    using FilterFunctor::FilterFunctor;
    float getMaskValue(int x, int y, size_t index) const {
        return m_shape.value(maskFrame(*this), x, y, index);
    }
    K m_shape{};
};

// Whether a shape computes its values through a kernel shape `m_shape`.
template <class Shape, class = void> struct HasMaskKernel : std::false_type {};
template <class Shape>
struct HasMaskKernel<Shape, std::void_t<decltype(&Shape::m_shape)>> : std::true_type {};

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

    // A row of four-channel pixels in one kernel call, the loop holding no virtual call; other shapes and
    // channel counts pixel by pixel.
    void row(int y, int x0, int x1, size_t index0) {
        if constexpr (HasMaskKernel<Shape>::value) {
            if (this->m_channels == 4) {
                mask::row<decltype(this->m_shape), Op>(this->m_shape, maskFrame(*this),
                                                       this->m_data + index0 * 4, x0, y, index0, x1 - x0);
                return;
            }
        }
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
