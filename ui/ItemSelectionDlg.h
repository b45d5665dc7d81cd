#pragma once
// A small modal dialog that shows labelled pictures, in rows with each caption under its picture, and
// closes as soon as one is picked, remembering its index; the caller fills the list and owns its image list.

#include <wx/dialog.h>

class wxButton;
class wxListEvent;
class wxStdDialogButtonSizer;

namespace limnex {

class ItemPickerList;

class ItemSelectionDlgBase : public wxDialog {
public:
    ItemSelectionDlgBase(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style);
    ~ItemSelectionDlgBase() override;

protected:
    virtual void OnListItemSelected(wxListEvent& event);

public:
    ItemPickerList* m_listCtrl = nullptr;
    wxStdDialogButtonSizer* m_buttonSizer = nullptr;
    wxButton* m_cancelButton = nullptr;
};

class ItemSelectionDlg : public ItemSelectionDlgBase {
public:
    explicit ItemSelectionDlg(wxWindow* parent);

    // The index of the picked item; -1 until one is picked.
    int m_selectedIndex = -1;

protected:
    void OnListItemSelected(wxListEvent& event) override;
};

} // namespace limnex
