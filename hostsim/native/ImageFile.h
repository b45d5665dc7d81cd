#pragma once
// Image files written by the stand-in's view (write_image, screenshots) and read back by its tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

struct Picture {
    int width = 0, height = 0, channels = 0; // channels 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels;             // rows top-down
};

// Pixels laid out as in Picture, held by someone else.
struct PictureView {
    int width = 0, height = 0, channels = 0;
    const uint8_t* pixels = nullptr;
    size_t size = 0;
};

// Writes by the file's extension: ".png", ".bmp", ".jpg" or ".jpeg" (any case). Throws std::runtime_error
// for another extension or when the file cannot be written; a failed write leaves no partial file.
// PNG is written with zlib's fastest level and no row filter: this is the stand-in's capture, which the
// extension reads back at once, and the files are larger than the host's own.
void writePicture(const std::string& path, const PictureView& picture);
void writePicture(const std::string& path, const Picture& picture);
// Reads an 8-bit PNG (grey, RGB, with or without alpha, palette expanded); throws on anything else.
Picture readPng(const std::string& path);

} // namespace hostsim
