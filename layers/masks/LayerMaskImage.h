#pragma once

#include "engine/Filter.h"
#include "params/ParameterMap.h"

#include <algorithm>
#include <cstddef>

namespace limnex {

// The plain mean of the first colour bytes (at most three) of the same pixel of a second picture of the
// target's size: data2 with channels2 bytes a pixel. Not a luminance: red, green and blue weigh the same.
class FilterFunctorMaskImage : public FilterFunctor {
public:
    FilterFunctorMaskImage(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                           const kt::parameter_map_t&)
        : FilterFunctor(data, channels, data2, channels2), m_averaged(std::max(1, std::min(channels2, 3))) {}

    float getMaskValue(int, int, size_t index) const {
        const unsigned char* p = m_data2 + index * size_t(m_channels2);
        int sum = 0;
        for (int c = 0; c < m_averaged; ++c)
            sum += p[c];
        return float(sum) / (float(m_averaged) * 255.0f);
    }

    int m_averaged;
};

// The alpha byte of the same pixel of a four-channel picture of the target's size.
class FilterFunctorMaskImageAlpha : public FilterFunctor {
public:
    FilterFunctorMaskImageAlpha(unsigned char* data, int channels, const unsigned char* data2, int channels2,
                                const kt::parameter_map_t&)
        : FilterFunctor(data, channels, data2, channels2) {}

    float getMaskValue(int, int, size_t index) const { return float(m_data2[index * 4 + 3]) / 255.0f; }
};

} // namespace limnex
