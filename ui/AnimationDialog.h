#pragma once

#include "params/ParameterMap.h"
#include "render/VideoModes.h"
#include "ui/PresetRows.h"

#include <boost/shared_ptr.hpp>

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxBitmapButton;
class wxButton;
class wxChoice;
class wxComboBox;
class wxGridBagSizer;
class wxTextCtrl;

namespace OrvaneWidgets {
class OrvGraphicLayout;
}

namespace limnex {
class RenderDialogHost;
}

// The generated base of "Render Animation": the size and quality rows, frame rate, mode, start and end
// scene, output file with its browse button, and Cancel / Start.
class AnimationDialogGUI : public wxDialog {
public:
    AnimationDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style);
    ~AnimationDialogGUI() override;

protected:
    virtual void OnPredefinedResChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGetViewportSize(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBrowse(wxCommandEvent& event) { event.Skip(); }

public:
    limnex::PresetRows m_rows;
    wxGridBagSizer* m_grid;
    wxComboBox* m_frameRateCombo;
    wxChoice* m_modeChoice;
    wxChoice* m_startSceneChoice;
    wxChoice* m_endSceneChoice;
    wxTextCtrl* m_fileText;
    wxBitmapButton* m_browseButton;
    wxButton* m_cancelButton;
    wxButton* m_startButton;
};

// Sets up a render of the scene animation on its own copy of the stack's parameters, under the keys the
// caller binds; the caller copies the map back when the result is wxID_OK.
class AnimationDialog : public AnimationDialogGUI {
public:
    using Bitrate = limnex::VideoMode;

    AnimationDialog(wxWindow* parent, const kt::parameter_map_t& parameters,
                    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> layout,
                    const limnex::RenderDialogHost& host);

    void setParmBinds(const std::string& resolution, const std::string& quality, const std::string& frameRate,
                      const std::string& bitrate, const std::string& startScene, const std::string& endScene,
                      const std::string& fileName);
    int ShowModal() override;
    void addResolution(const std::string& label, int width, int height);
    void addQuality(const std::string& label, float value);

    // The modes in the order of the mode choice, labels translated on first use.
    static const std::vector<Bitrate>& getBitrates();
    static std::string getDefaultVideoFilename();

    void initResolutionFromViewport(kt::parameter_map_t& parameters) const;
    void updateControls();
    void updateParams();
    void fixExtension();
    void fixBitrate();

    const kt::parameter_map_t& getParameters() const { return m_parameters; }

protected:
    void OnPredefinedResChoice(wxCommandEvent& event) override;
    void OnGetViewportSize(wxCommandEvent& event) override;
    void OnBrowse(wxCommandEvent& event) override;

private:
    // The scene lists' tooltips: the whole names of the chosen scenes.
    void showWholeSceneNames();

    kt::parameter_map_t m_parameters;
    std::string m_resolutionKey, m_qualityKey, m_frameRateKey, m_bitrateKey, m_startSceneKey, m_endSceneKey,
        m_fileNameKey;
    std::vector<int> m_frameRates;
    std::vector<wxString> m_sceneNames;
    const limnex::RenderDialogHost& m_host;
};
