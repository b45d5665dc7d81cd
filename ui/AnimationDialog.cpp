/*
 * Builds the dialog that collects animation export settings and moves them between m_parameters
 * and the controls. The GUI base class lays out the controls and binds the events; the derived
 * class gives them meaning. setParmBinds has to supply the parameter keys before ShowModal,
 * because each read and write goes through them. ShowModal then fills the controls with
 * updateControls, runs the dialog and writes the result back with updateParams. Handlers that
 * change a parameter while the dialog is open follow the same round trip: save the controls,
 * change the value, refill.
 */
#include "ui/AnimationDialog.h"

#include "engine/Translate.h"
#include "ui/ProgressFrame.h"
#include "ui/RenderDialogHost.h"
#include "ui/RenderText.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/wxHelpers.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/gbsizer.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>

namespace fs = boost::filesystem;
using limnex::tr;

namespace {

// Hands the control back with its concrete type, so it can be created, placed in the grid and
// stored in a member in one expression.
template <class Control> Control* field(Control* control, wxGridBagSizer* grid, int row) {
    limnex::addGridField(control, grid, row);
    return control;
}

// The folder that would hold the file exists (a name without a folder part has none).
bool folderExists(const std::string& file) {
    const fs::path folder = fs::path(file).parent_path();
    // With an error code, is_directory reports a failure instead of throwing, so a folder that
    // cannot be examined counts as absent.
    boost::system::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec) && !ec;
}

} // namespace

AnimationDialogGUI::AnimationDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(0, 10, 0, wxEXPAND, 5);
    m_grid = limnex::newDialogGrid();
    m_rows.build(this, m_grid);

    limnex::addGridLabel(this, m_grid, 2, "Frame rate");
    m_frameRateCombo = field(
        new wxComboBox(this, wxID_ANY, "25", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY),
        m_grid, 2);
    m_grid->Add(new wxStaticText(this, wxID_ANY, tr("fps")), wxGBPosition(2, 2), wxGBSpan(1, 1),
                wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 5);
    limnex::addGridLabel(this, m_grid, 3, "Mode");
    m_modeChoice = field(new wxChoice(this, wxID_ANY), m_grid, 3);
    limnex::addGridLabel(this, m_grid, 4, "Start scene");
    m_startSceneChoice = field(new wxChoice(this, wxID_ANY), m_grid, 4);
    limnex::addGridLabel(this, m_grid, 5, "End scene");
    m_endSceneChoice = field(new wxChoice(this, wxID_ANY), m_grid, 5);
    limnex::addGridLabel(this, m_grid, 6, "Output file");
    m_fileText =
        field(new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT), m_grid, 6);
    wxBitmap browse;
    {
        // A missing icon file would otherwise make wxWidgets report an error to the user. The
        // inner scope ends the silence right after the load.
        wxLogNull quiet;
        browse.LoadFile("icons/browse_24x16.png", wxBITMAP_TYPE_ANY);
    }
    m_browseButton =
        new wxBitmapButton(this, wxID_ANY, browse, wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
    m_grid->Add(m_browseButton, wxGBPosition(6, 2), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    box->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    box->Add(0, 10, 0, wxEXPAND, 5);

    limnex::addStartCancel(this, box, m_cancelButton, m_startButton);

    SetSizer(box);
    Layout();
    // Fit needs the finished sizer to compute the dialog's size, and centring comes last because
    // it depends on that size.
    box->Fit(this);
    Centre(wxBOTH);

    m_rows.m_resolutionChoice->Bind(wxEVT_CHOICE, &AnimationDialogGUI::OnPredefinedResChoice, this);
    m_rows.m_viewportButton->Bind(wxEVT_BUTTON, &AnimationDialogGUI::OnGetViewportSize, this);
    m_browseButton->Bind(wxEVT_BUTTON, &AnimationDialogGUI::OnBrowse, this);
}

// Each Unbind repeats the arguments of its Bind, which is how wxWidgets finds the entry. The child
// controls still exist here, since the base window destroys them after this body has run.
AnimationDialogGUI::~AnimationDialogGUI() {
    m_rows.m_resolutionChoice->Unbind(wxEVT_CHOICE, &AnimationDialogGUI::OnPredefinedResChoice, this);
    m_rows.m_viewportButton->Unbind(wxEVT_BUTTON, &AnimationDialogGUI::OnGetViewportSize, this);
    m_browseButton->Unbind(wxEVT_BUTTON, &AnimationDialogGUI::OnBrowse, this);
}

AnimationDialog::AnimationDialog(wxWindow* parent, const kt::parameter_map_t& parameters,
                                 boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout>,
                                 const limnex::RenderDialogHost& host)
    : AnimationDialogGUI(parent, wxID_ANY, tr("Render Animation"), wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP | wxCLIP_CHILDREN),
      m_parameters(parameters), m_frameRates{15, 25, 30}, m_host(host) {
    limnex::setToolIcon(this);
    wxBitmap browse;
    {
        wxLogNull quiet;
        // Tries for a bitmap that matches the dialog's icon scale. If that fails, the button keeps
        // the picture loaded by the base class, and the width below is measured from that one.
        if (OrvaneWidgets::OrvGraphicLayout::getScaledBitmap(browse, "browse_24x16.png",
                                                             int(getIconScale(this)))) {
            m_browseButton->SetBitmapLabel(browse);
            m_browseButton->SetBitmapPosition(wxLEFT);
        }
    }
    if (!browse.IsOk()) browse = m_browseButton->GetBitmapLabel();
    // The toolkit's button pads its bitmap; it keeps room for the whole bitmap.
    const int width =
        browse.IsOk() ? std::max(int(browse.GetLogicalWidth()), m_browseButton->GetBestSize().x) : -1;
    m_browseButton->SetMaxSize(wxSize(width, m_fileText->GetSize().y));
    m_fileText->SetMinSize(wxSize(200, -1));
    for (int rate : m_frameRates)
        m_frameRateCombo->Append(wxString::Format("%d", rate));
    // Index 1 is 25 in the list 15, 25, 30, the same rate updateControls assumes when none is
    // stored.
    m_frameRateCombo->SetSelection(1);
    for (wxChoice* choice : {m_startSceneChoice, m_endSceneChoice})
        choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
            // Skipping lets other handlers of the event run too. The tooltip has to follow the
            // selection because the list may show only a shortened name.
            event.Skip();
            showWholeSceneNames();
        });
}

// Stores the keys first, as both fix calls look up their parameter through them. Afterwards the
// bitrate parameter holds a valid mode index, and a stored file name ends in .mp4.
void AnimationDialog::setParmBinds(const std::string& resolution, const std::string& quality,
                                   const std::string& frameRate, const std::string& bitrate,
                                   const std::string& startScene, const std::string& endScene,
                                   const std::string& fileName) {
    m_resolutionKey = resolution;
    m_qualityKey = quality;
    m_frameRateKey = frameRate;
    m_bitrateKey = bitrate;
    m_startSceneKey = startScene;
    m_endSceneKey = endScene;
    m_fileNameKey = fileName;
    fixExtension();
    fixBitrate();
}

int AnimationDialog::ShowModal() {
    updateControls();
    const int result = wxDialog::ShowModal();
    // The extension is taken from the field, because the stored name will have its extension
    // replaced. Lower case makes "clip.MP4" pass without a message, while "clip.avi" is stored as
    // "clip.mp4" and announced. A name typed without an extension is completed silently.
    std::string typed = fs::path(m_fileText->GetValue().utf8_string()).extension().string();
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Runs whichever way the dialog was closed, so the parameters take the control values even
    // when the result is not wxID_OK.
    updateParams();
    // Videos are MP4 files: a name typed with another extension is changed, and the user is told so.
    std::string file;
    kt::get_param(m_fileNameKey.c_str(), m_parameters, file);
    const int mode = m_modeChoice->GetSelection();
    const bool video =
        mode >= 0 && size_t(mode) < getBitrates().size() && getBitrates()[size_t(mode)].bitrate != 0;
    if (result == wxID_OK && video && !typed.empty() && typed != ".mp4")
        limnex::showMessage(tr("Videos are saved as MP4 files. The video will be saved as") + "\n" +
                                wxString::FromUTF8(file.c_str()),
                            "Information", wxOK);
    return result;
}

void AnimationDialog::addResolution(const std::string& label, int width, int height) {
    m_rows.addResolution(label, width, height);
}

void AnimationDialog::addQuality(const std::string& label, float value) {
    m_rows.addQuality(label, value);
}

// The bitrate parameter holds an index into this list, not a bit rate. Reordering the entries
// would change the meaning of stored settings.
const std::vector<AnimationDialog::Bitrate>& AnimationDialog::getBitrates() {
    return limnex::videoModes();
}

std::string AnimationDialog::getDefaultVideoFilename() {
    return "video.mp4";
}

void AnimationDialog::initResolutionFromViewport(kt::parameter_map_t& parameters) const {
    limnex::PresetRows::storeViewportSize(m_host, parameters, m_resolutionKey);
}

// Refills the controls from m_parameters, so edits not yet saved by updateParams are lost. Some
// defaults are written back on the way: a missing resolution comes from the viewport, and an empty
// file name or one whose folder does not exist becomes video.mp4 in the user folder.
void AnimationDialog::updateControls() {
    if (!kt::has_param(m_resolutionKey.c_str(), m_parameters)) initResolutionFromViewport(m_parameters);

    std::string file;
    kt::get_param(m_fileNameKey.c_str(), m_parameters, file);
    if (file.empty() || !folderExists(file)) {
        file = (fs::path(m_host.userFolder()) / getDefaultVideoFilename()).string();
        kt::set_param(m_fileNameKey, m_parameters, file);
    }

    m_rows.updateControls(m_parameters, m_resolutionKey, m_qualityKey);

    int rate = 25;
    kt::get_param(m_frameRateKey.c_str(), m_parameters, rate);
    const auto found = std::find(m_frameRates.begin(), m_frameRates.end(), rate);
    // A stored rate that is not offered selects the first entry: 24 is not found and shows as 15.
    m_frameRateCombo->SetSelection(found == m_frameRates.end() ? 0 : int(found - m_frameRates.begin()));

    m_modeChoice->Clear();
    for (const Bitrate& entry : getBitrates())
        m_modeChoice->Append(wxString::FromUTF8(entry.label.c_str()));
    int mode = 0;
    kt::get_param(m_bitrateKey.c_str(), m_parameters, mode);
    m_modeChoice->SetSelection(mode >= 0 && size_t(mode) < getBitrates().size() ? mode : 0);

    const std::vector<std::string> scenes = m_host.sceneNames();
    const int count = int(scenes.size());
    m_startSceneChoice->Clear();
    m_endSceneChoice->Clear();
    m_sceneNames.clear();
    // A long name is cut with an ellipsis, so the lists keep a width that fits any screen; the whole name
    // is the list's tooltip.
    const int widest = 20 * OrvaneWidgets::OrvGraphicLayout::getFontSize(this);
    for (const std::string& name : scenes) {
        // Names are appended in step with both lists, so a list index also finds the whole name,
        // even when two scenes share one name or are cut to the same text.
        m_sceneNames.push_back(wxString::FromUTF8(name.c_str()));
        const wxString shown = kt::wx::cutToWidth(m_sceneNames.back(), *m_startSceneChoice, widest);
        m_startSceneChoice->Append(shown);
        m_endSceneChoice->Append(shown);
    }
    int first = -1, last = -1;
    kt::get_param(m_startSceneKey.c_str(), m_parameters, first);
    kt::get_param(m_endSceneKey.c_str(), m_parameters, last);
    if (count > 0) {
        m_startSceneChoice->SetSelection(first >= 0 && first < count ? first : 0);
        // An end equal to the start counts as unset and moves to the last scene. With five scenes,
        // a stored 2 and 2 selects 2 and 4; with nothing stored, both are -1 and the range is 0 to
        // 4. A single scene gives 0 for both.
        m_endSceneChoice->SetSelection(last >= 0 && last < count && last != first ? last : count - 1);
    }
    // Setting a selection from code sends no choice event, so the tooltips must be refreshed here.
    showWholeSceneNames();

    m_fileText->ChangeValue(wxString::FromUTF8(file.c_str()));
    // A path wider than the field shows its file name.
    m_fileText->SetInsertionPointEnd();
    Layout();
    GetSizer()->Fit(this);
}

void AnimationDialog::showWholeSceneNames() {
    for (wxChoice* choice : {m_startSceneChoice, m_endSceneChoice}) {
        const int selected = choice->GetSelection();
        // With nothing selected the index is -1, and the empty text removes the previous tooltip.
        choice->SetToolTip(selected >= 0 && size_t(selected) < m_sceneNames.size()
                               ? m_sceneNames[size_t(selected)]
                               : wxString());
    }
}

// Copies the controls into m_parameters, the reverse of updateControls. Scenes are stored by
// index; an empty list stores -1, which updateControls later treats as unset. A frame rate that
// does not parse leaves the stored one alone.
void AnimationDialog::updateParams() {
    m_rows.updateParams(m_parameters, m_resolutionKey, m_qualityKey);
    long rate = 0;
    if (m_frameRateCombo->GetValue().ToLong(&rate, 10))
        kt::set_param(m_frameRateKey, m_parameters, int(rate));
    kt::set_param(m_bitrateKey, m_parameters, int(m_modeChoice->GetSelection()));
    kt::set_param(m_startSceneKey, m_parameters, int(m_startSceneChoice->GetSelection()));
    kt::set_param(m_endSceneKey, m_parameters, int(m_endSceneChoice->GetSelection()));
    kt::set_param(m_fileNameKey, m_parameters, m_fileText->GetValue().utf8_string());
    fixExtension();
}

// Replaces the extension of the stored name with .mp4, or adds it. An absent or empty name is left
// for updateControls to default.
void AnimationDialog::fixExtension() {
    std::string file;
    if (!kt::get_param(m_fileNameKey.c_str(), m_parameters, file) || file.empty()) return;
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/tmp/v1.2/clip" keeps its folder and
    // becomes "/tmp/v1.2/clip.mp4", while "/tmp/clip.avi" loses ".avi" first.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.erase(dot);
    kt::set_param(m_fileNameKey, m_parameters, file + ".mp4");
}

void AnimationDialog::fixBitrate() {
    int mode = 0;
    kt::get_param(m_bitrateKey.c_str(), m_parameters, mode);
    // A missing, negative or too large index becomes 0, the same fallback updateControls uses for
    // the list.
    if (mode < 0 || size_t(mode) >= getBitrates().size()) mode = 0;
    kt::set_param(m_bitrateKey, m_parameters, mode);
}

void AnimationDialog::OnPredefinedResChoice(wxCommandEvent& event) {
    event.Skip();
    // The callbacks let the shared rows save and refill the whole dialog without knowing its other
    // controls.
    m_rows.presetChosen(
        event.GetSelection(), m_parameters, m_resolutionKey, [this] { updateParams(); },
        [this] { updateControls(); });
}

void AnimationDialog::OnGetViewportSize(wxCommandEvent& event) {
    m_rows.viewportAsked(
        m_host, m_parameters, m_resolutionKey, [this] { updateParams(); }, [this] { updateControls(); });
    event.Skip();
}

void AnimationDialog::OnBrowse(wxCommandEvent& event) {
    std::string file;
    kt::get_param(m_fileNameKey.c_str(), m_parameters, file);
    std::string folder = fs::path(file).parent_path().string();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::string name = fs::path(file).stem().string();
    wxFileDialog dialog(nullptr, "Select a file", wxString::FromUTF8(folder.c_str()),
                        wxString::FromUTF8(name.c_str()), "MP4 video files (*.mp4)|*.mp4", wxFD_SAVE);
    if (dialog.ShowModal() == wxID_OK) {
        // The other controls are saved first, or the refill below would undo unsaved edits. The
        // chosen path is set after that, since updateParams stores the name still in the text
        // field.
        updateParams();
        kt::set_param(m_fileNameKey, m_parameters, dialog.GetPath().utf8_string());
        updateControls();
    }
    event.Skip();
}
