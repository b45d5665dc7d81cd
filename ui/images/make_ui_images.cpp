// Draws the layer-stack window's icons into the extension's "icons" folder: the toolbar tools, the close
// tool, the row icons of the effects list and the product icon, each at its nominal size and at twice it
// for high-resolution screens. Toolbar icons are black silhouettes: the window recolours them.
#include "widgets/images/IconDrawing.h"

#include <cstdio>
#include <vector>

namespace {

using namespace icondraw;

// One icon as data. Width, height and stroke coordinates are in design units; the scale is passed
// to the drawing separately, so no coordinate depends on the output size.
struct Icon {
    const char* stem;
    int width, height;
    std::vector<Stroke> strokes;
    bool sized; // the nominal size is part of the file name
};

// Builds the whole table in memory; nothing is drawn until main walks it. Coordinates start at the
// top left with y growing downwards. Stroke order matters: an erase follows the ink it cuts into,
// and ink meant to survive inside a cut comes after it.
std::vector<Icon> icons() {
    const double s = 2.5; // stroke width of the 24-pixel tools
    std::vector<Icon> list;
    // The wedge taken out of the ring opens it at the upper right, and the triangle fills that gap
    // as an arrowhead.
    list.push_back({"update",
                    24,
                    24,
                    {ink(without(ring(12, 12, 7.5, s), polygon({{12, 12}, {24, 0}, {24, 9}}))),
                     ink(polygon({{14.5, 2.5}, {21.5, 4}, {17.5, 10}}))},
                    true});
    // The erased polygon sits 2.5 units inside the page and leaves an outline. The folded corner
    // comes last because it overlaps the erased area, which would otherwise swallow part of it.
    list.push_back({"newProject",
                    24,
                    24,
                    {ink(polygon({{5, 2}, {14, 2}, {19, 7}, {19, 22}, {5, 22}})),
                     erase(polygon({{7.5, 4.5}, {13, 4.5}, {16.5, 8}, {16.5, 19.5}, {7.5, 19.5}})),
                     ink(polygon({{13, 2}, {19, 8}, {13, 8}}))},
                    true});
    list.push_back({"openProject",
                    24,
                    24,
                    {ink(polygon({{2, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 10}, {2, 10}})),
                     ink(polygon({{2, 10}, {5.5, 10}, {3.5, 20}, {2, 20}})),
                     ink(polygon({{6, 11}, {23, 11}, {19, 20}, {2.5, 20}}))},
                    true});
    // The third stroke puts a small bar back inside the area the second one cleared, so these two
    // cannot be swapped.
    list.push_back({"saveProject",
                    24,
                    24,
                    {ink(polygon({{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}})), erase(rect(7, 3, 16, 9)),
                     ink(rect(12.5, 4, 14.5, 8)), erase(rect(6, 13, 18, 21))},
                    true});
    list.push_back(
        {"saveImage",
         24,
         24,
         {ink(frame(2, 4, 22, 20, 2)), ink(polygon({{4, 18}, {10, 10}, {14, 15}, {16.5, 12.5}, {20, 18}})),
          ink(circle(16.5, 8.5, 2))},
         true});
    std::vector<Stroke> film{ink(rect(4, 3, 20, 21))};
    // Each hole is 2 units high at a pitch of 3.5. The fifth spans 18.5 to 20.5, just inside the
    // strip's lower edge at 21; a sixth would start at 22, outside it. The two columns mirror each
    // other, both 1.5 units from their edge.
    for (int i = 0; i < 5; ++i) {
        film.push_back(erase(rect(5.5, 4.5 + i * 3.5, 7.5, 6.5 + i * 3.5)));
        film.push_back(erase(rect(16.5, 4.5 + i * 3.5, 18.5, 6.5 + i * 3.5)));
    }
    // Two picture windows of 5 by 6 units, with a 2-unit bar left between them and between them
    // and the holes.
    film.push_back(erase(rect(9.5, 5, 14.5, 11)));
    film.push_back(erase(rect(9.5, 13, 14.5, 19)));
    list.push_back({"animation", 24, 24, film, true});
    // Three cards of 14 by 11 units, listed back to front, each 3 units further left and down.
    // Erasing a card's inside also removes the parts of the cards behind it.
    list.push_back({"batch",
                    24,
                    24,
                    {ink(frame(8, 2, 22, 13, 2)), ink(rect(5, 5, 19, 16)), erase(rect(7, 7, 17, 14)),
                     ink(rect(2, 8, 16, 19)), erase(rect(4, 10, 14, 17)), ink(frame(2, 8, 16, 19, 2))},
                    true});
    // A square from 3 to 21 with 5 units cut off each corner makes the octagon; the bar is centred
    // on 12.
    list.push_back({"stop",
                    24,
                    24,
                    {ink(polygon({{8, 3}, {16, 3}, {21, 8}, {21, 16}, {16, 21}, {8, 21}, {3, 16}, {3, 8}})),
                     erase(rect(8, 10.5, 16, 13.5))},
                    true});
    list.push_back({"resolution",
                    24,
                    24,
                    {ink(frame(2, 2, 22, 22, 2)), ink(segment(7, 17, 17, 7, s)),
                     ink(polygon({{12, 6}, {18, 6}, {18, 12}})), ink(polygon({{6, 12}, {6, 18}, {12, 18}}))},
                    true});
    // The horizontal bar is the same rectangle as in the minus icon below, so the two line up when
    // shown side by side.
    list.push_back(
        {"ow_vuv_plus", 24, 24, {ink(rect(10.5, 4, 13.5, 20)), ink(rect(4, 10.5, 20, 13.5))}, true});
    list.push_back({"ow_vuv_minus", 24, 24, {ink(rect(4, 10.5, 20, 13.5))}, true});
    // This triangle and the next are mirror images about y = 12: 5 to 17 here, 7 to 19 there.
    list.push_back({"ow_vuv_up", 24, 24, {ink(polygon({{12, 5}, {20, 17}, {4, 17}}))}, true});
    list.push_back({"ow_vuv_down", 24, 24, {ink(polygon({{4, 7}, {20, 7}, {12, 19}}))}, true});
    // Removing the lower left of the ring leaves the hook of a question mark. The stem starts at y
    // = 13, where the ring's centre line ends (8.5 + 4.5).
    list.push_back({"help",
                    24,
                    24,
                    {ink(without(ring(12, 8.5, 4.5, s), polygon({{12, 8.5}, {0, 13}, {0, 24}, {12, 24}}))),
                     ink(segment(12, 13, 12, 15.5, s)), ink(circle(12, 19.5, 1.6))},
                    true});
    list.push_back({"close", 16, 16, {ink(segment(4, 4, 12, 12, 2)), ink(segment(12, 4, 4, 12, 2))}, true});

    // Row icons, shown as drawn on the effects list's grey.
    const unsigned char d = 50;
    // The overlap of two circles forms the lens: its edges lie at y = 6.5 (17 - 10.5) and y = 13.5
    // (3 + 10.5).
    const Shape eye = both(circle(10, 17, 10.5), circle(10, 3, 10.5));
    // The same centres with radius 9 give an inner lens from y = 8 to 12, so the outline is 1.5
    // units thick at the middle.
    const Shape eyeOutline = without(eye, both(circle(10, 17, 9), circle(10, 3, 9)));
    list.push_back(
        {"layerVisible", 20, 20, {paint(eyeOutline, d, d, d), paint(circle(10, 10, 3), d, d, d)}, true});
    // Reuses the outline in a lighter grey, with a diagonal bar in place of the pupil.
    list.push_back({"layerInvisible",
                    20,
                    20,
                    {paint(eyeOutline, 110, 110, 110), paint(segment(4, 16, 16, 4, 1.8), d, d, d)},
                    true});
    list.push_back({"image",
                    20,
                    20,
                    {paint(frame(2, 3, 18, 17, 1.5), d, d, d),
                     paint(polygon({{3.5, 15.5}, {8, 9}, {11, 13}, {13, 11}, {16.5, 15.5}}), d, d, d),
                     paint(circle(13.5, 7, 1.5), d, d, d)},
                    true});
    // The filled part ends at x = 10, the middle of the frame's 1 to 19, so exactly the left half
    // is solid.
    list.push_back(
        {"mask", 20, 8, {paint(frame(1, 1, 19, 7, 1.2), d, d, d), paint(rect(1, 1, 10, 7), d, d, d)}, true});
    list.push_back(
        {"effect",
         20,
         20,
         {paint(polygon({{10, 2}, {12, 8}, {18, 10}, {12, 12}, {10, 18}, {8, 12}, {2, 10}, {8, 8}}), d, d,
                d)},
         true});
    // The product icon: a pencil over a stroke it drew.
    list.push_back({"toolEx",
                    32,
                    32,
                    {paint(segment(4, 27, 16, 27, 2.5), 60, 60, 60),
                     paint(polygon({{22, 3}, {29, 10}, {13, 26}, {6, 19}}), 230, 170, 40),
                     paint(polygon({{6, 19}, {13, 26}, {3, 29}}), 235, 210, 170),
                     paint(polygon({{4.3, 24.2}, {7.8, 27.7}, {3, 29}}), 40, 40, 40),
                     paint(polygon({{22, 3}, {29, 10}, {26.5, 12.5}, {19.5, 5.5}}), 200, 90, 90)},
                    false});
    return list;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_images EXTENSION_FOLDER\n");
        return 2;
    }
    // PNG output needs this handler registered before the first save; wxWidgets takes ownership of
    // it.
    wxImage::AddHandler(new wxPNGHandler);
    const wxString folder = wxString::FromUTF8(argv[1]) + "/icons/";
    bool ok = true;
    for (const Icon& icon : icons()) {
        // Only "toolEx" takes this branch: it is drawn once at scale 1 and saved under its bare
        // stem.
        if (!icon.sized) {
            ok &= save(draw(icon.width, icon.height, 1, icon.strokes), folder + icon.stem + ".png",
                       "make_ui_images");
            continue;
        }
        // The call stands on the right of &=, which does not short-circuit, so one failed icon
        // does not keep the rest from being written; the failure shows up in the exit code.
        ok &= saveSized(folder, icon.stem, icon.width, icon.height, icon.strokes, "make_ui_images");
    }
    return ok ? 0 : 1;
}
