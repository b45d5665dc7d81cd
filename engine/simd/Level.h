#pragma once

// Which vector instructions the per-pixel kernels may use. Each kernel keeps its plain form and may add
// wider forms compiled for one instruction set (function attribute target(...)); it picks one with
// level() at run time, so one build runs on any x86-64 and uses what the processor offers. Every form of a
// kernel gives the same bytes: the tests run each form the processor supports and compare.

#include <vector>

namespace limnex::simd {

enum class Level {
    Baseline = 0,  // what every x86-64 runs (SSE2); the only level on other processors
    Avx2 = 1,      // AVX2
    Avx512 = 2,    // AVX-512 F, BW, DQ and VL
    Avx512Vbmi = 3 // and VBMI (byte permutes: a 256-entry byte table in a few instructions)
};

// The widest level this processor runs.
Level supported();

// The level kernels use: supported(), or lower while a ScopedLevel holds it down.
Level level();

inline bool atLeast(Level wanted) {
    return static_cast<int>(level()) >= static_cast<int>(wanted);
}

// Holds level() at or below `cap` for its lifetime, so tests and benchmarks can run the narrower forms.
// Not for concurrent use with other ScopedLevels.
class ScopedLevel {
public:
    explicit ScopedLevel(Level cap);
    ~ScopedLevel();
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    int m_previous;
};

// Every level from Baseline up to supported(), for running each form of a kernel.
std::vector<Level> supportedLevels();

const char* name(Level level);

// The instruction sets of the levels above, for the wider forms of a kernel.
#define LIMNEX_TARGET_AVX2 __attribute__((target("avx2")))
#define LIMNEX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define LIMNEX_TARGET_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

} // namespace limnex::simd
