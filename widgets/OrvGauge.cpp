/*
 * Paints two small controls by hand. The gauge's setters only store numbers and colours, and
 * onPaint derives the whole picture from them: fraction, filled length, then text. The bitmap
 * panel works the same way through paint(), which a derived class can replace. Both cover their
 * full client area at each paint, so neither relies on a separate background erase.
 */
#include "widgets/OrvGauge.h"

#include "widgets/wxHelpers.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <cmath>
#include <memory>

namespace OrvaneWidgets {

OrvGauge::OrvGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos, const wxSize& size,
                   long style, const wxValidator&, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, name), m_range(range),
      m_vertical((style & wxGA_VERTICAL) ? 1 : 0) {
    // It only shows a value: the keyboard passes it by.
    SetCanFocus(false);
    Bind(wxEVT_PAINT, &OrvGauge::onPaint, this);
    // wxAutoBufferedPaintDC, used in onPaint, requires this background style; it also stops the
    // system from erasing the window before the paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

OrvGauge::~OrvGauge() = default;

void OrvGauge::setValue(int value) {
    // Only the upper end is limited here: a negative value is stored as given, and onPaint's clamp
    // turns it into an empty bar.
    m_value = std::min(value, m_range);
    Refresh();
}

void OrvGauge::setRange(int range) {
    m_range = std::max(range, 0);
}

void OrvGauge::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxPoint o = GetClientAreaOrigin();
    const wxSize size = GetClientSize();
    wxRect bar(o.x + 1, o.y + 1, size.x - 2, size.y - 2);
    const int L = m_vertical ? bar.height : bar.width;
    // A range of 0 has no fraction to show: the bar stays empty and no percentage is drawn.
    const float f = m_range > 0 ? static_cast<float>(m_value) / static_cast<float>(m_range) : 0.0f;
    const bool hasFraction = m_range > 0;
    const float exact = L * f;
    // Rounds to the nearest pixel, halves upwards: 101 pixels at one half are 50.5 and become 51.
    int filled = static_cast<int>(std::floor(exact)) + (exact - std::floor(exact) >= 0.5f ? 1 : 0);
    filled = std::max(0, std::min(filled, L));
    // The vertical bar fills from the bottom, as a level rises.
    if (m_vertical) {
        // The top edge moves down by the unfilled part: with y = 1, height 100 and 30 filled, the
        // bar starts at 71 and still ends at 101.
        bar.y += bar.height - filled;
        bar.height = filled;
    } else {
        bar.width = filled;
    }
    const wxString text = wxString::Format("%i%%", static_cast<int>(100 * f));

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    dc.SetFont(GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    // The text is centred on the filled part, so it has to fit there and not just in the window; a
    // short bar shows no percentage, and neither does a full one.
    const bool fits = m_vertical ? size.x >= extent.x && bar.height >= extent.y
                                 : bar.width >= extent.x && size.y >= extent.y;
    const bool drawText = hasFraction && f < 1.0f && m_showPercentage && fits;
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(GetBackgroundColour()));
        gc->DrawRectangle(o.x, o.y, size.x, size.y);
        if (filled > 0) {
            gc->SetBrush(wxBrush(m_barColour));
            gc->DrawRoundedRectangle(bar.x, bar.y, bar.width, bar.height, 1.5);
        }
        if (drawText) {
            gc->SetFont(GetFont(), GetForegroundColour());
            gc->DrawText(text, bar.x + bar.width / 2.0 - extent.x / 2.0,
                         bar.y + bar.height / 2.0 - extent.y / 2.0);
        }
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(o.x, o.y, size.x, size.y);
        if (filled > 0) {
            dc.SetBrush(wxBrush(m_barColour));
            dc.DrawRoundedRectangle(bar, 1.5);
        }
        if (drawText) {
            dc.SetTextForeground(GetForegroundColour());
            dc.DrawText(text, bar.x + bar.width / 2 - extent.x / 2, bar.y + bar.height / 2 - extent.y / 2);
        }
    }
}

OrvStaticBitmap::OrvStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), m_bitmap(bitmap) {
    // IncTo only enlarges, so the default size of -1 leaves the bitmap's logical size as the
    // minimum.
    wxSize minimum = kt::wx::getLogicalSize(bitmap);
    minimum.IncTo(size);
    SetMinSize(minimum);
    Bind(wxEVT_PAINT, &OrvStaticBitmap::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &OrvStaticBitmap::onEraseBackground, this);
}

OrvStaticBitmap::~OrvStaticBitmap() = default;

void OrvStaticBitmap::onPaint(wxPaintEvent&) {
    paint();
}

// Swallows the erase event without calling Skip, because paint() fills the whole area itself.
void OrvStaticBitmap::onEraseBackground(wxEraseEvent&) {}

void OrvStaticBitmap::paint() {
    // The buffer is shared with other windows' paints: every pixel of it is painted here, bitmap or not.
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    const wxPoint o = GetClientAreaOrigin();
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(o.x, o.y, size.x, size.y);
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0, false);
}

} // namespace OrvaneWidgets
