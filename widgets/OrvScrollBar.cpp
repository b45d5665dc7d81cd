/*
 * Turns the scroll state of a target window into a thumb rectangle, and mouse input on the bar
 * back into scrolling of the target. Target events, the bar's own resizing and a paint that finds
 * the layout stale lead to updateScroll, which places the thumb and asks for a repaint. Both
 * directions share m_scale, the content pixels per thumb pixel: updateScroll sets it and
 * shiftThumb reads it, so a layout has to come before a drag. With no target, the thumb is laid
 * out from the position and range passed to updateScroll. The target may die first, so m_target is
 * cleared then and tested before use.
 */
#include "widgets/OrvScrollBar.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <array>
#include <cmath>
#include <memory>

namespace OrvaneWidgets {

// A negative radius tells onPaint to derive the rounding from the thumb's size; zero or more would
// be used as it stands.
const double OrvScrollBar::m_dDefaultCornersRadius = -1.0;

namespace {
// Least thumb length in pixels, so that very long content still leaves something to grab.
constexpr int kMinimumThumb = 40;

// The target's own scrolling that the bar follows; bound and unbound together. Built on first use, after
// the library has made its event types.
const std::array<wxEventType, 7>& followedScrollEvents() {
    static const std::array<wxEventType, 7> events{
        wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
        wxEVT_SCROLLWIN_PAGEDOWN,   wxEVT_SCROLLWIN_TOP,    wxEVT_SCROLLWIN_BOTTOM};
    return events;
}

// Gives null for a null window and for one that does not scroll, so callers test the result
// instead of the window.
wxScrollHelperBase* scrolled(wxWindow* window) {
    return dynamic_cast<wxScrollHelperBase*>(window);
}
} // namespace

OrvScrollBar::OrvScrollBar(wxWindow* parent, Orientation orientation, wxWindow* target, bool bindTargetPaint,
                           wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxWindow(parent, id, pos, size, style, name), m_orientation(orientation), m_target(target),
      m_bindTargetPaint(bindTargetPaint) {
    // Scrolled by the mouse only; the keyboard scrolls its target itself.
    SetCanFocus(false);
    if (wxScrollHelperBase* helper = scrolled(target)) {
        helper->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
        // The window that scrolls can differ from the one holding the helper, so the paint handler
        // goes on GetTargetWindow(). The destructor has to unbind from the same window.
        if (bindTargetPaint)
            helper->GetTargetWindow()->Bind(wxEVT_PAINT, &OrvScrollBar::onTargetWindowPaint, this);
    }
    if (target) {
        // Windows are destroyed in child order, so the target may go first; the bar then lets it be.
        target->Bind(wxEVT_DESTROY, &OrvScrollBar::onTargetDestroyed, this);
        target->Bind(wxEVT_SIZE, &OrvScrollBar::onScrolledWindowSize, this);
        for (wxEventType type : followedScrollEvents())
            target->Bind(type, &OrvScrollBar::onScrolledWindowScrollChanged, this);
        // With the native bars hidden, GTK keeps windows of its own over parts of the target (its overlay
        // scroll indicators, over a list's row ends) and passes their wheel to the target's parent.
        m_targetParent = target->GetParent();
        if (m_targetParent)
            m_targetParent->Bind(wxEVT_MOUSEWHEEL, &OrvScrollBar::onTargetParentMouseWheel, this);
    }
    // The bar is repainted on each scroll step and hover change; buffering keeps that from
    // flickering.
    SetDoubleBuffered(true);
    // The opaque drawing path serves systems without translucent drawing; GTK has it everywhere.
    m_oldSystem = false;
    Bind(wxEVT_PAINT, &OrvScrollBar::onPaint, this);
    Bind(wxEVT_SIZE, &OrvScrollBar::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &OrvScrollBar::onMouseLeftDown, this);
    Bind(wxEVT_LEFT_UP, &OrvScrollBar::onMouseLeftUp, this);
    Bind(wxEVT_MOTION, &OrvScrollBar::onMouseMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &OrvScrollBar::onMouseCaptureLost, this);
    Bind(wxEVT_MOUSEWHEEL, &OrvScrollBar::onMouseWheel, this);
    Bind(wxEVT_ENTER_WINDOW, &OrvScrollBar::onEnterWindow, this);
    Bind(wxEVT_LEAVE_WINDOW, &OrvScrollBar::onLeaveWindow, this);
}

OrvScrollBar::~OrvScrollBar() {
    // wxWidgets requires a window to give up the mouse capture before it is destroyed.
    if (HasCapture()) ReleaseMouse();
    // The target outlives the bar; its bindings to the bar go with the bar.
    if (wxScrollHelperBase* helper = scrolled(m_target))
        if (m_bindTargetPaint)
            helper->GetTargetWindow()->Unbind(wxEVT_PAINT, &OrvScrollBar::onTargetWindowPaint, this);
    // Null when the target was destroyed first; its bindings went with it, and nothing is left to
    // unbind.
    if (m_target) {
        m_target->Unbind(wxEVT_DESTROY, &OrvScrollBar::onTargetDestroyed, this);
        m_target->Unbind(wxEVT_SIZE, &OrvScrollBar::onScrolledWindowSize, this);
        for (wxEventType type : followedScrollEvents())
            m_target->Unbind(type, &OrvScrollBar::onScrolledWindowScrollChanged, this);
    }
    // The weak reference turns null by itself when the parent is destroyed, so no destroy handler
    // is needed for it.
    if (m_targetParent)
        m_targetParent->Unbind(wxEVT_MOUSEWHEEL, &OrvScrollBar::onTargetParentMouseWheel, this);
}

void OrvScrollBar::setColors(const wxColour& thumb, const wxColour& track) {
    // A palette slot left unset keeps the bar's own colour rather than drawing with no colour at all.
    if (thumb.IsOk()) m_thumbColour = thumb;
    if (track.IsOk()) m_trackColour = track;
}

// A positive step reserves 5 pixels at each end of the track; a later step of zero keeps that
// reserve. The thumb moves only at the next layout, as nothing is repainted here.
void OrvScrollBar::setSpinStep(int step) {
    m_spinStep = step;
    if (step > 0) m_endSize = 5;
}

int OrvScrollBar::trackLength() const {
    const wxSize s = GetClientSize();
    return m_orientation == Vertical ? s.y - 2 * m_endSize : s.x;
}

int OrvScrollBar::getScrollBarSize() const {
    return trackLength();
}

// The thumb spans the bar's width less one pixel. Without a thumb, start and end are equal and the
// rectangle has no length, so callers check hasThumb() before drawing or hit-testing.
void OrvScrollBar::getThumbRect(wxRect& rect) const {
    const wxPoint o = GetClientAreaOrigin();
    const wxSize s = GetClientSize();
    if (m_orientation == Horizontal)
        rect = wxRect(m_thumbStart, o.y, m_thumbEnd - m_thumbStart, s.y - 1);
    else
        rect = wxRect(o.x, m_thumbStart, s.x - 1, m_thumbEnd - m_thumbStart);
}

// Reads position and range from the target. It returns without any change when the target is null
// or does not scroll; the overload with arguments then has to be called instead.
void OrvScrollBar::updateScroll() {
    wxScrollHelperBase* helper = scrolled(m_target);
    if (!helper) return;
    wxWindow* window = helper->GetTargetWindow();
    int startX = 0, startY = 0, unitX = 0, unitY = 0;
    helper->GetViewStart(&startX, &startY);
    helper->GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxSize virtualSize = window->GetVirtualSize();
    // The virtual size and view start are kept as a record of what this layout was made from.
    // onPaint compares them with the target's current values, and onTargetWindowPaint sizes the
    // sizer from them.
    m_virtualWidth = virtualSize.x;
    m_virtualHeight = virtualSize.y;
    const bool horizontal = m_orientation == Horizontal;
    m_viewStart = horizontal ? startX : startY;
    // The view start counts scroll units while the range is in pixels, so it is converted: unit 10
    // at view start 50 is position 500.
    const int position = m_viewStart * (horizontal ? unitX : unitY);
    const int range = horizontal ? virtualSize.x - window->GetSize().x : virtualSize.y - window->GetSize().y;
    updateScroll(position, range);
}

// Maps a pixel position within the range to a thumb. With a track of 200 and no end reserve, a
// range of 100 gives a thumb of 100 and scale 1. A range of 1000 would leave no thumb at all, so
// the minimum of 40 applies: travel is 160, scale 6.25, and position 500 puts the thumb at 80 to
// 119.
void OrvScrollBar::updateScroll(int position, int range) {
    const int T = trackLength();
    m_trackLength = T;
    m_range = range;
    if (range > 0) {
        const int thumb = std::max(T - range, kMinimumThumb);
        const int travel = T - thumb;
        // A thumb as long as the track has no travel; scale 1 avoids the division by zero and the
        // thumb stays at the start.
        m_scale = travel != 0 ? static_cast<double>(range) / travel : 1.0;
        m_thumbStart = travel != 0 ? static_cast<int>(position / m_scale) + m_endSize : m_endSize;
        m_thumbEnd = std::min(m_thumbStart + thumb, T - m_endSize) - 1;
    } else {
        // Equal ends mean "no thumb", which is what hasThumb() tests. A range of zero or less is
        // content that fits.
        m_thumbStart = m_thumbEnd = 0;
    }
    Refresh();
}

void OrvScrollBar::resync() {
    if (scrolled(m_target))
        updateScroll();
    else if (!m_target)
        updateScroll(static_cast<int>(m_thumbStart * m_scale), m_range);
}

// Moves the thumb to base plus delta, keeps it inside the bar without changing its length, then
// scrolls the target to match. A drag passes the thumb start at the press as base, paging passes
// the current one.
void OrvScrollBar::shiftThumb(int delta, int base) {
    const wxSize s = GetClientSize();
    const int limit = m_orientation == Vertical ? s.y - 1 : s.x;
    const int length = m_thumbEnd - m_thumbStart;
    int start = std::max(base + delta, 0);
    if (start + length > limit) start = limit - length;
    m_thumbStart = start;
    m_thumbEnd = start + length;
    if (wxScrollHelperBase* helper = scrolled(m_target)) {
        int unitX = 0, unitY = 0, x = 0, y = 0;
        helper->GetScrollPixelsPerUnit(&unitX, &unitY);
        helper->GetViewStart(&x, &y);
        const int unit = m_orientation == Horizontal ? unitX : unitY;
        // A unit of zero means the target does not scroll along this axis, and it would be divided
        // by below.
        if (unit > 0) {
            // Rounding up makes up for the truncation in updateScroll. With unit 10 and scale
            // 6.25, view 3 is position 30 and thumb start 4; back again, 4 / 10 * 6.25 is 2.5,
            // which rounds up to 3, where truncation would drift to 2.
            const int view = static_cast<int>(std::ceil(static_cast<double>(start) / unit * m_scale));
            if (m_orientation == Horizontal)
                x = view;
            else
                y = view;
            // The other axis keeps the view start read above, so a horizontal bar never moves the
            // target vertically.
            helper->Scroll(x, y);
        }
    }
    // With the target's paint bound, its repaint after scrolling refreshes the bar. Otherwise the
    // bar repaints itself, at once, so the thumb keeps up with the pointer.
    if (!m_bindTargetPaint) {
        Refresh();
        Update();
    }
}

void OrvScrollBar::onTargetWindowPaint(wxPaintEvent& event) {
    event.Skip();
    // Deferred until the target's paint is over. A call still queued when the bar is destroyed is
    // dropped with it, so the captured pointer does not outlive the bar.
    CallAfter([this] { Refresh(true, nullptr); });
    wxScrollHelperBase* helper = scrolled(m_target);
    if (!helper) return;
    wxWindow* window = helper->GetTargetWindow();
    wxSizer* sizer = window->GetSizer();
    if (!sizer) return;
    const wxSize stored(m_virtualWidth, m_virtualHeight);
    // The target's sizer is laid over the whole virtual size, shifted by the scrolled distance:
    // scrolled down 50 pixels, its origin is (0, -50). The comparison avoids a new layout on every
    // paint.
    if (sizer->GetSize() != stored) sizer->SetDimension(helper->CalcScrolledPosition(wxPoint(0, 0)), stored);
}

void OrvScrollBar::onTargetDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events of child windows travel up to the target as well, so only the one sent by the
    // target itself clears the pointer.
    if (event.GetEventObject() == m_target) m_target = nullptr;
}

void OrvScrollBar::onScrolledWindowSize(wxSizeEvent& event) {
    event.Skip();
    updateScroll();
}

void OrvScrollBar::onSize(wxSizeEvent& event) {
    event.Skip();
    // A sizer may lay the bar out after its target: the thumb then follows the bar's own new length.
    resync();
}

void OrvScrollBar::onScrolledWindowScrollChanged(wxEvent& event) {
    event.Skip();
    // The target scrolls in its default handler, after this one; read its position once it has.
    CallAfter([this] { updateScroll(); });
}

void OrvScrollBar::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (wxScrollHelperBase* helper = scrolled(m_target)) {
        int x = 0, y = 0;
        helper->GetViewStart(&x, &y);
        const wxSize virtualSize = helper->GetTargetWindow()->GetVirtualSize();
        // Scrolling by a direct call need not send an event the bar follows, so the values of the
        // last layout are compared here. updateScroll requests one more paint; by then the values
        // match and the requests stop.
        if ((m_orientation == Horizontal ? x : y) != m_viewStart || virtualSize.x != m_virtualWidth ||
            virtualSize.y != m_virtualHeight || trackLength() != m_trackLength)
            updateScroll();
    } else if (!m_target && trackLength() != m_trackLength) {
        resync();
    }
    const wxPoint o = GetClientAreaOrigin();
    const double W = GetClientSize().x, H = GetClientSize().y, P = m_endSize;
    // Faint when idle, opaque while dragging or with the pointer over a bar that has a thumb. A
    // drag stays opaque when the pointer strays outside.
    const unsigned char alpha = ((m_pointerInside && hasThumb()) || m_dragState) ? 255 : 100;
    const wxColour B = GetBackgroundColour();
    wxColour thumb(m_thumbColour.Red(), m_thumbColour.Green(), m_thumbColour.Blue(), alpha);
    wxColour track(m_trackColour.Red(), m_trackColour.Green(), m_trackColour.Blue(), alpha);
    // Without translucency the same look is mixed by hand against the background: at alpha 100 a
    // thumb channel of 40 over 240 comes out near 162.
    if (m_oldSystem) {
        const double w = alpha / 255.0;
        thumb = wxColour(wxColour::AlphaBlend(m_thumbColour.Red(), B.Red(), w),
                         wxColour::AlphaBlend(m_thumbColour.Green(), B.Green(), w),
                         wxColour::AlphaBlend(m_thumbColour.Blue(), B.Blue(), w));
        track = wxColour(wxColour::AlphaBlend(m_trackColour.Red(), B.Red(), w),
                         wxColour::AlphaBlend(m_trackColour.Green(), B.Green(), w),
                         wxColour::AlphaBlend(m_trackColour.Blue(), B.Blue(), w));
    }
    double tx, ty, tw, th;
    if (m_orientation == Horizontal) {
        tx = o.x + P, ty = o.y + (H - 1) / 2 - 1, tw = W - 2 * P, th = 2;
    } else {
        tx = o.x + (W - 1) / 2 - 1, ty = o.y + P, tw = 2, th = H - P;
    }
    wxRect r;
    getThumbRect(r);
    if (m_orientation == Horizontal) r.width -= 1;
    // A quarter of the shorter side: a vertical bar 9 wide has a thumb 8 wide and a radius of 2.
    const double radius =
        m_dDefaultCornersRadius >= 0 ? m_dDefaultCornersRadius : std::min(r.width / 4.0, r.height / 4.0);
    // Plain DC drawing below serves both the opaque path and a failure to create the context.
    std::unique_ptr<wxGraphicsContext> gc(m_oldSystem ? nullptr : wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(track));
        gc->DrawRectangle(tx, ty, tw, th);
        if (hasThumb()) {
            gc->SetBrush(wxBrush(thumb));
            gc->DrawRoundedRectangle(r.x, r.y, r.width, r.height, radius);
        }
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(track));
        dc.DrawRectangle(static_cast<int>(tx), static_cast<int>(ty), static_cast<int>(tw),
                         static_cast<int>(th));
        if (hasThumb()) {
            dc.SetBrush(wxBrush(thumb));
            dc.DrawRoundedRectangle(r, radius);
        }
    }
}

// A press on the thumb starts a drag and captures the mouse, so motion outside the bar still
// arrives. A press elsewhere does nothing until the button is released.
void OrvScrollBar::onMouseLeftDown(wxMouseEvent& event) {
    event.Skip();
    const int m = axis(event.GetPosition());
    wxRect r;
    getThumbRect(r);
    const int start = m_orientation == Horizontal ? r.x : r.y;
    const int end = start + (m_orientation == Horizontal ? r.width : r.height);
    if (hasThumb() && start <= m && m <= end - 1) {
        m_dragState = 1;
        m_pressCoordinate = m;
        m_thumbStartAtPress = m_thumbStart;
        if (!HasCapture()) CaptureMouse();
    }
}

void OrvScrollBar::onMouseMotion(wxMouseEvent& event) {
    event.Skip();
    // Measured from the press and not from the last motion, so a pointer that overshoots the end
    // and returns finds the thumb under it again.
    if (m_dragState) shiftThumb(axis(event.GetPosition()) - m_pressCoordinate, m_thumbStartAtPress);
}

// Ends a drag, or pages by one thumb length towards the click: a thumb of 40 at scale 6.25 moves
// the content by about 250 pixels.
void OrvScrollBar::onMouseLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (m_dragState) {
        if (HasCapture()) ReleaseMouse();
        m_dragState = 0;
        Refresh();
        return;
    }
    // Content that fits has no thumb and nothing to page through.
    if (!hasThumb()) return;
    const int length = m_thumbEnd - m_thumbStart;
    if (m_thumbStart < axis(event.GetPosition()))
        shiftThumb(length, m_thumbStart);
    else
        shiftThumb(-length, m_thumbStart);
}

// wxWidgets requires this handler of a window that captures the mouse. The capture is already
// gone, so it must not be released again.
void OrvScrollBar::onMouseCaptureLost(wxMouseCaptureLostEvent&) {
    m_dragState = 0;
    Refresh();
}

bool OrvScrollBar::scrollTargetByWheel(wxMouseEvent& event) {
    wxScrollHelperBase* helper = scrolled(m_target);
    const bool vertical = event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL;
    if (!helper || vertical != (m_orientation == Vertical)) return false;
    // Refreshes m_range first, since the content may have changed since the last layout.
    updateScroll();
    if (m_range <= 0) return false;
    // The target's own wheel handling: the toolkit's step of a few units, partial turns kept for the next.
    helper->HandleOnMouseWheel(event);
    updateScroll();
    return true;
}

void OrvScrollBar::onMouseWheel(wxMouseEvent& event) {
    // A wheel turn that was not used is skipped so that other handlers can have it.
    if (!scrollTargetByWheel(event)) event.Skip();
}

void OrvScrollBar::onTargetParentMouseWheel(wxMouseEvent& event) {
    // The event's position is that of whichever window the toolkit found; the pointer says where it is.
    const bool overTarget =
        m_target && m_target->IsShownOnScreen() && m_target->GetScreenRect().Contains(wxGetMousePosition());
    if (!overTarget || !scrollTargetByWheel(event)) event.Skip();
}

void OrvScrollBar::onEnterWindow(wxMouseEvent& event) {
    event.Skip();
    m_pointerInside = true;
    Refresh();
}

void OrvScrollBar::onLeaveWindow(wxMouseEvent& event) {
    event.Skip();
    m_pointerInside = false;
    Refresh();
}

} // namespace OrvaneWidgets
