#pragma once

#include "engine/Filter.h"

#include <algorithm>

namespace limnex {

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

    void row(int, int x0, int x1, size_t index0) {
        unsigned char* pixel = m_data + index0 * size_t(m_channels);
        if (m_colorChannels != 3) {
            for (int x = x0; x < x1; ++x, pixel += m_channels)
                for (int c = 0; c < m_colorChannels; ++c)
                    pixel[c] = m_table[c][pixel[c]];
            return;
        }
        const unsigned char *red = m_table[0], *green = m_table[1], *blue = m_table[2];
        for (int x = x0; x < x1; ++x, pixel += m_channels) {
            pixel[0] = red[pixel[0]];
            pixel[1] = green[pixel[1]];
            pixel[2] = blue[pixel[2]];
        }
    }

    int m_colorChannels;
    unsigned char m_table[3][256] = {};
};

} // namespace limnex
