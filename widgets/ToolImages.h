#pragma once
// Recolouring of toolbar icons: one colour per state, the disabled state a lighter shade when none is
// given, and an optional outline inside the icon's shape.
#include <set>

class wxColour;
class wxImage;
class wxToolBar;

namespace kt {
namespace wx {

void filterToolImagesConstantColor(wxImage& normal, wxImage& hover, wxImage& disabled, const wxColour& colour,
                                   const wxColour& sourceColour, const wxColour& hoverColour,
                                   const wxColour& disabledColour, const wxColour& strokeColour,
                                   int strokeRadius);

// Recolours the normal and disabled images of every tool with a bitmap whose id is not excluded; the
// caller realizes the toolbar afterwards.
void filterToolsConstantColor(wxToolBar* toolbar, const wxColour& colour, const wxColour& sourceColour,
                              const wxColour& hoverColour, const wxColour& disabledColour,
                              const wxColour& strokeColour, int strokeRadius,
                              const std::set<int>& excludedIds);

// Makes every tool's disabled bitmap its normal one at this opacity, so that a disabled tool looks fainter
// than the enabled ones on any background; the caller realizes the toolbar afterwards.
void fadeDisabledTools(wxToolBar* toolbar, double opacity);

// Rebuilds the toolbar from its tools that have a bitmap (separators and controls go), keeping their
// order, label, bitmaps, kind and tooltip; the caller realizes the toolbar afterwards.
void reinsertTools(wxToolBar* toolbar);

} // namespace wx
} // namespace kt
