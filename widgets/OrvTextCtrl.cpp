/*
 * Implements a text control that keeps its requested background apart from the one on screen, plus
 * an optional paint step. SetBackgroundColour records the requested colour, Enable(false) derives
 * a shade from it and Enable(true) puts it back. With custom painting on, OnPaint calls
 * paintBackgroundAndCaret, which gets the caret's position from caretX.
 */
#include "widgets/OrvTextCtrl.h"

#include <wx/dcclient.h>

namespace OrvaneWidgets {

OrvTextCtrl::OrvTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name),
      m_readOnly((style & wxTE_READONLY) != 0) {}

OrvTextCtrl::~OrvTextCtrl() = default;

void OrvTextCtrl::setCustomPaint(bool on) {
    // Without this check a repeated call with true would bind OnPaint again, and each paint event
    // would run it twice.
    if (on == m_customPaint) return;
    m_customPaint = on;
    if (on)
        Bind(wxEVT_PAINT, &OrvTextCtrl::OnPaint, this);
    else
        Unbind(wxEVT_PAINT, &OrvTextCtrl::OnPaint, this);
}

bool OrvTextCtrl::SetBackgroundColour(const wxColour& colour) {
    m_background = colour;
    return wxTextCtrl::SetBackgroundColour(colour);
}

// Both branches call the base class's SetBackgroundColour: the override would store the shade in
// m_background, and enabling could no longer restore the requested colour.
bool OrvTextCtrl::Enable(bool enable) {
    if (enable) {
        if (!m_readOnly) SetEditable(true);
        return wxTextCtrl::SetBackgroundColour(m_background);
    }
    m_readOnly = HasFlag(wxTE_READONLY);
    SetEditable(false);
    // Very light and very dark fields get darker, middle ones lighter, so the shade always shows.
    const double luminance = m_background.IsOk() ? m_background.GetLuminance() : 0.0;
    // For ChangeLightness 100 means no change: white, luminance 1.0, gets 90 and darkens, while a
    // grey of 0.7 gets 120 and lightens.
    const int change = luminance > 0.9 || luminance < 0.5 ? 90 : 120;
    const wxColour shade = m_background.IsOk() ? m_background.ChangeLightness(change) : m_background;
    return wxTextCtrl::SetBackgroundColour(shade);
}

void OrvTextCtrl::OnPaint(wxPaintEvent& event) {
    wxPaintDC dc(this);
    paintBackgroundAndCaret(*this, dc, IsEditable() && HasFocus());
    event.Skip();
}

int caretX(long style, int originX, int clientWidth, int headWidth, int tailWidth, int textWidth) {
    // With origin 0, width 100 and text 40 wide, 10 before and 30 after the insertion point, right
    // gives 68, centred 40 and left 11.
    if (style & wxTE_RIGHT) return originX + clientWidth - tailWidth - 2;
    if (style & wxTE_CENTRE) return originX + (clientWidth - textWidth) / 2 + headWidth;
    return originX + headWidth + 1;
}

void paintBackgroundAndCaret(wxTextCtrl& text, wxDC& dc, bool caret) {
    const wxPoint o = text.GetClientAreaOrigin();
    const wxSize size = text.GetClientSize();
    const wxColour bg = text.GetBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(bg.Red(), bg.Green(), bg.Blue(), 255)));
    dc.DrawRectangle(o.x, o.y, size.x, size.y);
    long from = 0, to = 0;
    text.GetSelection(&from, &to);
    if (!caret || from != to) return;
    dc.SetFont(text.GetFont());
    const wxString value = text.GetValue();
    const long ip = text.GetInsertionPoint();
    const int h = dc.GetTextExtent("X").GetHeight();
    const int x =
        caretX(text.GetWindowStyle(), o.x, size.x, dc.GetTextExtent(value.Left(size_t(ip))).GetWidth(),
               dc.GetTextExtent(value.Mid(size_t(ip))).GetWidth(), dc.GetTextExtent(value).GetWidth());
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(x, 2, x, h);
}

} // namespace OrvaneWidgets
