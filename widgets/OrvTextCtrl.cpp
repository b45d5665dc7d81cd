#include "widgets/OrvTextCtrl.h"

#include <wx/dcclient.h>

namespace OrvaneWidgets {

OrvTextCtrl::OrvTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name), m_readOnly((style & wxTE_READONLY) != 0) {}

OrvTextCtrl::~OrvTextCtrl() = default;

void OrvTextCtrl::setCustomPaint(bool on) {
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

bool OrvTextCtrl::Enable(bool enable) {
    if (enable) {
        if (!m_readOnly) SetEditable(true);
        return wxTextCtrl::SetBackgroundColour(m_background);
    }
    m_readOnly = HasFlag(wxTE_READONLY);
    SetEditable(false);
    // Very light and very dark fields get darker, middle ones lighter, so the shade always shows.
    const double luminance = m_background.IsOk() ? m_background.GetLuminance() : 0.0;
    const int change = luminance > 0.9 || luminance < 0.5 ? 90 : 120;
    const wxColour shade = m_background.IsOk() ? m_background.ChangeLightness(change) : m_background;
    return wxTextCtrl::SetBackgroundColour(shade);
}

void OrvTextCtrl::OnPaint(wxPaintEvent& event) {
    wxPaintDC dc(this);
    const wxPoint o = GetClientAreaOrigin();
    const wxSize size = GetClientSize();
    const wxColour bg = GetBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(bg.Red(), bg.Green(), bg.Blue(), 255)));
    dc.DrawRectangle(o.x, o.y, size.x, size.y);
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (IsEditable() && from == to && HasFocus()) {
        dc.SetFont(GetFont());
        const wxString value = GetValue();
        const long ip = GetInsertionPoint();
        const int h = dc.GetTextExtent("X").GetHeight();
        int x;
        if (HasFlag(wxTE_RIGHT))
            x = o.x + size.x - dc.GetTextExtent(value.Mid(ip)).GetWidth() - 2;
        else if (HasFlag(wxTE_CENTRE))
            x = o.x + (size.x - dc.GetTextExtent(value).GetWidth()) / 2 + dc.GetTextExtent(value.Left(ip)).GetWidth();
        else
            x = o.x + dc.GetTextExtent(value.Left(ip)).GetWidth() + 1;
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(x, 2, x, h);
    }
    event.Skip();
}

} // namespace OrvaneWidgets
