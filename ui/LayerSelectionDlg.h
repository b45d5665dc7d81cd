#pragma once
// The modal dialog in which the user picks the kind of layer to add: a family (filters, images, masks), a
// layer type of that family and its description, all from the layer-type registry.

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxStaticText;
class wxStdDialogButtonSizer;

namespace limnex {

class LayerSelectionDlgBase : public wxDialog {
public:
    LayerSelectionDlgBase(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style);
    ~LayerSelectionDlgBase() override;

protected:
    virtual void OnFamilyChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChoice(wxCommandEvent& event) { event.Skip(); }

public:
    wxChoice* m_familyChoice = nullptr;
    wxChoice* m_typeChoice = nullptr;
    wxStaticText* m_description = nullptr;
    wxStdDialogButtonSizer* m_buttonSizer = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
};

class LayerSelectionDlg : public LayerSelectionDlgBase {
public:
    explicit LayerSelectionDlg(wxWindow* parent);

    // The type id of the chosen type; 0 when the family lists none.
    int getLayerType() const;
    void updateTypeChoice();
    void updateDescription();

protected:
    void OnFamilyChoice(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
};

} // namespace limnex
