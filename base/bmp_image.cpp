/*
 * Reads, writes, resizes and compresses raster images held as one unpadded byte buffer. Loading
 * goes from a path through the folder search and the extension test to the BMP or PNG reader,
 * which fills a scratch image and moves it into the target only on success. PNG work runs in
 * helpers that libpng errors leave by a long jump, so what needs cleaning up belongs to the
 * calling method. Buffer sizes pass through one overflow check before memory is taken, and both
 * file directions map the picture's bottom row to stored row 0. The load limit and the search
 * folders are shared by the whole process.
 */
#include "base/bmp_image.h"

#include "base/StringUtils.h"

#include <boost/filesystem/operations.hpp>

#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace kt {
namespace image {

// Searched in order by load, and the first folder that contains the file wins. Entries need no
// trailing separator, because load adds a slash.
std::vector<std::wstring> bmp_image::m_loadPaths;

namespace {

// Bytes of decoded pixels one load may take, 1073741824 by default. It is atomic so that one
// thread can change it while another loads; set and the resizing operations do not consult it.
std::atomic<size_t> g_loadLimit{size_t(1) << 30};

// width x height x bytes per pixel in size_t; false when it overflows or exceeds `limit`.
bool bufferSize(long long width, long long height, size_t bytesPerPixel, size_t limit, size_t& out) {
    // Negative sides must go before the casts, where -1 would become a huge unsigned number. A
    // zero side is allowed and gives a size of 0.
    if (width < 0 || height < 0) return false;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t max = std::numeric_limits<size_t>::max();
    // Dividing the maximum instead of multiplying first detects overflow without causing it; the w
    // != 0 test also prevents a division by zero.
    if (w != 0 && h > max / w) return false;
    const size_t pixels = w * h;
    if (bytesPerPixel != 0 && pixels > max / bytesPerPixel) return false;
    out = pixels * bytesPerPixel;
    return out <= limit;
}

// The throwing form of bufferSize for the value operations; `what` names the operation in the
// message. Zero passes, so callers that need at least one pixel test the sides themselves.
size_t checkedSize(int width, int height, size_t bytesPerPixel, const char* what) {
    size_t n = 0;
    if (!bufferSize(width, height, bytesPerPixel, std::numeric_limits<size_t>::max() / 2, n))
        throw std::runtime_error(std::string(what) + " - invalid size");
    return n;
}

// Uses the lenient encoder, so a character that cannot be encoded is dropped instead of turning
// the whole path into an empty string.
std::string narrowPath(const std::wstring& path) {
    std::string out;
    kt::stdString_to_UTF8(path, out);
    return out;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The path must have at least three characters, otherwise the subtraction wraps and substr throws;
// load and save require four first. Only the two given spellings match, so "Png" is neither.
bool endsWith(const std::wstring& path, const wchar_t* upper, const wchar_t* lower) {
    const std::wstring tail = path.substr(path.size() - 3);
    return tail == upper || tail == lower;
}

// libpng reports errors through here; the read or write that set the jump buffer returns false.
void pngError(png_structp png, png_const_charp) {
    // libpng requires that its error function never returns. The jump lands on the setjmp in
    // loadPNG or savePNG.
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// libpng sizes some buffers from chunk lengths in the file, and its own chunk limit does not cover them
// all: a damaged length asked for gigabytes. Its allocations are row buffers and chunk data, so anything
// above this is refused and the read fails cleanly.
constexpr png_alloc_size_t kMaxPngAllocation = png_alloc_size_t(16) << 20;

// A null result makes libpng raise an error for memory it must have, which ends in pngError. The
// widest row accepted, 16000 RGBA pixels at 16 bits per sample, is 128000 bytes, far below the
// limit of 16777216.
png_voidp pngMalloc(png_structp, png_alloc_size_t size) {
    return size > kMaxPngAllocation ? nullptr : std::malloc(size);
}
void pngFree(png_structp, png_voidp p) {
    std::free(p);
}

// Objects with destructors live in the caller's frame, which a libpng error jumps back into.
bool readPng(png_structp png, png_infop info, FILE* file, bmp_image& img, std::vector<png_bytep>& rows) {
    png_init_io(png, file);
    // loadPNG has already consumed the eight signature bytes, so libpng must be told not to expect
    // them again.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, bmp_image::kMaxSide, bmp_image::kMaxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int format = png_ct_to_format(static_cast<unsigned char>(colourType));
    // Palette and grey-with-alpha pictures end here, because png_ct_to_format has no format for
    // them.
    if (format == 0) return false;
    // Rows are kept at eight bits per sample: deeper samples are cut, shallower grey is expanded.
    if (depth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Lets png_read_image merge the passes of an interlaced file. Like the conversions above, it
    // has to be requested before png_read_update_info, which recomputes the row size from these
    // requests.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t components = static_cast<size_t>(format_to_num_components(format));
    size_t total = 0;
    if (!bufferSize(width, height, components, bmp_image::loadLimit(), total)) return false;
    const size_t rowBytes = static_cast<size_t>(width) * components;
    // The row pointers below are spaced by rowBytes, so libpng must write exactly that many bytes
    // per row. An RGB row of 10 pixels must report 30; any other figure would spill into a
    // neighbouring row or leave gaps.
    if (png_get_rowbytes(png, info) != rowBytes) return false;

    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.format = static_cast<bmp_image::Format>(format);
    img.type = bmp_image::TYPE_UBYTE;
    img.bits.assign(total, 0);
    // The picture's bottom row is stored first.
    rows.resize(height);
    // File rows run from the top, so they are pointed at the buffer from its end. With height 3,
    // file row 0 goes to stored row 2 and file row 2 to stored row 0.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = img.bits.data() + (height - 1 - y) * rowBytes;
    png_read_image(png, rows.data());
    // Reads on to the end of the PNG data, so an error libpng raises after the pixels still fails
    // the load.
    png_read_end(png, nullptr);
    return true;
}

bool writePng(png_structp png, png_infop info, FILE* file, const bmp_image& img,
              std::vector<png_bytep>& rows) {
    // Indexed by Format, with a filler for FORMAT_NONE. savePNG has already refused formats
    // outside 1 to 3, which keeps the index in range.
    static const int colourTypes[] = {0, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA, PNG_COLOR_TYPE_GRAY};
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 colourTypes[img.format], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const size_t rowBytes = static_cast<size_t>(img.width) * static_cast<size_t>(img.numComponents());
    rows.resize(static_cast<size_t>(img.height));
    // The same bottom-first mapping as in readPng, so a saved image loads back with its rows in
    // the same order. The const_cast only satisfies libpng's pointer type; with the identity
    // transform the pixels are just read.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(img.bits.data() + (rows.size() - 1 - y) * rowBytes);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

// The cases are the values of bmp_image::Format. An unknown format gives 0, which makes
// bytesPerPixel 0 and lets resizeWithRepeat and pixel refuse the image.
int format_to_num_components(int format) {
    switch (format) {
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 1;
    default:
        return 0;
    }
}

int type_to_component_size(int type) {
    switch (type) {
    case 1:
        return 1;
    case 2:
        return 4;
    default:
        return 0;
    }
}

int png_ct_to_format(unsigned char colourType) {
    switch (colourType) {
    case 0:
        return bmp_image::FORMAT_GRAY;
    case 2:
        return bmp_image::FORMAT_RGB;
    case 6:
        return bmp_image::FORMAT_RGBA;
    default:
        return bmp_image::FORMAT_NONE;
    }
}

// The first byte is the low one: 34 12 in hexadecimal reads as 0x1234.
uint16_t readWORD(FILE* file) {
    uint16_t v = 0;
    for (int i = 0; i < 2; ++i) {
        const int c = std::fgetc(file);
        v = static_cast<uint16_t>(v | (c == EOF ? 0 : c) << (8 * i));
    }
    return v;
}

uint32_t readDWORD(FILE* file) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = std::fgetc(file);
        // The cast to unsigned comes before the shift because a top byte of 128 or more, moved up
        // 24 bits, would not fit a signed int.
        v |= static_cast<uint32_t>(c == EOF ? 0 : c) << (8 * i);
    }
    return v;
}

int32_t readLONG(FILE* file) {
    return static_cast<int32_t>(readDWORD(file));
}

void bmp_image::setLoadLimit(size_t bytes) {
    g_loadLimit = bytes;
}

size_t bmp_image::loadLimit() {
    return g_loadLimit.load();
}

bmp_image::bmp_image() : width(0), height(0), format(FORMAT_NONE), type(TYPE_NONE) {}

size_t bmp_image::bytesPerPixel() const {
    return static_cast<size_t>(format_to_num_components(format)) *
           static_cast<size_t>(type_to_component_size(type));
}

bool bmp_image::operator==(const bmp_image& o) const {
    return width == o.width && height == o.height && format == o.format && type == o.type && bits == o.bits;
}

bmp_image::bmp_image(const bmp_image& source, int newWidth, int newHeight) : bmp_image() {
    if (source.format < FORMAT_RGB || source.format > FORMAT_GRAY)
        throw std::runtime_error("bmp_image::bmp_image - unsupported format");
    if (source.type != TYPE_UBYTE) throw std::runtime_error("bmp_image::bmp_image - unsupported type");
    const size_t comps = static_cast<size_t>(source.numComponents());
    // Only byte components reach this point, so components per pixel equals bytes per pixel. The
    // exact size match is what keeps the source indexing in the loops below inside the buffer.
    if (newWidth <= 0 || newHeight <= 0 || source.width <= 0 || source.height <= 0 ||
        source.bits.size() != checkedSize(source.width, source.height, comps, "bmp_image::bmp_image"))
        throw std::runtime_error("bmp_image::bmp_image - invalid size");

    width = newWidth;
    height = newHeight;
    format = source.format;
    type = source.type;
    bits.assign(checkedSize(newWidth, newHeight, comps, "bmp_image::bmp_image"), 0);
    const size_t sw = static_cast<size_t>(source.width), sh = static_cast<size_t>(source.height);
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);

    // Enlarging never enters this branch, since the remainder is then the source side itself. An
    // equal size does, with blocks of one pixel, and is a plain copy.
    if (format == FORMAT_RGB && sw % w == 0 && sh % h == 0) {
        // Whole shrink factors average each block, as the user-interface library's normal-quality scaling
        // does; every other size takes the nearest pixel.
        const size_t fx = sw / w, fy = sh / h, count = fx * fy;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    size_t sum = 0;
                    for (size_t j = 0; j < fy; ++j)
                        for (size_t i = 0; i < fx; ++i)
                            sum += source.bits[((y * fy + j) * sw + x * fx + i) * 3 + c];
                    // The division truncates: a 2x2 block of 10, 11, 11 and 11 sums to 43 and
                    // gives 10.
                    bits[(y * w + x) * 3 + c] = static_cast<unsigned char>(sum / count);
                }
        return;
    }
    if (format == FORMAT_RGB) {
        // Nearest neighbour in 16.16 fixed point.
        const uint64_t xDelta = (static_cast<uint64_t>(sw) << 16) / w;
        // The steps are rounded down, so the last position stays inside the source. Going from 10
        // pixels to 4, the step is 163840, or 2.5, and source positions 0, 2, 5 and 7 are taken.
        const uint64_t yDelta = (static_cast<uint64_t>(sh) << 16) / h;
        unsigned char* dest = bits.data();
        uint64_t sy = 0;
        for (size_t y = 0; y < h; ++y, sy += yDelta) {
            const unsigned char* srcRow = source.bits.data() + static_cast<size_t>(sy >> 16) * sw * 3;
            uint64_t sx = 0;
            for (size_t x = 0; x < w; ++x, sx += xDelta, dest += 3)
                std::memcpy(dest, srcRow + (sx >> 16) * 3, 3);
        }
        return;
    }

    // Box average over a window of ceil(ratio) pixels starting at the scaled position.
    const float rx = 1.0f / (static_cast<float>(width) / static_cast<float>(source.width));
    const float ry = 1.0f / (static_cast<float>(height) / static_cast<float>(source.height));
    // Reducing 10 columns to 4 gives a ratio of 2.5 and windows of 3 starting at 0, 2, 5 and 7, so
    // neighbouring windows can overlap. When enlarging, the window is one pixel and the average is
    // a copy.
    const int cw = static_cast<int>(std::ceil(rx)), ch = static_cast<int>(std::ceil(ry));
    const unsigned area = static_cast<unsigned>(cw * ch);
    for (int x = 0; x < width; ++x) {
        int sx = static_cast<int>(static_cast<float>(x) * rx);
        if (static_cast<float>(sx) + rx > static_cast<float>(source.width))
            sx -= static_cast<int>(static_cast<float>(sx) + rx - static_cast<float>(source.width));
        for (int y = 0; y < height; ++y) {
            int sy = static_cast<int>(static_cast<float>(y) * ry);
            if (static_cast<float>(sy) + ry > static_cast<float>(source.height))
                sy -= static_cast<int>(static_cast<float>(sy) + ry - static_cast<float>(source.height));
            for (size_t c = 0; c < comps; ++c) {
                unsigned sum = 0;
                for (int j = 0; j < ch; ++j) {
                    // Rounding can put the window's far edge one pixel out; it is held at the border.
                    const size_t row = static_cast<size_t>(std::min(std::max(sy + j, 0), source.height - 1));
                    for (int i = 0; i < cw; ++i) {
                        const size_t col =
                            static_cast<size_t>(std::min(std::max(sx + i, 0), source.width - 1));
                        sum += source.bits[(row * sw + col) * comps + c];
                    }
                }
                bits[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * comps + c] =
                    static_cast<unsigned char>(sum / area);
            }
        }
    }
}

// The checks come before the first assignment, so a refused call leaves the image unchanged.
// `data` must hold unpadded rows: 2x2 RGB reads 12 bytes.
void bmp_image::set(Format newFormat, Type newType, int newWidth, int newHeight, const unsigned char* data) {
    if (newFormat < FORMAT_RGB || newFormat > FORMAT_GRAY)
        throw std::runtime_error("bmp_image::set - unsupported format");
    if (newType != TYPE_UBYTE) throw std::runtime_error("bmp_image::set - unsupported type");
    const size_t n = checkedSize(newWidth, newHeight,
                                 static_cast<size_t>(format_to_num_components(newFormat)), "bmp_image::set");
    if (n > 0 && data == nullptr) throw std::runtime_error("bmp_image::set - no data");
    bits.assign(data, data + n);
    format = newFormat;
    type = newType;
    width = newWidth;
    height = newHeight;
}

float bmp_image::pixel(int x, int y, int component) const {
    const int comps = numComponents();
    const size_t size = static_cast<size_t>(type_to_component_size(type));
    if (x < 0 || y < 0 || component < 0 || x >= width || y >= height || component >= comps || size == 0)
        throw std::runtime_error("bmp_image::pixel - out of range");
    // For a byte RGBA image 4 pixels wide, x 1, y 2 and component 3 give (2 * 4 + 1) * 4 + 3 = 39.
    const size_t at = ((static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                           static_cast<size_t>(comps) +
                       static_cast<size_t>(component)) *
                      size;
    // The fields are public, so `bits` can be shorter than width and height claim; this test
    // covers that case.
    if (at + size > bits.size()) throw std::runtime_error("bmp_image::pixel - out of range");
    if (type == TYPE_FLOAT) {
        float v;
        // Copying the bytes avoids reading a float through a byte pointer. Float components are
        // returned as stored, and only byte components are divided by 255.
        std::memcpy(&v, bits.data() + at, sizeof v);
        return v;
    }
    return static_cast<float>(bits[at]) * (1.0f / 255.0f);
}

void bmp_image::setTransparentRGB(int r, int g, int b) {
    if (format != FORMAT_RGBA || type != TYPE_UBYTE) return;
    for (size_t i = 0; i + 4 <= bits.size(); i += 4) {
        // Only alpha 0 counts as transparent; a pixel with alpha 1 keeps its colour.
        if (bits[i + 3] != 0) continue;
        bits[i] = static_cast<unsigned char>(r);
        bits[i + 1] = static_cast<unsigned char>(g);
        bits[i + 2] = static_cast<unsigned char>(b);
    }
}

void bmp_image::resizeWithRepeat(int newWidth, int newHeight) {
    const size_t p = bytesPerPixel();
    if (newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0 || p == 0 ||
        bits.size() != checkedSize(width, height, p, "bmp_image::resizeWithRepeat"))
        throw std::runtime_error("bmp_image::resizeWithRepeat - invalid size");
    std::vector<unsigned char> out(checkedSize(newWidth, newHeight, p, "bmp_image::resizeWithRepeat"), 0);
    const size_t srcRow = static_cast<size_t>(width) * p, dstRow = static_cast<size_t>(newWidth) * p;
    for (size_t y = 0; y < static_cast<size_t>(newHeight); ++y) {
        const unsigned char* src = bits.data() + (y % static_cast<size_t>(height)) * srcRow;
        unsigned char* dst = out.data() + y * dstRow;
        // Copies whole source rows and cuts the last one short. From 3 to 8 RGB pixels the row
        // sizes are 9 and 24 bytes, so the copies are 9, 9 and 6 bytes.
        for (size_t done = 0; done < dstRow; done += srcRow)
            std::memcpy(dst + done, src, std::min(srcRow, dstRow - done));
    }
    width = newWidth;
    height = newHeight;
    bits.swap(out);
}

bool bmp_image::load(const std::wstring& path) {
    if (path.size() < 4) return false;
    std::wstring found = path;
    boost::system::error_code ec;
    // The error-code form of exists does not throw; a path that cannot be examined counts as
    // missing and goes on to the folder search.
    if (!boost::filesystem::exists(boost::filesystem::path(path), ec)) {
        bool located = false;
        for (const std::wstring& folder : m_loadPaths) {
            const std::wstring candidate = folder + L"/" + path;
            if (boost::filesystem::exists(boost::filesystem::path(candidate), ec)) {
                found = candidate;
                located = true;
                break;
            }
        }
        if (!located) return false;
    }
    // The name alone picks the reader, so a PNG named as BMP is refused by the signature test in
    // loadBMP.
    if (endsWith(found, L"BMP", L"bmp")) return loadBMP(found);
    if (endsWith(found, L"PNG", L"png")) return loadPNG(found);
    return false;
}

bool bmp_image::loadBMP(const std::wstring& path) {
    FilePtr file(std::fopen(narrowPath(path).c_str(), "rb"));
    return file && loadBMP(file.get());
}

bool bmp_image::loadPNG(const std::wstring& path) {
    FilePtr file(std::fopen(narrowPath(path).c_str(), "rb"));
    return file && loadPNG(file.get());
}

bool bmp_image::loadBMP(FILE* file) {
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end < start || std::fseek(file, start, SEEK_SET) != 0) return false;
    // Measured from the starting position, as the pixel offset is, so a BMP can also be read from
    // further inside an open file.
    const size_t fileSize = static_cast<size_t>(end - start);

    unsigned char h[54];
    if (std::fread(h, 1, sizeof h, file) != sizeof h) return false;
    auto u16 = [&h](int at) { return static_cast<uint32_t>(h[at] | h[at + 1] << 8); };
    auto u32 = [&h](int at) {
        return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16) | uint32_t(h[at + 3]) << 24;
    };
    if (u16(0) != 0x4D42) return false;
    const uint32_t offset = u32(10);
    const int32_t w = static_cast<int32_t>(u32(18));
    const int32_t hRaw = static_cast<int32_t>(u32(22));
    const uint32_t bpp = u16(28);
    if (u32(30) != 0) return false;
    // Only uncompressed 24- and 32-bit pixels; palette and 16-bit files are refused.
    if (bpp != 24 && bpp != 32) return false;
    // Bounding the height on both sides also makes the negation below valid, which it would not be
    // for the smallest 32-bit value.
    if (w <= 0 || w > kMaxSide || hRaw == 0 || hRaw < -kMaxSide || hRaw > kMaxSide) return false;
    const bool topDown = hRaw < 0;
    const size_t ww = static_cast<size_t>(w), hh = static_cast<size_t>(topDown ? -hRaw : hRaw);
    const size_t bytes = bpp / 8;
    const size_t rowBytes = ww * bytes;
    // Rows in the file are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes
    // but a stride of 12. The size test below leaves out the padding of the last row.
    const size_t stride = (ww * bpp + 31) / 32 * 4;
    // Every row must be in the file before anything is allocated for it.
    if (offset < sizeof h || offset > fileSize || (hh - 1) * stride + rowBytes > fileSize - offset)
        return false;
    size_t total = 0;
    if (!bufferSize(w, static_cast<long long>(hh), bytes, loadLimit(), total)) return false;

    bmp_image img;
    img.width = w;
    img.height = static_cast<int>(hh);
    img.type = TYPE_UBYTE;
    img.format = bpp == 32 ? FORMAT_RGBA : FORMAT_RGB;
    img.bits.assign(total, 0);
    std::vector<unsigned char> row(stride);
    for (size_t y = 0; y < hh; ++y) {
        // Seeking for each row skips the padding, since fread takes only rowBytes of the stride.
        if (std::fseek(file, start + static_cast<long>(offset + y * stride), SEEK_SET) != 0) return false;
        if (std::fread(row.data(), 1, rowBytes, file) != rowBytes) return false;
        // Stored bottom row first, whichever way the file runs.
        unsigned char* dst = img.bits.data() + (topDown ? hh - 1 - y : y) * rowBytes;
        for (size_t x = 0; x < ww; ++x) {
            const unsigned char* s = row.data() + x * bytes;
            unsigned char* d = dst + x * bytes;
            // The file holds blue, green, red and the buffer red, green, blue, so the outer two
            // are swapped.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (bytes == 4) d[3] = s[3];
        }
    }
    *this = std::move(img);
    return true;
}

bool bmp_image::loadPNG(FILE* file) {
    unsigned char signature[8];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature) return false;
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) return false;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning, nullptr,
                                               pngMalloc, pngFree);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    bmp_image img;
    std::vector<png_bytep> rows;
    // Volatile, because a local changed after setjmp otherwise has no defined value once longjmp
    // returns here. After an error it is still false, and both outcomes go through the same
    // destroy call.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) ok = readPng(png, info, file, img, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    *this = std::move(img);
    return true;
}

bool bmp_image::save(const std::wstring& path) const {
    if (path.size() < 4) return false;
    if (endsWith(path, L"PNG", L"png")) return savePNG(path);
    return false;
}

bool bmp_image::savePNG(const std::wstring& path) const {
    if (format < FORMAT_RGB || format > FORMAT_GRAY || type != TYPE_UBYTE || width <= 0 || height <= 0)
        return false;
    size_t n = 0;
    // The image is already in memory, so no load limit applies. The size has to match `bits`
    // exactly because writePng derives its row pointers from width and height.
    if (!bufferSize(width, height, static_cast<size_t>(numComponents()), std::numeric_limits<size_t>::max(),
                    n) ||
        n != bits.size())
        return false;
    const std::string narrow = narrowPath(path);
    FilePtr file(std::fopen(narrow.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    volatile bool ok = false;
    if (png && info) {
        if (setjmp(png_jmpbuf(png)) == 0) ok = writePng(png, info, file.get(), *this, rows);
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // The flush and the close stand before `&& ok` so that they run even after a failed write.
    // Closing by hand through release exposes the result of fclose, which FileCloser would
    // discard.
    ok = std::fflush(file.get()) == 0 && ok;
    ok = std::fclose(file.release()) == 0 && ok;
    // Opening for writing has already emptied any earlier file of that name, so a failed save
    // removes the partial one.
    if (!ok) std::remove(narrow.c_str());
    return ok;
}

void bmp_image::compressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    if (in.empty()) {
        out.clear();
        return;
    }
    // compressBound gives the worst case to allocate; compress then replaces `length` with the
    // real size, and the second resize trims to it. `in` and `out` must be different vectors.
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    out.resize(length);
    if (compress(out.data(), &length, in.data(), static_cast<uLong>(in.size())) != Z_OK)
        throw std::runtime_error("bmp_image::compressBits - compression failed");
    out.resize(length);
}

bool bmp_image::uncompressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    if (out.empty()) return in.empty();
    uLongf length = static_cast<uLongf>(out.size());
    const int rc = uncompress(out.data(), &length, in.data(), static_cast<uLong>(in.size()));
    // A longer stream makes uncompress fail, and a shorter one leaves `length` below the expected
    // size: 10 bytes for an `out` of 12 returns false.
    return rc == Z_OK && length == out.size();
}

} // namespace image
} // namespace kt
