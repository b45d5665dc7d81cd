/*
 * Routes the control's paint events to a shared drawing helper, which gets the focus state to
 * decide on the caret.
 */
#include "ui/CustomCaretTextCtrl.h"

#include "widgets/OrvTextCtrl.h"

#include <wx/dcclient.h>

CustomCaretTextCtrl::CustomCaretTextCtrl(wxWindow* parent, int id, const wxString& value, const wxPoint& pos,
                                         const wxSize& size, long style, const wxValidator& validator,
                                         const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name) {
    Bind(wxEVT_PAINT, &CustomCaretTextCtrl::OnPaint, this);
}

bool CustomCaretTextCtrl::SetBackgroundColour(const wxColour& colour) {
    // An opaque (160, 160, 160, 255) is passed on as (160, 160, 160, 0).
    return wxTextCtrl::SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue(), 0));
}

void CustomCaretTextCtrl::paint(wxDC& dc, bool focused) {
    OrvaneWidgets::paintBackgroundAndCaret(*this, dc, focused);
}

void CustomCaretTextCtrl::OnPaint(wxPaintEvent& event) {
    // A paint handler must create this context even if it draws nothing, or Windows keeps sending
    // paint events.
    wxPaintDC dc(this);
    paint(dc, HasFocus());
    event.Skip();
}
