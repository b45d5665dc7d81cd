#include "base/BmpBitfields.h"

#include "base/ByteOrder.h"

#include <cstring>
#include <vector>

namespace kt {
namespace image {

namespace {

const uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;

// Where a mask's channel lies in the pixel and how many bits it has, at most the eight that are kept.
struct Channel {
    int shift = 0;
    int bits = 0;
    int dropped = 0;
};

Channel channelOf(uint32_t mask) {
    Channel c;
    if (mask == 0) return c;
    while (!(mask >> c.shift & 1u))
        ++c.shift;
    for (uint32_t rest = mask >> c.shift; rest; rest >>= 1)
        ++c.bits;
    if (c.bits > 8) {
        c.dropped = c.bits - 8;
        c.bits = 8;
    }
    return c;
}

// The value's bits repeated from the top down, so that the largest value of any width becomes 255.
unsigned char widen(uint32_t value, int bits) {
    if (bits >= 8) return static_cast<unsigned char>(value);
    uint32_t out = 0;
    for (int s = 8 - bits; s > -bits; s -= bits)
        out |= s >= 0 ? value << s : value >> -s;
    return static_cast<unsigned char>(out);
}

} // namespace

bool readBmpBitfields(std::FILE* file, BmpBitfields& layout) {
    // The file header, the information header and the four masks after its first 40 bytes.
    unsigned char h[14 + 40 + 16];
    if (std::fread(h, 1, 18, file) != 18 || h[0] != 'B' || h[1] != 'M') return false;
    const uint32_t headerSize = le32(h + 14);
    if (headerSize < 40 || std::fread(h + 18, 1, 36, file) != 36) return false;
    const int bits = int(le16(h + 28));
    const uint32_t compression = le32(h + 30);
    if ((bits != 16 && bits != 32) ||
        (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields))
        return false;
    // The masks are inside a larger header and follow the 40-byte one, at the same place either way.
    const size_t masks = compression == kAlphaBitfields || headerSize >= 56 ? 4 : compression == kRgb ? 0 : 3;
    if (std::fread(h + 54, 1, masks * 4, file) != masks * 4) return false;
    BmpBitfields l;
    if (compression == kRgb) {
        l.masks[0] = bits == 16 ? 0x7C00u : 0xFF0000u;
        l.masks[1] = bits == 16 ? 0x03E0u : 0x00FF00u;
        l.masks[2] = bits == 16 ? 0x001Fu : 0x0000FFu;
    } else {
        for (int i = 0; i < 3; ++i)
            l.masks[i] = le32(h + 54 + 4 * i);
    }
    if (masks == 4) l.masks[3] = le32(h + 66);
    if (bits == 16) {
        for (uint32_t& mask : l.masks)
            mask &= 0xFFFFu;
    }
    // A 32-bit file of plain channels without alpha is read right by the toolkit.
    if (bits == 32 && compression == kRgb && l.masks[3] == 0) return false;
    if ((l.masks[0] | l.masks[1] | l.masks[2]) == 0) return false;
    const int32_t width = int32_t(le32(h + 18)), height = int32_t(le32(h + 22));
    if (width < 1 || height == 0 || height == INT32_MIN) return false;
    l.width = width;
    l.height = height < 0 ? -height : height;
    l.topDown = height < 0;
    l.bitsPerPixel = bits;
    l.pixelsAt = le32(h + 10);
    layout = l;
    return true;
}

bool readBmpBitfieldPixels(std::FILE* file, const BmpBitfields& layout, unsigned char* rgb,
                           unsigned char* alpha, bool& hasAlpha) {
    hasAlpha = false;
    if (layout.width < 1 || layout.height < 1 || (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32))
        return false;
    const uint64_t w = uint64_t(layout.width), h = uint64_t(layout.height);
    const uint64_t bytes = uint64_t(layout.bitsPerPixel / 8);
    const uint64_t rowBytes = w * bytes, stride = (rowBytes + 3) / 4 * 4;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    // Every row must be in the file: the last one without its padding.
    if (end < 0 || layout.pixelsAt > uint64_t(end)) return false;
    const uint64_t held = uint64_t(end) - layout.pixelsAt;
    if (rowBytes > held || h - 1 > (held - rowBytes) / stride) return false;
    Channel channels[4];
    for (int i = 0; i < 4; ++i)
        channels[i] = channelOf(layout.masks[i]);
    bool anyAlpha = false;
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
    for (uint64_t y = 0; y < h; ++y) {
        if (std::fseek(file, long(layout.pixelsAt + y * stride), SEEK_SET) != 0 ||
            std::fread(row.data(), 1, row.size(), file) != row.size())
            return false;
        const uint64_t top = layout.topDown ? y : h - 1 - y;
        unsigned char* out = rgb + top * w * 3;
        unsigned char* a = alpha + top * w;
        for (uint64_t x = 0; x < w; ++x) {
            const unsigned char* p = row.data() + x * bytes;
            const uint32_t v = bytes == 2 ? le16(p) : le32(p);
            unsigned char value[4];
            for (int i = 0; i < 4; ++i) {
                const Channel& c = channels[i];
                value[i] = c.bits ? widen((v & layout.masks[i]) >> c.shift >> c.dropped, c.bits) : 0;
            }
            std::memcpy(out + x * 3, value, 3);
            a[x] = value[3];
            anyAlpha = anyAlpha || value[3] != 0;
        }
    }
    hasAlpha = layout.masks[3] != 0 && anyAlpha;
    return true;
}

} // namespace image
} // namespace kt
