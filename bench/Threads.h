#pragma once

#include "engine/Filter.h"

#include <benchmark/benchmark.h>

namespace limnex::bench {

// Forces the engine's worker count for one benchmark run; 0 afterwards gives the default back.
struct ThreadScope {
    explicit ThreadScope(int threads) { setWorkerThreadCount(threads); }
    ~ThreadScope() { setWorkerThreadCount(0); }
};

// Labels a run by the thread count in argument `arg` (1, or 0 for all threads).
inline void labelThreads(benchmark::State& state, int arg) {
    state.SetLabel(state.range(arg) == 1 ? "1 thread" : "all threads");
}

} // namespace limnex::bench
