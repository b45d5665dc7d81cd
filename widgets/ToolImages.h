#pragma once
// Recolouring of toolbar icons: one colour per state, the disabled state a lighter shade when none is
// given, and an optional outline inside the icon's shape.
class wxColour;
class wxImage;

namespace kt {
namespace wx {

void filterToolImagesConstantColor(wxImage& normal, wxImage& hover, wxImage& disabled, const wxColour& colour,
                                   const wxColour& sourceColour, const wxColour& hoverColour,
                                   const wxColour& disabledColour, const wxColour& strokeColour,
                                   int strokeRadius);

} // namespace wx
} // namespace kt
