#pragma once
// An owner-drawn scroll bar that replaces the native bar of one scrolled window, its target: it follows the
// target's position and sizes through the target's own events and scrolls it when the thumb is dragged or
// the track clicked, and on the wheel over the bar or anywhere over the target.

// wx's weak reference uses the standard type traits without including them.
#include <type_traits>

#include <wx/weakref.h>
#include <wx/window.h>

namespace OrvaneWidgets {

class OrvScrollBar : public wxWindow {
public:
    enum Orientation { Horizontal = 0, Vertical = 1 };
    static const double m_dDefaultCornersRadius;

    OrvScrollBar(wxWindow* parent, Orientation orientation, wxWindow* target, bool bindTargetPaint,
                 wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "scrollBar");
    ~OrvScrollBar() override;

    void setColors(const wxColour& thumb, const wxColour& track);
    void setSpinStep(int step);
    int getScrollBarSize() const;
    void getThumbRect(wxRect& rect) const;
    void updateScroll();
    void updateScroll(int position, int range);
    void shiftThumb(int delta, int base);
    Orientation getOrientation() const { return m_orientation; }
    // Whether a thumb is shown (there is something to scroll).
    bool hasThumb() const { return m_thumbStart != m_thumbEnd; }
    double getScale() const { return m_scale; }

private:
    void onTargetWindowPaint(wxPaintEvent& event);
    void onTargetDestroyed(wxWindowDestroyEvent& event);
    void onScrolledWindowSize(wxSizeEvent& event);
    void onScrolledWindowScrollChanged(wxEvent& event);
    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);
    void onMouseLeftDown(wxMouseEvent& event);
    void onMouseLeftUp(wxMouseEvent& event);
    void onMouseMotion(wxMouseEvent& event);
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onTargetParentMouseWheel(wxMouseEvent& event);
    void onEnterWindow(wxMouseEvent& event);
    void onLeaveWindow(wxMouseEvent& event);

    int axis(const wxPoint& p) const { return m_orientation == Horizontal ? p.x : p.y; }
    int trackLength() const;
    // Lays the thumb out again for the bar's current length: from the target when it scrolls, else from
    // the position and range last set.
    void resync();
    // Scrolls the target by the wheel's step along the bar; false when the wheel turns across the bar or
    // the target has nothing to scroll.
    bool scrollTargetByWheel(wxMouseEvent& event);

    Orientation m_orientation;
    wxWindow* m_target;
    // Where the wheel goes that the toolkit does not hand to the target though the pointer is over it.
    wxWeakRef<wxWindow> m_targetParent;
    bool m_bindTargetPaint;
    int m_viewStart = 0;
    int m_thumbStart = 0;
    int m_thumbEnd = 0;
    int m_trackLength = 0;
    int m_range = 0;
    int m_virtualWidth = 0;
    int m_virtualHeight = 0;
    double m_scale = 1.0;
    bool m_pointerInside = false;
    int m_dragState = 0;
    int m_pressCoordinate = 0;
    int m_thumbStartAtPress = 0;
    wxColour m_thumbColour{40, 40, 40};
    wxColour m_trackColour{60, 60, 60};
    bool m_oldSystem = false;
    int m_spinStep = 0;
    int m_endSize = 0;
};

} // namespace OrvaneWidgets
