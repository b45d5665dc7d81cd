#pragma once

#include <cstddef>
#include <cstdint>

namespace limnex {

// Adds the bytes of `pixels` pixels of `channels` bytes each to sums[0 .. channels - 1], channel by
// channel (alpha included). The sums are exact integers whatever the order.
void sumChannelBytes(const unsigned char* bytes, size_t pixels, int channels, uint64_t* sums);

} // namespace limnex
