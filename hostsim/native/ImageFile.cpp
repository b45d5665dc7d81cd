/*
 * Encodes 8-bit RGB or RGBA pixels, rows top-down, as PNG, BMP or JPEG, and decodes PNG files into
 * the same layout. A write checks the picture, picks the encoder from the path's extension, writes
 * a temporary file and renames it over the target. The encoders only fill an open stream and throw
 * on failure; the caller closes the stream, deletes the temporary and adds the path to the
 * message. libpng and libjpeg report errors by longjmp, which is turned into an exception here.
 */
#include "hostsim/native/ImageFile.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace hostsim {
namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Lower-cased text after the last dot, or empty when the file name has none. A dot in a directory
// doesn't count: "a/B.JPG" gives "jpg", "out.d/frame" gives "".
std::string extensionOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // tolower needs a non-negative value, hence the unsigned char parameter for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

void writePng(FILE* f, const PictureView& p) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is also null when png could not be created, so one test covers both allocations.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("out of memory");
    }
    // A libpng error in any later call lands here, so the exception starts in this frame and not
    // inside the C library.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoder failed");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, 8, p.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The capture is read back at once: speed matters, not size.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_buffer_size(png, 1 << 18);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(p.width) * p.channels;
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&p.pixels[y * stride]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void writeBmp(FILE* f, const PictureView& p) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t(3);
    const size_t dataSize = stride * p.height;
    uint8_t header[54] = {'B', 'M'};
    // Stores the value low byte first whatever the machine's byte order; 54 becomes 36 00 00 00 in
    // hex.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(54 + dataSize));
    put32(10, 54);
    put32(14, 40);
    put32(18, p.width);
    put32(22, p.height);
    header[26] = 1;
    header[28] = 24;
    put32(34, static_cast<uint32_t>(dataSize));
    fwrite(header, 1, sizeof header, f);
    std::vector<uint8_t> row(stride, 0);
    // A positive height in the header means the bottom row comes first, so the picture is walked
    // upwards.
    for (int y = p.height - 1; y >= 0; --y) {
        const uint8_t* src = &p.pixels[static_cast<size_t>(y) * p.width * p.channels];
        for (int x = 0; x < p.width; ++x) {
            // BMP stores blue, green, red; a fourth channel is dropped. The padding bytes keep
            // their initial zero.
            row[x * 3 + 0] = src[x * p.channels + 2];
            row[x * 3 + 1] = src[x * p.channels + 1];
            row[x * 3 + 2] = src[x * p.channels + 0];
        }
        fwrite(row.data(), 1, stride, f);
    }
}

// mgr must stay the first member: the error handler gets a pointer to it and casts that back to
// the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void writeJpeg(FILE* f, const PictureView& p) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // libjpeg's default handler ends the process; this one returns to the setjmp below.
    err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    // Lives outside the region a longjmp can unwind, so its destructor still runs when the
    // exception is thrown.
    std::vector<uint8_t> row(static_cast<size_t>(p.width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        throw std::runtime_error("JPEG encoder failed");
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = p.width;
    cinfo.image_height = p.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* src = &p.pixels[static_cast<size_t>(y) * p.width * p.channels];
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = src[x * p.channels + c];
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

} // namespace

void writePicture(const std::string& path, const Picture& picture) {
    writePicture(path, PictureView{picture.width, picture.height, picture.channels, picture.pixels.data(),
                                   picture.pixels.size()});
}

void writePicture(const std::string& path, const PictureView& picture) {
    // The encoders index the pixels without bounds checks and rely on this exact size: 4 x 3
    // pixels of 3 channels must be 36 bytes.
    if (picture.width < 1 || picture.height < 1 || (picture.channels != 3 && picture.channels != 4) ||
        picture.size != static_cast<size_t>(picture.width) * picture.height * picture.channels)
        throw std::runtime_error("hostsim: invalid picture for " + path);
    const std::string ext = extensionOf(path);
    if (ext != "png" && ext != "bmp" && ext != "jpg" && ext != "jpeg")
        throw std::runtime_error("hostsim: unsupported image type: " + path);
    // Written beside the target and renamed into place, so a failure never leaves half a file.
    const std::string temporary = path + ".part";
    {
        File f(fopen(temporary.c_str(), "wb"));
        if (!f) throw std::runtime_error("hostsim: cannot write " + path);
        try {
            if (ext == "png")
                writePng(f.get(), picture);
            else if (ext == "bmp")
                writeBmp(f.get(), picture);
            else
                writeJpeg(f.get(), picture);
        } catch (const std::exception& e) {
            f.reset();
            std::remove(temporary.c_str());
            throw std::runtime_error("hostsim: cannot write " + path + ": " + e.what());
        }
        // The BMP writer ignores fwrite results; the stream's error flag remembers such a failure,
        // and the flush brings out errors in bytes still buffered, such as a full disk.
        if (fflush(f.get()) != 0 || ferror(f.get())) {
            f.reset();
            std::remove(temporary.c_str());
            throw std::runtime_error("hostsim: cannot write " + path);
        }
    }
    // The block above has closed the stream, so the file is complete before it takes the target's
    // name.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("hostsim: cannot write " + path);
    }
}

Picture readPng(const std::string& path) {
    File f(fopen(path.c_str(), "rb"));
    if (!f) throw std::runtime_error("hostsim: cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("out of memory");
    }
    Picture p;
    std::vector<png_bytep> rows; // declared before setjmp: a longjmp must not skip a destructor
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("hostsim: not a readable PNG file: " + path);
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // These three conversions bring palette, grey, low-depth and 16-bit images to 8-bit RGB, or
    // RGBA when there is transparency.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Must follow the conversions: the channel count read below then describes the converted rows,
    // such as 3 for a palette image without transparency.
    png_read_update_info(png, info);
    p.width = static_cast<int>(png_get_image_width(png, info));
    p.height = static_cast<int>(png_get_image_height(png, info));
    p.channels = png_get_channels(png, info);
    if (p.channels != 3 && p.channels != 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("hostsim: unsupported PNG layout: " + path);
    }
    p.pixels.resize(static_cast<size_t>(p.width) * p.height * p.channels);
    rows.resize(p.height);
    // The row pointers aim into one contiguous buffer, so pixels must not be resized after this.
    for (int y = 0; y < p.height; ++y)
        rows[y] = &p.pixels[static_cast<size_t>(y) * p.width * p.channels];
    // Takes all rows at once, which lets libpng make the several passes an interlaced image needs.
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

} // namespace hostsim
