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
