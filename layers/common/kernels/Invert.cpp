#include "layers/common/kernels/Invert.h"

#include <algorithm>

namespace limnex::invert {

void colours(unsigned char* bytes, size_t pixels, int channels) {
    if (channels == 3) {
        // Every byte is a colour byte: one flat loop the compiler turns into vector code.
        const size_t count = pixels * 3;
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>(255 - bytes[i]);
        return;
    }
    const int colorChannels = std::min(channels, 3);
    for (size_t x = 0; x < pixels; ++x, bytes += channels)
        for (int c = 0; c < colorChannels; ++c)
            bytes[c] = static_cast<unsigned char>(255 - bytes[c]);
}

} // namespace limnex::invert
