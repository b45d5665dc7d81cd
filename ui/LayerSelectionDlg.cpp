/*
 * Builds the dialog that chooses a layer type and keeps its two choices and its description in
 * step. The base class creates the controls and binds the events; the derived class fills the
 * families and reads the registry. A new family refills the type list and then the description,
 * while a new type changes only the description. The chosen type id travels as the client data of
 * its entry, so callers read it back without a lookup table.
 */
#include "ui/LayerSelectionDlg.h"

#include "engine/LayerInfo.h"
#include "widgets/wxHelpers.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>

#include <algorithm>
#include <cstdint>

namespace limnex {

namespace {

const int kOkId = wxID_OK;
const int kCancelId = wxID_CANCEL;
// The last type id, itself included. The loop that fills the type list and the range test before a
// description is read both stop here, so a type with a higher id would be neither offered nor
// described.
const int kLastType = 27;

// The registry category each family entry lists, in the order of the family choice.
const int kFamilyCategories[] = {LayerInfo::CategoryFilter, LayerInfo::CategoryImage,
                                 LayerInfo::CategoryMask};

} // namespace

LayerSelectionDlgBase::LayerSelectionDlgBase(wxWindow* parent, int id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_familyChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                  wxDefaultValidator, "choice");
    m_familyChoice->SetSelection(0);
    sizer->Add(m_familyChoice, 0, wxEXPAND | wxTOP | wxRIGHT | wxLEFT, 5);
    m_typeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "choice");
    m_typeChoice->SetSelection(0);
    sizer->Add(m_typeChoice, 0, wxEXPAND | wxALL, 5);
    m_description =
        new wxStaticText(this, wxID_ANY, _("-"), wxDefaultPosition, wxDefaultSize,
                         wxBORDER_SIMPLE | wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
    m_description->Wrap(-1);
    sizer->Add(m_description, 0, wxEXPAND | wxALL, 5);
    sizer->Add(0, 10, 0, wxEXPAND, 5);
    m_buttonSizer = new wxStdDialogButtonSizer();
    m_okButton = new wxButton(this, kOkId, wxGetStockLabel(wxID_OK), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
    m_buttonSizer->SetAffirmativeButton(m_okButton);
    m_cancelButton = new wxButton(this, kCancelId, wxGetStockLabel(wxID_CANCEL), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "button");
    m_buttonSizer->SetCancelButton(m_cancelButton);
    m_buttonSizer->Realize();
    kt::wx::confirmOnEnter(this, m_okButton);
    sizer->Add(m_buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(0, 10, 0, wxEXPAND, 5);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    // The handlers are virtual, so binding the base class's methods still reaches the overrides of
    // the derived dialog.
    m_familyChoice->Bind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnFamilyChoice, this);
    m_typeChoice->Bind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnChoice, this);
}

LayerSelectionDlgBase::~LayerSelectionDlgBase() {
    // The choices are child windows and are destroyed after this body, so both pointers are still
    // valid here.
    m_familyChoice->Unbind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnFamilyChoice, this);
    m_typeChoice->Unbind(wxEVT_CHOICE, &LayerSelectionDlgBase::OnChoice, this);
}

LayerSelectionDlg::LayerSelectionDlg(wxWindow* parent)
    : LayerSelectionDlgBase(parent, -1, _("Effect"), wxDefaultPosition, wxSize(300, -1),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    // The order must match kFamilyCategories, because the position of the selected entry is the
    // index into that table.
    for (const char* family : {"Filters", "Images", "Masks"})
        m_familyChoice->Append(wxGetTranslation(family));
    m_familyChoice->SetSelection(0);
    // The types come first: the description is read from the type selected here.
    updateTypeChoice();
    updateDescription();
    // Its own grey with its own text colour, whatever the desktop's theme.
    SetBackgroundColour(wxColour(120, 120, 120, 255));
    SetForegroundColour(*wxBLACK);
    // dynamic_cast, not wxDynamicCast: the macro casts a window that is no caption before it checks.
    for (wxWindow* child : GetChildren())
        if (dynamic_cast<wxStaticText*>(child)) child->SetForegroundColour(*wxBLACK);
}

int LayerSelectionDlg::getLayerType() const {
    const int item = m_typeChoice->GetSelection();
    if (item == wxNOT_FOUND) return 0;
    // The client data is the id itself stored in a pointer, not the address of anything, so there
    // is nothing to free and it must not be dereferenced.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(m_typeChoice->GetClientData(item)));
}

void LayerSelectionDlg::updateTypeChoice() {
    m_typeChoice->Clear();
    const int family = m_familyChoice->GetSelection();
    // With no family selected the index is -1 and the category becomes CategoryNone, which the
    // loop below refuses, so the type list stays empty.
    const int category = family >= 0 && family < 3 ? kFamilyCategories[family] : LayerInfo::CategoryNone;
    for (int type = 1; type <= kLastType; ++type) {
        const LayerInfo& info = LayerInfo::getLayerInfo(type);
        if (category != LayerInfo::CategoryNone && info.category == category)
            m_typeChoice->Append(wxString::FromUTF8(info.title),
                                 reinterpret_cast<void*>(std::intptr_t(type)));
    }
    if (!m_typeChoice->IsEmpty()) m_typeChoice->SetSelection(0);
}

void LayerSelectionDlg::updateDescription() {
    // With no type to describe, the text and the dialog's size stay as they were.
    if (m_typeChoice->GetSelection() == wxNOT_FOUND) return;
    const int type = getLayerType();
    if (type < 1 || type > kLastType) return;
    const std::string& description = LayerInfo::getLayerInfo(type).description;
    m_description->SetLabel(wxString::FromUTF8(description));
    // The registry's descriptions break their lines themselves: one line of text per break, plus one.
    int textWidth = 0, textHeight = 0;
    GetTextExtent("X", &textWidth, &textHeight);
    // Two breaks make three lines; with a text height of 15 that gives (15 + 5) * 3 = 60 pixels.
    const int lines = static_cast<int>(std::count(description.begin(), description.end(), '\n')) + 1;
    m_description->SetSize(-1, (textHeight + 5) * lines);
    // The sizer goes by minimum sizes, so without this Layout and Fit would not keep the height
    // just computed.
    m_description->SetMinSize(m_description->GetSize());
    Layout();
    GetSizer()->Fit(this);
}

void LayerSelectionDlg::OnFamilyChoice(wxCommandEvent& event) {
    updateTypeChoice();
    updateDescription();
    event.Skip();
}

void LayerSelectionDlg::OnChoice(wxCommandEvent& event) {
    updateDescription();
    event.Skip();
}

} // namespace limnex
