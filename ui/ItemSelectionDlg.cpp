#include "ui/ItemSelectionDlg.h"

#include "ui/ItemPickerList.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbase.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>

namespace limnex {

ItemSelectionDlgBase::ItemSelectionDlgBase(wxWindow* parent, int id, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The toolkit's icon view stacks its items in columns with each caption at the foot of a tall cell,
    // nearer the next picture than its own; this list keeps rows and captions under their pictures.
    m_listCtrl = new ItemPickerList(this, wxID_ANY);
    sizer->Add(m_listCtrl, 1, wxEXPAND | wxALL, 5);
    m_buttonSizer = new wxStdDialogButtonSizer();
    m_cancelButton = new wxButton(this, wxID_CANCEL, wxGetStockLabel(wxID_CANCEL), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "button");
    m_buttonSizer->SetCancelButton(m_cancelButton);
    m_buttonSizer->Realize();
    sizer->Add(m_buttonSizer, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
    m_listCtrl->Bind(wxEVT_LIST_ITEM_SELECTED, &ItemSelectionDlgBase::OnListItemSelected, this);
}

ItemSelectionDlgBase::~ItemSelectionDlgBase() {
    m_listCtrl->Unbind(wxEVT_LIST_ITEM_SELECTED, &ItemSelectionDlgBase::OnListItemSelected, this);
}

void ItemSelectionDlgBase::OnListItemSelected(wxListEvent& event) {
    event.Skip();
}

ItemSelectionDlg::ItemSelectionDlg(wxWindow* parent)
    : ItemSelectionDlgBase(parent, -1, _("Select"), wxDefaultPosition, wxSize(312, 400), wxCAPTION) {
    const wxColour grey(120, 120, 120, 255);
    // Its own grey with its own text colour, whatever the desktop's theme.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_listCtrl)}) {
        window->SetBackgroundColour(grey);
        window->SetForegroundColour(*wxBLACK);
    }
}

// Picking an item is the answer: the dialog closes at once.
void ItemSelectionDlg::OnListItemSelected(wxListEvent& event) {
    event.Skip();
    m_selectedIndex = static_cast<int>(event.GetIndex());
    if (IsModal()) EndModal(wxID_OK);
}

} // namespace limnex
