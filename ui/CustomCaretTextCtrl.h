#pragma once
// A text control that paints its own background and caret (a white vertical line at the insertion point),
// used as the slider control's number field. GTK paints its text entries itself and sends them no paint
// events, so there the platform's background and caret show; `paint` is what the control draws wherever
// the toolkit lets it.

#include <wx/textctrl.h>

class wxDC;

class CustomCaretTextCtrl : public wxTextCtrl {
public:
    CustomCaretTextCtrl(wxWindow* parent, int id, const wxString& value, const wxPoint& pos,
                        const wxSize& size, long style, const wxValidator& validator, const wxString& name);

    // Keeps the colour with alpha 0, so that the control never fills its own background; painting does.
    bool SetBackgroundColour(const wxColour& colour) override;

    // The background and, when focused with no selection, the caret.
    void paint(wxDC& dc, bool focused);
    void OnPaint(wxPaintEvent& event);
};
