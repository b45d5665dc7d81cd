#pragma once

// macOS only: the theme's colours put straight into the native Cocoa views of buttons, check boxes,
// static boxes, text controls and list boxes, whose look ignores most of the library's colour setters.
// Elsewhere the theme uses the library's own setters and this is not part of the product.

// On macOS the theme and the colour panel call these (LIMNEX_COCOA_STYLING); the widget tests build that
// branch too, against the simulated Cocoa views of platform/cocoa.
#if defined(__WXOSX__) && !defined(LIMNEX_COCOA_STYLING)
#define LIMNEX_COCOA_STYLING 1
#endif

class wxAnyButton;
class wxBitmapButton;
class wxCheckBox;
class wxColour;
class wxListBox;
class wxMouseEvent;
class wxStaticBox;
class wxTextCtrl;

void OWGLInitButton(wxAnyButton* button, const wxColour& background, const wxColour& text);
void OWGLInitBitmapButton(wxBitmapButton* button);
void OWGLSetButtonBackgroundColor(wxAnyButton* button, const wxColour& colour);
void OWGLInitCheckBox(wxCheckBox* checkBox, const wxColour& text);
void OWGLInitStaticBox(wxStaticBox* box, const wxColour& colour);
void OWGLInitTextCtrl(wxTextCtrl* text, const wxColour& background, const wxColour& textColour);
void OWGLInitListBox(wxListBox* listBox, const wxColour& text, const wxColour& selection,
                     const wxColour& border);
// Bound to the list box's left-button release: the list box reports its selection after every click.
void OWGLListBoxOnLeftUp(wxMouseEvent& event, wxListBox* listBox);
