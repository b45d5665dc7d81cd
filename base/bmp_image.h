#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kt {
namespace image {

int format_to_num_components(int format);
int type_to_component_size(int type);
// PNG colour type to bmp_image::Format: grey, RGB and RGBA; 0 for every other type.
int png_ct_to_format(unsigned char colourType);

// Little-endian reads for BMP headers; missing bytes read as zero.
uint16_t readWORD(FILE* file);
uint32_t readDWORD(FILE* file);
int32_t readLONG(FILE* file);

// A plain raster image: rows one after another without padding, components interleaved. The file
// operations treat the first stored row as the bottom row of the picture.
//
// Errors of the value operations (unsupported format or type, invalid sizes) are std::runtime_error
// naming the class and the operation; the file operations report failure by returning false and leave
// the image as it was.
class bmp_image {
public:
    enum Format { FORMAT_NONE = 0, FORMAT_RGB = 1, FORMAT_RGBA = 2, FORMAT_GRAY = 3 };
    enum Type { TYPE_NONE = 0, TYPE_UBYTE = 1, TYPE_FLOAT = 2 };

    // Longest side (the largest picture the product renders) and largest pixel buffer a reader accepts; a
    // file that claims more is refused before anything is allocated for it.
    static constexpr int kMaxSide = 16000;
    static void setLoadLimit(size_t bytes);
    static size_t loadLimit();

    bmp_image();
    // A copy of `source` resized to width x height: for RGB the nearest pixel (a block average for whole
    // shrink factors), for RGBA and grey a box average.
    bmp_image(const bmp_image& source, int width, int height);
    bmp_image(const bmp_image&) = default;
    bmp_image(bmp_image&&) = default;
    bmp_image& operator=(const bmp_image&) = default;
    bmp_image& operator=(bmp_image&&) = default;

    bool operator==(const bmp_image& other) const;
    bool operator!=(const bmp_image& other) const { return !(*this == other); }

    // Copies width x height pixels of `format` from `data`, rows in the caller's order.
    void set(Format format, Type type, int width, int height, const unsigned char* data);

    // Component `component` of the pixel in column `x` of stored row `y`, scaled to 0-1.
    float pixel(int x, int y, int component) const;

    // Recolours the fully transparent pixels of an RGBA image; other images are left as they are.
    void setTransparentRGB(int r, int g, int b);

    // Tiles the image to the new size in place: pixel (x, y) becomes source pixel (x mod w, y mod h).
    void resizeWithRepeat(int width, int height);

    // By the path's last three characters: "BMP"/"bmp" or "PNG"/"png". A path that does not exist is
    // looked up in each folder of m_loadPaths.
    bool load(const std::wstring& path);
    bool loadBMP(const std::wstring& path);
    bool loadPNG(const std::wstring& path);
    // The same readers over an open file, read from its current position.
    bool loadBMP(FILE* file);
    bool loadPNG(FILE* file);

    // PNG only: a path that does not end in "PNG" or "png" writes nothing and returns false.
    bool save(const std::wstring& path) const;
    bool savePNG(const std::wstring& path) const;

    // One zlib stream of the bytes; an empty input gives an empty output.
    static void compressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);
    // Inflates into `out`, which the caller sizes to the expected length beforehand. False when the stream
    // is damaged or does not fill `out` exactly.
    static bool uncompressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

    // Archive form (class version 2: sizes, format, type, then the compressed bits).
    template <class Archive> void serialize(Archive& archive, const unsigned int version);

    int numComponents() const { return format_to_num_components(format); }
    size_t bytesPerPixel() const;

    static std::vector<std::wstring> m_loadPaths;

    int width;
    int height;
    Format format;
    Type type;
    std::vector<unsigned char> bits;
};

} // namespace image
} // namespace kt
