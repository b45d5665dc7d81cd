#include "engine/PictureFile.h"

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
        wxLogNull quiet;
        if (scaled) {
            loaded.SetOption(wxIMAGE_OPTION_MAX_WIDTH, fitSide);
            loaded.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, fitSide);
        }
        // The stream closes the file.
        wxFFileInputStream stream(file.release());
        if (!loaded.LoadFile(stream, decoderOf(header.format), -1) || !loaded.IsOk()) {
            error = memoryFor(header.width, header.height) ? "it is damaged or cannot be decoded" : kNoMemory;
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
