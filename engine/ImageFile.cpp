#include "engine/ImageFile.h"

#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "params/SysUtils.h"

#include <boost/filesystem/path.hpp>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <vector>

namespace limnex {

bool uprightPicture(const Image& image, int width, int height, wxImage& out) {
    if (!image.isOk()) return false;
    image.createImage(out, width, height);
    if (!out.IsOk()) return false;
    // Flipped in place: a mirrored copy would hold a print-size picture twice.
    const size_t rowBytes = size_t(out.GetWidth()) * 3;
    std::vector<unsigned char> row(rowBytes);
    unsigned char* data = out.GetData();
    for (int top = 0, bottom = out.GetHeight() - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = data + size_t(top) * rowBytes;
        unsigned char* b = data + size_t(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return true;
}

namespace {

std::string extensionOf(const std::string& path) {
    std::string extension = boost::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return extension;
}

} // namespace

namespace {

// The picture through wxWidgets' handler into the file opened for it.
bool encodeWithHandler(const wxImage& picture, const wxImageHandler& handler, sys::ReplacingFile& file,
                       std::string& error) {
    wxMemoryOutputStream encoded;
    if (!picture.IsOk() || !picture.SaveFile(encoded, handler.GetType())) {
        error = "the image could not be encoded";
        return false;
    }
    const wxStreamBuffer* bytes = encoded.GetOutputStreamBuffer();
    file.write(static_cast<const char*>(bytes->GetBufferStart()), encoded.GetLength());
    return true;
}

const wxImageHandler* handlerFor(const std::string& extension, std::string& error) {
    const wxImageHandler* handler =
        wxImage::FindHandler(wxString::FromUTF8(extension).Lower(), wxBITMAP_TYPE_ANY);
    if (!handler) error = "no image type for the extension \"" + extension + "\"";
    return handler;
}

} // namespace

bool writeImageFile(const Image& image, int width, int height, const std::string& path, std::string& error) {
    wxLogNull quiet;
    const std::string named = extensionOf(path);
    std::string extension = named;
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const bool png = extension == "png", bmp = extension == "bmp";
    const bool jpeg = extension == "jpg" || extension == "jpeg" || extension == "jpe";
    // The encoders of our own need no handler; any other format is refused by its name before anything is
    // encoded or copied.
    const wxImageHandler* handler = png || bmp || jpeg ? nullptr : handlerFor(named, error);
    if (!png && !bmp && !jpeg && !handler) return false;
    try {
        // Placed before the picture is encoded, which takes long at the largest sizes: a name that cannot
        // be written is refused at once.
        sys::ReplacingFile file(path);
        if (handler) {
            // Formats whose rows run from the top go through an upright copy.
            wxImage picture;
            if (!uprightPicture(image, width, height, picture)) {
                error = "the image could not be encoded";
                return false;
            }
            // wxWidgets writes TIFF uncompressed; LZW takes the same time for a sixth of the bytes (full HD).
            if (extension == "tif" || extension == "tiff") picture.SetOption(wxIMAGE_OPTION_COMPRESSION, 5);
            if (!encodeWithHandler(picture, *handler, file, error)) return false;
        } else {
            const EncodedBytes write = [&file](const unsigned char* bytes, size_t n, std::string& failure) {
                try {
                    file.write(reinterpret_cast<const char*>(bytes), n);
                    return true;
                } catch (const std::exception& e) {
                    failure = e.what();
                    return false;
                }
            };
            if (!(png   ? encodePng(image, width, height, write, error)
                  : bmp ? encodeBmp(image, width, height, write, error)
                        : encodeJpeg(image, width, height, write, error)))
                return false;
        }
        file.commit();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

namespace {

bool writeWithHandlers(const wxImage& picture, const std::string& path, const wxImageHandler* handler,
                       const wxImageHandler* second, std::string& error) {
    if (!handler && !second) return false;
    try {
        // Placed before the picture is encoded, which takes long at the largest sizes: a name that cannot
        // be written is refused at once.
        sys::ReplacingFile file(path);
        // A picture that could not be encoded has written nothing yet, so the fallback starts clean.
        if (!(handler && encodeWithHandler(picture, *handler, file, error)) &&
            !(second && encodeWithHandler(picture, *second, file, error)))
            return false;
        file.commit();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace

bool writeImageFile(const wxImage& picture, const std::string& path, std::string& error,
                    wxBitmapType fallback) {
    wxLogNull quiet;
    const wxImageHandler* handler = handlerFor(extensionOf(path), error);
    const wxImageHandler* second =
        fallback == wxBITMAP_TYPE_INVALID ? nullptr : wxImage::FindHandler(fallback);
    return writeWithHandlers(picture, path, handler, second, error);
}

bool writeImageFileAs(const wxImage& picture, const std::string& path, wxBitmapType type,
                      std::string& error) {
    wxLogNull quiet;
    const wxImageHandler* handler = wxImage::FindHandler(type);
    if (!handler) error = "no image type to write";
    return writeWithHandlers(picture, path, handler, nullptr, error);
}

} // namespace limnex
