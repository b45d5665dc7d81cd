#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/Range.h"

#include <limits>
#include <type_traits>
#include <vector>

namespace limnex {

// Smallest and largest value at each position of a buffer of valuesPerPixel values a pixel. The minimum
// skips one given value and the maximum another (a NaN never counts); positions where nothing qualified
// keep the start values, the largest float for the minimum and its negative for the maximum.
template <typename T> class FilterFunctorGetRange : public FilterFunctor {
public:
    FilterFunctorGetRange(const T* values, int valuesPerPixel, T skippedByMinimum, T skippedByMaximum)
        : FilterFunctor(nullptr, 0), m_values(values), m_valuesPerPixel(valuesPerPixel),
          m_skippedByMinimum(skippedByMinimum), m_skippedByMaximum(skippedByMaximum),
          m_minimum(size_t(valuesPerPixel), std::numeric_limits<T>::max()),
          m_maximum(size_t(valuesPerPixel), -std::numeric_limits<T>::max()) {}

    void operator()(int, int, size_t index) {
        const T* values = m_values + index * size_t(m_valuesPerPixel);
        for (int c = 0; c < m_valuesPerPixel; ++c) {
            const T v = values[c];
            if (v != m_skippedByMinimum && v < m_minimum[size_t(c)]) m_minimum[size_t(c)] = v;
            if (v != m_skippedByMaximum && v > m_maximum[size_t(c)]) m_maximum[size_t(c)] = v;
        }
    }

    void row(int y, int x0, int x1, size_t index0) {
        if constexpr (std::is_same<T, float>::value) {
            if (m_valuesPerPixel == 1) {
                foldFloatRange(m_values + index0, size_t(x1 - x0), m_skippedByMinimum, m_skippedByMaximum,
                               m_minimum[0], m_maximum[0]);
                return;
            }
        }
        for (int x = x0; x < x1; ++x)
            (*this)(x, y, index0 + size_t(x - x0));
    }

    void combine(const FilterFunctor& other, int) override {
        const auto& worker = static_cast<const FilterFunctorGetRange&>(other);
        for (size_t c = 0; c < m_minimum.size(); ++c) {
            if (worker.m_minimum[c] < m_minimum[c]) m_minimum[c] = worker.m_minimum[c];
            if (worker.m_maximum[c] > m_maximum[c]) m_maximum[c] = worker.m_maximum[c];
        }
    }

    const T* m_values;
    int m_valuesPerPixel;
    T m_skippedByMinimum;
    T m_skippedByMaximum;
    std::vector<T> m_minimum;
    std::vector<T> m_maximum;
};

// Range of a view's window depths: the smallest depth of all pixels (the background's 1.0 included) and
// the largest depth below 1.0, the farthest drawn pixel. A view with nothing drawn gives 1.0 and the
// negative largest float.
inline bool getDepthRange(const float* depth, int width, int height, float& minimum, float& maximum) {
    Filter<FilterFunctorGetRange<float>> range(width, height,
                                               FilterFunctorGetRange<float>(depth, 1, -1.0f, 1.0f));
    if (!range.doWork()) return false;
    minimum = range.m_functor.m_minimum[0];
    maximum = range.m_functor.m_maximum[0];
    return true;
}

} // namespace limnex
