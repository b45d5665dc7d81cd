#pragma once

// The x86-64 intrinsics, and the compiler work-arounds every kernel file built with them needs, in one
// place. Its diagnostic pragmas are pushed and popped around the intrinsics' own headers: they change
// nothing in the file that includes it.

#if defined(__GNUC__)
#pragma GCC diagnostic push
#endif
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers start some results from _mm512_undefined_*, which it then reports at every
// inlined use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Lane templates written with vector extensions and meant for AVX-512 are defined a second time between
// these marks: GCC splits the sixteen-lane comparisons of a function built for the baseline into single
// values, even where that function is inlined into one built for AVX-512. Clang lowers after inlining and
// needs no region.
#if defined(__GNUC__) && !defined(__clang__)
#define LIMNEX_AVX512_REGION_BEGIN                                                                           \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw,avx512dq,avx512vl\")")
#define LIMNEX_AVX512_REGION_END _Pragma("GCC pop_options")
#else
#define LIMNEX_AVX512_REGION_BEGIN
#define LIMNEX_AVX512_REGION_END
#endif
