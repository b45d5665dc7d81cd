/*
 * Draws a check box by hand and toggles it by mouse or keyboard. Both inputs go through toggle,
 * which flips m_value, queues the event and asks for a repaint; setValue changes the same state
 * without an event. onPaint reads the state, the colours and the focus afresh each time, and
 * GetMinSize measures with the same box size and label text that it draws with.
 */
#include "widgets/OrvCheckBox.h"

#include "widgets/wxHelpers.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <memory>

namespace OrvaneWidgets {

OrvCheckBox::OrvCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long, const wxValidator&, const wxString& name)
    : wxWindow(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, name), m_label(label) {
    Bind(wxEVT_PAINT, &OrvCheckBox::onPaint, this);
    Bind(wxEVT_LEFT_UP, &OrvCheckBox::onLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &OrvCheckBox::onKeyDown, this);
    // The focus mark is part of onPaint, so gaining or losing the focus needs a repaint; Skip lets
    // the toolkit do its own focus handling too.
    const auto focusChanged = [this](wxFocusEvent& event) {
        event.Skip();
        Refresh();
    };
    Bind(wxEVT_SET_FOCUS, focusChanged);
    Bind(wxEVT_KILL_FOCUS, focusChanged);
    // wxAutoBufferedPaintDC needs this style, which leaves the whole background to onPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

OrvCheckBox::~OrvCheckBox() = default;

void OrvCheckBox::setValue(bool value) {
    m_value = value;
    Refresh();
}

void OrvCheckBox::setGraphicLayout(const wxColour& enabledBox, const wxColour& disabledBox) {
    m_enabledBox = enabledBox;
    m_disabledBox = disabledBox;
}

int OrvCheckBox::getBoxSize() const {
    return GetTextExtent("X").GetHeight();
}

wxSize OrvCheckBox::GetMinSize() const {
    const int b = getBoxSize();
    wxSize size = wxWindow::GetMinSize();
    size.IncTo(wxSize(b, b));
    if (!m_label.empty()) {
        // The leading space is the gap between box and label, and onPaint puts the same space in
        // front of its text.
        const wxSize text = GetTextExtent(" " + m_label);
        size.IncTo(wxSize(b + text.x, text.y));
    }
    return size;
}

bool OrvCheckBox::Enable(bool enable) {
    // Refresh only marks the window for a later paint, so it may come before the state changes.
    if (enable != IsEnabled()) Refresh();
    return wxWindow::Enable(enable);
}

void OrvCheckBox::onLeftUp(wxMouseEvent& event) {
    event.Skip();
    toggle();
}

void OrvCheckBox::onKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers())
        toggle();
    else
        event.Skip();
}

void OrvCheckBox::toggle() {
    // Both input handlers rely on this check; they do not test the enabled state themselves.
    if (!IsEnabled()) return;
    m_value = !m_value;
    auto* toggled = new wxCommandEvent(wxEVT_CHECKBOX, GetId());
    toggled->SetEventObject(this);
    toggled->SetInt(m_value ? 1 : 0);
    // The queue takes ownership of the event, and its handlers run later, when m_value already has
    // the new state.
    GetEventHandler()->QueueEvent(toggled);
    Refresh();
}

void OrvCheckBox::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxPoint o = GetClientAreaOrigin();
    const wxSize size = GetClientSize();
    const int b = getBoxSize();
    // Before the theme has given its colours the box is a light grey, so it still shows.
    const wxColour enabledBox = m_enabledBox.IsOk() ? m_enabledBox : wxColour(200, 200, 200);
    const wxColour disabledBox = m_disabledBox.IsOk() ? m_disabledBox : wxColour(150, 150, 150);
    const wxColour box = IsEnabled() ? enabledBox : disabledBox;
    const wxColour mark =
        IsEnabled() ? GetForegroundColour() : kt::wx::interpolate(GetForegroundColour(), box, 0.5);
    // A box of 15 pixels has an inset of 3, so the inner mark is 9 pixels wide, and a corner
    // radius of 1.
    const double inset = b / 5.0, radius = b / 15.0;
    const double top = (size.y - b) / 2.0;

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(GetBackgroundColour()));
        gc->DrawRectangle(o.x, o.y, size.x, size.y);
        gc->SetBrush(wxBrush(box));
        gc->DrawRoundedRectangle(o.x, top, b, b, radius);
        if (m_value) {
            gc->SetBrush(wxBrush(mark));
            gc->DrawRoundedRectangle(o.x + inset, top + inset, b - 2 * inset, b - 2 * inset, radius);
        }
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(o.x, o.y, size.x, size.y);
        dc.SetBrush(wxBrush(box));
        dc.DrawRoundedRectangle(o.x, static_cast<int>(top), b, b, radius);
        if (m_value) {
            dc.SetBrush(wxBrush(mark));
            dc.DrawRoundedRectangle(static_cast<int>(o.x + inset), static_cast<int>(top + inset),
                                    static_cast<int>(b - 2 * inset), static_cast<int>(b - 2 * inset), radius);
        }
    }
    // The graphics context draws on the same dc, so it is ended before the label and focus mark go
    // on top.
    gc.reset();
    if (!m_label.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(mark);
        const wxString text = " " + m_label;
        dc.DrawText(text, o.x + b, (size.y - dc.GetTextExtent(text).y) / 2);
    }
    if (HasFocus()) kt::wx::drawFocusMark(dc, wxRect(o, size), GetForegroundColour());
}

} // namespace OrvaneWidgets
