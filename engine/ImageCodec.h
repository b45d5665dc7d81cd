#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <functional>
#include <string>

namespace limnex {

class Image;

// Receives encoded bytes as the encoder makes them; false (with the reason in its error) stops the encoder.
using EncodedBytes = std::function<bool(const unsigned char* bytes, std::size_t n, std::string& error)>;

// Encoders of the output picture that read the image where it lies: the bottom-left width x height of an
// RGB or RGBA image (rows bottom-up), written upright as RGB, without a copy of the picture. False with the
// reason in `error`.
//
// PNG: zlib level 1 and, per picture, either no row filter or the "up" filter with run-length matching,
// whichever compresses a sample of rows better. Measured on rendered pictures at 1920 x 1080 against libpng's
// defaults (level 6, adaptive filters): a third of the time, and files 0.7 to 1.1 times the size.
bool encodePng(const Image& image, int width, int height, const EncodedBytes& out, std::string& error);
// JPEG with libjpeg's defaults (quality 75), the bytes wxWidgets writes for the same picture.
bool encodeJpeg(const Image& image, int width, int height, const EncodedBytes& out, std::string& error);
// 24-bit BMP, the bytes wxWidgets writes for the same picture; its rows run bottom-up like the image's.
bool encodeBmp(const Image& image, int width, int height, const EncodedBytes& out, std::string& error);

// Reads an 8-bit-or-less PNG file straight into an image's bottom-up rows (RGB, or RGBA when the file has
// alpha), with no upright copy in between. False, leaving `image` as it was, for a file that is not a
// readable PNG or an image too large to hold.
bool decodePng(const std::string& path, boost::shared_ptr<Image>& image);

} // namespace limnex
