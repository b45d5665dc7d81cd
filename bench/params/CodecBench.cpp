// Writing and reading parameter maps: a typical layer's parameters, and a settings-sized map with
// nested rows and a byte vector.

#include "params/AnyMapIO.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

// Builds 23 entries of mixed types: strings, floats, a bool, an int and a 4x1 matrix. The loop's
// sixteen floats run from param_0 = 0 to param_15 = 7.5.
kt::parameter_map_t layerMap() {
    kt::parameter_map_t m;
    m["__descriptor_name__"] = std::string();
    m["blend_mode"] = std::string("normal");
    m["opacity"] = 0.75f;
    m["visible"] = true;
    m["name"] = std::string("Pencil strokes");
    for (int i = 0; i < 16; ++i)
        m["param_" + std::to_string(i)] = static_cast<float>(i) * 0.5f;
    sml::mat<float, 4, 1> colour;
    colour[0] = 0.2f, colour[1] = 0.3f, colour[2] = 0.4f, colour[3] = 1.f;
    m["color"] = colour;
    m["size"] = 12;
    return m;
}

kt::parameter_map_t bigMap() {
    kt::parameter_map_t m = layerMap();
    // 200 copies of the 23-entry layer map put 4600 nested entries under one key.
    std::vector<kt::parameter_map_t> rows(200, layerMap());
    m["rows"] = rows;
    // 1 << 20 elements, each holding 7, so one large block sits beside the many small entries.
    m["bytes"] = iface::byte_vector_t(1 << 20, 7);
    return m;
}

// Serialises m once before the timed loop, whichever direction is measured: the result is the
// input for reading and gives the byte count for the throughput.
void run(benchmark::State& state, const kt::parameter_map_t& m, bool reading) {
    std::ostringstream out;
    iface::write(out, m);
    const std::string bytes = out.str();
    for (auto _ : state) {
        if (reading) {
            // A new stream and an empty map each time, so every read starts at the first byte;
            // building them is part of the measured time.
            std::istringstream in(bytes);
            kt::parameter_map_t back;
            iface::read(in, back);
            benchmark::DoNotOptimize(back);
        } else {
            std::ostringstream o;
            iface::write(o, m);
            benchmark::DoNotOptimize(o);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_WriteLayerMap(benchmark::State& s) {
    run(s, layerMap(), false);
}
void BM_ReadLayerMap(benchmark::State& s) {
    run(s, layerMap(), true);
}
void BM_WriteBigMap(benchmark::State& s) {
    run(s, bigMap(), false);
}
void BM_ReadBigMap(benchmark::State& s) {
    run(s, bigMap(), true);
}

BENCHMARK(BM_WriteLayerMap);
BENCHMARK(BM_ReadLayerMap);
BENCHMARK(BM_WriteBigMap);
BENCHMARK(BM_ReadBigMap);

} // namespace
