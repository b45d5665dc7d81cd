#include "engine/ImageFile.h"

#include "engine/Image.h"
#include "params/SysUtils.h"

#include <boost/filesystem/path.hpp>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <exception>

namespace limnex {

bool uprightPicture(const Image& image, int width, int height, wxImage& out) {
    if (!image.isOk()) return false;
    wxImage bottomUp;
    image.createImage(bottomUp, width, height);
    if (!bottomUp.IsOk()) return false;
    out = bottomUp.Mirror(false);
    return out.IsOk();
}

bool writeImageFile(const wxImage& picture, const std::string& path, std::string& error) {
    wxLogNull quiet;
    std::string extension = boost::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const wxImageHandler* handler =
        wxImage::FindHandler(wxString::FromUTF8(extension).Lower(), wxBITMAP_TYPE_ANY);
    if (!handler) {
        error = "no image type for the extension \"" + extension + "\"";
        return false;
    }
    wxMemoryOutputStream encoded;
    if (!picture.IsOk() || !picture.SaveFile(encoded, handler->GetType())) {
        error = "the image could not be encoded";
        return false;
    }
    try {
        sys::ReplacingFile file(path);
        const wxStreamBuffer* bytes = encoded.GetOutputStreamBuffer();
        file.write(static_cast<const char*>(bytes->GetBufferStart()), encoded.GetLength());
        file.commit();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace limnex
