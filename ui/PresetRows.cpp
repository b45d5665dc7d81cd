/*
 * Builds and runs the size and quality rows of a dialog, and moves their values between the wx
 * controls and a parameter map under keys the caller passes in. The preset lists are filled first,
 * build creates the controls, and updateControls then refills them from the map, while
 * updateParams writes them back. The two event handlers follow one order: write the fields back,
 * store the new size, refill the controls. In both lists the last entry stands apart from the
 * presets before it.
 */
#include "ui/PresetRows.h"

#include "ui/RenderDialogHost.h"
#include "ui/RenderText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <climits>

namespace limnex {

namespace {

using Size = sml::mat<int, 2, 1>;

// A whole decimal number, clamped to int before it is narrowed.
bool parseInt(const wxString& text, int& out) {
    long long value = 0;
    // Text that is not entirely a number leaves out untouched. A value such as 3000000000 parses
    // and becomes 2147483647 below instead of wrapping negative.
    if (!text.ToLongLong(&value, 10)) return false;
    out = int(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    return true;
}

} // namespace

// No row or column is marked growable here, so fields added with wxEXPAND fill just their cell
// until the caller makes column 1 growable.
wxGridBagSizer* newDialogGrid() {
    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    // The preset rows are hidden when there are no presets; they take no room then.
    grid->SetEmptyCellSize(wxSize(0, 0));
    return grid;
}

wxStaticText* addGridLabel(wxWindow* parent, wxGridBagSizer* grid, int row, const char* text) {
    auto* label = new wxStaticText(parent, wxID_ANY, tr(text));
    grid->Add(label, wxGBPosition(row, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return label;
}

void addGridField(wxWindow* control, wxGridBagSizer* grid, int row) {
    grid->Add(control, wxGBPosition(row, 1), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);
}

// The stock ids let a wxDialog parent end its modal loop with wxID_CANCEL or wxID_OK without
// handlers of its own. Both buttons are handed back through the references.
void addStartCancel(wxWindow* parent, wxBoxSizer* box, wxButton*& cancel, wxButton*& start) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    cancel = new wxButton(parent, wxID_CANCEL, tr("Cancel"));
    buttons->Add(cancel, 0, wxALL, 5);
    start = new wxButton(parent, wxID_OK, tr("Start"));
    buttons->Add(start, 0, wxALL, 5);
    box->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);
}

// Must run before updateControls or updateParams, which use these pointers unchecked. Grid cells
// (0,0) to (1,1) have to be free, since a grid bag sizer does not accept overlapping items.
void PresetRows::build(wxWindow* parent, wxGridBagSizer* grid) {
    m_grid = grid;
    m_resolutionLabel = new wxStaticText(parent, wxID_ANY, tr("Resolution"));
    grid->Add(m_resolutionLabel, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL, 5);
    m_resolutionBox = new wxBoxSizer(wxVERTICAL);
    m_resolutionChoice = new wxChoice(parent, wxID_ANY);
    m_resolutionBox->Add(m_resolutionChoice, 0, wxALL | wxEXPAND, 5);
    m_sizeRow = new wxBoxSizer(wxHORIZONTAL);
    m_widthText = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(60, -1), wxTE_RIGHT);
    m_sizeRow->Add(m_widthText, 1, wxRIGHT, 5);
    m_sizeRow->Add(new wxStaticText(parent, wxID_ANY, "X"), 0, wxALIGN_CENTER_VERTICAL, 5);
    m_heightText = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(60, -1), wxTE_RIGHT);
    m_sizeRow->Add(m_heightText, 1, wxLEFT, 5);
    m_resolutionBox->Add(m_sizeRow, 1, wxEXPAND, 5);
    m_viewportButton = new wxButton(parent, wxID_ANY, tr("Get Viewport Size"));
    m_resolutionBox->Add(m_viewportButton, 0, wxALL | wxEXPAND, 5);
    grid->Add(m_resolutionBox, wxGBPosition(0, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);

    m_qualityLabel = addGridLabel(parent, grid, 1, "Quality");
    m_qualityChoice = new wxChoice(parent, wxID_ANY);
    addGridField(m_qualityChoice, grid, 1);
}

void PresetRows::updateControls(kt::parameter_map_t& map, const std::string& resolutionKey,
                                const std::string& qualityKey) {
    const bool sizes = !m_resolutions.empty();
    // Showing the box also shows everything nested in it, so the typed fields and the viewport
    // button are hidden again further down, after this call.
    m_grid->Show(m_resolutionLabel, sizes);
    m_grid->Show(m_resolutionBox, sizes);
    if (sizes) {
        Size size;
        kt::get_param(resolutionKey.c_str(), map, size);
        m_widthText->ChangeValue(wxString::Format("%d", size[0]));
        m_heightText->ChangeValue(wxString::Format("%d", size[1]));
        // Read before Clear, which drops the selection. On the first fill the choice is empty and
        // this is wxNOT_FOUND.
        const int remembered = m_resolutionChoice->GetSelection();
        m_resolutionChoice->Clear();
        for (const Resolution& preset : m_resolutions)
            m_resolutionChoice->Append(wxString::FromUTF8(preset.label.c_str()));
        const int custom = int(m_resolutions.size()) - 1;
        // The custom entry carries no size of its own: a typed size never selects it as a preset.
        int match = -1;
        for (int i = 0; i < custom; ++i)
            if (m_resolutions[size_t(i)].width == size[0] && m_resolutions[size_t(i)].height == size[1])
                match = i;
        // A user who selected the custom entry stays there even when the typed size equals a
        // preset. With three entries custom is 2: a stored size matching entry 0 selects 0 if 0 or
        // nothing was selected before, but stays on 2 if 2 was.
        const bool preset = match >= 0 && remembered != custom;
        m_resolutionChoice->SetSelection(preset ? match : custom);
        m_resolutionBox->Show(m_sizeRow, !preset, true);
        m_resolutionBox->Show(m_viewportButton, !preset);
    }

    const bool qualities = !m_qualities.empty();
    m_grid->Show(m_qualityLabel, qualities);
    m_grid->Show(m_qualityChoice, qualities);
    if (qualities) {
        m_qualityChoice->Clear();
        // The last quality's own label is skipped and the fixed text takes its place, so choice
        // indices still equal indices into m_qualities.
        for (size_t i = 0; i + 1 < m_qualities.size(); ++i)
            m_qualityChoice->Append(wxString::FromUTF8(m_qualities[i].label.c_str()));
        m_qualityChoice->Append(tr("From model"));
        // An index outside the list, including -1, shows as no selection.
        int quality = -1;
        kt::get_param(qualityKey.c_str(), map, quality);
        m_qualityChoice->SetSelection(quality >= 0 && quality < int(m_qualities.size()) ? quality
                                                                                        : wxNOT_FOUND);
    }
}

void PresetRows::updateParams(kt::parameter_map_t& map, const std::string& resolutionKey,
                              const std::string& qualityKey) const {
    Size size;
    // Both fields must parse before the size is stored, so a half-typed pair keeps the previous
    // one.
    if (parseInt(m_widthText->GetValue(), size[0]) && parseInt(m_heightText->GetValue(), size[1]))
        kt::set_param(resolutionKey, map, size);
    // With nothing selected this stores -1, which updateControls turns back into no selection.
    kt::set_param(qualityKey, map, int(m_qualityChoice->GetSelection()));
}

void PresetRows::presetChosen(int index, kt::parameter_map_t& map, const std::string& resolutionKey,
                              const std::function<void()>& updateParams,
                              const std::function<void()>& updateControls) const {
    if (index < 0 || size_t(index) >= m_resolutions.size()) return;
    // Written back before the preset's size is stored; the other way round, the old numbers in the
    // fields could overwrite it.
    updateParams();
    // With three entries, index 1 stores its size, while index 2 is the custom entry and leaves
    // the size as written back.
    if (size_t(index) + 1 < m_resolutions.size()) {
        Size size;
        size[0] = m_resolutions[size_t(index)].width;
        size[1] = m_resolutions[size_t(index)].height;
        kt::set_param(resolutionKey, map, size);
    }
    updateControls();
}

void PresetRows::viewportAsked(const RenderDialogHost& host, kt::parameter_map_t& map,
                               const std::string& resolutionKey, const std::function<void()>& updateParams,
                               const std::function<void()>& updateControls) const {
    updateParams();
    storeViewportSize(host, map, resolutionKey);
    updateControls();
}

void PresetRows::storeViewportSize(const RenderDialogHost& host, kt::parameter_map_t& map,
                                   const std::string& resolutionKey) {
    Size size;
    // Without a view size the map keeps what it held, such as the typed size viewportAsked has
    // just written back.
    if (host.viewportSize(size[0], size[1])) kt::set_param(resolutionKey, map, size);
}

} // namespace limnex
