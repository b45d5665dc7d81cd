#pragma once

#include "base/ImageLibrary.h"

#include <boost/shared_ptr.hpp>

#include <wx/panel.h>

#include <set>

class wxAuiNotebook;
class wxBitmap;
class wxButton;
class wxColour;
class wxDC;
class wxDialog;
class wxGrid;
class wxImage;
class wxPoint;
class wxRect;
class wxSize;
class wxSizer;
class wxSizerItem;
class wxString;
class wxWindow;

namespace kt {
namespace wx {

// A panel that only shows something: the keyboard passes it by, while its controls, if any, take the focus.
class ShowingPanel : public wxPanel {
public:
    ShowingPanel(wxWindow* parent, long style);
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

} // namespace wx
} // namespace kt

// Helpers of the user-interface code for window trees, colours, icon images of bitmap buttons and image
// files. They run on the user-interface thread, keep no state, and do nothing with unusable input (no
// valid bitmap, no alpha channel, sizes too small).
namespace kt {
namespace wx {

// Enable or disable a window and all its descendants; windows in the set (by id or by pointer) keep their
// own state while their children are still visited.
void enableRecursive(wxWindow* window, bool enable);
void enableRecursive(wxWindow* window, bool enable, std::set<int>& ids);
void enableRecursive(wxWindow* window, bool enable, std::set<wxWindow*>& windows);
// Collects the window and every descendant whose IsEnabled() equals `enabled`.
void getEnabledWindowsRecursive(wxWindow* window, bool enabled, std::set<int>& ids);
void getEnabledWindowsRecursive(wxWindow* window, bool enabled, std::set<wxWindow*>& windows);

// Auto-sizes the columns, then shares what is left of `width` among them by their widths.
void autoWidthGridCols(wxGrid* grid, int width);
// Lays out every page and makes the notebook's minimum size hold the largest page and the tabs.
void layoutAuiNotebook(wxAuiNotebook* notebook);

// Per channel trunc(a (1 - t) + b t), clamped to 0-255; alpha 255.
wxColour interpolate(const wxColour& a, const wxColour& b, double t);
wxColour xorColor(const wxColour& c);

// Moves the window left and up until it is on the display (keeping a margin of 1/30 of the display
// height at the bottom); its size is never changed.
void moveWindowOnScreen(wxWindow* window);

// The text as the window's font shows it in at most `width` pixels: whole when it fits, else its longest
// beginning that fits with "…" after it. wxControl::Ellipsize differs: it appends "..." and reads "&" as a
// mnemonic.
wxString cutToWidth(const wxString& text, const wxWindow& window, int width);

// The mark of a control that has the keyboard focus: a dotted line just inside its client area.
void drawFocusMark(wxDC& dc, const wxRect& client, const wxColour& colour);

// Enter confirms the dialog as a press on the button does, while it is enabled, whatever has the focus;
// the button is the dialog's default one.
void confirmOnEnter(wxDialog* dialog, wxButton* button);

// From the first call on, every modal dialog of the process opens with the keyboard focus on its first
// field: the first shown, enabled control that takes the focus and is not a button.
void focusFirstFieldOfDialogs();

// The rectangle of this size placed as near to `wanted` as the work area of the display that holds the
// point (the first display when none does) allows: inside it, its size cut to the area's where larger.
wxRect insideWorkArea(const wxPoint& wanted, const wxSize& size);

// Whether `window` is held by the sizer (also in nested sizers or inside a held window), is the item, or
// is a descendant of `parent` or held by its sizer.
bool findWindow(wxSizer* sizer, wxWindow* window);
bool findWindow(wxSizerItem* item, wxWindow* window);
bool findWindow(wxWindow* parent, wxWindow* window);

// Pixels whose red, green and blue each differ from `match` by less than `tolerance` take the colour's
// red, green and blue; with an invalid `match` every pixel does. Alpha is not touched.
void filterImageConstantColor(wxImage& image, const wxColour& colour, const wxColour& match, int tolerance);
// Opaque-ish pixels near transparent ones (within `width`, outside the image counting as transparent) are
// blended towards the colour by min(n / 3, 1) of their n transparent neighbours. Alpha is not touched.
void filterImageStrokeInside(wxImage& image, const wxColour& colour, int width);

void filterBitmapButtonConstantColor(wxButton* button, const wxColour& colour, const wxColour& match);
// The themed icons of the normal, current, disabled and pressed states of a bitmap button.
void filterBitmapButtonAlpha(wxButton* button, const wxColour& normalColour, const wxColour& matchColour,
                             const wxColour& normalBackground, const wxColour& hoverColour,
                             const wxColour& hoverBackground, const wxColour& disabledColour,
                             const wxColour& disabledBackground, const wxColour& pressedColour,
                             const wxColour& strokeColour, int cornerRadius, int border, float contrast,
                             int contrastCentre, int strokeWidth);
// Applies the contrast about `centre`, then flattens the image onto the background; alpha becomes 255.
void filterImageAlphaBg(wxImage& image, const wxColour& background, float contrast, int centre);
// Clears a border of the alpha channel and rounds its corners (radius 1 or 2).
void roundImageCornersAlpha(wxImage& image, int radius, int border);
void scaleBitmapButton(wxButton* button, double scale);

// Loads an image file into the library and returns its index, or -1 when the file is missing, unreadable
// or smaller than 16 pixels on a side. Images larger than 1024 pixels on a side are scaled down to fit
// 1024; with `powerOfTwo` each side is rounded down to a power of two. With `showMessages` the user is
// told of refusals and scaling.
int addImage(const wxString& path, boost::shared_ptr<kt::image::ImageLibrary> library, bool powerOfTwo,
             bool showMessages);

// The bitmap's size in logical pixels; (0, 0) for an invalid bitmap.
wxSize getLogicalSize(const wxBitmap& bitmap);

} // namespace wx
} // namespace kt
