/*
 * Recolours, fades and rebuilds the tools of a wxToolBar. The recolouring and fading turn each
 * tool's bitmaps into images, change the pixels and set the results back as new bitmaps.
 * filterToolsConstantColor picks the tools and leaves the pixel work to
 * filterToolImagesConstantColor, which changes its images in place and knows nothing of toolbars.
 */
#include "widgets/ToolImages.h"

#include "widgets/wxHelpers.h"

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include <vector>

namespace kt {
namespace wx {

// An invalid image is skipped, as are the hover step without a hover colour and the outline
// without a stroke colour, so a caller leaves out a state by passing an empty image.
void filterToolImagesConstantColor(wxImage& normal, wxImage& hover, wxImage& disabled, const wxColour& colour,
                                   const wxColour& sourceColour, const wxColour& hoverColour,
                                   const wxColour& disabledColour, const wxColour& strokeColour,
                                   int strokeRadius) {
    // Without a disabled colour each channel goes halfway to white: 100 becomes (100 + 255) >> 1 =
    // 177.
    const wxColour disabledFill =
        disabledColour.IsOk()
            ? disabledColour
            : wxColour((colour.Red() + 255) >> 1, (colour.Green() + 255) >> 1, (colour.Blue() + 255) >> 1);
    if (normal.IsOk()) filterImageConstantColor(normal, colour, sourceColour, 3);
    if (hover.IsOk() && hoverColour.IsOk()) filterImageConstantColor(hover, hoverColour, sourceColour, 3);
    if (disabled.IsOk()) filterImageConstantColor(disabled, disabledFill, wxNullColour, 3);
    // The outline comes after the fill, so it lies in its own colour on the recoloured image.
    if (normal.IsOk() && strokeColour.IsOk()) filterImageStrokeInside(normal, strokeColour, strokeRadius);
}

namespace {
// The bitmap the tool shows now: the normal one when enabled, else the disabled one.
wxBitmap currentBitmap(const wxToolBarToolBase* tool) {
    return tool->IsEnabled() ? tool->GetNormalBitmap() : tool->GetDisabledBitmap();
}
} // namespace

void filterToolsConstantColor(wxToolBar* toolbar, const wxColour& colour, const wxColour& sourceColour,
                              const wxColour& hoverColour, const wxColour& disabledColour,
                              const wxColour& strokeColour, int strokeRadius,
                              const std::set<int>& excludedIds) {
    for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
        const wxBitmap current = currentBitmap(tool);
        if (!current.IsOk() || excludedIds.count(tool->GetId())) continue;
        const wxBitmap disabledBitmap = tool->GetDisabledBitmap();
        wxImage normal = current.ConvertToImage();
        wxImage hover;
        wxImage disabled = disabledBitmap.IsOk() ? disabledBitmap.ConvertToImage() : wxImage();
        filterToolImagesConstantColor(normal, hover, disabled, colour, sourceColour, hoverColour,
                                      disabledColour, strokeColour, strokeRadius);
        const int id = tool->GetId();
        // The scale factor is carried over so that a high-resolution bitmap keeps its logical
        // size.
        if (normal.IsOk()) toolbar->SetToolNormalBitmap(id, wxBitmap(normal, -1, current.GetScaleFactor()));
        if (disabled.IsOk())
            toolbar->SetToolDisabledBitmap(id, wxBitmap(disabled, -1, disabledBitmap.GetScaleFactor()));
    }
}

void fadeDisabledTools(wxToolBar* toolbar, double opacity) {
    for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
        // Starting from the normal bitmap keeps repeated calls from fading the icon further each
        // time.
        const wxBitmap normal = tool->GetNormalBitmap();
        if (!normal.IsOk()) continue;
        wxImage image = normal.ConvertToImage();
        // GetAlpha returns null for an image without alpha, so the channel is made first;
        // InitAlpha carries an existing mask over into it.
        if (!image.HasAlpha()) image.InitAlpha();
        unsigned char* alpha = image.GetAlpha();
        // The opacity must lie between 0 and 1 for the product to fit a byte. Adding 0.5 rounds to
        // nearest: 255 at 0.4 gives 102, and 101 at 0.5 gives 51.
        for (size_t p = 0, n = size_t(image.GetWidth()) * size_t(image.GetHeight()); p < n; ++p)
            alpha[p] = static_cast<unsigned char>(alpha[p] * opacity + 0.5);
        toolbar->SetToolDisabledBitmap(tool->GetId(), wxBitmap(image, -1, normal.GetScaleFactor()));
    }
}

void reinsertTools(wxToolBar* toolbar) {
    struct ToolInfo {
        int id;
        wxString label;
        wxBitmap bitmap;
        wxBitmap disabledBitmap;
        wxItemKind kind;
        wxString shortHelp;
    };
    // ClearTools deletes the tool objects, so what AddTool needs is copied out before it runs.
    std::vector<ToolInfo> tools;
    for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
        if (tool->IsSeparator() || tool->IsControl()) continue;
        const wxBitmap bitmap = currentBitmap(tool);
        if (!bitmap.IsOk()) continue;
        tools.push_back(ToolInfo{tool->GetId(), tool->GetLabel(), bitmap, tool->GetDisabledBitmap(),
                                 tool->GetKind(), tool->GetShortHelp()});
    }
    toolbar->ClearTools();
    for (const ToolInfo& tool : tools)
        toolbar->AddTool(tool.id, tool.label, tool.bitmap, tool.disabledBitmap, tool.kind, tool.shortHelp,
                         wxString(), nullptr);
}

} // namespace wx
} // namespace kt
