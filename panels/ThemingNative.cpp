// The controls without the widget library: every widget is native and the theme is not consulted.
#include "panels/Theming.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statline.h>

namespace OrvaneWidgets {

// These definitions repeat the signatures of Theming.cpp in the same namespace, so a program can
// link one of the two but not both. The theming calls are empty, which leaves style and widgets as
// the caller set them.
void initPanelTheme(theme_ptr_t, ParamDescriptorGUIStyle&, wxWindow*) {}
void applyTheme(theme_ptr_t, wxWindow*) {}
void applyTheme(theme_ptr_t, wxAuiNotebook*) {}
void applyTheme(theme_ptr_t, wxAnyButton*) {}
void applyBitmapButtonTheme(theme_ptr_t, wxWindow*) {}
void applyLabelTheme(theme_ptr_t, wxStaticText*) {}

// The constant null sends the caller to its native text field; toPlace is not written.
wxTextCtrl* createThemedTextControl(theme_ptr_t, wxWindow*, long, const wxSize&, wxWindow**) {
    return nullptr;
}

wxWindow* createChoiceWindow(theme_ptr_t, wxWindow* parent, wxWindowID id, const wxSize& size,
                             const wxArrayString& items, bool& themed) {
    // Set on each call, so a caller's variable need not be initialised.
    themed = false;
    // At y -100 the control starts above the parent's visible area until layout places it.
    return new wxChoice(parent, id, wxPoint(0, -100), size, items, 0, wxDefaultValidator, "choice");
}

wxEventTypeTag<wxCommandEvent> choiceEventType(wxWindow*) {
    return wxEVT_CHOICE;
}

int choiceGetSelection(wxWindow* choice) {
    if (auto* c = dynamic_cast<wxChoice*>(choice)) return c->GetSelection();
    return wxNOT_FOUND;
}

void choiceSetSelection(wxWindow* choice, int selection) {
    if (auto* c = dynamic_cast<wxChoice*>(choice)) c->SetSelection(selection);
}

// item must be an existing index, as it is cast to unsigned without a range test.
void choiceSetClientData(wxWindow* choice, int item, void* data) {
    if (auto* c = dynamic_cast<wxChoice*>(choice)) c->SetClientData(static_cast<unsigned>(item), data);
}

void* choiceGetClientData(wxWindow* choice, int item) {
    auto* c = dynamic_cast<wxChoice*>(choice);
    // A selection of wxNOT_FOUND (-1) ends here as null, before the cast to unsigned.
    if (!c || item < 0 || item >= int(c->GetCount())) return nullptr;
    return c->GetClientData(static_cast<unsigned>(item));
}

void choiceClosePopup(wxWindow*) {}

wxWindow* createCheckBox(theme_ptr_t, wxWindow* parent, bool& themed) {
    themed = false;
    return new wxCheckBox(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), wxDefaultSize, 0, wxDefaultValidator,
                          "check");
}

bool checkBoxGetValue(wxWindow* checkBox) {
    auto* c = dynamic_cast<wxCheckBox*>(checkBox);
    return c && c->GetValue();
}

void checkBoxSetValue(wxWindow* checkBox, bool value) {
    if (auto* c = dynamic_cast<wxCheckBox*>(checkBox)) c->SetValue(value);
}

wxEventTypeTag<wxCommandEvent> checkBoxEventType(wxWindow*) {
    return wxEVT_CHECKBOX;
}

wxWindow* createSlider(theme_ptr_t, wxWindow* parent, int width, bool& themed) {
    themed = false;
    // Positions run from 0 to 255, the scale of ValuesProcessor; -1 leaves the height to the
    // control, with 30 pixels as the least.
    auto* slider = new wxSlider(parent, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxSize(width, -1),
                                wxSL_HORIZONTAL | wxSL_TOP, wxDefaultValidator, "slider");
    slider->SetMinSize(wxSize(-1, 30));
    return slider;
}

void sliderSetValue(wxWindow* slider, int position) {
    if (auto* s = dynamic_cast<wxSlider*>(slider)) s->SetValue(position);
}

// A widget that is not a wxSlider, null included, reads as 0, the lowest position.
int sliderGetValue(wxWindow* slider) {
    if (auto* s = dynamic_cast<wxSlider*>(slider)) return s->GetValue();
    return 0;
}

wxWindow* createSeparatorLine(theme_ptr_t, wxWindow* parent, const wxSize& size) {
    return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, size, wxLI_HORIZONTAL);
}

} // namespace OrvaneWidgets
