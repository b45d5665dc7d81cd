#pragma once
// The owner-drawn check box: a rounded box whose inner square shows the state, and an optional label. A
// click toggles it and queues the same command event as the native check box.
#include <wx/window.h>

namespace OrvaneWidgets {

class OrvCheckBox : public wxWindow {
public:
    OrvCheckBox(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = "checkBox");
    ~OrvCheckBox() override;

    void setValue(bool value);
    bool getValue() const { return m_value; }
    void setGraphicLayout(const wxColour& enabledBox, const wxColour& disabledBox);
    int getBoxSize() const;

    wxSize GetMinSize() const override;
    bool Enable(bool enable = true) override;

private:
    void onPaint(wxPaintEvent& event);
    void onLeftUp(wxMouseEvent& event);
    // Space toggles the box as a click does.
    void onKeyDown(wxKeyEvent& event);
    void toggle();

    wxColour m_enabledBox;
    wxColour m_disabledBox;
    bool m_value = false;
    wxString m_label;
};

} // namespace OrvaneWidgets
