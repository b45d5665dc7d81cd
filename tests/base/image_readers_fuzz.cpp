#include "base/BmpBitfields.h"
#include "base/PictureHeader.h"
#include "base/bmp_image.h"
#include "params/AnySerializer.h"
#include "params/BoundedArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Feeds the bytes to the BMP and PNG readers, to the picture header reader (with the EXIF and TIFF tags it
// reads), to the reader of BMP bitfields and, as a stored value, to the archive reader. A successful image
// read must give a consistent image; the archive reader may only refuse with its own errors.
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
    if (FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb")) {
        kt::image::PictureHeader header;
        if (kt::image::readPictureHeader(file, header) &&
            (header.width < 0 || header.height < 0 || header.frames < 0 || header.pixels < 0 ||
             header.orientation < 1 || header.orientation > 8))
            std::abort();
        std::fclose(file);
    }
    if (FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb")) {
        kt::image::BmpBitfields layout;
        if (kt::image::readBmpBitfields(file, layout)) {
            if (layout.width < 1 || layout.height < 1) std::abort();
            // The pixels only of a picture the buffers for it are affordable for, as the caller bounds them.
            const unsigned long long pixels =
                (unsigned long long)layout.width * (unsigned long long)layout.height;
            if (pixels <= (1u << 20)) {
                std::vector<unsigned char> rgb(pixels * 3), alpha(pixels);
                bool hasAlpha = false;
                kt::image::readBmpBitfieldPixels(file, layout, rgb.data(), alpha.data(), hasAlpha);
            }
        }
        std::fclose(file);
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        kt::bounded_binary_iarchive archive(in);
        boost::any value;
        archive >> value;
    } catch (const boost::archive::archive_exception&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
