#pragma once

#include "params/ParameterMap.h"
#include "ui/PresetRows.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxChoice;
class wxDataViewListCtrl;
class wxGridBagSizer;

namespace limnex {
class RenderDialogHost;
}

// The generated base of "Batch Rendering": the size and quality rows, the image type, the list of scenes
// and Cancel / Start.
class BatchDialogGUI : public wxDialog {
public:
    BatchDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style);
    ~BatchDialogGUI() override;

protected:
    virtual void OnPredefinedResChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGetViewportSize(wxCommandEvent& event) { event.Skip(); }

public:
    limnex::PresetRows m_rows;
    wxGridBagSizer* m_grid;
    wxChoice* m_imageTypeChoice;
    wxDataViewListCtrl* m_sceneList;
    wxButton* m_cancelButton;
    wxButton* m_startButton;
};

// Picks the scenes of a batch and the image type on its own copy of the stack's parameters; the caller
// reads the chosen scenes with selectedPages() and copies the map back when the result is wxID_OK.
class BatchDialog : public BatchDialogGUI {
public:
    BatchDialog(wxWindow* parent, const kt::parameter_map_t& parameters,
                const std::vector<std::string>& sceneNames, const std::vector<int>& selectedScenes,
                const limnex::RenderDialogHost& host);

    void setParmBinds(const std::string& resolution, const std::string& quality,
                      const std::string& imageType);
    int ShowModal() override;
    // The selected rows, which are scene indices, in ascending order.
    std::vector<int> selectedPages() const;
    void addResolution(const std::string& label, int width, int height);
    void addQuality(const std::string& label, float value);

    void initResolutionFromViewport(kt::parameter_map_t& parameters) const;
    void updateControls();
    void updateParams();

    const kt::parameter_map_t& getParameters() const { return m_parameters; }

protected:
    void OnPredefinedResChoice(wxCommandEvent& event) override;
    void OnGetViewportSize(wxCommandEvent& event) override;

private:
    kt::parameter_map_t m_parameters;
    std::string m_resolutionKey, m_qualityKey, m_imageTypeKey;
    const limnex::RenderDialogHost& m_host;
};
