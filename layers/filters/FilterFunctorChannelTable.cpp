#include "layers/filters/FilterFunctorChannelTable.h"
#include "engine/simd/Level.h"

namespace limnex {

size_t tableBandPixels() {
    return simd::atLeast(simd::Level::Avx512Vbmi) ? size_t(1) << 20 : size_t(1) << 17;
}

void FilterFunctorChannelTable::row(int, int x0, int x1, size_t index0) {
    // Each worker's copy picks its form at its first row, once the tables are made.
    if (!m_run) m_run = channeltable::runFor(m_channels, m_table);
    m_run(m_data + index0 * size_t(m_channels), size_t(x1 - x0), m_channels, m_table);
}

} // namespace limnex
