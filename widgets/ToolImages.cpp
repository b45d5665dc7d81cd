#include "widgets/ToolImages.h"

#include "base/wxHelpers.h"

#include <wx/colour.h>
#include <wx/image.h>

namespace kt {
namespace wx {

void filterToolImagesConstantColor(wxImage& normal, wxImage& hover, wxImage& disabled, const wxColour& colour,
                                   const wxColour& sourceColour, const wxColour& hoverColour,
                                   const wxColour& disabledColour, const wxColour& strokeColour,
                                   int strokeRadius) {
    const wxColour disabledFill =
        disabledColour.IsOk() ? disabledColour
                              : wxColour((colour.Red() + 255) >> 1, (colour.Green() + 255) >> 1,
                                         (colour.Blue() + 255) >> 1);
    if (normal.IsOk()) filterImageConstantColor(normal, colour, sourceColour, 3);
    if (hover.IsOk() && hoverColour.IsOk()) filterImageConstantColor(hover, hoverColour, sourceColour, 3);
    if (disabled.IsOk()) filterImageConstantColor(disabled, disabledFill, wxNullColour, 3);
    if (normal.IsOk() && strokeColour.IsOk()) filterImageStrokeInside(normal, strokeColour, strokeRadius);
}

} // namespace wx
} // namespace kt
