/*
 * Finds a picture's format, size and a few properties from its leading bytes, without decoding
 * pixels. readPictureHeader reads eight bytes, picks one parser by them and hands over the file,
 * which then stands just behind those bytes; parsers that need an earlier or a distant position
 * are preceded by a seek or do their own, counted from where the picture began. Each parser fills
 * a local result, which reaches the caller only when the parser succeeds and the sizes are not
 * negative.
 */
#include "base/PictureHeader.h"

#include "base/ByteOrder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kt {
namespace image {

namespace {

// Bounded reads over the file; every read past the end fails the header.
class Reader {
public:
    explicit Reader(std::FILE* file) : m_file(file) {}
    bool bytes(unsigned char* out, size_t n) { return std::fread(out, 1, n, m_file) == n; }
    // Seeking past the end of a file can succeed, so a skip that runs too far shows only at the
    // next read.
    bool skip(long n) { return n >= 0 && std::fseek(m_file, n, SEEK_CUR) == 0; }
    bool seek(long at) { return at >= 0 && std::fseek(m_file, at, SEEK_SET) == 0; }
    long tell() { return std::ftell(m_file); }
    // Negative at the end of the file; callers test for that before using the value as a byte.
    int byte() { return std::fgetc(m_file); }

private:
    std::FILE* m_file;
};

// The 16 bytes after the signature are the first chunk's length, its type, the width and the
// height, most significant byte first: 00 00 02 80 is 640.
bool png(Reader& in, const unsigned char* start, PictureHeader& h) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char ihdr[16];
    if (std::memcmp(start, signature, 8) != 0 || !in.bytes(ihdr, sizeof ihdr)) return false;
    if (std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
    h.width = be32(ihdr + 8);
    h.height = be32(ihdr + 12);
    return true;
}

uint32_t u16of(const unsigned char* p, bool little) {
    return little ? le16(p) : be16(p);
}
uint32_t u32of(const unsigned char* p, bool little) {
    return little ? le32(p) : be32(p);
}

const uint32_t kOrientationTag = 274;
const uint32_t kExtraSamplesTag = 338;
const uint32_t kShort = 3;

// A value outside 1 to 8 counts as 1, not 0, because 0 tells the callers that the entry is no
// orientation at all.
int orientationValue(uint32_t value) {
    return value >= 1 && value <= 8 ? int(value) : 1;
}

// The orientation a directory entry of 12 bytes gives; 0 when it is no Orientation entry with a value.
int entryOrientation(const unsigned char* e, bool little) {
    // An entry holds the tag, the type, the number of values and a four-byte value field. A 16-bit
    // value fills the first two bytes of that field in either byte order.
    if (u16of(e, little) != kOrientationTag || u16of(e + 2, little) != kShort || u32of(e + 4, little) < 1)
        return 0;
    return orientationValue(u16of(e + 8, little));
}

// The Orientation of an EXIF block (after its "Exif\0\0"): a TIFF header and its first directory, every
// offset checked against the bytes the block holds.
int exifOrientation(const unsigned char* tiff, size_t n) {
    if (n < 8 || !((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'))) return 1;
    const bool little = tiff[0] == 'I';
    if (u16of(tiff + 2, little) != 42) return 1;
    // Held in 64 bits so that adding 2 to an offset near 0xFFFFFFFF cannot wrap round and pass the
    // check.
    const uint64_t ifd = u32of(tiff + 4, little);
    if (ifd + 2 > n) return 1;
    // The stated count is cut to the whole entries that fit: in a block of 40 bytes with the
    // directory at 8, (40 - 8 - 2) / 12 leaves 2, whatever the file claims.
    const uint64_t count = std::min<uint64_t>(u16of(tiff + ifd, little), (n - ifd - 2) / 12);
    for (uint64_t i = 0; i < count; ++i) {
        if (const int orientation = entryOrientation(tiff + ifd + 2 + 12 * i, little)) return orientation;
    }
    return 1;
}

// Walks the markers up to the first frame header; the size is the frame's, the orientation that of the
// first EXIF block before it.
bool jpeg(Reader& in, PictureHeader& h) {
    bool exif = false;
    for (;;) {
        int c = in.byte();
        // Each segment must be followed directly by the next marker; nothing is searched for. The
        // loop below then passes over repeated 0xFF bytes before the marker's code.
        if (c != 0xFF) return false;
        while (c == 0xFF)
            c = in.byte();
        if (c < 0) return false;
        // Markers without a segment: fill, restart and the start of the image.
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD8)) continue;
        // The end of the image or the start of its scan data, reached before a frame header, means
        // no size was found.
        if (c == 0xD9 || c == 0xDA) return false;
        unsigned char length[2];
        // The length includes its own two bytes, so a smaller one is invalid and would make the
        // subtraction below wrap.
        if (!in.bytes(length, 2) || be16(length) < 2) return false;
        // C4, C8 and CC lie within the range of the frame markers but do not start a frame.
        const bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        if (frame) {
            // Sample precision, height and width. With the two length bytes they make 7, the least
            // a frame segment can have.
            unsigned char sof[5];
            if (be16(length) < 7 || !in.bytes(sof, sizeof sof)) return false;
            h.height = be16(sof + 1);
            h.width = be16(sof + 3);
            return true;
        }
        const size_t n = be16(length) - 2;
        // Other kinds of data use this marker too, so the identifier decides. The segment is read
        // whole, which leaves the file at the next marker; one too short for the identifier is
        // skipped below.
        if (c == 0xE1 && !exif && n >= 6) {
            std::vector<unsigned char> segment(n);
            if (!in.bytes(segment.data(), n)) return false;
            if (std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
                exif = true;
                h.orientation = exifOrientation(segment.data() + 6, n - 6);
            }
            continue;
        }
        if (!in.skip(long(n))) return false;
    }
}

// Sizes come from 16- and 32-bit fields: products and sums saturate far above any picture's limit.
const long long kManyPixels = 1LL << 60;

// Comparing by division avoids the overflow that the product itself could cause: for 4294967295 x
// 4294967295 the quotient is 268435456, less than the width, so the result is 2^60.
long long area(long long width, long long height) {
    if (width <= 0 || height <= 0) return 0;
    return width > kManyPixels / height ? kManyPixels : width * height;
}

// Each sub-block is a length byte and that many bytes; a length of 0 ends the chain.
bool skipGifSubBlocks(Reader& in) {
    for (;;) {
        const int n = in.byte();
        if (n < 0) return false;
        if (n == 0) return true;
        if (!in.skip(n)) return false;
    }
}

// The screen and every frame: the decoder allocates each frame at its own size and keeps them all.
bool gif(Reader& in, PictureHeader& h) {
    unsigned char screen[7];
    if (!in.bytes(screen, sizeof screen)) return false;
    h.width = le16(screen);
    h.height = le16(screen + 2);
    h.frames = 0;
    // The top bit announces a colour table and the low three bits give its size: 7 means 3 << 8,
    // or 768 bytes for 256 colours of three bytes.
    if ((screen[4] & 0x80) && !in.skip(3L << ((screen[4] & 7) + 1))) return false;
    for (;;) {
        const int block = in.byte();
        if (block == 0x3B) return true;
        if (block == 0x21) {
            // An extension has a label byte before its sub-blocks; its contents are not needed.
            if (in.byte() < 0 || !skipGifSubBlocks(in)) return false;
        } else if (block == 0x2C) {
            unsigned char frame[9];
            if (!in.bytes(frame, sizeof frame)) return false;
            // The size grows to the largest frame, whose position is ignored: a 100 x 100 screen
            // with a 200 x 50 frame gives 200 x 100.
            h.width = std::max<long long>(h.width, le16(frame + 4));
            h.height = std::max<long long>(h.height, le16(frame + 6));
            ++h.frames;
            h.pixels = std::min(kManyPixels, h.pixels + area(le16(frame + 4), le16(frame + 6)));
            if ((frame[8] & 0x80) && !in.skip(3L << ((frame[8] & 7) + 1))) return false;
            // One byte with the code size comes before the compressed data.
            if (in.byte() < 0 || !skipGifSubBlocks(in)) return false;
        } else {
            // A file cut short after its frames: the frames read so far are what a decoder gets.
            return block < 0 && h.width > 0;
        }
    }
}

bool bmp(Reader& in, PictureHeader& h) {
    // The file header has 14 bytes, eight of them already read. What follows is the information
    // header's size, then the width and height.
    unsigned char d[12];
    if (!in.skip(14 - 8) || !in.bytes(d, sizeof d)) return false;
    // The 12-byte header stores its sizes in 16 bits, the ones from 40 bytes up in 32 bits with a
    // sign.
    if (le32(d) == 12) {
        h.width = le16(d + 4);
        h.height = le16(d + 6);
        return true;
    }
    if (le32(d) < 40) return false;
    h.width = int32_t(le32(d + 4));
    h.height = int32_t(le32(d + 8));
    // A negative height only says that the top row is stored first.
    if (h.height < 0) h.height = -h.height;
    return h.width >= 0;
}

// The first directory, which is the picture the readers decode.
bool tiff(Reader& in, long origin, const unsigned char* start, PictureHeader& h) {
    const bool little = start[0] == 'I';
    auto u16 = [little](const unsigned char* p) { return u16of(p, little); };
    auto u32 = [little](const unsigned char* p) { return u32of(p, little); };
    if (u16(start + 2) != 42) return false;
    // Offsets count from the start of the picture, which need not be the start of the file.
    if (!in.seek(origin + long(u32(start + 4)))) return false;
    unsigned char count[2];
    if (!in.bytes(count, 2)) return false;
    bool width = false, height = false;
    // Remembered here and followed only after the loop, since a seek in between would lose the
    // place in the directory.
    long extraSamplesAt = -1;
    for (uint32_t i = 0; i < u16(count); ++i) {
        unsigned char e[12];
        // A directory cut short after the sizes still gives them.
        if (!in.bytes(e, sizeof e)) break;
        const uint32_t tag = u16(e), type = u16(e + 2), values = u32(e + 4);
        if (const int orientation = entryOrientation(e, little)) h.orientation = orientation;
        if (tag == kExtraSamplesTag && type == kShort && values >= 1) {
            // Up to two values lie in the entry itself, more at its offset.
            if (values <= 2)
                h.extraSample = int(u16(e + 8));
            else
                extraSamplesAt = long(u32(e + 8));
        }
        // Tag 256 is the width and 257 the height. Either may be stored in 16 bits (type 3) or 32
        // bits (type 4); another type fails the header.
        if (tag != 256 && tag != 257) continue;
        long long value = 0;
        if (type == 3)
            value = u16(e + 8);
        else if (type == 4)
            value = u32(e + 8);
        else
            return false;
        (tag == 256 ? h.width : h.height) = value;
        (tag == 256 ? width : height) = true;
    }
    unsigned char first[2];
    // Only the first value is kept. If it cannot be read, the header still counts, because the
    // sizes are already known.
    if (extraSamplesAt >= 0 && in.seek(origin + extraSamplesAt) && in.bytes(first, 2))
        h.extraSample = int(u16(first));
    return width && height;
}

// "P1" to "P6", then the width and the height as decimal text, with comments between them.
bool pnm(Reader& in, PictureHeader& h) {
    long long values[2] = {0, 0};
    for (long long& value : values) {
        int c = in.byte();
        for (;;) {
            if (c == '#') {
                // Stops on the line feed, which the next round passes over as white space.
                while (c >= 0 && c != '\n')
                    c = in.byte();
            } else if (c >= 0 && std::isspace(c)) {
                c = in.byte();
            } else {
                break;
            }
        }
        if (c < 0 || !std::isdigit(c)) return false;
        int digits = 0;
        // Nine digits at most, leading zeros included, so the value stays below 10^9 and cannot
        // overflow.
        for (; c >= 0 && std::isdigit(c); c = in.byte())
            if (++digits > 9)
                return false;
            else
                value = value * 10 + (c - '0');
    }
    h.width = values[0];
    h.height = values[1];
    return true;
}

bool pcx(const unsigned char* start, Reader& in, PictureHeader& h) {
    unsigned char rest[4];
    if (!in.bytes(rest, sizeof rest)) return false;
    // The corners of the picture's window, both inclusive, hence the 1 added below: 0 to 639 is
    // 640 wide.
    const long long x0 = le16(start + 4), y0 = le16(start + 6), x1 = le16(rest), y1 = le16(rest + 2);
    if (x1 < x0 || y1 < y0) return false;
    h.width = x1 - x0 + 1;
    h.height = y1 - y0 + 1;
    return true;
}

// TGA has no signature: the header's fields must be ones the reader accepts.
bool tga(Reader& in, const unsigned char* start, PictureHeader& h) {
    // The rest of the 18-byte header; index 4 here is byte 12 of the file's header, the width, and
    // index 8 is byte 16, the depth.
    unsigned char rest[10];
    if (!in.bytes(rest, sizeof rest)) return false;
    const unsigned colourMapType = start[1], type = start[2], depth = rest[8];
    if (colourMapType > 1) return false;
    // Types 1 to 3 are uncompressed, 9 to 11 the same kinds run-length encoded.
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    h.width = le16(rest + 4);
    h.height = le16(rest + 6);
    return true;
}

} // namespace

// The picture starts at the file's current position, and the position afterwards depends on the
// parser. Fewer than eight bytes fail at once.
bool readPictureHeader(std::FILE* file, PictureHeader& header) {
    Reader in(file);
    const long origin = in.tell();
    unsigned char start[8];
    if (origin < 0 || !in.bytes(start, sizeof start)) return false;
    PictureHeader h;
    bool ok = false;
    // The first match is final: a parser that then rejects the file fails the whole call, and no
    // other format is tried.
    if (start[0] == 0x89 && start[1] == 'P') {
        h.format = PictureFormat::PNG;
        ok = png(in, start, h);
    } else if (start[0] == 0xFF && start[1] == 0xD8) {
        h.format = PictureFormat::JPEG;
        ok = in.seek(origin + 2) && jpeg(in, h);
    } else if (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0) {
        h.format = PictureFormat::GIF;
        ok = in.seek(origin + 6) && gif(in, h);
    } else if (start[0] == 'B' && start[1] == 'M') {
        h.format = PictureFormat::BMP;
        ok = bmp(in, h);
    } else if ((start[0] == 'I' && start[1] == 'I') || (start[0] == 'M' && start[1] == 'M')) {
        h.format = PictureFormat::TIFF;
        ok = tiff(in, origin, start, h);
    } else if (start[0] == 'P' && start[1] >= '1' && start[1] <= '6') {
        h.format = PictureFormat::PNM;
        ok = in.seek(origin + 2) && pnm(in, h);
    } else if (start[0] == 0x0A && start[1] <= 5 && start[2] == 1) {
        h.format = PictureFormat::PCX;
        ok = pcx(start, in, h);
    } else {
        // Must stay last, as it takes whatever no signature matched.
        h.format = PictureFormat::TGA;
        ok = tga(in, start, h);
    }
    // A width or height of 0 passes and gives a pixel count of 0.
    if (!ok || h.width < 0 || h.height < 0) return false;
    // The GIF parser has already summed the areas of its frames, which the screen's area would
    // overwrite.
    if (h.format != PictureFormat::GIF) h.pixels = area(h.width, h.height);
    header = h;
    return true;
}

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::PNG:
        return "PNG";
    case PictureFormat::JPEG:
        return "JPEG";
    case PictureFormat::GIF:
        return "GIF";
    case PictureFormat::BMP:
        return "BMP";
    case PictureFormat::TIFF:
        return "TIFF";
    case PictureFormat::PNM:
        return "PNM";
    case PictureFormat::PCX:
        return "PCX";
    case PictureFormat::TGA:
        return "TGA";
    case PictureFormat::Unknown:
        break;
    }
    return "unknown";
}

} // namespace image
} // namespace kt
