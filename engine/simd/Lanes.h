#pragma once

// Lanes for x86-64 kernels written once over GCC vector types and compiled for each instruction set: a
// kernel is a struct with a template `run<N>(const Job&)` that works N bytes or pixels (N int or float
// lanes) at a time, and runKernel picks the widest form the run-time level allows. The same steps over
// Of<1> do the tails of a run and single pixels, so every form gives the bytes of the one-lane form.

#include "engine/simd/Dispatch.h"
#include "engine/simd/Intrinsics.h"
#include "engine/simd/Level.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace limnex::lanes {

// The lane types of each width, with the conversions between bytes and int lanes (lanes holding 0..255)
// that the compiler does not find on its own for generic vectors, and the square root. Their instruction
// set is their own, so they inline only into the run functions below, which flatten every call. They hand
// wide vectors out through references: clang refuses a call that returns one by value from code built for
// another instruction set.
template <int N> struct Types;
// One lane: the tails of the wider forms and single pixels run the same steps on one value.
template <> struct Types<1> {
    typedef float F __attribute__((vector_size(4)));
    typedef int32_t I __attribute__((vector_size(4)));
    typedef double D __attribute__((vector_size(8)));
    typedef int64_t L __attribute__((vector_size(8)));
    static void widen(const uint8_t* p, I& out) { out = I{p[0]}; }
    static void narrow(uint8_t* p, const I& v) { p[0] = uint8_t(v[0] < 0 ? 0 : (v[0] > 255 ? 255 : v[0])); }
    static void sqrt(const F& v, F& out) { out = F{_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(v[0])))}; }
    static void permute(const F& v, const I&, F& out) { out = v; }
};
template <> struct Types<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));
    typedef int64_t L __attribute__((vector_size(32)));
    static void widen(const uint8_t* p, I& out) {
        int32_t four;
        std::memcpy(&four, p, sizeof four);
        const __m128i zero = _mm_setzero_si128();
        out = (I)_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    }
    static void narrow(uint8_t* p, const I& v) {
        const __m128i words = _mm_packs_epi32((__m128i)v, (__m128i)v);
        const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &four, sizeof four);
    }
    static void sqrt(const F& v, F& out) { out = (F)_mm_sqrt_ps((__m128)v); }
    static void permute(const F& v, const I& index, F& out) {
        out = F{v[index[0] & 3], v[index[1] & 3], v[index[2] & 3], v[index[3] & 3]};
    }
};
template <> struct Types<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    typedef double D __attribute__((vector_size(64)));
    typedef int64_t L __attribute__((vector_size(64)));
    LIMNEX_TARGET_AVX2 static void widen(const uint8_t* p, I& out) {
        out = (I)_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    LIMNEX_TARGET_AVX2 static void narrow(uint8_t* p, const I& v) {
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128((__m256i)v), _mm256_extracti128_si256((__m256i)v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    }
    LIMNEX_TARGET_AVX2 static void sqrt(const F& v, F& out) { out = (F)_mm256_sqrt_ps((__m256)v); }
    LIMNEX_TARGET_AVX2 static void permute(const F& v, const I& index, F& out) {
        out = (F)_mm256_permutevar8x32_ps((__m256)v, (__m256i)index);
    }
};
template <> struct Types<16> {
    typedef float F __attribute__((vector_size(64)));
    typedef int32_t I __attribute__((vector_size(64)));
    typedef double D __attribute__((vector_size(128)));
    typedef int64_t L __attribute__((vector_size(128)));
    __attribute__((target("avx512f"))) static void widen(const uint8_t* p, I& out) {
        // The zero-masked forms: the plain ones start from an undefined vector, which GCC 12 warns about.
        out = (I)_mm512_maskz_cvtepu8_epi32(__mmask16(0xffff),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Held to 0..255 as the packs of the narrower forms hold it: negatives to 0 first, since the
    // conversion saturates unsigned.
    __attribute__((target("avx512f"))) static void narrow(uint8_t* p, const I& v) {
        const __m512i positive = _mm512_max_epi32((__m512i)v, _mm512_setzero_si512());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm512_maskz_cvtusepi32_epi8(__mmask16(0xffff), positive));
    }
    __attribute__((target("avx512f"))) static void sqrt(const F& v, F& out) {
        out = (F)_mm512_maskz_sqrt_ps(__mmask16(0xffff), (__m512)v);
    }
    __attribute__((target("avx512f"))) static void permute(const F& v, const I& index, F& out) {
        out = (F)_mm512_permutexvar_ps((__m512i)index, (__m512)v);
    }
};

template <int N> struct Of {
    typedef typename Types<N>::F F;
    typedef typename Types<N>::I I;
    // N double and N 64-bit lanes, for steps that need the wider precision.
    typedef typename Types<N>::D D;
    typedef typename Types<N>::L L;

    static F splat(float v) { return F{} + v; }
    static I splat(int v) { return I{} + v; }
    static F load(const float* p) {
        F v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, const F& v) { std::memcpy(p, &v, sizeof v); }
    // N bytes as int lanes, and back (each lane held to 0..255).
    static I widen(const uint8_t* p) {
        I v;
        Types<N>::widen(p, v);
        return v;
    }
    static void narrow(uint8_t* p, const I& v) { Types<N>::narrow(p, v); }
    // The correctly rounded square root of each lane, as std::sqrt gives for one float.
    static F sqrt(const F& v) {
        F root;
        Types<N>::sqrt(v, root);
        return root;
    }
    static F toFloat(const I& v) { return __builtin_convertvector(v, F); }
    // Truncates towards zero, as a cast of a float to an integer does.
    static I toInt(const F& v) { return __builtin_convertvector(v, I); }
    // a where mask is set, b elsewhere. Conditions are combined by nested picks (or summed, -1 each),
    // never by & or | on comparisons: GCC turns those into the mask operations of the template's own
    // instruction set and splits them into single lanes in the wider forms.
    template <typename V> static V pick(const I& mask, const V& a, const V& b) {
        return (V)(((I)a & mask) | ((I)b & ~mask));
    }
    // std::min and std::max of each lane (the first operand wins a tie, as there).
    template <typename V> static V min(const V& a, const V& b) { return pick(b < a, b, a); }
    template <typename V> static V max(const V& a, const V& b) { return pick(a < b, b, a); }
    // Lane l takes lane index[l] of v (0 <= index[l] < N).
    static F permute(const F& v, const I& index) {
        F out;
        Types<N>::permute(v, index, out);
        return out;
    }
    // The permute that spreads one value a pixel over the bytes of pixels `channels` bytes wide: lane l of
    // part `part` of the run's bytes is byte part x N + l, of pixel (part x N + l) / channels.
    static I pixelOfByte(int part, int channels) {
        I index;
        for (int l = 0; l < N; ++l)
            index[l] = (part * N + l) / channels;
        return index;
    }
    // Set in the lanes that hold a colour byte of pixels `channels` bytes wide, the run starting on a
    // pixel: all but every fourth lane of four-channel pixels.
    static I colourLanes(size_t channels) {
        I mask = splat(-1);
        if (channels == 4)
            for (int l = 3; l < N; l += 4)
                mask[l] = 0;
        return mask;
    }
};

template <typename Kernel, typename Job> __attribute__((flatten)) void runBaseline(const Job& job) {
    Kernel::template run<4>(job);
}
template <typename Kernel, typename Job>
LIMNEX_TARGET_AVX2 __attribute__((flatten)) void runAvx2(const Job& job) {
    Kernel::template run<8>(job);
}
template <typename Kernel, typename Job>
LIMNEX_TARGET_AVX512 __attribute__((flatten)) void runAvx512(const Job& job) {
    Kernel::template run<16>(job);
}

// Runs the kernel's form for `level`.
template <typename Kernel, typename Job> void runKernel(simd::Level level, const Job& job) {
    simd::pick(level, &runBaseline<Kernel, Job>, &runAvx2<Kernel, Job>, &runAvx512<Kernel, Job>)(job);
}

} // namespace limnex::lanes
