#pragma once
// The owner-drawn slider: a thin track, an optional label above it, optional spin areas at both ends and a
// thumb. It reports changes with the standard scroll events, so handlers written for a native slider work.
#include "widgets/OrvClock.h"

#include <wx/panel.h>
#include <wx/slider.h>

namespace OrvaneWidgets {

class OrvSlider : public wxPanel {
public:
    enum ThumbType { ThumbPointer = 0, ThumbPointerLowered = 1, ThumbEllipse = 2, ThumbRoundedRectangle = 3 };

    OrvSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
              const wxString& name = "slider");
    ~OrvSlider() override;

    void setValue(int value);
    int getValue() const { return m_value; }
    int getMin() const { return m_min; }
    int getMax() const { return m_max; }

    void setColors(const wxColour& thumb, const wxColour& track);
    void setUseTransparency(bool use);
    void setThumbType(ThumbType type);
    void setThumbSize(const wxSize& size);
    void setSpinControlSize(int size);
    void setSpinStep(int step);
    void setLabel(const wxString& label);
    int getSpinControlSize() const { return m_spinControlSize; }
    int getSpinStep() const { return m_spinStep; }
    wxSize getThumbSize() const { return m_thumbSize; }

    int screenExtents() const;
    int valueToScreen(int value) const;
    int screenToValue(int position) const;
    void getThumbRect(wxRect& rect) const;
    void postEvent(wxEventType type);

private:
    void onPaint(wxPaintEvent& event);
    void onMouseLeftDown(wxMouseEvent& event);
    void onMouseLeftUp(wxMouseEvent& event);
    void onMouseMotion(wxMouseEvent& event);
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onEnterWindow(wxMouseEvent& event);
    void onLeaveWindow(wxMouseEvent& event);
    // The arrow keys move the value by the step, Home and End to the ends; Tab moves the focus on.
    void onKeyDown(wxKeyEvent& event);
    void onFocus(wxFocusEvent& event);

    int axis(const wxPoint& p) const { return m_vertical ? p.y : p.x; }
    int cross(const wxPoint& p) const { return m_vertical ? p.x : p.y; }
    int axisLength() const;
    // The end of the axis the thumb never enters: the spin area and a gap after it.
    int trackMargin() const;
    int crossLength() const;

    int m_value;
    int m_min;
    int m_max;
    int m_vertical;
    bool m_pointerInside = false;
    int m_dragState = 0;
    int m_pressCoordinate = 0;
    int m_thumbAtPress = 0;
    wxColour m_thumbColour{100, 100, 100};
    wxColour m_trackColour{30, 30, 30};
    ThumbType m_thumbType = ThumbPointer;
    wxSize m_thumbSize{10, 10};
    bool m_useTransparency = false;
    int m_spinStep;
    int m_spinControlSize = 0;
    std::int64_t m_lastTrackEvent = kNoTime;
    wxString m_label;
};

} // namespace OrvaneWidgets
