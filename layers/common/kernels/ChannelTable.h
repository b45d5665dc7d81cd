#pragma once

#include <cstddef>

namespace limnex::channeltable {

// Looks up the bytes of `pixels` pixels of `channels` channels in place: channel c < min(channels, 3)
// through table[c], the others kept.
void lookUp(unsigned char* bytes, size_t pixels, int channels, const unsigned char (*table)[256]);

// The form lookUp takes for these channels and tables on this processor: picked once for a pass, it spares
// each row the choice.
using Run = void (*)(unsigned char* bytes, size_t pixels, int channels, const unsigned char (*table)[256]);
Run runFor(int channels, const unsigned char (*table)[256]);

} // namespace limnex::channeltable
