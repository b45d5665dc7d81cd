/*
 * Finds the widest instruction set level the processor supports, once, and holds it under a
 * process-wide cap that a ScopedLevel sets for its lifetime; a cap above the supported level
 * changes nothing.
 */
#include "engine/simd/Level.h"

#include <atomic>

namespace limnex::simd {

namespace {

Level detect() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return Level::Baseline;
    // All four subsets are required together; a processor that lacks one is treated as AVX2.
    if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")))
        return Level::Avx2;
    if (!__builtin_cpu_supports("avx512vbmi")) return Level::Avx512;
    return Level::Avx512Vbmi;
#else
    return Level::Baseline;
#endif
}

std::atomic<int> g_cap{static_cast<int>(Level::Avx512Vbmi)};

} // namespace

Level supported() {
    static const Level detected = detect();
    return detected;
}

Level level() {
    const int s = static_cast<int>(supported()), cap = g_cap.load(std::memory_order_relaxed);
    return static_cast<Level>(s < cap ? s : cap);
}

// Scopes must end in reverse order of their start, since each restores the cap it found.
ScopedLevel::ScopedLevel(Level cap) : m_previous(g_cap.exchange(static_cast<int>(cap))) {}

ScopedLevel::~ScopedLevel() {
    g_cap.store(m_previous);
}

std::vector<Level> supportedLevels() {
    std::vector<Level> levels;
    // Relies on the levels being numbered without gaps from Baseline as 0.
    for (int l = 0; l <= static_cast<int>(supported()); ++l)
        levels.push_back(static_cast<Level>(l));
    return levels;
}

const char* name(Level level) {
    switch (level) {
    case Level::Baseline:
        return "baseline";
    case Level::Avx2:
        return "avx2";
    case Level::Avx512:
        return "avx512";
    case Level::Avx512Vbmi:
        return "avx512vbmi";
    }
    return "?";
}

} // namespace limnex::simd
