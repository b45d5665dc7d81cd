#pragma once

#include "params/ParameterMap.h"

#include <functional>
#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxChoice;
class wxGridBagSizer;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace limnex {

class RenderDialogHost;

// The output-size and quality rows that both render dialogs open with: a choice of size presets whose last
// entry is the custom size typed in two fields, a "Get Viewport Size" button, and a choice of quality
// presets. Without presets both rows are hidden.
class PresetRows {
public:
    struct Resolution {
        std::string label;
        int width;
        int height;
    };
    struct Quality {
        std::string label;
        float value;
    };

    // Rows 0 and 1 of the grid.
    void build(wxWindow* parent, wxGridBagSizer* grid);

    // Under the keys the caller binds: the stored size as a 2 x 1 int matrix, the quality preset's index.
    void updateControls(kt::parameter_map_t& map, const std::string& resolutionKey,
                        const std::string& qualityKey);
    void updateParams(kt::parameter_map_t& map, const std::string& resolutionKey,
                      const std::string& qualityKey) const;
    void addResolution(const std::string& label, int width, int height) {
        m_resolutions.push_back({label, width, height});
    }
    void addQuality(const std::string& label, float value) { m_qualities.push_back({label, value}); }

    // The dialog's handlers of the size choice and of the viewport button: the dialog's fields are written
    // back, the chosen size is stored (a preset's, never the custom entry's; the view's), and the dialog's
    // controls are refilled.
    void presetChosen(int index, kt::parameter_map_t& map, const std::string& resolutionKey,
                      const std::function<void()>& updateParams,
                      const std::function<void()>& updateControls) const;
    void viewportAsked(const RenderDialogHost& host, kt::parameter_map_t& map,
                       const std::string& resolutionKey, const std::function<void()>& updateParams,
                       const std::function<void()>& updateControls) const;
    // The host's view size under the key; nothing changes without an active view.
    static void storeViewportSize(const RenderDialogHost& host, kt::parameter_map_t& map,
                                  const std::string& resolutionKey);

    std::vector<Resolution> m_resolutions;
    std::vector<Quality> m_qualities;

    wxStaticText* m_resolutionLabel = nullptr;
    wxBoxSizer* m_resolutionBox = nullptr;
    wxChoice* m_resolutionChoice = nullptr;
    wxBoxSizer* m_sizeRow = nullptr;
    wxTextCtrl* m_widthText = nullptr;
    wxTextCtrl* m_heightText = nullptr;
    wxButton* m_viewportButton = nullptr;
    wxStaticText* m_qualityLabel = nullptr;
    wxChoice* m_qualityChoice = nullptr;

private:
    wxGridBagSizer* m_grid = nullptr;
};

// The parts of the render dialogs' layout that both build the same way: the grid (flexible both ways, no
// gaps), a label in column 0 of a row, a control in column 1, and the centred Cancel / Start row.
wxGridBagSizer* newDialogGrid();
wxStaticText* addGridLabel(wxWindow* parent, wxGridBagSizer* grid, int row, const char* text);
void addGridField(wxWindow* control, wxGridBagSizer* grid, int row);
void addStartCancel(wxWindow* parent, wxBoxSizer* box, wxButton*& cancel, wxButton*& start);

} // namespace limnex
