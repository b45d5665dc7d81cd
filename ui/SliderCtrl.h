#pragma once
// A small borderless pop-up that edits one number: a label, a text field and a themed slider in one row.
// The slider runs linearly or on a power curve that gives the low end of the range more travel ("log");
// every change is reported through the callback, and the pop-up hides once it is no longer active.

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/timer.h>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

class CustomCaretTextCtrl;
class wxStaticText;

namespace OrvaneWidgets {
class OrvSlider;
}

class SliderCtrl : public wxDialog {
public:
    static constexpr int kSteps = 255;

    SliderCtrl(wxWindow* parent, const wxString& label, int sliderWidth, float minimum, float maximum,
               const std::string& scale, boost::function<void(float const&)> callback);
    ~SliderCtrl() override;

    void set_value(float value);
    float value() const { return m_value; }
    void postValueChanged();
    void updateControls();
    bool SetBackgroundColour(const wxColour& colour) override;

    // The slider's value for a slider position (0..255) and the fraction of the travel for a value; a
    // scale other than "linear" or "log" leaves the value alone and the slider at 0.
    static float valueAt(int position, float minimum, float maximum, float exponent,
                         const std::string& scale);
    static double fractionOf(float value, float minimum, float maximum, float exponent,
                             const std::string& scale);

    // The label's and the text field's fonts (the same 12-point face).
    static const wxFont& heavyFont();
    static const wxFont& normalFont();

    wxStaticText* label() const { return m_label; }
    CustomCaretTextCtrl* text() const { return m_text; }
    OrvaneWidgets::OrvSlider* slider() const { return m_slider; }
    wxTimer* hideTimer() const { return m_hideTimer.get(); }

private:
    void OnScroll(wxScrollEvent& event);
    void OnTextKillFocus(wxFocusEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnTimer(wxTimerEvent& event);
    // Takes the typed number, clamped to the range; anything that is not a number shows the value again.
    void applyText();

    wxStaticText* m_label = nullptr;
    CustomCaretTextCtrl* m_text = nullptr;
    OrvaneWidgets::OrvSlider* m_slider = nullptr;
    boost::function<void(float const&)> m_callback;
    float m_min;
    float m_max;
    float m_exponent = 5.0f;
    std::string m_scale;
    float m_value = 0.0f;
    boost::shared_ptr<wxTimer> m_hideTimer;
};

// The printf format a value is shown with: more decimals for small values, exponent form above 100000.
wxString float_format(float value);
