#include "resources/images/LayerPictures.h"

#include "params/SysUtils.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>

namespace fs = boost::filesystem;

namespace limnex {
namespace pictures {

namespace {

// An integer hash of a lattice point: the same numbers on every machine, unlike the library's generators.
uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h =
        seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// In [0, 1).
float unit(uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise in [0, 1] with features about cell pixels across.
float valueNoise(float x, float y, float cell, uint32_t seed) {
    const float u = x / cell, v = y / cell;
    const float fu = std::floor(u), fv = std::floor(v);
    const int32_t i = static_cast<int32_t>(fu), j = static_cast<int32_t>(fv);
    const float tu = smooth(u - fu), tv = smooth(v - fv);
    const float a = unit(hash(i, j, seed)), b = unit(hash(i + 1, j, seed));
    const float c = unit(hash(i, j + 1, seed)), d = unit(hash(i + 1, j + 1, seed));
    return (a + (b - a) * tu) * (1.0f - tv) + (c + (d - c) * tu) * tv;
}

// Octaves of value noise, each half the size and half the weight of the one before; in [0, 1]. Each
// octave's lattice is turned by another angle, so the square cells do not line up into streaks.
float fractalNoise(float x, float y, float cell, int octaves, uint32_t seed) {
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    const float c = 0.8f, s = 0.6f;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * valueNoise(x, y, cell, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5f;
        cell *= 0.5f;
        const float turned = c * x - s * y;
        y = s * x + c * y;
        x = turned;
    }
    return sum / total;
}

// A height field of the picture's size, row by row.
struct Heights {
    int width, height;
    std::vector<float> values;
    Heights(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    float& at(int x, int y) {
        return values[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    float at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return values[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // The slope towards a light from the upper left: positive where the surface faces the light.
    float relief(int x, int y) const {
        return 0.6f * (at(x - 1, y) - at(x + 1, y)) + 0.8f * (at(x, y - 1) - at(x, y + 1));
    }
};

unsigned char byte(float v) {
    return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
}

void setPixel(wxImage& image, int x, int y, const float (&colour)[3], float k) {
    image.SetRGB(x, y, byte(colour[0] * k), byte(colour[1] * k), byte(colour[2] * k));
}

// A picture lit from the upper left over its height field, with a slow change of tone across it.
wxImage embossed(const Heights& heights, const float (&colour)[3], float depth, float mottleCell,
                 float mottle, uint32_t seed) {
    wxImage image(heights.width, heights.height);
    for (int y = 0; y < heights.height; ++y)
        for (int x = 0; x < heights.width; ++x) {
            const float tone = (fractalNoise(x, y, mottleCell, 3, seed) - 0.5f) * 2.0f * mottle;
            setPixel(image, x, y, colour, 1.0f + depth * heights.relief(x, y) + tone);
        }
    return image;
}

// Drawing paper: a fine tooth of grain a few pixels across, and faint clouding.
wxImage paper(int width, int height) {
    Heights heights(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            heights.at(x, y) = 0.7f * fractalNoise(x, y, 4.0f, 2, 11) + 0.3f * unit(hash(x, y, 12));
    const float colour[3] = {245, 242, 234};
    return embossed(heights, colour, 0.16f, 220.0f, 0.025f, 13);
}

// Cold-pressed watercolour paper: rounded bumps of ten to twenty pixels over a finer grain.
wxImage watercolourPaper(int width, int height) {
    Heights heights(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float bumps = fractalNoise(x, y, 18.0f, 3, 21);
            heights.at(x, y) = bumps * bumps + 0.15f * fractalNoise(x, y, 3.0f, 1, 22);
        }
    const float colour[3] = {241, 238, 230};
    return embossed(heights, colour, 0.45f, 300.0f, 0.02f, 23);
}

// Primed linen canvas: a plain weave of threads seven pixels apart, over and under in turn. Threads waver
// a little, swell and thin along their length, and each crossing bulges where its thread rides on top.
wxImage canvas(int width, int height) {
    const float pitch = 7.0f, pi = 3.14159265f;
    Heights heights(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (x + 2.0f * (valueNoise(x, y, 60.0f, 34) - 0.5f)) / pitch;
            const float v = (y + 2.0f * (valueNoise(x, y, 60.0f, 35) - 0.5f)) / pitch;
            const int column = static_cast<int>(std::floor(u)), row = static_cast<int>(std::floor(v));
            const bool warpOnTop = ((column + row) & 1) == 0;
            const float fu = u - column, fv = v - row;
            const float warpWidth = 0.6f + 0.8f * valueNoise(0, y, 19.0f, static_cast<uint32_t>(31 + column));
            const float weftWidth = 0.6f + 0.8f * valueNoise(x, 0, 19.0f, static_cast<uint32_t>(5031 + row));
            const float warp = std::pow(std::sin(pi * fu), warpWidth) *
                               (warpOnTop ? 0.6f + 0.4f * std::sin(pi * fv) : 0.45f);
            const float weft = std::pow(std::sin(pi * fv), weftWidth) *
                               (warpOnTop ? 0.45f : 0.6f + 0.4f * std::sin(pi * fu));
            const float crossing = 0.08f * (unit(hash(column, row, 36)) - 0.5f);
            heights.at(x, y) = std::max(warp, weft) + crossing + 0.1f * unit(hash(x, y, 32));
        }
    const float colour[3] = {230, 222, 205};
    return embossed(heights, colour, 0.2f, 160.0f, 0.035f, 33);
}

// Brown wrapping paper: uneven tone, and short fibres a shade darker or lighter lying every way.
wxImage kraftPaper(int width, int height) {
    const float colour[3] = {178, 138, 96};
    std::vector<float> shade(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shade[static_cast<size_t>(y) * width + x] = 1.0f +
                                                        0.14f * (fractalNoise(x, y, 90.0f, 5, 41) - 0.5f) +
                                                        0.05f * (unit(hash(x, y, 42)) - 0.5f);
    // Fibres lie mostly along the direction the paper ran through the machine.
    const int fibres = width * height / 120;
    for (int f = 0; f < fibres; ++f) {
        const float x0 = unit(hash(f, 0, 43)) * width, y0 = unit(hash(f, 1, 43)) * height;
        const float angle = (unit(hash(f, 2, 43)) - 0.5f) * 1.4f,
                    length = 3.0f + 12.0f * unit(hash(f, 3, 43));
        const float change = unit(hash(f, 4, 43)) < 0.6f ? -0.035f : 0.03f;
        const float dx = std::cos(angle), dy = std::sin(angle);
        for (float t = 0; t < length; t += 1.0f) {
            const int x = static_cast<int>(x0 + dx * t), y = static_cast<int>(y0 + dy * t);
            if (x < 0 || y < 0 || x >= width || y >= height) break;
            shade[static_cast<size_t>(y) * width + x] += change;
        }
    }
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(image, x, y, colour, shade[static_cast<size_t>(y) * width + x]);
    return image;
}

// White in the middle, darkening towards the corners: multiplied over a picture it darkens the edges, as
// a mask it keeps an effect to the middle.
wxImage vignette(int width, int height) {
    wxImage image(width, height);
    const float cx = width * 0.5f, cy = height * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = (x + 0.5f - cx) / cx, dy = (y + 0.5f - cy) / cy;
            const float d = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0f);
            const float t = std::clamp((d - 0.3f) / 0.7f, 0.0f, 1.0f);
            const unsigned char v = byte(255.0f * (1.0f - 0.6f * smooth(t)));
            image.SetRGB(x, y, v, v, v);
        }
    return image;
}

// Grey grain around middle grey, roughly normal (the sum of four even draws): neutral under overlay and
// soft light, so it adds grain and changes no tone.
wxImage noise(int width, int height) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < 4; ++k)
                sum += unit(hash(x, y, 51 + k));
            const unsigned char v = byte(128.0f + (sum - 2.0f) * 48.0f);
            image.SetRGB(x, y, v, v, v);
        }
    return image;
}

// A clear sky: deep blue at the top, pale at the horizon two thirds down, warmer below it.
wxImage skyGradient(int width, int height) {
    const float top[3] = {92, 144, 208}, horizon[3] = {226, 234, 240}, ground[3] = {238, 232, 222};
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const float v = (y + 0.5f) / height;
        float c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = v < 0.68f ? top[i] + (horizon[i] - top[i]) * std::pow(v / 0.68f, 1.6f)
                             : horizon[i] + (ground[i] - horizon[i]) * smooth((v - 0.68f) / 0.32f);
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, byte(c[0]), byte(c[1]), byte(c[2]));
    }
    return image;
}

} // namespace

const std::vector<InstalledPicture>& installedPictures() {
    static const std::vector<InstalledPicture> pictures = {
        {"Paper.jpg", 1024, 768, "drawing paper with a fine tooth, under a sketch", paper},
        {"Watercolour paper.jpg", 1024, 768, "cold-pressed paper, multiplied under paint", watercolourPaper},
        {"Canvas.jpg", 1024, 768, "primed linen canvas, under paint", canvas},
        {"Kraft paper.jpg", 1024, 768, "brown wrapping paper with fibres, under a light sketch", kraftPaper},
        {"Sky gradient.jpg", 1024, 768, "a clear sky, behind the model with the depth mask", skyGradient},
        {"Vignette.png", 1024, 768, "darker corners, multiplied or as a mask", vignette},
        {"Noise.png", 512, 512, "grey grain, in overlay", noise},
    };
    return pictures;
}

bool writePicture(const InstalledPicture& picture, const fs::path& folder) {
    wxImage image = picture.draw(picture.width, picture.height);
    const bool jpeg = fs::path(picture.file).extension() == ".jpg";
    if (jpeg) image.SetOption(wxIMAGE_OPTION_QUALITY, 92);
    const fs::path target = folder / picture.file;
    wxMemoryOutputStream encoded;
    if (!image.SaveFile(encoded, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG)) {
        std::cerr << "cannot encode " << target.string() << "\n";
        return false;
    }
    try {
        const wxStreamBuffer* bytes = encoded.GetOutputStreamBuffer();
        sys::replaceFile(target.string(), static_cast<const char*>(bytes->GetBufferStart()),
                         encoded.GetLength());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return false;
    }
    return true;
}

} // namespace pictures
} // namespace limnex
