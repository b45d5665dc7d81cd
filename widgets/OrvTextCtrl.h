#pragma once
// The single-line text control of the dark theme: disabling makes it read-only and shades its background
// instead of greying the window out, so it keeps its focus and events.
#include <wx/textctrl.h>

class wxDC;

namespace OrvaneWidgets {

class OrvTextCtrl : public wxTextCtrl {
public:
    OrvTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);
    ~OrvTextCtrl() override;

    bool Enable(bool enable = true) override;
    bool SetBackgroundColour(const wxColour& colour) override;

    // Lays an opaque background and a white caret under the native text.
    void setCustomPaint(bool on);
    bool customPaint() const { return m_customPaint; }

private:
    void OnPaint(wxPaintEvent& event);

    bool m_customPaint = false;
    bool m_readOnly = false;
    wxColour m_background;
};

// The caret's x in a single-line text control from its alignment style: right-aligned counts back from the
// right edge by the text after the insertion point, centred starts from the centred whole text,
// left-aligned from the left; head is the text before the insertion point.
int caretX(long style, int originX, int clientWidth, int headWidth, int tailWidth, int textWidth);
// Fills the control's client area with its background colour made opaque and, when `caret` holds and
// nothing is selected, draws a white caret at the insertion point; the native text is drawn over it.
void paintBackgroundAndCaret(wxTextCtrl& text, wxDC& dc, bool caret);

} // namespace OrvaneWidgets
