/*
 * Builds the parameter panel's widgets as themed library ones or native ones, and reads and writes
 * them without the caller knowing which it got. Choices, check boxes and sliders come back as
 * plain wxWindow pointers, and the accessors find the real class with dynamic_cast, so no record
 * of the kind is kept here; a null or foreign widget is ignored or yields a neutral result.
 * Choices and check boxes go by ParamDescriptorGUI::m_bUseCustomControls alone, whereas text
 * fields, sliders and separators also need a theme. The apply functions do nothing for a null
 * theme.
 */
#include "panels/Theming.h"

#include "widgets/OrvCheckBox.h"
#include "widgets/OrvComboBox.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace OrvaneWidgets {

namespace {

// True is a promise that theme is non-null, and the callers below dereference it on that ground.
bool themed(const theme_ptr_t& theme) {
    return ParamDescriptorGUI::m_bUseCustomControls && theme;
}

} // namespace

// A null theme leaves style with the values the caller put in it.
void initPanelTheme(theme_ptr_t theme, ParamDescriptorGUIStyle& style, wxWindow* panel) {
    if (!theme) return;
    theme->init(style);
    theme->initControl(panel);
}

void applyTheme(theme_ptr_t theme, wxWindow* window) {
    if (theme && window) theme->initControl(window);
}

void applyTheme(theme_ptr_t theme, wxAuiNotebook* notebook) {
    if (theme && notebook) theme->initControl(notebook);
}

// The overload is picked by the pointer's static type, so a button passed as wxWindow* takes the
// general path.
void applyTheme(theme_ptr_t theme, wxAnyButton* button) {
    if (theme && button) theme->initControl(button);
}

void applyBitmapButtonTheme(theme_ptr_t theme, wxWindow* widget) {
    if (!theme) return;
    // wxBitmapButton derives from wxAnyButton, so it must be tested first or the second branch
    // would catch it.
    if (auto* button = dynamic_cast<wxBitmapButton*>(widget))
        theme->initControl(button, true);
    else if (auto* plain = dynamic_cast<wxAnyButton*>(widget))
        theme->initControl(plain);
}

void applyLabelTheme(theme_ptr_t theme, wxStaticText* label) {
    // Without a colour of its own the label keeps the one it inherited from its panel.
    if (theme && label && theme->m_colours[OrvGraphicLayout::StaticText].IsOk())
        label->SetForegroundColour(theme->m_colours[OrvGraphicLayout::StaticText]);
}

// On null, toPlace is left untouched, so the caller must look at the result before using it.
wxTextCtrl* createThemedTextControl(theme_ptr_t theme, wxWindow* parent, long style, const wxSize& size,
                                    wxWindow** toPlace) {
    if (!themed(theme)) return nullptr;
    OrvTextCtrl* text = nullptr;
    *toPlace = theme->createOrvTextCtrl(parent, &text, style, size);
    return text;
}

wxWindow* createChoiceWindow(theme_ptr_t theme, wxWindow* parent, wxWindowID id, const wxSize& size,
                             const wxArrayString& items, bool& isThemed) {
    // Reports the kind of widget, not the presence of a theme: a custom combo box is made, without
    // initControl, even when theme is null.
    isThemed = ParamDescriptorGUI::m_bUseCustomControls;
    if (isThemed) {
        auto* combo = new OrvComboBox(parent, id, wxPoint(0, -100), size, items,
                                      wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
        if (theme) theme->initControl(combo);
        return combo;
    }
    return new wxChoice(parent, id, wxPoint(0, -100), size, items, 0, wxDefaultValidator, "choice");
}

// The two classes announce a selection with different events, so a handler is to be bound with the
// type returned for this very widget.
wxEventTypeTag<wxCommandEvent> choiceEventType(wxWindow* choice) {
    return dynamic_cast<OrvComboBox*>(choice) ? wxEVT_COMBOBOX : wxEVT_CHOICE;
}

int choiceGetSelection(wxWindow* choice) {
    if (auto* combo = dynamic_cast<OrvComboBox*>(choice)) return combo->GetSelection();
    if (auto* c = dynamic_cast<wxChoice*>(choice)) return c->GetSelection();
    // wxNOT_FOUND is -1, which choiceGetClientData answers with null, so the selection can be
    // passed on unchecked.
    return wxNOT_FOUND;
}

void choiceSetSelection(wxWindow* choice, int selection) {
    if (auto* combo = dynamic_cast<OrvComboBox*>(choice))
        combo->SetSelection(selection);
    else if (auto* c = dynamic_cast<wxChoice*>(choice))
        c->SetSelection(selection);
}

// There is no range test here: item must be an existing index, since a negative one would turn
// into a huge unsigned number.
void choiceSetClientData(wxWindow* choice, int item, void* data) {
    if (auto* combo = dynamic_cast<OrvComboBox*>(choice))
        combo->SetClientData(static_cast<unsigned>(item), data);
    else if (auto* c = dynamic_cast<wxChoice*>(choice))
        c->SetClientData(static_cast<unsigned>(item), data);
}

void* choiceGetClientData(wxWindow* choice, int item) {
    if (item < 0) return nullptr;
    if (auto* combo = dynamic_cast<OrvComboBox*>(choice))
        return item < int(combo->GetCount()) ? combo->GetClientData(static_cast<unsigned>(item)) : nullptr;
    if (auto* c = dynamic_cast<wxChoice*>(choice))
        return item < int(c->GetCount()) ? c->GetClientData(static_cast<unsigned>(item)) : nullptr;
    return nullptr;
}

void choiceClosePopup(wxWindow* choice) {
    if (auto* combo = dynamic_cast<OrvComboBox*>(choice)) combo->closePopup();
}

wxWindow* createCheckBox(theme_ptr_t theme, wxWindow* parent, bool& isThemed) {
    isThemed = ParamDescriptorGUI::m_bUseCustomControls;
    if (isThemed) {
        auto* box = new OrvCheckBox(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), wxDefaultSize, 0,
                                    wxDefaultValidator, "check");
        if (theme) theme->initControl(box);
        return box;
    }
    return new wxCheckBox(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), wxDefaultSize, 0,
                          wxDefaultValidator, "check");
}

bool checkBoxGetValue(wxWindow* checkBox) {
    if (auto* box = dynamic_cast<OrvCheckBox*>(checkBox)) return box->getValue();
    auto* c = dynamic_cast<wxCheckBox*>(checkBox);
    // An unknown or null widget reads as unchecked.
    return c && c->GetValue();
}

void checkBoxSetValue(wxWindow* checkBox, bool value) {
    if (auto* box = dynamic_cast<OrvCheckBox*>(checkBox))
        box->setValue(value);
    else if (auto* c = dynamic_cast<wxCheckBox*>(checkBox))
        c->SetValue(value);
}

// Both kinds send the same event, so the widget is not examined.
wxEventTypeTag<wxCommandEvent> checkBoxEventType(wxWindow*) {
    return wxEVT_CHECKBOX;
}

wxWindow* createSlider(theme_ptr_t theme, wxWindow* parent, int width, bool& isThemed) {
    isThemed = themed(theme);
    if (isThemed) {
        // The range 0 to 255 is the scale on which ValuesProcessor::toSlider and fromSlider
        // compute positions.
        auto* slider = new OrvSlider(parent, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxSize(width, 20),
                                     wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        theme->initControl(slider);
        slider->setThumbType(OrvSlider::ThumbRoundedRectangle);
        return slider;
    }
    auto* slider = new wxSlider(parent, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxSize(width, -1),
                                wxSL_HORIZONTAL | wxSL_TOP, wxDefaultValidator, "slider");
    slider->SetMinSize(wxSize(-1, 30));
    return slider;
}

void sliderSetValue(wxWindow* slider, int position) {
    if (auto* s = dynamic_cast<OrvSlider*>(slider))
        s->setValue(position);
    else if (auto* native = dynamic_cast<wxSlider*>(slider))
        native->SetValue(position);
}

int sliderGetValue(wxWindow* slider) {
    if (auto* s = dynamic_cast<OrvSlider*>(slider)) return s->getValue();
    if (auto* native = dynamic_cast<wxSlider*>(slider)) return native->GetValue();
    return 0;
}

// The given size applies to the native line alone; the bar is fixed at 2 pixels high with a free
// width.
wxWindow* createSeparatorLine(theme_ptr_t theme, wxWindow* parent, const wxSize& size) {
    if (themed(theme)) {
        auto* bar =
            new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 2), wxTAB_TRAVERSAL | wxBORDER_NONE);
        bar->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::GridLines]);
        return bar;
    }
    return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, size, wxLI_HORIZONTAL);
}

} // namespace OrvaneWidgets
