#pragma once

#include "engine/Filter.h"
#include "layers/common/kernels/ChannelTable.h"

#include <algorithm>
#include <cstdint>

namespace limnex {

// With byte permutes a byte-table pass runs at about memcpy speed, a full-HD image in a fraction of a
// millisecond: handing it out to threads in small bands costs more than the pass. Without them a pass is
// ten times slower and gains from every thread. A table pass's bands are at least this many pixels.
size_t tableBandPixels();

// Base of the operators whose new colour byte depends only on the old byte of the same channel: the
// derived operator fills one 256-entry table per colour channel once, and every pixel is then a lookup,
// bit for bit the value the per-pixel formula gives. Alpha is never written.
class FilterFunctorChannelTable : public FilterFunctor {
public:
    FilterFunctorChannelTable(unsigned char* data, int channels)
        : FilterFunctor(data, channels), m_colorChannels(std::min(channels, 3)) {}

    void operator()(int, int, size_t index) {
        unsigned char* pixel = m_data + index * size_t(m_channels);
        for (int c = 0; c < m_colorChannels; ++c)
            pixel[c] = m_table[c][pixel[c]];
    }

    // A row at once, in 64-byte vectors where the processor has byte permutes.
    void row(int y, int x0, int x1, size_t index0);

    int m_colorChannels;
    unsigned char m_table[3][256] = {};
    channeltable::Run m_run = nullptr;
};

} // namespace limnex
