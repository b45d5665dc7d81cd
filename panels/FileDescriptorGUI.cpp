/*
 * Extends the string control with a way to pick or empty a path. The base class creates the label,
 * the text field and any callback button; createGUI then adds two bitmap buttons and rearranges
 * the result so that field and buttons share one grid cell. From then on the text field is the
 * meeting point: set() fills it from a stored value, while the browse and clear handlers write
 * into it and then call changed() to pass the new text on.
 */
#include "panels/FileDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "panels/Theming.h"
#include "widgets/ClientData.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace OrvaneWidgets {

FileDescriptorGUI::FileDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                                     button_callback_t buttonCallback, units_ptr_t units, int alternative)
    : StringDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative, false) {}

FileDescriptorGUI::~FileDescriptorGUI() = default;

void FileDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                  const ParamDescriptorGUIStyle& style, int row, int column, bool delayed) {
    // The base call has to come first: the text field, the row sizer and the used column count
    // that the rest of this method adjusts come from it.
    StringDescriptorGUI::createGUI(parent, sizer, style, row, column, delayed);
    bool readOnly = false;
    kt::get_param("read_only", m_descriptor, readOnly);
    const theme_ptr_t theme = getTheme();
    const wxString folder = m_creator ? m_creator->m_workingFolder : wxString();
    auto* box = new wxBoxSizer(wxHORIZONTAL);

    auto makeButton = [&](const char* file, const wxArtID& stock) {
        // Sized by the toolkit around its 16-pixel bitmap: GTK buttons need room for their padding.
        auto* button = new wxBitmapButton(parent, wxID_ANY, loadPanelIcon(folder, file, stock),
                                          wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
        // A stock icon has no file the theme could reload, so it takes the plain button branch, as
        // does a panel without a theme. The button owns the client data and deletes it.
        if (theme && !OrvGraphicLayout::findBitmap(file).empty()) {
            // The theme reloads and recolours the icon from its file.
            button->SetClientObject(new kt::wx::ClientData("original_bitmap_filename", file));
            applyBitmapButtonTheme(theme, button);
        } else {
            applyTheme(theme, static_cast<wxAnyButton*>(button));
        }
        button->Enable(!readOnly);
        return button;
    };
    auto* browse = makeButton("ow_opp_browse_16x16.png", wxART_FILE_OPEN);
    if (m_callbackButton && theme) {
        // The lower bound keeps the division defined if the rescale is zero. The cast truncates
        // and the added pixel makes up for it: a browse button 25 high at a rescale of 1.5 gives
        // 16 + 1 = 17. The width of -1 stays unlimited.
        const double rescale = std::max(theme->contentRescale(), 1e-3);
        m_callbackButton->SetMaxSize(wxSize(-1, int(browse->GetSize().y / rescale) + 1));
    }
    box->Add(browse, 0, wxALIGN_CENTER_VERTICAL, style.m_border);
    browse->Bind(wxEVT_BUTTON, &FileDescriptorGUI::OnBrowseFile, this);

    auto* clear = makeButton("ow_opp_x_16x16.png", wxART_DELETE);
    clear->SetMaxSize(browse->GetMaxSize());
    // wxLEFT makes the border count on this side only. The browse button names no side, so its
    // border has no effect and the single gap lies between the two buttons.
    box->Add(clear, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, style.m_border);
    clear->Bind(wxEVT_BUTTON, &FileDescriptorGUI::OnClearFile, this);

    // The field and its buttons share one cell to the row's end, and the field asks for a narrow width: a
    // long path never widens the value column the rows share.
    const int flags = wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM;
    // When the text control sits inside a window of its own, that outer window is what the sizers
    // hold, so it is the one to resize and move.
    wxWindow* field = m_textCtrl->GetParent() != parent ? m_textCtrl->GetParent() : m_textCtrl;
    const int width = std::min(field->GetEffectiveMinSize().x, kNarrowestFileField);
    m_textCtrl->SetMinSize(wxSize(std::min(m_textCtrl->GetEffectiveMinSize().x, width), -1));
    field->SetMinSize(wxSize(width, -1));
    if (m_rowSizer) {
        m_rowSizer->Add(box, 0, consistentFlags(m_rowSizer, flags), style.m_border);
        // The cell is stretched from its own column to the end of the row. If kRowColumns were 4,
        // a cell at column 1 of a control starting at column 0 would span 3. The span never falls
        // below one, which a grid item needs.
        if (wxGBSizerItem* cell = sizer->FindItem(m_rowSizer))
            cell->SetSpan(wxGBSpan(1, std::max(column + kRowColumns - cell->GetPos().GetCol(), 1)));
        m_usedRows = 1;
        // Counted from the given column like every other control, so a side-by-side layout stays in step.
        m_usedCols += 1;
    } else {
        // The position must be read before Detach, after which the grid no longer knows the field.
        // Without a grid item the last column used by the base is taken: column 0 with two used
        // columns gives column 1.
        const wxGBSizerItem* placed = sizer->FindItem(field);
        const wxGBPosition at = placed ? placed->GetPos() : wxGBPosition(row, column + m_usedCols - 1);
        // A window may belong to one sizer at a time, so field and callback button leave the grid
        // before they join the new cell.
        sizer->Detach(field);
        if (m_callbackButton) sizer->Detach(m_callbackButton);
        SpanningCell* cell =
            addSpanningCell(sizer, at.GetRow(), at.GetCol(), wxGBSpan(1, column + kRowColumns - at.GetCol()));
        // Proportion 1 gives the field all the spare width, while the buttons keep their own size.
        cell->Add(field, 1, wxEXPAND | wxALL, style.m_border);
        if (m_callbackButton) cell->Add(m_callbackButton, 0, consistentFlags(cell, flags), style.m_border);
        cell->Add(box, 0, consistentFlags(cell, flags), style.m_border);
        m_usedCols = kRowColumns;
    }
    m_browseButton = browse;
    m_clearButton = clear;
}

void FileDescriptorGUI::set(const boost::any& value) {
    StringDescriptorGUI::set(value);
    if (m_textCtrl) m_textCtrl->SetInsertionPointEnd();
}

wxString FileDescriptorGUI::wildcard() const {
    std::wstring extensions;
    // The descriptor's text goes to the dialog unchanged, so it must already have the toolkit's
    // form of description and pattern, such as "images (*.png)|*.png".
    if (kt::get_param("extensions", m_descriptor, extensions)) return wxString(extensions);
    return wxGetTranslation("all files (*.*)|*.*");
}

void FileDescriptorGUI::OnBrowseFile(wxCommandEvent&) {
    if (!m_textCtrl) return;
    std::string controlType;
    kt::get_param("control_type", m_descriptor, controlType);
    wxString path;
    if (controlType == "folder") {
        wxDirDialog dialog(nullptr, "Select a directory", wxEmptyString,
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                           "wxDirCtrl");
        // Cancelling leaves both the field and the stored value as they were.
        if (dialog.ShowModal() != wxID_OK) return;
        path = dialog.GetPath();
    } else {
        wxFileDialog dialog(m_browseButton ? m_browseButton->GetParent() : nullptr, "Select a file",
                            wxEmptyString, wxEmptyString, wildcard(), wxFD_OPEN, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK) return;
        path = dialog.GetPath();
    }
    // SetValue sends the text event, so a field that commits on text does so as well.
    m_textCtrl->SetValue(path);
    m_textCtrl->SetInsertionPointEnd();
    // Needed for fields that do not commit on text, and placed after SetValue because the value is
    // taken from the field.
    changed();
}

void FileDescriptorGUI::OnClearFile(wxCommandEvent&) {
    if (!m_textCtrl) return;
    // Clearing reports an empty path as the new value; it does not go back to a default from the
    // descriptor.
    m_textCtrl->SetValue(wxEmptyString);
    changed();
}

} // namespace OrvaneWidgets
