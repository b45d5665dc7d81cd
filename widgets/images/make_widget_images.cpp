// Draws the widget library's images into the extension folder: the combo box's arrow icon, the colour
// panel's hue rings and the parameter panels' button icons, at the sizes their file names carry. Drawn here
// so that their geometry is exactly the one the controls pick colours and place markers by.
#include "widgets/images/IconDrawing.h"

#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Hue 0 (red) to the right of the centre, growing clockwise on the screen (window y grows downwards);
// outer radius half the width, inner radius 0.76 of it; transparent elsewhere.
wxImage hueRing(int side) {
    wxImage image(side, side);
    image.InitAlpha();
    const double c = side * 0.5, outer = side * 0.5, inner = 0.76 * outer;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double d = std::sqrt(dx * dx + dy * dy);
            double h = std::atan2(dy, dx) * 180.0 / 3.14159265358979;
            if (h < 0) h += 360.0;
            const double k = h / 60.0;
            const int i = static_cast<int>(k) % 6;
            const double f = k - std::floor(k);
            double r = 0, g = 0, b = 0;
            switch (i) {
            case 0:
                r = 1, g = f, b = 0;
                break;
            case 1:
                r = 1 - f, g = 1, b = 0;
                break;
            case 2:
                r = 0, g = 1, b = f;
                break;
            case 3:
                r = 0, g = 1 - f, b = 1;
                break;
            case 4:
                r = f, g = 0, b = 1;
                break;
            default:
                r = 1, g = 0, b = 1 - f;
                break;
            }
            // A one-pixel soft edge on both rims.
            const double coverage = std::clamp(std::min(outer - d, d - inner) + 0.5, 0.0, 1.0);
            image.SetRGB(x, y, static_cast<unsigned char>(r * 255), static_cast<unsigned char>(g * 255),
                         static_cast<unsigned char>(b * 255));
            image.SetAlpha(x, y, static_cast<unsigned char>(coverage * 255));
        }
    }
    return image;
}

// A downward triangle in black (the colour the theme's recolouring replaces) on transparency.
wxImage arrow(int side) {
    wxImage image(side, side);
    image.InitAlpha();
    const double top = side * 0.375, bottom = side * 0.6875, half = side * 0.3125, c = side * 0.5;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double py = y + 0.5, px = x + 0.5;
            double coverage = 0;
            if (py >= top && py <= bottom) {
                const double w = half * (bottom - py) / (bottom - top);
                coverage = std::clamp(w - std::abs(px - c) + 0.5, 0.0, 1.0);
            }
            image.SetRGB(x, y, 0, 0, 0);
            image.SetAlpha(x, y, static_cast<unsigned char>(coverage * 255));
        }
    }
    return image;
}

// The parameter panels' buttons, black silhouettes that the theme recolours: the file control's browse
// (a folder) and clear (a cross), the multi-map's add, remove, move up and move down.
struct PanelIcon {
    const char* stem;
    int side;
    std::vector<icondraw::Stroke> strokes;
};

std::vector<PanelIcon> panelIcons() {
    using namespace icondraw;
    return {
        {"ow_opp_browse",
         16,
         {ink(polygon({{1.5, 2.5}, {6, 2.5}, {7.5, 4}, {14.5, 4}, {14.5, 13.5}, {1.5, 13.5}})),
          erase(rect(3, 7, 13, 12))}},
        {"ow_opp_x", 16, {ink(segment(4, 4, 12, 12, 2)), ink(segment(12, 4, 4, 12, 2))}},
        {"ow_opp_plus", 24, {ink(rect(10.5, 4, 13.5, 20)), ink(rect(4, 10.5, 20, 13.5))}},
        {"ow_opp_minus", 24, {ink(rect(4, 10.5, 20, 13.5))}},
        {"ow_opp_up", 24, {ink(polygon({{12, 5}, {20, 17}, {4, 17}}))}},
        {"ow_opp_down", 24, {ink(polygon({{4, 7}, {20, 7}, {12, 19}}))}},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_widget_images EXTENSION_FOLDER\n");
        return 2;
    }
    wxImage::AddHandler(new wxPNGHandler);
    const wxString folder = wxString::FromUTF8(argv[1]);
    bool ok = true;
    const char* program = "make_widget_images";
    for (int side : {16, 32})
        ok &= icondraw::save(arrow(side),
                             folder + wxString::Format("/icons/ow_ocb_ComboBoxArrow_%dx%d.png", side, side),
                             program);
    for (int side : {150, 300})
        ok &= icondraw::save(hueRing(side),
                             folder + wxString::Format("/Images/OrvColorPanelHueWheel_%dx%d.png", side, side),
                             program);
    for (const PanelIcon& icon : panelIcons())
        ok &= icondraw::saveSized(folder + "/icons/", icon.stem, icon.side, icon.side, icon.strokes, program);
    return ok ? 0 : 1;
}
