// The loader's check of the module as built: its headers, then the digest of the part the dynamic linker
// reads against the one recorded beside it. The file is in the page cache, as at every start but the first
// after booting.

#include "loader/ModuleCheck.h"
#include "loader/ModuleDigest.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

void moduleCheck(benchmark::State& state) {
    for (auto _ : state) {
        const std::string fault = loader::moduleFault(LIMNEX_MODULE);
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    struct stat status;
    if (::stat(LIMNEX_MODULE, &status) == 0) state.counters["module_bytes"] = double(status.st_size);
    std::ifstream record(loader::digestPath(LIMNEX_MODULE));
    const std::string line((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    uint64_t hashed = 0;
    std::string digits;
    if (loader::parseDigestLine(line, hashed, digits)) state.counters["hashed_bytes"] = double(hashed);
}
BENCHMARK(moduleCheck)->Unit(benchmark::kMillisecond);

} // namespace
