#pragma once

#include <cstddef>

namespace limnex::invert {

// Turns the colour bytes (the first three, or fewer) of `pixels` pixels of `channels` channels into their
// complement; the others stay.
void colours(unsigned char* bytes, size_t pixels, int channels);

} // namespace limnex::invert
