#include "base/bmp_image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Feeds the bytes to both readers. A successful read must give a consistent image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kt::image::bmp_image::setLoadLimit(8u << 20);
    for (int reader = 0; reader < 2; ++reader) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (!file) return 0;
        kt::image::bmp_image img;
        const bool ok = reader == 0 ? img.loadBMP(file) : img.loadPNG(file);
        std::fclose(file);
        if (ok && img.bits.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) *
                                         static_cast<size_t>(img.numComponents()))
            std::abort();
    }
    return 0;
}
