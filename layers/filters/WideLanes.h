#pragma once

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
