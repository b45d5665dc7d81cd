#pragma once
// The single-line text control of the dark theme: disabling makes it read-only and shades its background
// instead of greying the window out, so it keeps its focus and events.
#include <wx/textctrl.h>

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

} // namespace OrvaneWidgets
