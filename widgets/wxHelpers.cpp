/*
 * Stand-alone helpers for wxWidgets: switching window trees on and off, sizing grids and
 * notebooks, steering keyboard focus and Enter in dialogs, keeping windows on the screen, and
 * recolouring, scaling and loading images. The tree functions share two private walkers, and a set
 * filled by one can tell the other which windows to leave alone. The button functions turn bitmaps
 * into images, run the in-place image filters in a fixed order (recolour, blend onto a background,
 * cut corners, stroke) and set the results back. Apart from the dialog hook, which is registered
 * once, no state is kept between calls.
 */
#include "widgets/wxHelpers.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kt {
namespace wx {

namespace {

// A skipped window keeps its state, but its children are still visited, so skipping a panel does
// not protect the controls inside it.
void enableIf(wxWindow* window, bool enable, const std::function<bool(wxWindow*)>& skip) {
    if (!window) return;
    if (!skip(window)) window->Enable(enable);
    for (wxWindow* child : window->GetChildren())
        enableIf(child, enable, skip);
}

// IsEnabled also looks at the parents, so the children of a disabled panel are gathered as
// disabled even if they were never switched off themselves.
void collectEnabled(wxWindow* window, bool enabled, const std::function<void(wxWindow*)>& add) {
    if (!window) return;
    if (window->IsEnabled() == enabled) add(window);
    for (wxWindow* child : window->GetChildren())
        collectEnabled(child, enabled, add);
}

// Truncates before limiting to 0..255, so 127.9 gives 127 and -3 gives 0.
unsigned char clampByte(double v) {
    return static_cast<unsigned char>(std::min(255.0, std::max(0.0, std::trunc(v))));
}

// For 700 the result is 512; for values below 1 it is still 1.
int largestPowerOfTwo(int v) {
    int p = 1;
    while (p * 2 <= v)
        p *= 2;
    return p;
}

// Passing on the scale factor keeps the logical size: 32 pixels at factor 2 still take up 16.
wxBitmap rebuild(const wxImage& image, double scale) {
    return wxBitmap(image, -1, scale);
}

} // namespace

void enableRecursive(wxWindow* window, bool enable) {
    enableIf(window, enable, [](wxWindow*) { return false; });
}

// Windows that share an id with one in the set are all skipped; the overload with pointers tells
// them apart.
void enableRecursive(wxWindow* window, bool enable, std::set<int>& ids) {
    enableIf(window, enable, [&ids](wxWindow* w) { return ids.count(w->GetId()) > 0; });
}

void enableRecursive(wxWindow* window, bool enable, std::set<wxWindow*>& windows) {
    enableIf(window, enable, [&windows](wxWindow* w) { return windows.count(w) > 0; });
}

// Adds to the set without clearing it. To restore a tree later, gather its disabled windows before
// disabling it, then pass the same set when enabling it again.
void getEnabledWindowsRecursive(wxWindow* window, bool enabled, std::set<int>& ids) {
    collectEnabled(window, enabled, [&ids](wxWindow* w) { ids.insert(w->GetId()); });
}

void getEnabledWindowsRecursive(wxWindow* window, bool enabled, std::set<wxWindow*>& windows) {
    collectEnabled(window, enabled, [&windows](wxWindow* w) { windows.insert(w); });
}

void autoWidthGridCols(wxGrid* grid, int width) {
    grid->AutoSizeColumns(true);
    const int cols = grid->GetNumberCols();
    int total = 0;
    for (int j = 0; j < cols; ++j)
        total += grid->GetColSize(j);
    const int extra = width - grid->GetRowLabelSize() - total;
    // Columns of width 0 give no proportion to share by.
    if (extra <= 0 || cols == 0 || total <= 0) return;
    // Each column grows in proportion to its width. With widths 50, 100 and 150 and 100 pixels to
    // share, they gain 16, 33 and 50; the pixel lost to rounding down stays unused. The limit by
    // remaining stops float rounding from handing out more than there is.
    int remaining = extra;
    for (int j = 0; j < cols; ++j) {
        const int w = grid->GetColSize(j);
        const int add = std::min(
            static_cast<int>(static_cast<float>(w) / static_cast<float>(total) * static_cast<float>(extra)),
            remaining);
        grid->SetColSize(j, w + add);
        remaining -= add;
    }
}

void layoutAuiNotebook(wxAuiNotebook* notebook) {
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        wxWindow* page = notebook->GetPage(i);
        notebook->InvalidateBestSize();
        page->Layout();
        if (page->GetSizer()) page->GetSizer()->Fit(page);
    }
    // The pages have just been fitted, so the largest child gives the space needed by the largest
    // page. The height of the tabs comes on top, as the pages lie below them.
    int width = 0, height = 0;
    for (wxWindow* child : notebook->GetChildren()) {
        const wxSize s = child->GetSize();
        width = std::max(width, s.x);
        height = std::max(height, s.y);
    }
    notebook->SetMinSize(wxSize(width, height + notebook->GetTabCtrlHeight() + 5));
    notebook->InvalidateBestSize();
    notebook->Layout();
}

// A t of 0 gives a and 1 gives b; halfway between 0 and 255 is 127. Values of t outside this range
// are limited per channel, and the result is opaque whatever the alpha of the inputs.
wxColour interpolate(const wxColour& a, const wxColour& b, double t) {
    auto mix = [t](unsigned char x, unsigned char y) { return clampByte(x * (1.0 - t) + y * t); };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), 255);
}

wxColour xorColor(const wxColour& c) {
    return wxColour(255 - c.Red(), 255 - c.Green(), 255 - c.Blue(), 255);
}

// Pulls the window back from the right and bottom edges only, keeping a thirtieth of the display
// height free below, 36 pixels at 1080. The shift is worked out in screen coordinates but added to
// GetPosition, because Move expects a child window's position relative to its parent.
void moveWindowOnScreen(wxWindow* window) {
    const wxSize display = wxGetDisplaySize();
    const int margin = display.y / 30;
    const wxPoint screen = window->GetScreenPosition();
    const wxSize size = window->GetSize();
    wxPoint target = screen;
    if (target.x + size.x > display.x) target.x = display.x - size.x;
    if (target.y + size.y > display.y - margin) target.y = display.y - margin - size.y;
    if (target != screen) window->Move(window->GetPosition() + (target - screen));
}

namespace {

// Searches depth first in the order of the children. A container without a suitable field is
// passed over and never returned itself, and hidden or disabled branches are not entered.
wxWindow* firstField(wxWindow* root) {
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
        if (!child->GetChildren().empty()) {
            if (wxWindow* inner = firstField(child)) return inner;
            continue;
        }
        // dynamic_cast, not wxDynamicCast: the macro casts a window that is no button before it checks.
        if (!dynamic_cast<wxAnyButton*>(child) && child->AcceptsFocusFromKeyboard()) return child;
    }
    return nullptr;
}

// Looks as the dialog opens, with its controls enabled as its update handlers say.
class FirstFieldFocus : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        if (wxWindow* field = firstField(dialog)) field->SetFocus();
        // wxID_NONE lets the dialog open as usual; another value would be taken as its result
        // without showing it.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

ShowingPanel::ShowingPanel(wxWindow* parent, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
    SetCanFocus(false);
}

void focusFirstFieldOfDialogs() {
    // Never destroyed: dialogs may still open while the process ends.
    static FirstFieldFocus* hook = nullptr;
    // A second registration would run the search twice for each dialog, so later calls do nothing.
    if (hook) return;
    hook = new FirstFieldFocus;
    hook->Register();
}

// The transparent brush leaves what is already drawn inside the rectangle visible.
void drawFocusMark(wxDC& dc, const wxRect& client, const wxColour& colour) {
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(client);
}

// The hook sees the key before the focused control does, so Enter presses the button even from a
// text field. Enter with a modifier, other keys, and Enter while the button is disabled are
// skipped on to their usual handling. The button is captured by pointer and must live as long as
// the dialog handles keys.
void confirmOnEnter(wxDialog* dialog, wxButton* button) {
    button->SetDefault();
    dialog->Bind(wxEVT_CHAR_HOOK, [button](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers() ||
            !button->IsEnabled()) {
            event.Skip();
            return;
        }
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
    });
}

wxString cutToWidth(const wxString& text, const wxWindow& window, int width) {
    if (window.GetTextExtent(text).x <= width) return text;
    const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
    // Binary search for the longest beginning that fits with the ellipsis: fits counts as fitting,
    // fails as too long. With 10 characters of which 6 fit, it tries 5, 7 and 6, then stops. If
    // not even one character fits, only the ellipsis is returned.
    size_t fits = 0, fails = text.length();
    while (fails - fits > 1) {
        const size_t middle = (fits + fails) / 2;
        (window.GetTextExtent(text.Left(middle) + ellipsis).x <= width ? fits : fails) = middle;
    }
    return text.Left(fits) + ellipsis;
}

// Falls back to the first display if the point lies on none. The size is cut to the work area
// first, so both edges can be kept: in an area 1920 wide starting at 0, a window 300 wide wanted
// at 1800 goes to 1620.
wxRect insideWorkArea(const wxPoint& wanted, const wxSize& size) {
    const int display = wxDisplay::GetFromPoint(wanted);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    wxSize fitted = size;
    fitted.DecTo(area.GetSize());
    const int x = std::max(area.x, std::min(wanted.x, area.GetRight() + 1 - fitted.x));
    const int y = std::max(area.y, std::min(wanted.y, area.GetBottom() + 1 - fitted.y));
    return wxRect(wxPoint(x, y), fitted);
}

// The three overloads call each other, so the search passes through nested sizers and the windows
// they hold. Null arguments end a branch with false.
bool findWindow(wxSizer* sizer, wxWindow* window) {
    if (!sizer) return false;
    for (wxSizerItem* item : sizer->GetChildren())
        if (findWindow(item, window)) return true;
    return false;
}

bool findWindow(wxSizerItem* item, wxWindow* window) {
    if (!item) return false;
    if (item->IsWindow()) return item->GetWindow() == window || findWindow(item->GetWindow(), window);
    if (item->IsSizer()) return findWindow(item->GetSizer(), window);
    return false;
}

// Looks below the parent only, so a window is not found in itself. The sizer is searched after the
// child windows.
bool findWindow(wxWindow* parent, wxWindow* window) {
    if (!parent) return false;
    for (wxWindow* child : parent->GetChildren())
        if (child == window || findWindow(child, window)) return true;
    return findWindow(parent->GetSizer(), window);
}

// An invalid match colour recolours every pixel. Otherwise each channel must differ by less than
// the tolerance, so 3 accepts a difference of 2 and 0 accepts nothing. Alpha is left alone, which
// keeps the soft edges of a silhouette.
void filterImageConstantColor(wxImage& image, const wxColour& colour, const wxColour& match, int tolerance) {
    if (!image.IsOk()) return;
    unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    const bool all = !match.IsOk();
    for (size_t i = 0; i < n; ++i, p += 3) {
        if (!all &&
            !(std::abs(p[0] - match.Red()) < tolerance && std::abs(p[1] - match.Green()) < tolerance &&
              std::abs(p[2] - match.Blue()) < tolerance))
            continue;
        p[0] = colour.Red();
        p[1] = colour.Green();
        p[2] = colour.Blue();
    }
}

void filterImageStrokeInside(wxImage& image, const wxColour& colour, int width) {
    if (width <= 0 || !image.IsOk() || !image.HasAlpha()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    const unsigned char* alpha = image.GetAlpha();
    unsigned char* rgb = image.GetData();
    const unsigned char c[3] = {colour.Red(), colour.Green(), colour.Blue()};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (alpha[y * w + x] == 0) continue;
            int n = 0;
            // Counts the clear pixels around this one, with those beyond the image counted as
            // clear. At width 1 a pixel on a straight edge has three and takes the full stroke
            // colour, while one touching a single clear pixel takes a third. Alpha is only read,
            // so painted pixels do not affect later counts.
            for (int j = y - width; j <= y + width; ++j)
                for (int i = x - width; i <= x + width; ++i)
                    if (i < 0 || j < 0 || i >= w || j >= h || alpha[j * w + i] == 0) ++n;
            if (n == 0) continue;
            const float f = std::min(static_cast<float>(n) / 3.0f, 1.0f);
            unsigned char* p =
                rgb + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(c[k] * f + p[k] * (1.0f - f));
        }
    }
}

void filterBitmapButtonConstantColor(wxButton* button, const wxColour& colour, const wxColour& match) {
    const wxBitmap normal = button->GetBitmapLabel();
    if (!normal.IsOk()) return;
    wxImage image = normal.ConvertToImage();
    filterImageConstantColor(image, colour, match, 3);
    button->SetBitmapLabel(rebuild(image, normal.GetScaleFactor()));
    button->SetBitmapPosition(wxLEFT);
}

// Spreads the channels around the centre, then blends them onto the background and makes the image
// opaque. With contrast 1.5 and centre 127, 200 becomes 236 and 100 becomes 86. As this overwrites
// alpha, corners must be cut after it, not before.
void filterImageAlphaBg(wxImage& image, const wxColour& background, float contrast, int centre) {
    if (!image.IsOk() || !image.HasAlpha()) return;
    const float mid = static_cast<float>(centre & 0xFF);
    const unsigned char bg[3] = {background.Red(), background.Green(), background.Blue()};
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i) {
        unsigned char* p = rgb + i * 3;
        if (contrast != 1.0f)
            for (int k = 0; k < 3; ++k)
                p[k] = clampByte((p[k] - mid) * contrast + mid);
        const float a = alpha[i] / 255.0f;
        if (alpha[i] != 255)
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(bg[k] * (1.0f - a) + p[k] * a);
        alpha[i] = 255;
    }
}

// Clears a margin of border pixels, then softens the corners of what remains. Only radius 1 and 2
// change the corners; other values just clear the margin.
void roundImageCornersAlpha(wxImage& image, int radius, int border) {
    if (!image.IsOk() || !image.HasAlpha()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w - border < 4 || h - border < 4 || border < 0) return;
    unsigned char* alpha = image.GetAlpha();
    auto at = [&](int x, int y) -> unsigned char& {
        return alpha[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < border || y >= h - border || x < border || x >= w - border) at(x, y) = 0;
    const int l = border, r = w - 1 - border, t = border, b = h - 1 - border;
    if (radius == 1) {
        at(l, t) = at(r, t) = at(r, b) = at(l, b) = 128;
    } else if (radius == 2) {
        // Each corner pixel becomes clear, its neighbours along both edges half clear.
        const int corners[4][4] = {{l, t, 1, 1}, {r, t, -1, 1}, {r, b, -1, -1}, {l, b, 1, -1}};
        for (const auto& c : corners) {
            at(c[0], c[1]) = 0;
            at(c[0] + c[2], c[1]) = 128;
            at(c[0], c[1] + c[3]) = 128;
        }
    }
}

void filterBitmapButtonAlpha(wxButton* button, const wxColour& normalColour, const wxColour& matchColour,
                             const wxColour& normalBackground, const wxColour& hoverColour,
                             const wxColour& hoverBackground, const wxColour& disabledColour,
                             const wxColour& disabledBackground, const wxColour& pressedColour,
                             const wxColour& strokeColour, int cornerRadius, int border, float contrast,
                             int contrastCentre, int strokeWidth) {
    // The original label is kept before the normal state is recoloured; afterwards the match
    // colour might no longer be found in it. Hover, disabled and pressed all start from this
    // original.
    const wxBitmap hoverCopy = button->GetBitmapLabel();
    const wxBitmap disabledCopy = hoverCopy;
    const wxBitmap pressedCopy = hoverCopy;

    if (normalColour.IsOk()) filterBitmapButtonConstantColor(button, normalColour, matchColour);

    if (hoverCopy.IsOk()) {
        wxImage image = hoverCopy.ConvertToImage();
        if (hoverColour.IsOk()) filterImageConstantColor(image, hoverColour, matchColour, 3);
        filterImageAlphaBg(image, hoverBackground, contrast, contrastCentre);
        roundImageCornersAlpha(image, cornerRadius, border);
        filterImageStrokeInside(image, strokeColour, strokeWidth);
        button->SetBitmapCurrent(rebuild(image, hoverCopy.GetScaleFactor()));
    }
    if (disabledCopy.IsOk()) {
        wxImage image = disabledCopy.ConvertToImage();
        // The null colour matches every pixel, so a disabled icon becomes a single colour and its
        // shape survives through alpha alone.
        if (disabledColour.IsOk()) filterImageConstantColor(image, disabledColour, wxNullColour, 3);
        filterImageAlphaBg(image, disabledBackground, 1.0f, 127);
        roundImageCornersAlpha(image, cornerRadius, border);
        button->SetBitmapDisabled(rebuild(image, disabledCopy.GetScaleFactor()));
    }
    if (pressedCopy.IsOk()) {
        wxImage image = pressedCopy.ConvertToImage();
        if (pressedColour.IsOk()) filterImageConstantColor(image, pressedColour, matchColour, 3);
        filterImageAlphaBg(image, normalBackground, 1.0f, 127);
        roundImageCornersAlpha(image, cornerRadius, border);
        // The stroke comes after the corners are cut, so it follows the cleared pixels as an edge.
        filterImageStrokeInside(image, strokeColour, strokeWidth);
        button->SetBitmapPressed(rebuild(image, pressedCopy.GetScaleFactor()));
    }
    // Read again, as the label may have been recoloured above. If no stroke is wanted and the
    // background is the button's own, the label keeps its transparency.
    const wxBitmap normal = button->GetBitmapLabel();
    if (normal.IsOk() && (strokeWidth != 0 || normalBackground != button->GetBackgroundColour())) {
        wxImage image = normal.ConvertToImage();
        filterImageAlphaBg(image, normalBackground, contrast, contrastCentre);
        roundImageCornersAlpha(image, cornerRadius, border);
        filterImageStrokeInside(image, strokeColour, strokeWidth);
        button->SetBitmapLabel(rebuild(image, normal.GetScaleFactor()));
        button->SetBitmapPosition(wxLEFT);
    }
}

void scaleBitmapButton(wxButton* button, double scale) {
    if (scale == 1.0) return;
    auto scaled = [scale](const wxBitmap& bitmap) {
        wxImage image = bitmap.ConvertToImage();
        image.Rescale(static_cast<int>(std::round(image.GetWidth() * scale)),
                      static_cast<int>(std::round(image.GetHeight() * scale)), wxIMAGE_QUALITY_HIGH);
        // The new pixel count becomes the logical size: 16 pixels scaled by 1.5 become 24 at
        // factor 1.
        return wxBitmap(image, -1, 1.0);
    };
    const wxBitmap normal = button->GetBitmapLabel();
    if (normal.IsOk()) {
        button->SetBitmapLabel(scaled(normal));
        button->SetBitmapPosition(wxLEFT);
    }
    const wxBitmap current = button->GetBitmapCurrent();
    if (current.IsOk()) button->SetBitmapCurrent(scaled(current));
    const wxBitmap disabled = button->GetBitmapDisabled();
    if (disabled.IsOk()) button->SetBitmapDisabled(scaled(disabled));
}

// Returns -1 if there is no library, no readable file, or a side below 16 pixels; otherwise it
// returns what the library answers. Scaling happens even when messages are off.
int addImage(const wxString& path, boost::shared_ptr<kt::image::ImageLibrary> library, bool powerOfTwo,
             bool showMessages) {
    if (!library || !wxFileExists(path)) return -1;
    wxImage image;
    {
        // Keeps wxWidgets from reporting a failed load itself; logging resumes at the end of the
        // block.
        wxLogNull quiet;
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk()) return -1;
    }
    int w = image.GetWidth(), h = image.GetHeight();
    if (w < 16 || h < 16) {
        if (showMessages) wxMessageBox(_("Image is too small. Operation aborted."), _("Error"));
        return -1;
    }
    const bool tooBig = w > 1024 || h > 1024;
    if (tooBig && showMessages)
        wxMessageBox(_("Image is too big and will be automatically scaled."), _("Warning"));
    if (powerOfTwo) {
        const int pw = largestPowerOfTwo(w), ph = largestPowerOfTwo(h);
        if ((pw != w || ph != h) && showMessages)
            wxMessageBox(_("Image dimensions must be power of two (128, 256, 512...) and will be "
                           "automatically scaled."),
                         _("Warning"));
        // Each side is rounded down by itself, so the proportions may change: 1500 x 700 becomes
        // 1024 x 512.
        w = std::min(pw, 1024);
        h = std::min(ph, 1024);
        image.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    } else if (tooBig) {
        // The user was told the image would be scaled, so it is: the longer side to 1024.
        const double f = 1024.0 / std::max(w, h);
        // 3000 x 1000 becomes 1024 x 341. The lower limit matters for very long images, whose
        // short side could round to 0.
        w = std::max(1, static_cast<int>(std::lround(w * f)));
        h = std::max(1, static_cast<int>(std::lround(h * f)));
        image.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    }
    kt::image::bmp_image bmp;
    // wxImage keeps alpha apart from its RGB data, so only the three colour channels are handed
    // over.
    bmp.set(kt::image::bmp_image::FORMAT_RGB, kt::image::bmp_image::TYPE_UBYTE, w, h, image.GetData());
    const kt::image::ImageID id = kt::image::ImageID::create(path.utf8_string());
    return library->addImage(bmp, id, false);
}

wxSize getLogicalSize(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return wxSize(0, 0);
    const double scale = bitmap.GetScaleFactor();
    // Fractions are dropped: 33 pixels at factor 2 give 16.
    return wxSize(static_cast<int>(bitmap.GetWidth() / scale), static_cast<int>(bitmap.GetHeight() / scale));
}

} // namespace wx
} // namespace kt
