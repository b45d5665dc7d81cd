#include "engine/PictureFile.h"

#include "base/BmpBitfields.h"
#include "base/PictureHeader.h"
#include "engine/Log.h"
#include "engine/Translate.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace limnex {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string sizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Whether a buffer of the decoded picture could be had now: tells a decoder that ran out of memory from
// one that met a damaged file, since the decoders report both alike.
bool memoryFor(long long width, long long height) {
    const unsigned long long bytes = (unsigned long long)width * (unsigned long long)height * 4u;
    void* probe = bytes ? std::malloc(bytes) : nullptr;
    std::free(probe);
    return probe != nullptr;
}

const char* const kNoMemory = "memory ran out while reading it";

// The decoder of the format the header was read for: left to guess, the toolkit could take the file for
// another format (an icon read as a TGA header) whose sizes nothing has looked at.
wxBitmapType decoderOf(kt::image::PictureFormat format) {
    using kt::image::PictureFormat;
    switch (format) {
    case PictureFormat::PNG:
        return wxBITMAP_TYPE_PNG;
    case PictureFormat::JPEG:
        return wxBITMAP_TYPE_JPEG;
    case PictureFormat::GIF:
        return wxBITMAP_TYPE_GIF;
    case PictureFormat::BMP:
        return wxBITMAP_TYPE_BMP;
    case PictureFormat::TIFF:
        return wxBITMAP_TYPE_TIFF;
    case PictureFormat::PNM:
        return wxBITMAP_TYPE_PNM;
    case PictureFormat::PCX:
        return wxBITMAP_TYPE_PCX;
    case PictureFormat::TGA:
        return wxBITMAP_TYPE_TGA;
    case PictureFormat::Unknown:
        break;
    }
    return wxBITMAP_TYPE_INVALID;
}

// Pixel (x, y) of the upright picture is pixel source(x, y) of the stored one, for each EXIF orientation.
struct Turn {
    int orientation, width, height;
    void source(int x, int y, int& sx, int& sy) const {
        switch (orientation) {
        case 2:
            sx = width - 1 - x, sy = y;
            break;
        case 3:
            sx = width - 1 - x, sy = height - 1 - y;
            break;
        case 4:
            sx = x, sy = height - 1 - y;
            break;
        case 5:
            sx = y, sy = x;
            break;
        case 6:
            sx = y, sy = height - 1 - x;
            break;
        case 7:
            sx = width - 1 - y, sy = height - 1 - x;
            break;
        case 8:
            sx = width - 1 - y, sy = x;
            break;
        default:
            sx = x, sy = y;
        }
    }
};

// The picture turned upright. `done` is the flip the decoder already made (1 none, 2 to 4 as in EXIF): the
// TIFF decoder makes the flips 2 to 4 whole but of 5 to 8 only the flip of the orientation less 4, not the
// turn.
bool turnUpright(wxImage& picture, int orientation, int done) {
    if (orientation == done) return true;
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const bool swap = orientation >= 5;
    const int ow = swap ? h : w, oh = swap ? w : h;
    wxImage turned(ow, oh, false);
    if (!turned.IsOk()) return false;
    const bool alpha = picture.HasAlpha();
    if (alpha) {
        turned.SetAlpha();
        if (!turned.HasAlpha()) return false;
    }
    const Turn wanted{orientation, w, h}, undone{done, w, h};
    const unsigned char* rgb = picture.GetData();
    const unsigned char* a = alpha ? picture.GetAlpha() : nullptr;
    unsigned char* out = turned.GetData();
    unsigned char* outAlpha = alpha ? turned.GetAlpha() : nullptr;
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx, sy, dx, dy;
            wanted.source(x, y, sx, sy);
            // The flip is its own inverse: the decoder's pixel p is the stored pixel flip(p).
            undone.source(sx, sy, dx, dy);
            const size_t from = size_t(dy) * size_t(w) + size_t(dx), to = size_t(y) * size_t(ow) + size_t(x);
            std::memcpy(out + to * 3, rgb + from * 3, 3);
            if (alpha) outAlpha[to] = a[from];
        }
    picture = turned;
    return true;
}

// The colours of a picture whose decoder multiplied them by alpha, divided again: the image layer multiplies
// by alpha when it blends.
void divideByAlpha(wxImage& picture) {
    unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.GetAlpha();
    const size_t n = size_t(picture.GetWidth()) * size_t(picture.GetHeight());
    for (size_t i = 0; i < n; ++i) {
        const unsigned a = alpha[i];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = static_cast<unsigned char>(std::min(255u, (rgb[i * 3 + c] * 255u + a / 2) / a));
    }
}

// A mask colour (a GIF's transparent colour) becomes alpha, so every reader sees one kind of transparency.
void maskToAlpha(wxImage& picture) {
    if (!picture.HasMask()) return;
    if (!picture.HasAlpha()) {
        picture.InitAlpha();
        return;
    }
    const unsigned char r = picture.GetMaskRed(), g = picture.GetMaskGreen(), b = picture.GetMaskBlue();
    const unsigned char* rgb = picture.GetData();
    unsigned char* alpha = picture.GetAlpha();
    const size_t n = size_t(picture.GetWidth()) * size_t(picture.GetHeight());
    for (size_t i = 0; i < n; ++i)
        if (rgb[i * 3] == r && rgb[i * 3 + 1] == g && rgb[i * 3 + 2] == b) alpha[i] = 0;
    picture.SetMask(false);
}

// The BMP layouts the toolkit reads wrong, from the file itself. False with the reason when the file is one
// of them and cannot be read; `read` tells whether it was one.
bool readBitfieldBmp(std::FILE* file, const kt::image::PictureHeader& header, wxImage& picture, bool& read,
                     std::string& error) {
    read = false;
    kt::image::BmpBitfields layout;
    const bool bitfields = kt::image::readBmpBitfields(file, layout);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        error = "it cannot be read";
        return false;
    }
    if (!bitfields) return true;
    read = true;
    if (layout.width != header.width || layout.height != header.height) {
        error = "it is damaged or cannot be decoded";
        return false;
    }
    wxImage own(layout.width, layout.height, false);
    if (own.IsOk()) own.SetAlpha();
    if (!own.IsOk() || !own.HasAlpha()) {
        error = kNoMemory;
        return false;
    }
    bool alpha = false;
    if (!kt::image::readBmpBitfieldPixels(file, layout, own.GetData(), own.GetAlpha(), alpha)) {
        error = "it is damaged or cannot be decoded";
        return false;
    }
    if (!alpha) own.ClearAlpha();
    picture = own;
    return true;
}

// What the decoders leave undone, so that the picture is the one other programs show: transparency as
// alpha, colours not multiplied by it, and upright.
bool settlePicture(wxImage& picture, const kt::image::PictureHeader& header) {
    using kt::image::PictureFormat;
    maskToAlpha(picture);
    const bool tiff = header.format == PictureFormat::TIFF;
    // The TIFF decoder hands out associated and unassociated alpha alike as colours multiplied by it.
    if (tiff && picture.HasAlpha() && (header.extraSample == 1 || header.extraSample == 2))
        divideByAlpha(picture);
    if (header.orientation == 1 || (!tiff && header.format != PictureFormat::JPEG)) return true;
    const int done = !tiff ? 1 : header.orientation >= 5 ? header.orientation - 4 : header.orientation;
    return turnUpright(picture, header.orientation, done);
}

} // namespace

bool readPictureFile(const std::string& path, wxImage& picture, std::string& error, int maxSide,
                     int fitSide) {
    // Opened without waiting and looked at before anything is read: a FIFO or a device at the name would
    // block the host until it is killed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("it cannot be opened: ") + std::strerror(errno);
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        error = kNoMemory;
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "it is not a file";
        return false;
    }
    kt::image::PictureHeader header;
    if (!kt::image::readPictureHeader(file.get(), header) || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        error = "it is not a picture of a known format, or it is damaged";
        return false;
    }
    if (header.width < 1 || header.height < 1) {
        error = "it holds an empty picture";
        return false;
    }
    const bool scaled = fitSide > 0 && header.format == kt::image::PictureFormat::JPEG;
    if (fitSide > 0 && !scaled) maxSide = std::min(maxSide, kMaxPreviewSide);
    if (header.width > maxSide || header.height > maxSide) {
        error = "it is " + sizeText(header.width, header.height) + ", more than " + std::to_string(maxSide) +
                " a side" + (fitSide > 0 ? " for a preview" : "");
        return false;
    }
    // A GIF's frames are all decoded and kept: together they may cost what no single picture is allowed to.
    const long long maxPixels = (long long)maxSide * maxSide;
    if (header.pixels > maxPixels) {
        error = "it is " + std::to_string(header.frames) + " frames, " + std::to_string(header.pixels) +
                " pixels in all, more than " + std::to_string(maxPixels) +
                (fitSide > 0 ? " for a preview" : "");
        return false;
    }
    wxImage loaded;
    try {
        bool bitfields = false;
        if (header.format == kt::image::PictureFormat::BMP &&
            !readBitfieldBmp(file.get(), header, loaded, bitfields, error))
            return false;
        if (!bitfields) {
            wxLogNull quiet;
            if (scaled) {
                loaded.SetOption(wxIMAGE_OPTION_MAX_WIDTH, fitSide);
                loaded.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, fitSide);
            }
            // The stream closes the file.
            wxFFileInputStream stream(file.release());
            if (!loaded.LoadFile(stream, decoderOf(header.format), -1) || !loaded.IsOk()) {
                error =
                    memoryFor(header.width, header.height) ? "it is damaged or cannot be decoded" : kNoMemory;
                return false;
            }
        }
        if (!settlePicture(loaded, header)) {
            error = kNoMemory;
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = kNoMemory;
        return false;
    }
    picture = loaded;
    return true;
}

std::string pictureError(const std::string& name, const std::string& reason) {
    return translate("Unable to load image") + " \"" + name + "\"" + (reason.empty() ? "" : ": " + reason);
}

bool readPreviewFile(const std::string& path, int fit, wxImage& picture) {
    std::string error;
    if (readPictureFile(path, picture, error, kMaxPictureSide, std::max(fit, 1))) return true;
    writeLog("The preview \"" + path + "\" is not shown: " + error);
    return false;
}

} // namespace limnex
