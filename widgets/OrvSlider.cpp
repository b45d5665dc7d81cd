/*
 * Keeps an integer between a minimum and a maximum, draws it as a thumb on a track with optional
 * arrows, and changes it by mouse and keyboard. valueToScreen and screenToValue carry the
 * geometry, which painting, hit-testing and dragging share through the thumb size and trackMargin.
 * A press on the thumb starts a drag that reports throttled track events and then a release event.
 * Other clicks are handled when the button goes up, from the coordinate stored at the press. User
 * input sets m_value before postEvent, because listeners run inside that call.
 */
#include "widgets/OrvSlider.h"

#include "widgets/wxHelpers.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <algorithm>
#include <memory>

namespace OrvaneWidgets {

namespace {
// Track events during a drag: at most one per this many microseconds; the thumb follows every motion.
constexpr std::int64_t kTrackInterval = 101000;
// Between a spin arrow and the nearest place of the thumb, so the thumb at either end never meets an arrow.
constexpr int kArrowGap = 3;
} // namespace

// Of the style only the vertical flag is used. The panel asks for wxWANTS_CHARS so that arrow keys
// and Tab reach onKeyDown instead of moving the focus. The step starts as a tenth of the range in
// whole numbers: 10 for 0 to 100, but 0 for 0 to 5.
OrvSlider::OrvSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum, const wxPoint& pos,
                     const wxSize& size, long style, const wxValidator&, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxWANTS_CHARS | wxBORDER_NONE, name), m_value(value),
      m_min(minimum), m_max(maximum), m_vertical((style & wxSL_VERTICAL) ? 1 : 0),
      m_spinStep((maximum - minimum) / 10) {
    Bind(wxEVT_PAINT, &OrvSlider::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &OrvSlider::onMouseLeftDown, this);
    Bind(wxEVT_LEFT_UP, &OrvSlider::onMouseLeftUp, this);
    Bind(wxEVT_MOTION, &OrvSlider::onMouseMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &OrvSlider::onMouseCaptureLost, this);
    Bind(wxEVT_MOUSEWHEEL, &OrvSlider::onMouseWheel, this);
    Bind(wxEVT_ENTER_WINDOW, &OrvSlider::onEnterWindow, this);
    Bind(wxEVT_LEAVE_WINDOW, &OrvSlider::onLeaveWindow, this);
    Bind(wxEVT_KEY_DOWN, &OrvSlider::onKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &OrvSlider::onFocus, this);
    Bind(wxEVT_KILL_FOCUS, &OrvSlider::onFocus, this);
    // wxAutoBufferedPaintDC needs this style; onPaint then has to fill the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

OrvSlider::~OrvSlider() {
    // A window must not be destroyed while it holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
}

// Clamps into the range and repaints without sending an event, so a listener may call it without
// being called back.
void OrvSlider::setValue(int value) {
    m_value = std::min(std::max(value, m_min), m_max);
    Refresh();
}

// Like the setters that follow, this only stores its value; the caller refreshes the slider if it
// is already on screen.
void OrvSlider::setColors(const wxColour& thumb, const wxColour& track) {
    m_thumbColour = thumb;
    m_trackColour = track;
}

void OrvSlider::setUseTransparency(bool use) {
    m_useTransparency = use;
}

void OrvSlider::setThumbType(ThumbType type) {
    m_thumbType = type;
}

// The x part is the thumb's length along the track and y its extent across it, in both
// orientations; getThumbRect swaps them for a vertical slider.
void OrvSlider::setThumbSize(const wxSize& size) {
    m_thumbSize = size;
}

void OrvSlider::setSpinControlSize(int size) {
    m_spinControlSize = size;
}

void OrvSlider::setSpinStep(int step) {
    m_spinStep = step;
    // A positive step needs room for arrows, so they get 10 pixels unless a size was set before.
    if (step > 0 && m_spinControlSize <= 0) m_spinControlSize = 10;
}

void OrvSlider::setLabel(const wxString& label) {
    m_label = label;
}

int OrvSlider::axisLength() const {
    const wxSize s = GetClientSize();
    return m_vertical ? s.y : s.x;
}

int OrvSlider::crossLength() const {
    const wxSize s = GetClientSize();
    return m_vertical ? s.x : s.y;
}

// Room kept free at each end: arrows of 10 give 13, and no arrows give 0, without the gap.
int OrvSlider::trackMargin() const {
    return m_spinControlSize > 0 ? m_spinControlSize + kArrowGap : 0;
}

int OrvSlider::screenExtents() const {
    return axisLength() - m_thumbSize.x - 2 * trackMargin();
}

// Gives the thumb's leading edge along the axis. With length 200, thumb 10 and margin 13 the
// travel A is 163, so 50 in 0 to 100 lies at 13 + 81 = 94 when horizontal. A vertical slider grows
// upwards: its minimum is at 176 and its maximum at 13.
int OrvSlider::valueToScreen(int value) const {
    const int L = axisLength(), T = m_thumbSize.x, P = trackMargin();
    const int A = L - T - 2 * P - 1;
    int pos = 0;
    // An empty range would divide by zero; the thumb then stays at the minimum's place.
    if (m_max != m_min) {
        const double f = static_cast<double>(value - m_min) / (m_max - m_min);
        pos = static_cast<int>(A * f);
        if (pos > A) pos = A;
        if (pos < 0) pos = 0;
    }
    return m_vertical ? L - T - P - 1 - pos : P + pos;
}

// The reverse mapping, from a thumb edge to a value. Positions beyond the ends are clamped, so a
// drag may run outside: with the geometry above, 300 gives 176 before clamping and 100 after.
int OrvSlider::screenToValue(int position) const {
    const int L = axisLength(), T = m_thumbSize.x, P = trackMargin();
    const int A = L - T - 2 * P - 1;
    // No travel leaves nothing to divide by, so a fixed end of the range is returned.
    if (A == 0) return m_vertical ? m_max : m_min;
    const double g = static_cast<double>(position - P) / A;
    int v = static_cast<int>(m_min + (m_max - m_min) * g);
    if (v > m_max) v = m_max;
    if (v < m_min) v = m_min;
    // Mirrors the value for the upward direction: at position 13, v is the minimum and the result
    // is the maximum.
    return m_vertical ? m_min + m_max - v : v;
}

void OrvSlider::getThumbRect(wxRect& rect) const {
    const wxPoint o = GetClientAreaOrigin();
    const wxSize s = GetClientSize();
    const int t = valueToScreen(m_value), T = m_thumbSize.x, S = m_thumbSize.y;
    if (m_vertical)
        rect = wxRect(o.x + s.x / 2 - S / 2, o.y + t, S, T);
    else
        rect = wxRect(o.x + t, o.y + s.y / 2 - S / 2, T, S);
}

void OrvSlider::postEvent(wxEventType type) {
    wxScrollEvent event(type, GetId(), m_value, 0);
    // Processed at once and not queued: the listener has finished when this returns. The event
    // object tells it which slider sent the event.
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void OrvSlider::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxPoint o = GetClientAreaOrigin();
    const int W = GetClientSize().x, H = GetClientSize().y;
    const int T = m_thumbSize.x, P = m_spinControlSize, L = axisLength();

    // Translucent only when transparency is on, the pointer is outside and no drag is running.
    const unsigned char alpha = (m_pointerInside || !m_useTransparency || m_dragState) ? 255 : 100;
    const wxColour normal(m_thumbColour.Red(), m_thumbColour.Green(), m_thumbColour.Blue(), alpha);
    // Each channel is lightened by 60 and capped, so 240 becomes 255 instead of wrapping round.
    const wxColour highlight(std::min(255, m_thumbColour.Red() + 60),
                             std::min(255, m_thumbColour.Green() + 60),
                             std::min(255, m_thumbColour.Blue() + 60), 255);
    const wxColour track(m_trackColour.Red(), m_trackColour.Green(), m_trackColour.Blue(), alpha);

    // Creation may yield null; each drawing step below therefore has a plain DC branch as well.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    auto fillRect = [&](const wxColour& c, double x, double y, double w, double h) {
        if (gc) {
            gc->SetBrush(wxBrush(c));
            gc->DrawRectangle(x, y, w, h);
        } else {
            dc.SetBrush(wxBrush(c));
            dc.DrawRectangle(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                             static_cast<int>(h));
        }
    };
    auto fillPolygon = [&](const wxColour& c, const std::vector<wxPoint>& points) {
        if (gc) {
            gc->SetBrush(wxBrush(c));
            wxGraphicsPath path = gc->CreatePath();
            path.MoveToPoint(points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i)
                path.AddLineToPoint(points[i].x, points[i].y);
            path.CloseSubpath();
            gc->FillPath(path, wxODDEVEN_RULE);
        } else {
            dc.SetBrush(wxBrush(c));
            dc.DrawPolygon(static_cast<int>(points.size()), points.data(), 0, 0, wxODDEVEN_RULE);
        }
    };
    if (gc) gc->SetPen(*wxTRANSPARENT_PEN);
    dc.SetPen(*wxTRANSPARENT_PEN);

    fillRect(GetBackgroundColour(), o.x, o.y, W, H);
    const int M = trackMargin();
    // The line runs between the thumb's centre positions, hence half a thumb in from each margin:
    // with length 200, thumb 10 and margin 13 it starts at 18 and is 164 long.
    wxRect trackRect = m_vertical ? wxRect(o.x + W / 2, o.y + T / 2 + M, 1, H - T - 2 * M)
                                  : wxRect(o.x + T / 2 + M, o.y + H / 2, W - T - 2 * M, 1);
    fillRect(track, trackRect.x, trackRect.y, trackRect.width, trackRect.height);

    if (!m_vertical && !m_label.empty()) {
        dc.SetFont(GetFont());
        const wxSize extent = dc.GetTextExtent(m_label);
        // Centred on the track with its lower edge on the line. The text is measured by the DC, so
        // the font is set there even when the context draws it.
        const int x = trackRect.x + trackRect.width / 2 - extent.x / 2, y = trackRect.y - extent.y;
        if (gc) {
            gc->SetFont(GetFont(), GetForegroundColour());
            gc->DrawText(m_label, x, y);
        } else {
            dc.SetTextForeground(GetForegroundColour());
            dc.DrawText(m_label, x, y);
        }
    }

    wxRect thumb;
    getThumbRect(thumb);
    enum { None, Thumb, Low, High } hover = None;
    // A drag keeps the thumb highlighted wherever the pointer is. Otherwise the current pointer
    // position decides, as a paint event carries none.
    if (m_dragState) {
        hover = Thumb;
    } else if (m_pointerInside) {
        const int m = axis(wxGetMousePosition() - GetScreenPosition());
        const int s = m_vertical ? thumb.y : thumb.x;
        if (s < m && m < s + T)
            hover = Thumb;
        else if (m < P)
            hover = Low;
        else if (m > L - P)
            hover = High;
    }

    if (P > 0 && !m_vertical) {
        // Centres an arrow as tall as its size: height 30 and size 10 put it from 10 to 20 with
        // the tip at 15. Arrows are drawn on a horizontal slider only.
        const int K = (H - P) / 2;
        fillPolygon(hover == Low ? highlight : normal,
                    {wxPoint(o.x, o.y + K + P / 2), wxPoint(o.x + P - 2, o.y + K),
                     wxPoint(o.x + P - 2, o.y + K + P)});
        fillPolygon(hover == High ? highlight : normal,
                    {wxPoint(o.x + W - 2, o.y + K + P / 2), wxPoint(o.x + W - P + 1, o.y + K),
                     wxPoint(o.x + W - P + 1, o.y + K + P)});
    }

    const wxColour& fill = hover == Thumb ? highlight : normal;
    const int x = thumb.x, y = thumb.y, w = thumb.width, h = thumb.height;
    switch (m_thumbType) {
    case ThumbPointer:
    case ThumbPointerLowered:
        if (m_vertical) {
            fillPolygon(fill,
                        {wxPoint(x, y + h - 1), wxPoint(x + 2 * (w / 3), y + h - 1),
                         wxPoint(x + w - 1, (2 * y + h) / 2), wxPoint(x + 2 * (w / 3), y), wxPoint(x, y)});
        } else {
            // The lowered pointer drops by half its height, which brings its tip from above the
            // track down onto the line. A vertical slider draws both pointer types alike, pointing
            // right.
            const int dy = m_thumbType == ThumbPointerLowered ? h / 2 : 0;
            fillPolygon(fill, {wxPoint(x, y + h - 1 + dy), wxPoint(x + w, y + h - 1 + dy),
                               wxPoint(x + w, y + h - 1 - 2 * (h / 3) + dy), wxPoint((2 * x + w) / 2, y + dy),
                               wxPoint(x, y + h - 1 - 2 * (h / 3) + dy)});
        }
        break;
    case ThumbEllipse:
        if (gc) {
            gc->SetBrush(wxBrush(fill));
            gc->DrawEllipse(x, y, w, h);
        } else {
            dc.SetBrush(wxBrush(fill));
            dc.DrawEllipse(x, y, w, h);
        }
        break;
    case ThumbRoundedRectangle:
        if (gc) {
            gc->SetBrush(wxBrush(fill));
            gc->DrawRoundedRectangle(x, y, w, h, std::min(w, h) / 4);
        } else {
            dc.SetBrush(wxBrush(fill));
            dc.DrawRoundedRectangle(x, y, w, h, std::min(w, h) / 4);
        }
        break;
    }
    // The context is destroyed before the DC draws again, so its output is complete and lies
    // beneath the focus mark.
    gc.reset();
    if (HasFocus()) kt::wx::drawFocusMark(dc, wxRect(o, GetClientSize()), GetForegroundColour());
}

void OrvSlider::onMouseLeftDown(wxMouseEvent& event) {
    event.Skip();
    const int d = axis(event.GetPosition());
    // Stored for presses off the thumb too, since onMouseLeftUp judges a click by where it began.
    m_pressCoordinate = d;
    wxRect thumb;
    getThumbRect(thumb);
    const int s = m_vertical ? thumb.y : thumb.x;
    if (s <= d && d <= s + m_thumbSize.x - 1) {
        Refresh();
        // The drag works from this start and the distance moved, so the thumb does not jump to put
        // its edge under the pointer.
        m_thumbAtPress = valueToScreen(m_value);
        m_dragState = 1;
        if (!HasCapture()) CaptureMouse();
    }
}

void OrvSlider::onMouseMotion(wxMouseEvent& event) {
    event.Skip();
    if (m_dragState != 1) return;
    m_value = screenToValue(m_thumbAtPress + axis(event.GetPosition()) - m_pressCoordinate);
    const std::int64_t now = monotonicMicros();
    // The value and the picture follow every motion, but listeners hear at most one event per
    // interval. What is held back is covered by the release event.
    if (elapsedAtLeast(m_lastTrackEvent, now, kTrackInterval)) {
        m_lastTrackEvent = now;
        postEvent(wxEVT_SCROLL_THUMBTRACK);
    }
    Refresh();
}

void OrvSlider::onMouseLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (m_dragState == 1) {
        if (HasCapture()) ReleaseMouse();
        // The drag is over before the listener runs, so a repaint it causes no longer shows a
        // drag.
        m_dragState = 0;
        Refresh();
        m_value = screenToValue(m_thumbAtPress + axis(event.GetPosition()) - m_pressCoordinate);
        postEvent(wxEVT_SCROLL_THUMBRELEASE);
        return;
    }
    const int M = std::max({m_thumbSize.x, m_thumbSize.y, m_spinControlSize});
    const int C = crossLength(), c = cross(event.GetPosition());
    // Clicks count only in a central band as wide as the largest of thumb and arrows: 30 across
    // with a largest size of 15 accepts 7 to 23. When the band is wider than the slider, the lower
    // bound is negative and no click is refused.
    if (c < (C - M) / 2 || c > C - (C - M) / 2) return;
    const int d = m_pressCoordinate, P = m_spinControlSize, L = axisLength();
    if (d < P)
        m_value = std::max(m_value - m_spinStep, m_min);
    else if (d > L - P)
        m_value = std::min(m_value + m_spinStep, m_max);
    else
        m_value = screenToValue(d);
    postEvent(wxEVT_SCROLL_THUMBRELEASE);
    Refresh();
}

void OrvSlider::onMouseCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone, so only the drag state ends; the value stays where the last
    // motion put it.
    m_dragState = 0;
    Refresh();
}

void OrvSlider::onMouseWheel(wxMouseEvent& event) {
    // The wheel leaves the value alone and is passed on, so a scrolled window around the slider
    // can use it.
    event.Skip();
}

void OrvSlider::onKeyDown(wxKeyEvent& event) {
    // A small range gives a step of 0, which would make the keys do nothing.
    const int step = std::max(m_spinStep, 1);
    int value = m_value;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_DOWN:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_DOWN:
        value = std::max(m_value - step, m_min);
        break;
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_UP:
        value = std::min(m_value + step, m_max);
        break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        value = m_min;
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        value = m_max;
        break;
    case WXK_TAB:
        // Since the panel receives Tab itself, it has to move the focus on by hand or the keyboard
        // could not leave it.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    default:
        event.Skip();
        return;
    }
    // At the end of the range a key sends no event. A changed value is reported like a finished
    // drag, so one listener serves both.
    if (value == m_value) return;
    m_value = value;
    postEvent(wxEVT_SCROLL_THUMBRELEASE);
    Refresh();
}

void OrvSlider::onFocus(wxFocusEvent& event) {
    event.Skip();
    // Serves gaining and losing the focus, as onPaint draws the mark only while focused.
    Refresh();
}

void OrvSlider::onEnterWindow(wxMouseEvent& event) {
    event.Skip();
    m_pointerInside = true;
    Refresh();
}

void OrvSlider::onLeaveWindow(wxMouseEvent& event) {
    event.Skip();
    m_pointerInside = false;
    Refresh();
}

} // namespace OrvaneWidgets
