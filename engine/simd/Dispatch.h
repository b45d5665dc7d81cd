#pragma once

// The one way a kernel picks its form for the running processor:
//     return simd::pick(sumPlain, sumAvx2, sumAvx512)(bytes, pixels, sums);
// A kernel gives its plain form and the wider forms it has, one a level in the order of simd::Level; a form
// it lacks (nullptr) leaves its level to the next narrower one.

#include "engine/simd/Level.h"

namespace limnex::simd {

namespace detail {
template <typename T> struct Same { typedef T type; };
} // namespace detail

// The widest given form whose level is at most `at`.
template <typename Form>
inline Form pick(Level at, Form plain, typename detail::Same<Form>::type avx2,
                 typename detail::Same<Form>::type avx512 = nullptr,
                 typename detail::Same<Form>::type avx512Vbmi = nullptr) {
    if (avx512Vbmi && at >= Level::Avx512Vbmi) return avx512Vbmi;
    if (avx512 && at >= Level::Avx512) return avx512;
    if (avx2 && at >= Level::Avx2) return avx2;
    return plain;
}

// The form for level().
template <typename Form>
inline Form pick(Form plain, typename detail::Same<Form>::type avx2,
                 typename detail::Same<Form>::type avx512 = nullptr,
                 typename detail::Same<Form>::type avx512Vbmi = nullptr) {
    return pick(level(), plain, avx2, avx512, avx512Vbmi);
}

} // namespace limnex::simd
