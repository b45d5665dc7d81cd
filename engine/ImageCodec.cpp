/*
 * Encodes images as PNG, JPEG or BMP into a caller's receiver, and decodes PNG files into images.
 * The encoders take the bottom-left width x height of an image and check it first; PNG and JPEG
 * then get its rows top to bottom, while BMP keeps the bottom-up order. Output carries the
 * receiver and the first error through the C libraries. Those report failure by a long jump, so
 * writePng, readPng and writeJpeg only set the jump point and make the calls, while their callers
 * own the buffers and destroy the library's objects on success and failure alike.
 */
#include "engine/ImageCodec.h"

#include "engine/Image.h"
#include "engine/ImageBuffers.h"
#include "engine/PictureFile.h"

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace limnex {

namespace {

// Where the encoders' bytes go, and the first failure of the receiver or the library.
struct Output {
    // Not owned; it must outlive the encoding. The receiver returns false to stop it and may put
    // the reason in the string it is passed.
    const EncodedBytes* out;
    std::string error;
};

bool validPicture(const Image& image, int width, int height, std::string& error) {
    // The row code relies on these checks: three or four interleaved channels and an area that
    // lies inside the image.
    if (!image.isOk() || (image.channels != 3 && image.channels != 4) || width < 1 || height < 1 ||
        width > image.width || height > image.height) {
        error = "the image could not be encoded";
        return false;
    }
    return true;
}

// Row y of the upright picture as RGB: the image's own row when it has three channels, else in `scratch`.
const unsigned char* uprightRow(const Image& image, int width, int height, int y, unsigned char* scratch) {
    // For a height of 3, y = 0 reads image row 2 and y = 2 reads row 0. The step is the full image
    // width, so a narrower picture takes the left columns.
    const unsigned char* row =
        image.data + size_t(height - 1 - y) * size_t(image.width) * size_t(image.channels);
    if (image.channels == 3) return row;
    // Alpha is dropped, not blended into the colour.
    for (int x = 0; x < width; ++x)
        std::memcpy(scratch + size_t(x) * 3, row + size_t(x) * 4, 3);
    return scratch;
}

struct PngSettings {
    int filter;
    int strategy;
};

// The bytes zlib at level 1 makes of sample rows filtered as `settings` says.
size_t compressedSample(const Image& image, int width, int height, const std::vector<int>& rows,
                        PngSettings settings, std::vector<unsigned char>& scratch) {
    const size_t rowBytes = size_t(width) * 3;
    std::vector<unsigned char> filtered, above(rowBytes), current(rowBytes);
    filtered.reserve(rows.size() * (rowBytes + 1));
    for (int y : rows) {
        // Copied because a four-channel image gets both rows through the same scratch buffer,
        // where the second call would overwrite the first.
        std::memcpy(current.data(), uprightRow(image, width, height, y, scratch.data()), rowBytes);
        if (y > 0)
            std::memcpy(above.data(), uprightRow(image, width, height, y - 1, scratch.data()), rowBytes);
        // Each row starts with its PNG filter type, as in the real stream: 2 for Up, 0 for None.
        filtered.push_back(settings.filter == PNG_FILTER_UP ? 2 : 0);
        // Up stores the difference from the row above modulo 256, so a 10 below a 12 becomes 254.
        // Row 0 has none above and is stored as it is.
        for (size_t i = 0; i < rowBytes; ++i)
            filtered.push_back(settings.filter == PNG_FILTER_UP && y > 0 ? current[i] - above[i]
                                                                         : current[i]);
    }
    z_stream z{};
    // A failure counts as the largest size, so that setting loses the comparison. If both fail
    // they tie, and the plain setting is chosen.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, settings.strategy) != Z_OK) return size_t(-1);
    // The bound makes room for the whole result, so one deflate call can finish the stream.
    std::vector<unsigned char> compressed(deflateBound(&z, uLong(filtered.size())));
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = compressed.data();
    z.avail_out = uInt(compressed.size());
    const int result = deflate(&z, Z_FINISH);
    const size_t size = z.total_out;
    deflateEnd(&z);
    return result == Z_STREAM_END ? size : size_t(-1);
}

// Drawings (lines on flat paper) compress best unfiltered; smooth shading (watercolour, gradients) with
// each row taken from the one above and zlib matching runs. A sample of eight bands of rows decides.
PngSettings choosePngSettings(const Image& image, int width, int height) {
    const PngSettings plain{PNG_FILTER_NONE, Z_DEFAULT_STRATEGY}, smooth{PNG_FILTER_UP, Z_RLE};
    std::vector<int> rows;
    const int bands = 8, bandRows = 8;
    for (int b = 0; b < bands; ++b) {
        // The bands are centred on the odd sixteenths of the height. For 1600 rows the first
        // centre is 100 and takes rows 96 to 103, the second is 300 and takes 296 to 303. The
        // product is made in 64 bits because a large height times 15 could overflow an int.
        const int first = int(int64_t(height) * (2 * b + 1) / (2 * bands)) - bandRows / 2;
        // Bands of a low picture overlap, and only rows past the last one are added, so none is
        // sampled twice. With a height of 4 the first band takes rows 0 to 3 and the others add
        // nothing.
        for (int y = std::max(first, 0); y < std::min(first + bandRows, height); ++y)
            if (rows.empty() || y > rows.back()) rows.push_back(y);
    }
    std::vector<unsigned char> scratch(size_t(width) * 3);
    return compressedSample(image, width, height, rows, smooth, scratch) <
                   compressedSample(image, width, height, rows, plain, scratch)
               ? smooth
               : plain;
}

void pngWrite(png_structp png, png_bytep bytes, png_size_t n) {
    Output* output = static_cast<Output*>(png_get_io_ptr(png));
    // png_error does not return: it runs pngError, which keeps a reason the receiver has already
    // given and uses "write" only when there is none.
    if (!(*output->out)(bytes, n, output->error)) png_error(png, "write");
}
void pngFlush(png_structp) {}
void pngError(png_structp png, png_const_charp message) {
    Output* output = static_cast<Output*>(png_get_error_ptr(png));
    if (output->error.empty()) output->error = message;
    // libpng does not allow its error handler to return, so control goes back to the setjmp in
    // writePng.
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Objects with destructors live in the caller's frame, which a libpng error jumps back into.
bool writePng(png_structp png, png_infop info, const Image& image, int width, int height,
              PngSettings settings, unsigned char* scratch) {
    // The first pass returns 0 and goes on. An error in any later libpng call comes back here with
    // a nonzero value.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level and strategy must agree with compressedSample, or its choice would rest on settings
    // that are not used.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, settings.strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filter);
    // Few large writes instead of one per 8 KiB.
    png_set_compression_buffer_size(png, 1 << 18);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(uprightRow(image, width, height, y, scratch)));
    png_write_end(png, info);
    return true;
}

struct PngInput {
    std::string error;
};

// The message is dropped, since decodePng answers only true or false.
void pngReadError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Objects with destructors live in the caller's frame, which a libpng error jumps back into.
bool readPng(png_structp png, png_infop info, FILE* file, std::unique_ptr<Image>& image,
             std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // Has to precede png_read_info, which checks the header against these limits, so an oversized
    // picture fails before its pixels are allocated.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);
    // These settings bring every kind of PNG to 8-bit RGB or RGBA: palettes and low bit depths are
    // expanded, transparency becomes alpha, 16 bits are cut to 8 and grey is spread over three
    // channels. They must precede png_read_update_info, after which the queries describe the
    // converted rows: a 16-bit grey picture without transparency reports 3 channels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) return false;
    try {
        // The image adopts the buffer. When memory is short tryTake gives null, and the isOk test
        // below catches it; an overflowing size throws instead.
        image.reset(new Image(width, height, channels,
                              imagebuffers::tryTake(Image::byteCount(width, height, channels))));
    } catch (const std::exception&) {
        return false;
    }
    if (!image->isOk()) return false;
    const size_t rowBytes = size_t(width) * size_t(channels);
    // libpng writes straight into the image, so a row longer than computed here would run over its
    // neighbour or past the buffer.
    if (png_get_rowbytes(png, info) != rowBytes) return false;
    // The row table turns the picture over while reading: with a height of 3, file rows 0, 1 and 2
    // land in image rows 2, 1 and 0.
    rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = image->data + size_t(height - 1 - y) * rowBytes;
    png_read_image(png, rows.data());
    // Reading on to the end marker makes a file that breaks off after its pixels fail too.
    png_read_end(png, nullptr);
    return true;
}

struct JpegOutput {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and the callbacks
    // cast it to the whole struct.
    jpeg_destination_mgr manager;
    Output* output;
    std::vector<unsigned char> buffer;
    // The jump point of JpegError, so a failing receiver leaves by the same way as a library
    // error.
    jmp_buf* jump;
};

struct JpegError {
    // Must stay the first member, because jpegFail casts jpeg->err back to JpegError.
    jpeg_error_mgr manager;
    jmp_buf jump;
    Output* output;
};

void jpegFail(j_common_ptr jpeg) {
    JpegError* error = reinterpret_cast<JpegError*>(jpeg->err);
    if (error->output->error.empty()) {
        char message[JMSG_LENGTH_MAX];
        (*jpeg->err->format_message)(jpeg, message);
        error->output->error = message;
    }
    // libjpeg requires that error_exit does not return.
    longjmp(error->jump, 1);
}

void jpegStart(j_compress_ptr jpeg) {
    JpegOutput* d = reinterpret_cast<JpegOutput*>(jpeg->dest);
    d->manager.next_output_byte = d->buffer.data();
    d->manager.free_in_buffer = d->buffer.size();
}

boolean jpegEmpty(j_compress_ptr jpeg) {
    JpegOutput* d = reinterpret_cast<JpegOutput*>(jpeg->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says at that moment.
    if (!(*d->output->out)(d->buffer.data(), d->buffer.size(), d->output->error)) longjmp(*d->jump, 1);
    jpegStart(jpeg);
    return TRUE;
}

void jpegEnd(j_compress_ptr jpeg) {
    JpegOutput* d = reinterpret_cast<JpegOutput*>(jpeg->dest);
    // Only the filled part is left to send: with 200000 of the 262144 bytes still free, that is
    // 62144.
    const size_t n = d->buffer.size() - d->manager.free_in_buffer;
    if (n > 0 && !(*d->output->out)(d->buffer.data(), n, d->output->error)) longjmp(*d->jump, 1);
}

bool writeJpeg(jpeg_compress_struct& jpeg, JpegError& error, JpegOutput& destination, const Image& image,
               int width, int height, unsigned char* scratch) {
    // Set before jpeg_create_compress, which can already fail and jump.
    if (setjmp(error.jump)) return false;
    jpeg_create_compress(&jpeg);
    jpeg.dest = &destination.manager;
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // Derives the file's colour settings from in_color_space, so that must be set first.
    jpeg_set_defaults(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    // The library advances next_scanline with each row written, which ends the loop.
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(uprightRow(image, width, height, int(jpeg.next_scanline), scratch));
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    return true;
}

} // namespace

bool encodePng(const Image& image, int width, int height, const EncodedBytes& out, std::string& error) {
    if (!validPicture(image, width, height, error)) return false;
    Output output{&out, std::string()};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    png_set_write_fn(png, &output, pngWrite, pngFlush);
    std::vector<unsigned char> scratch(size_t(width) * 3);
    // The settings are chosen before writePng is entered, so the sampling vectors are gone before
    // its jump point exists.
    const bool written =
        writePng(png, info, image, width, height, choosePngSettings(image, width, height), scratch.data());
    png_destroy_write_struct(&png, &info);
    if (!written) error = output.error.empty() ? "the PNG encoder failed" : output.error;
    return written;
}

bool decodePng(const std::string& path, boost::shared_ptr<Image>& image) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngReadError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::unique_ptr<Image> read;
    std::vector<png_bytep> rows;
    const bool ok = readPng(png, info, file.get(), read, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok || !read || !read->isOk()) return false;
    // The caller's image is replaced only on success; each failure leaves it as it was.
    image.reset(read.release());
    return true;
}

bool encodeJpeg(const Image& image, int width, int height, const EncodedBytes& out, std::string& error) {
    if (!validPicture(image, width, height, error)) return false;
    Output output{&out, std::string()};
    // Zeroed so that jpeg_destroy_compress can run even when jpeg_create_compress failed early.
    jpeg_compress_struct jpeg{};
    JpegError failure{};
    failure.output = &output;
    jpeg.err = jpeg_std_error(&failure.manager);
    // Must follow jpeg_std_error, which fills in the default handler, one that ends the process.
    failure.manager.error_exit = jpegFail;
    JpegOutput destination{};
    destination.output = &output;
    destination.buffer.resize(1 << 18);
    destination.jump = &failure.jump;
    destination.manager.init_destination = jpegStart;
    destination.manager.empty_output_buffer = jpegEmpty;
    destination.manager.term_destination = jpegEnd;
    std::vector<unsigned char> scratch(size_t(width) * 3);
    const bool written = writeJpeg(jpeg, failure, destination, image, width, height, scratch.data());
    jpeg_destroy_compress(&jpeg);
    if (!written) error = output.error.empty() ? "the JPEG encoder failed" : output.error;
    return written;
}

namespace {

// Writes the lowest byte first and moves at past the value: 2800 in four bytes becomes F0 0A 00
// 00.
void putLittle(unsigned char*& at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        *at++ = (unsigned char)(value >> (8 * i));
}

} // namespace

bool encodeBmp(const Image& image, int width, int height, const EncodedBytes& out, std::string& error) {
    if (!validPicture(image, width, height, error)) return false;
    // The file's rows run bottom-up like the image's, as BGR padded to four bytes.
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    // A width of 5 has 15 bytes of colour and a row of 16.
    const size_t pixelBytes = rowBytes * size_t(height);
    // The file stores its sizes in 32 bits, and 54 is the length of both headers together.
    if (pixelBytes + 54 > 0xffffffffu) {
        error = "the image is too large for a BMP file";
        return false;
    }
    unsigned char header[54];
    unsigned char* at = header;
    *at++ = 'B';
    *at++ = 'M';
    // The file header goes on with the file's size, a reserved zero and the offset of the pixels.
    putLittle(at, uint32_t(pixelBytes + 54), 4);
    putLittle(at, 0, 4);
    putLittle(at, 54, 4);
    // The 40-byte info header begins here. Its positive height tells readers that the rows run
    // bottom-up, so none has to be flipped.
    putLittle(at, 40, 4);
    putLittle(at, uint32_t(width), 4);
    putLittle(at, uint32_t(height), 4);
    putLittle(at, 1, 2);
    putLittle(at, 24, 2);
    putLittle(at, 0, 4);
    putLittle(at, uint32_t(pixelBytes), 4);
    // 72 dots an inch, in dots a metre as wxWidgets rounds them.
    putLittle(at, 2800, 4);
    putLittle(at, 2800, 4);
    putLittle(at, 0, 4);
    putLittle(at, 0, 4);
    if (!out(header, sizeof header, error)) return false;
    // Rows gathered into blocks of about a megabyte: few writes, no copy of the picture.
    const size_t blockRows = std::max<size_t>(1, (size_t(1) << 20) / rowBytes);
    // Zeroed once: the loops write only the colour bytes of a row, so the padding stays zero when
    // the block is used again. At a width of 1000 a row has 3000 bytes and a block 349 rows.
    std::vector<unsigned char> block(blockRows * rowBytes, 0);
    // The inner loop advances y; the last block holds just the rows that remain.
    for (int y = 0; y < height;) {
        const int rows = int(std::min<size_t>(blockRows, size_t(height - y)));
        for (int r = 0; r < rows; ++r, ++y) {
            const unsigned char* source =
                image.data + size_t(y) * size_t(image.width) * size_t(image.channels);
            unsigned char* target = block.data() + size_t(r) * rowBytes;
            // Stepping by the image's channels passes over alpha, while red and blue change places
            // for the file.
            for (int x = 0; x < width; ++x, source += image.channels, target += 3) {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
            }
        }
        if (!out(block.data(), size_t(rows) * rowBytes, error)) return false;
    }
    return true;
}

} // namespace limnex
