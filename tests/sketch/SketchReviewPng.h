/*
 * Saves 8-bit pixels through libpng and reports success only once the file has closed without
 * error. Failures in the libpng calls jump back to one cleanup branch, so the calls after it carry
 * no checks.
 */
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace sketchtest {

// Writes an interleaved RGB or RGBA picture whose first row is the bottom row as a PNG (top row first).
inline bool writePng(const std::string& path, int width, int height, int channels,
                     const unsigned char* data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // For height 500 the first row written starts at 499 * width * channels.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, data + size_t(y) * size_t(width) * size_t(channels));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    return std::fclose(file) == 0;
}

} // namespace sketchtest
