#pragma once

#include <cstddef>
#include <string>
#include <utility>

class wxImage;
class wxString;

namespace cimg_library {
template <typename T> struct CImg;
}

namespace limnex {

// Colour as four floats in 0..1 (R, G, B, and a fourth component images ignore). Any type with public
// x, y, z members works with the colour forms below.
struct Rgbf {
    float r, g, b;
};

// An 8-bit interleaved RGB or RGBA raster that owns its pixels. Row 0 is the bottom row of the picture,
// as OpenGL reads it back; files are flipped into that order on load.
class Image {
public:
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* data = nullptr;

    Image() = default;
    // Every byte set to the low byte of fill.
    Image(int width, int height, int channels, int fill);
    // Adopts data, which must come from array new.
    Image(int width, int height, int channels, unsigned char* data);
    // Four channels: RGB from the interleaved rgb buffer, A from alpha; both are copied.
    Image(int width, int height, const unsigned char* rgb, const unsigned char* alpha);
    // A solid colour; with alpha the image has four channels and A is copied from it.
    template <typename Vec4, typename = decltype(std::declval<const Vec4&>().z)>
    Image(int width, int height, const Vec4& color, const unsigned char* alpha)
        : Image(width, height, Rgbf{float(color.x), float(color.y), float(color.z)}, alpha) {}
    Image(int width, int height, const Rgbf& color, const unsigned char* alpha);
    // Loads a picture file; -1 for width or height keeps the file's size. A failed load leaves the image
    // empty (isOk false), with the reason in `error` when given (see readPictureFile); the caller reports it.
    Image(const wxString& path, int width, int height, const unsigned char* mask, bool keepProportions,
          std::string* error = nullptr);
    Image(const Image& other);
    Image& operator=(const Image& other);
    ~Image();

    // width x height x channels in size_t; throws std::length_error for negative sizes or overflow.
    static size_t byteCount(int width, int height, int channels);
    size_t byteCount() const { return data ? byteCount(width, height, channels) : 0; }
    size_t pixelCount() const { return byteCount(width, height, 1); }

    void clear();
    bool isOk() const { return data != nullptr; }

    void init(int width, int height, const unsigned char* rgb, const unsigned char* alpha);
    // A = alpha x mask / 255.
    void init(int width, int height, const unsigned char* rgb, const unsigned char* alpha,
              const unsigned char* mask);

    // Three-channel wxImage of the whole image, or of the bottom-left width x height when that is a valid
    // smaller request. Rows are not flipped. An image without pixels leaves out unchanged.
    void createImage(wxImage& out, int width, int height) const;

    bool getRGB(cimg_library::CImg<unsigned char>& out) const;
    bool setRGB(const cimg_library::CImg<unsigned char>& in);
    bool setGrayscale(const cimg_library::CImg<unsigned char>& in);
    // One byte a pixel, written to every channel, alpha included.
    bool setGrayscale(const unsigned char* grey);
    static void getGrayscale(int width, int height, const unsigned char* grey,
                             cimg_library::CImg<unsigned char>& out);

    template <typename Vec4, typename = decltype(std::declval<const Vec4&>().z)>
    void fillRGB(const Vec4& color) {
        fillRGB(Rgbf{float(color.x), float(color.y), float(color.z)});
    }
    void fillRGB(const Rgbf& color);

    // A colour component in 0..1 as a byte: times 255, clamped, truncated.
    static unsigned char toByte(float component);

private:
    void allocate(int width, int height, int channels);
    bool load(const wxString& path, int width, int height, const unsigned char* mask, bool keepProportions,
              std::string& error);
};

} // namespace limnex
