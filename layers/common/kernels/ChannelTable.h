#pragma once

#include <cstddef>

namespace limnex::channeltable {

// A form that looks up the bytes of `pixels` pixels of `channels` channels in place: channel
// c < min(channels, 3) through table[c], the others kept.
using Run = void (*)(unsigned char* bytes, size_t pixels, int channels, const unsigned char (*table)[256]);

// The form for these channels and tables on this processor: picked once for a pass, it spares each row the
// choice.
Run runFor(int channels, const unsigned char (*table)[256]);

} // namespace limnex::channeltable
