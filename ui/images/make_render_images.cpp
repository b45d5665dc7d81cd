// Draws the render dialogs' images into the extension folder: the browse button's folder with three dots,
// at the sizes its file names carry.
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A folder outline with a tab, and three dots below its middle; drawn in units of the 24 x 16 design.
wxImage browse(int scale) {
    const int w = 24 * scale, h = 16 * scale;
    wxImage image(w, h);
    image.InitAlpha();
    std::fill(image.GetAlpha(), image.GetAlpha() + w * h, 0);
    auto fill = [&](double x0, double y0, double x1, double y1, unsigned char grey) {
        for (int y = int(y0 * scale); y < int(y1 * scale); ++y)
            for (int x = int(x0 * scale); x < int(x1 * scale); ++x) {
                image.SetRGB(x, y, grey, grey, grey);
                image.SetAlpha(x, y, 255);
            }
    };
    fill(3, 2, 10, 4, 70);   // tab
    fill(3, 4, 21, 14, 70);  // body outline
    fill(4, 5, 20, 13, 235); // inside
    for (int dot = 0; dot < 3; ++dot)
        fill(7 + dot * 4, 9, 9 + dot * 4, 11, 40);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_render_images EXTENSION_FOLDER\n");
        return 2;
    }
    wxImage::AddHandler(new wxPNGHandler);
    const wxString icons = wxString::FromUTF8(argv[1]) + "/icons";
    wxFileName::Mkdir(icons, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    for (int scale : {1, 2}) {
        const wxString path = icons + wxString::Format("/browse_%dx%d.png", 24 * scale, 16 * scale);
        if (!browse(scale).SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "make_render_images: cannot write %s\n",
                         static_cast<const char*>(path.utf8_str()));
            return 1;
        }
    }
    return 0;
}
