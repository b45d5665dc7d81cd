#pragma once

#include "engine/Filter.h"

namespace limnex {

// Depth masks from a float depth buffer (1.0 = background): each pixel looks at itself, its right
// neighbour and the two pixels below, so the operators keep a right and bottom margin of one.
template <bool Invert, bool Smooth> class FilterFunctorDepthMaskT : public FilterFunctor {
public:
    const float* m_depth;
    unsigned char* m_mask;

    FilterFunctorDepthMaskT(const float* depth, unsigned char* mask)
        : FilterFunctor(nullptr, 0), m_depth(depth), m_mask(mask) {
        m_marginRight = 1;
        m_marginBottom = 1;
    }

    void operator()(int, int, size_t index) {
        const size_t below = index + size_t(m_width);
        const int background = (m_depth[index] == 1.0f) + (m_depth[index + 1] == 1.0f) +
                               (m_depth[below] == 1.0f) + (m_depth[below + 1] == 1.0f);
        const int counted = Invert ? background : 4 - background;
        if (Smooth)
            m_mask[index] = static_cast<unsigned char>(255 * counted / 4);
        else
            m_mask[index] = counted > 0 ? 255 : 0;
    }
};

using FilterFunctorDepthMask = FilterFunctorDepthMaskT<false, false>;
using FilterFunctorDepthMaskSmooth = FilterFunctorDepthMaskT<false, true>;
using FilterFunctorDepthMaskInvert = FilterFunctorDepthMaskT<true, false>;
using FilterFunctorDepthMaskInvertSmooth = FilterFunctorDepthMaskT<true, true>;

} // namespace limnex
