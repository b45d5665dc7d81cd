/*
 * Declares two self-painted panels whose setters store state for the next paint event. Only
 * OrvGauge::setValue requests that paint itself; after any other setter the caller has to refresh
 * the window for the change to show.
 */
#pragma once
// The progress bar: a rounded bar over the window background with an optional centred percentage; and a
// panel that shows one bitmap, painted buffered and never erased separately.
#include <wx/bitmap.h>
#include <wx/gauge.h>
#include <wx/panel.h>

namespace OrvaneWidgets {

class OrvGauge : public wxPanel {
public:
    OrvGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxGA_HORIZONTAL,
             const wxValidator& validator = wxDefaultValidator, const wxString& name = "gauge");
    ~OrvGauge() override;

    void setValue(int value);
    int getValue() const { return m_value; }
    int getRange() const { return m_range; }
    void setRange(int range);
    void setGaugeColor(const wxColour& colour) { m_barColour = colour; }
    void showPercentage(bool show) { m_showPercentage = show; }

private:
    void onPaint(wxPaintEvent& event);

    int m_value = 0;
    int m_range;
    int m_vertical;
    wxColour m_barColour{255, 255, 255};
    bool m_showPercentage = false;
};

class OrvStaticBitmap : public wxPanel {
public:
    OrvStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0, const wxString& name = "staticBitmap");
    ~OrvStaticBitmap() override;

    // Leaves the minimum size as the constructor took it from the first bitmap, so a larger
    // picture does not enlarge the panel.
    void setBitmap(const wxBitmap& bitmap) { m_bitmap = bitmap; }
    const wxBitmap& getBitmap() const { return m_bitmap; }
    // The paint handler does nothing but call this: an override has to create its own paint DC and
    // cover the whole client area.
    virtual void paint();

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    wxBitmap m_bitmap;
};

} // namespace OrvaneWidgets
