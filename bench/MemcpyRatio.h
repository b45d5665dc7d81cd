#pragma once

// Speed targets are ratios to a memcpy of the same image, measured in the same run: every benchmark that
// includes this reports its time per iteration as the counter "x_memcpy" and, with repetitions, the
// minimum over them ("_min"), which is the figure least disturbed by other work on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace limnex::bench {

// The fastest of many single-thread copies of `bytes` bytes, in seconds; measured once per size.
inline double memcpySeconds(size_t bytes) {
    static std::map<size_t, double> measured;
    auto found = measured.find(bytes);
    if (found != measured.end()) return found->second;
    std::vector<unsigned char> source(bytes, 1), target(bytes, 0);
    double best = 1e9;
    for (int i = 0; i < 200; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    measured.emplace(bytes, best);
    return best;
}

// Runs body once per benchmark iteration and reports the time per iteration against memcpySeconds(bytes).
template <typename Body> void loopAgainstMemcpy(benchmark::State& state, size_t bytes, Body body) {
    const double reference = memcpySeconds(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) state.counters["x_memcpy"] = seconds / double(state.iterations()) / reference;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The reference itself as a benchmark: a copy of `bytes` bytes from source to target.
inline void copyAgainstMemcpy(benchmark::State& state, const unsigned char* source, unsigned char* target,
                              size_t bytes) {
    loopAgainstMemcpy(state, bytes, [&] {
        std::memcpy(target, source, bytes);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    });
}

// The minimum over repetitions, beside the mean and median the library reports.
inline void withMinimum(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace limnex::bench
