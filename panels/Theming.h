#pragma once
// Where the descriptor controls meet the widget library: each widget is made themed (the owner-drawn
// widgets of the library, styled by the theme) when ParamDescriptorGUI::m_bUseCustomControls is set, and
// native otherwise; the accessors below read and write either kind, so the controls keep one code path.

#include "panels/ParamDescriptorGUI.h"

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

class wxAnyButton;
class wxAuiNotebook;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace OrvaneWidgets {

// The theme's record values (content rescale) into the style and its look onto the window.
void initPanelTheme(theme_ptr_t theme, ParamDescriptorGUIStyle& style, wxWindow* panel);
void applyTheme(theme_ptr_t theme, wxWindow* window);
void applyTheme(theme_ptr_t theme, wxAuiNotebook* notebook);
void applyTheme(theme_ptr_t theme, wxAnyButton* button);
// The documentation widget is a bitmap button.
void applyBitmapButtonTheme(theme_ptr_t theme, wxWindow* widget);
void applyLabelTheme(theme_ptr_t theme, wxStaticText* label);

// A themed text field inside its holder panel (`toPlace`), or null when the native field is wanted.
wxTextCtrl* createThemedTextControl(theme_ptr_t theme, wxWindow* parent, long style, const wxSize& size,
                                    wxWindow** toPlace);

// Drop-down lists: an OrvComboBox with custom controls, else a wxChoice.
wxWindow* createChoiceWindow(theme_ptr_t theme, wxWindow* parent, wxWindowID id, const wxSize& size,
                             const wxArrayString& items, bool& themed);
wxEventTypeTag<wxCommandEvent> choiceEventType(wxWindow* choice);
int choiceGetSelection(wxWindow* choice);
void choiceSetSelection(wxWindow* choice, int selection);
void choiceSetClientData(wxWindow* choice, int item, void* data);
void* choiceGetClientData(wxWindow* choice, int item);
// Closes the list's pop-up when one is open.
void choiceClosePopup(wxWindow* choice);

// Check boxes: an OrvCheckBox with custom controls, else a wxCheckBox.
wxWindow* createCheckBox(theme_ptr_t theme, wxWindow* parent, bool& themed);
bool checkBoxGetValue(wxWindow* checkBox);
void checkBoxSetValue(wxWindow* checkBox, bool value);
wxEventTypeTag<wxCommandEvent> checkBoxEventType(wxWindow* checkBox);

// Sliders over 0..255: an OrvSlider with custom controls and a theme, else a wxSlider. Events: the
// themed slider reports thumb-track, thumb-release and scroll-changed events, the native one its
// slider event; `OnSlider` receives the position of either.
wxWindow* createSlider(theme_ptr_t theme, wxWindow* parent, int width, bool& themed);
void sliderSetValue(wxWindow* slider, int position);
int sliderGetValue(wxWindow* slider);

// The separator's line: a 2-pixel bar in the theme's colour 5 with custom controls and a theme, else a
// horizontal static line of the given size.
wxWindow* createSeparatorLine(theme_ptr_t theme, wxWindow* parent, const wxSize& size);

} // namespace OrvaneWidgets
