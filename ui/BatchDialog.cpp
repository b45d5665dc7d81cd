/*
 * Runs the batch rendering dialog as a round trip between a parameter map and the controls. The
 * base class builds the controls and binds their events; the derived class fills the scene list
 * and moves values in both directions. The keys from setParmBinds must be set before ShowModal,
 * because each lookup and store goes through them. ShowModal loads the controls from the map, runs
 * the dialog and stores the controls back, while the scene selection stays in the list and is read
 * separately through selectedPages.
 */
#include "ui/BatchDialog.h"

#include "ui/RenderText.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>

#include <algorithm>

using limnex::tr;

namespace {
// In the order of the renderer's file types.
const char* const kImageTypes[] = {"Bitmap (.bmp)", "Jpeg (.jpg)", "PNG (.png)", "TIFF (.tiff)"};
} // namespace

BatchDialogGUI::BatchDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(0, 10, 0, wxEXPAND, 5);
    m_grid = limnex::newDialogGrid();
    m_rows.build(this, m_grid);

    limnex::addGridLabel(this, m_grid, 2, "Image type");
    m_imageTypeChoice = new wxChoice(this, wxID_ANY);
    // The position in this array is the value stored for the image type, so reordering the entries
    // would change the meaning of stored parameters.
    for (const char* type : kImageTypes)
        m_imageTypeChoice->Append(tr(type));
    m_imageTypeChoice->SetSelection(0);
    limnex::addGridField(m_imageTypeChoice, m_grid, 2);
    m_sceneList = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 100),
                                         wxDV_MULTIPLE | wxDV_ROW_LINES);
    m_sceneList->SetMinSize(wxSize(-1, 100));
    m_grid->Add(m_sceneList, wxGBPosition(3, 0), wxGBSpan(1, 2), wxALL | wxEXPAND, 5);
    box->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    limnex::addStartCancel(this, box, m_cancelButton, m_startButton);

    SetSizer(box);
    Layout();
    box->Fit(this);
    Centre(wxBOTH);

    // The handlers are virtual, so binding the base's members still reaches the overrides of the
    // derived dialog.
    m_rows.m_resolutionChoice->Bind(wxEVT_CHOICE, &BatchDialogGUI::OnPredefinedResChoice, this);
    m_rows.m_viewportButton->Bind(wxEVT_BUTTON, &BatchDialogGUI::OnGetViewportSize, this);
}

// The child controls still exist here, as the window base class destroys them only after this body
// has run.
BatchDialogGUI::~BatchDialogGUI() {
    m_rows.m_resolutionChoice->Unbind(wxEVT_CHOICE, &BatchDialogGUI::OnPredefinedResChoice, this);
    m_rows.m_viewportButton->Unbind(wxEVT_BUTTON, &BatchDialogGUI::OnGetViewportSize, this);
}

BatchDialog::BatchDialog(wxWindow* parent, const kt::parameter_map_t& parameters,
                         const std::vector<std::string>& sceneNames, const std::vector<int>& selectedScenes,
                         const limnex::RenderDialogHost& host)
    : BatchDialogGUI(parent, wxID_ANY, tr("Batch Rendering"), wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP | wxCLIP_CHILDREN),
      m_parameters(parameters), m_host(host) {
    limnex::setToolIcon(this);
    m_sceneList->AppendTextColumn(tr("Scenes"), wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT,
                                  wxDATAVIEW_COL_RESIZABLE);
    for (const std::string& name : sceneNames) {
        wxVector<wxVariant> row;
        row.push_back(wxVariant(wxString::FromUTF8(name.c_str())));
        m_sceneList->AppendItem(row);
    }
    // Indices outside the list are skipped: with three scenes, -1 and 3 select nothing while 0 to
    // 2 select their rows.
    for (int scene : selectedScenes)
        if (scene >= 0 && scene < int(sceneNames.size())) m_sceneList->SelectRow(unsigned(scene));
    // The list's minimum follows the font, so a size of 12 gives 120 by 120. It replaces the
    // base's minimum, which is why the dialog is laid out and fitted again.
    const int side = 10 * OrvaneWidgets::OrvGraphicLayout::getFontSize(this);
    m_sceneList->SetMinSize(wxSize(side, side));
    Layout();
    GetSizer()->Fit(this);
}

void BatchDialog::setParmBinds(const std::string& resolution, const std::string& quality,
                               const std::string& imageType) {
    m_resolutionKey = resolution;
    m_qualityKey = quality;
    m_imageTypeKey = imageType;
}

int BatchDialog::ShowModal() {
    updateControls();
    const int result = wxDialog::ShowModal();
    // This runs whatever the result, so the dialog's own map holds the edits after a cancel too.
    updateParams();
    return result;
}

std::vector<int> BatchDialog::selectedPages() const {
    wxDataViewItemArray items;
    m_sceneList->GetSelections(items);
    std::vector<int> rows;
    for (const wxDataViewItem& item : items) {
        const int row = m_sceneList->ItemToRow(item);
        if (row != wxNOT_FOUND) rows.push_back(row);
    }
    // Sorting makes the result independent of the order in which the control reports its
    // selection: rows 4 and 1 come back as 1, 4.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BatchDialog::addResolution(const std::string& label, int width, int height) {
    m_rows.addResolution(label, width, height);
}

void BatchDialog::addQuality(const std::string& label, float value) {
    m_rows.addQuality(label, value);
}

void BatchDialog::initResolutionFromViewport(kt::parameter_map_t& parameters) const {
    limnex::PresetRows::storeViewportSize(m_host, parameters, m_resolutionKey);
}

void BatchDialog::updateControls() {
    // The viewport's size is only a default: a resolution already in the map is kept.
    if (!kt::has_param(m_resolutionKey.c_str(), m_parameters)) initResolutionFromViewport(m_parameters);
    m_rows.updateControls(m_parameters, m_resolutionKey, m_qualityKey);
    int type = 0;
    kt::get_param(m_imageTypeKey.c_str(), m_parameters, type);
    // A missing value leaves the type at 0, and one outside the four entries, such as -1 or 4,
    // falls back to 0 as well.
    m_imageTypeChoice->SetSelection(type >= 0 && type < int(std::size(kImageTypes)) ? type : 0);
    Layout();
    GetSizer()->Fit(this);
}

void BatchDialog::updateParams() {
    m_rows.updateParams(m_parameters, m_resolutionKey, m_qualityKey);
    kt::set_param(m_imageTypeKey, m_parameters, int(m_imageTypeChoice->GetSelection()));
}

void BatchDialog::OnPredefinedResChoice(wxCommandEvent& event) {
    event.Skip();
    // The callbacks are the dialog's own so that they cover the image type too: updateControls
    // alone would reset that choice to the value last stored in the map.
    m_rows.presetChosen(
        event.GetSelection(), m_parameters, m_resolutionKey, [this] { updateParams(); },
        [this] { updateControls(); });
}

void BatchDialog::OnGetViewportSize(wxCommandEvent& event) {
    m_rows.viewportAsked(
        m_host, m_parameters, m_resolutionKey, [this] { updateParams(); }, [this] { updateControls(); });
    event.Skip();
}
