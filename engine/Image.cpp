/*
 * Owns and fills 8-bit interleaved pixel buffers and converts them to and from wxImage and CImg.
 * Buffers come from the imagebuffers pool and go back with their byte count, so width, height and
 * channels must describe data at the moment it is given back. Loading decodes, flips, fits to size
 * and then copies into such a buffer, adding or scaling alpha. CImg keeps each colour in its own
 * plane, so its getters and setters translate between the two layouts, and the setters refuse an
 * input of another size.
 */
#include "engine/Image.h"

#include "engine/ImageBuffers.h"
#include "engine/PictureFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <wx/image.h>
#include <wx/log.h>

// Must come before CImg.h, which then leaves out its window display code.
#define cimg_display 0
#include <CImg.h>

namespace limnex {

// Each product is checked by a division before it is made. With a 32-bit size_t, 65536 x 65536
// would wrap to 0, but max / h is 65535, less than w, so it throws. A zero side gives 0.
size_t Image::byteCount(int width, int height, int channels) {
    if (width < 0 || height < 0 || channels < 0) throw std::length_error("image size is negative");
    const size_t w = size_t(width), h = size_t(height), c = size_t(channels);
    const size_t max = std::numeric_limits<size_t>::max();
    if (h != 0 && w > max / h) throw std::length_error("image size overflows");
    const size_t pixels = w * h;
    if (c != 0 && pixels > max / c) throw std::length_error("image size overflows");
    return pixels * c;
}

unsigned char Image::toByte(float component) {
    const float v = component * 255.0f;
    // The negated test also catches NaN, whose conversion to a byte would be undefined. A
    // component of 0.5 becomes 127.5 and then 127.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

void Image::allocate(int w, int h, int c) {
    const size_t n = byteCount(w, h, c);
    // Taken before anything changes, so that a throw leaves the image as it was. The new bytes are
    // not initialised.
    unsigned char* buffer = imagebuffers::take(n);
    // byteCount() still works from the old sizes here; it must run before they are overwritten.
    imagebuffers::give(data, byteCount());
    data = buffer;
    width = w;
    height = h;
    channels = c;
}

Image::Image(int w, int h, int c, int fill) {
    allocate(w, h, c);
    std::memset(data, fill & 0xff, byteCount());
}

Image::Image(int w, int h, int c, unsigned char* adopted) {
    try {
        // Called only for its checks. The destructor does not run for an object whose constructor
        // threw, so the adopted buffer has to be freed here. A null buffer is accepted and gives
        // an image with sizes whose isOk is false.
        byteCount(w, h, c);
    } catch (...) {
        delete[] adopted;
        throw;
    }
    width = w;
    height = h;
    channels = c;
    data = adopted;
}

Image::Image(int w, int h, const unsigned char* rgb, const unsigned char* alpha) {
    init(w, h, rgb, alpha);
}

Image::Image(int w, int h, const Rgbf& color, const unsigned char* alpha) {
    allocate(w, h, alpha ? 4 : 3);
    const unsigned char r = toByte(color.r), g = toByte(color.g), b = toByte(color.b);
    const size_t n = pixelCount();
    unsigned char* p = data;
    for (size_t i = 0; i < n; ++i, p += channels) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        if (alpha) p[3] = alpha[i];
    }
}

Image::Image(const Image& other) : width(other.width), height(other.height), channels(other.channels) {
    if (other.data) {
        const size_t n = other.byteCount();
        data = imagebuffers::take(n);
        std::memcpy(data, other.data, n);
    }
}

Image& Image::operator=(const Image& other) {
    if (this != &other) {
        // The copy may throw, and then this image is still unchanged. After the swaps the
        // temporary holds the old buffer with its own sizes, and its destructor gives it back
        // under the right byte count.
        Image copy(other);
        std::swap(width, copy.width);
        std::swap(height, copy.height);
        std::swap(channels, copy.channels);
        std::swap(data, copy.data);
    }
    return *this;
}

Image::~Image() {
    imagebuffers::give(data, byteCount());
}

void Image::clear() {
    imagebuffers::give(data, byteCount());
    // The sizes keep their old values: byteCount() becomes 0 because it looks at data, while
    // pixelCount() does not.
    data = nullptr;
}

void Image::init(int w, int h, const unsigned char* rgb, const unsigned char* alpha) {
    // The old buffer is given back here, before the copy, so neither source may point into this
    // image's own pixels.
    allocate(w, h, 4);
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) {
        data[i * 4 + 0] = rgb[i * 3 + 0];
        data[i * 4 + 1] = rgb[i * 3 + 1];
        data[i * 4 + 2] = rgb[i * 3 + 2];
        data[i * 4 + 3] = alpha[i];
    }
}

static unsigned char scaledAlpha(unsigned char alpha, unsigned char mask) {
    // An alpha of 200 under a mask of 128 gives 100.39, stored as 100.
    const float v = float(alpha) * float(mask) / 255.0f;
    return static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, v)));
}

void Image::init(int w, int h, const unsigned char* rgb, const unsigned char* alpha,
                 const unsigned char* mask) {
    init(w, h, rgb, alpha);
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i)
        data[i * 4 + 3] = scaledAlpha(alpha[i], mask[i]);
}

Image::Image(const wxString& path, int w, int h, const unsigned char* mask, bool keepProportions,
             std::string* error) {
    std::string reason;
    try {
        if (!load(path, w, h, mask, keepProportions, reason)) clear();
    } catch (const std::bad_alloc&) {
        clear();
        reason = "memory ran out while reading it";
    }
    if (error) *error = isOk() ? std::string() : reason;
}

bool Image::load(const wxString& path, int w, int h, const unsigned char* mask, bool keepProportions,
                 std::string& error) {
    wxImage picture;
    if (!readPictureFile(path.utf8_string(), picture, error)) return false;
    // Both sides have to be given; a -1 in either one keeps the file's size.
    const bool sizeGiven = w != -1 && h != -1;
    if (sizeGiven && (w < 1 || h < 1)) {
        error = "the size asked for is empty";
        return false;
    }
    // The library's image operations report a failed allocation as an empty image.
    const char* const noMemory = "memory ran out while reading it";
    // Files start at the top row. Flipping first makes row 0 the bottom one, so the crop below,
    // anchored at (0, 0), keeps the bottom-left part.
    picture = picture.Mirror(false);
    if (!picture.IsOk()) throw std::bad_alloc();
    if (sizeGiven && (picture.GetWidth() != w || picture.GetHeight() != h)) {
        if (keepProportions) {
            // Crops to the target's proportions before scaling, so nothing is stretched. A 400 x
            // 200 picture for 100 x 100 has s = max(0.25, 0.5) = 0.5, is cropped to 200 x 200 and
            // then halved.
            const float s =
                std::max(float(w) / float(picture.GetWidth()), float(h) / float(picture.GetHeight()));
            const int cw = std::max(1, int(float(w) / s));
            const int ch = std::max(1, int(float(h) / s));
            picture = picture.Size(wxSize(cw, ch), wxPoint(0, 0));
        }
        picture.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
        if (!picture.IsOk() || picture.GetWidth() != w || picture.GetHeight() != h) {
            error = noMemory;
            return false;
        }
    }
    // From here the sizes are final, and a mask must hold one byte for each of these pixels,
    // bottom row first.
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    const unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    if (!alpha && !mask) {
        allocate(pw, ph, 3);
        std::memcpy(data, rgb, byteCount());
    } else if (alpha && mask) {
        init(pw, ph, rgb, alpha, mask);
    } else {
        // Exactly one of the two is present here, and it becomes the alpha channel as it is.
        init(pw, ph, rgb, alpha ? alpha : mask);
    }
    return true;
}

void Image::createImage(wxImage& out, int w, int h) const {
    if (!data) return;
    // For a 100 x 50 image a request of 40 x 50 is a part; 200 x 50, 0 x 0 and 100 x 50 all give
    // the whole image.
    const bool part = w >= 1 && h >= 1 && w <= width && h <= height && (w < width || h < height);
    if (!part) {
        w = width;
        h = height;
    }
    const size_t n = byteCount(w, h, 3);
    // wxImage releases its pixels with free, so they must come from malloc and not from the pool.
    // At least one byte is asked for because malloc(0) may return null, which would look like a
    // failure.
    unsigned char* rgb = static_cast<unsigned char*>(std::malloc(n ? n : 1));
    if (!rgb) throw std::bad_alloc();
    if (!part && channels == 3) {
        std::memcpy(rgb, data, n);
    } else {
        for (int y = 0; y < h; ++y) {
            // The step between source rows is the full image width, also when only a part is
            // copied.
            const unsigned char* src = data + size_t(y) * size_t(width) * size_t(channels);
            unsigned char* dst = rgb + size_t(y) * size_t(w) * 3;
            for (int x = 0; x < w; ++x, src += channels, dst += 3) {
                dst[0] = src[0];
                dst[1] = channels > 1 ? src[1] : src[0];
                dst[2] = channels > 2 ? src[2] : src[0];
            }
        }
    }
    out.Create(w, h, rgb, false);
}

bool Image::getRGB(cimg_library::CImg<unsigned char>& out) const {
    out.assign(width, height, 1, 3);
    if (!data) return true;
    // An image without channels has no colour to give.
    if (channels < 1) return false;
    const size_t n = pixelCount();
    for (int c = 0; c < 3; ++c) {
        unsigned char* plane = out.data(0, 0, 0, c);
        // With fewer than three channels the last one is repeated, so a single channel gives a
        // grey picture.
        const int sc = std::min(c, channels - 1);
        for (size_t i = 0; i < n; ++i)
            plane[i] = data[i * channels + sc];
    }
    return true;
}

bool Image::setRGB(const cimg_library::CImg<unsigned char>& in) {
    if (in.width() != width || in.height() != height || !data) return false;
    const size_t n = pixelCount();
    const bool three = in.spectrum() == 3;
    // Alpha, the fourth channel, keeps its values.
    const int colour = std::min(channels, 3);
    for (int c = 0; c < colour; ++c) {
        const unsigned char* plane = in.data(0, 0, 0, three ? c : 0);
        for (size_t i = 0; i < n; ++i)
            data[i * channels + c] = plane[i];
    }
    return true;
}

bool Image::setGrayscale(const cimg_library::CImg<unsigned char>& in) {
    if (in.width() != width || in.height() != height || !data) return false;
    const size_t n = pixelCount();
    const int colour = std::min(channels, 3);
    const unsigned char* r = in.data(0, 0, 0, 0);
    const unsigned char* g = in.spectrum() == 3 ? in.data(0, 0, 0, 1) : nullptr;
    const unsigned char* b = in.spectrum() == 3 ? in.data(0, 0, 0, 2) : nullptr;
    for (size_t i = 0; i < n; ++i) {
        // A plain mean without weights, truncated: 200, 100 and 31 give 110.
        const unsigned char grey = g ? static_cast<unsigned char>((unsigned(r[i]) + g[i] + b[i]) / 3) : r[i];
        for (int c = 0; c < colour; ++c)
            data[i * channels + c] = grey;
    }
    return true;
}

// grey must hold pixelCount() bytes; there is no size to check it against.
bool Image::setGrayscale(const unsigned char* grey) {
    if (!data || !grey) return false;
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i)
        std::memset(data + i * channels, grey[i], size_t(channels));
    return true;
}

void Image::getGrayscale(int w, int h, const unsigned char* grey, cimg_library::CImg<unsigned char>& out) {
    out.assign(w, h, 1, 1);
    const size_t n = byteCount(w, h, 1);
    if (n) std::memcpy(out.data(), grey, n);
}

void Image::fillRGB(const Rgbf& color) {
    if (!data || width <= 0 || height <= 0) return;
    const unsigned char rgb[3] = {toByte(color.r), toByte(color.g), toByte(color.b)};
    const int colour = std::min(channels, 3);
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i)
        std::memcpy(data + i * channels, rgb, size_t(colour));
}

} // namespace limnex
