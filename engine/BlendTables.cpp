/*
 * Precomputes blend results for every pair of 8-bit base and top values, in two stages. The first
 * keeps one float table per mode for the life of the process; the second mixes that table with the
 * base at a given opacity and stores bytes. Both stages map a mode outside the enumeration to slot
 * 0, which is BlendNormal.
 */
#include "engine/BlendFunctors.h"

#include <array>
#include <mutex>

namespace limnex::blendop {

namespace {
// The base is the high byte of the index: base 2 with top 3 lands at 2 * 256 + 3 = 515.
template <typename Mode> void fill(std::vector<float>& table) {
    table.resize(65536);
    for (int B = 0; B < 256; ++B)
        for (int T = 0; T < 256; ++T)
            table[size_t(B) << 8 | size_t(T)] = Mode::value(float(B), float(T));
}

void fillFor(BlendMode mode, std::vector<float>& table) {
    withMode(mode, [&](auto m) { fill<decltype(m)>(table); });
}

size_t slot(BlendMode mode) {
    return size_t(mode) < size_t(kBlendModeCount) ? size_t(mode) : 0;
}
} // namespace

const float* modeTable(BlendMode mode) {
    static std::array<std::once_flag, kBlendModeCount> once;
    static std::array<std::vector<float>, kBlendModeCount> tables;
    const size_t i = slot(mode);
    // Concurrent first callers wait here until the table is full. It is not resized afterwards, so
    // the returned pointer stays valid.
    std::call_once(once[i], [&] { fillFor(BlendMode(i), tables[i]); });
    return tables[i].data();
}

std::shared_ptr<const std::vector<unsigned char>> mixTable(BlendMode mode, float opacity) {
    struct Entry {
        float opacity = 0.0f;
        std::shared_ptr<const std::vector<unsigned char>> table;
    };
    static std::mutex mutex;
    static std::array<Entry, kBlendModeCount> last;
    const size_t i = slot(mode);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Just the latest opacity is kept per mode, so alternating between two opacities rebuilds
        // each time. Shared ownership keeps a replaced table alive for callers still using it.
        if (last[i].table && last[i].opacity == opacity) return last[i].table;
    }
    // Built outside the lock so that other callers are not held up; two threads may build the same
    // table, and each returns its own.
    const float* values = modeTable(BlendMode(i));
    const float inverse = 1.0f - opacity;
    auto table = std::make_shared<std::vector<unsigned char>>(65536);
    unsigned char* out = table->data();
    for (size_t B = 0; B < 256; ++B)
        for (size_t T = 0; T < 256; ++T)
            out[B << 8 | T] = store(values[B << 8 | T] * opacity + float(B) * inverse);
    std::lock_guard<std::mutex> lock(mutex);
    last[i] = Entry{opacity, table};
    return table;
}

} // namespace limnex::blendop
