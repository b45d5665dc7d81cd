/*
 * Keeps one float, m_value, in step with a text field and a slider inside a pop-up dialog. User
 * input arrives through OnScroll or applyText, which store the new value, refresh both controls
 * with updateControls and only then report it through postValueChanged. set_value stores and
 * refreshes but does not report. valueAt and fractionOf convert between slider steps and values
 * and have to stay inverses of each other, so a change to one curve needs the matching change in
 * the other.
 */
#include "ui/SliderCtrl.h"

#include "ui/CustomCaretTextCtrl.h"
#include "widgets/OrvSlider.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

SliderCtrl::SliderCtrl(wxWindow* parent, const wxString& label, int sliderWidth, float minimum, float maximum,
                       const std::string& scale, boost::function<void(float const&)> callback)
    : wxDialog(parent, -1, "Slider", wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxWANTS_CHARS,
               "dialog"),
      m_callback(std::move(callback)), m_min(minimum), m_max(maximum), m_scale(scale) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_label = new wxStaticText(this, wxID_ANY, label);
    m_label->Wrap(-1);
    sizer->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    m_text =
        new CustomCaretTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(80, -1),
                                wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    sizer->Add(m_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    m_slider = new OrvaneWidgets::OrvSlider(this, wxID_ANY, 0, 0, kSteps, wxDefaultPosition,
                                            wxSize(sliderWidth, 20), wxSL_HORIZONTAL);
    sizer->Add(m_slider, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);

    // Must come after the three children exist, because the override below dereferences all of
    // them.
    SetBackgroundColour(wxColour(33, 33, 33));
    m_label->SetForegroundColour(wxColour(200, 200, 200));
    m_label->SetFont(heavyFont());
    m_text->SetFont(normalFont());
    m_text->SetForegroundColour(wxColour(220, 220, 220));
    m_slider->setThumbType(OrvaneWidgets::OrvSlider::ThumbRoundedRectangle);
    m_slider->setSpinStep(5);

    Bind(wxEVT_ACTIVATE, &SliderCtrl::OnActivate, this);
    m_slider->Bind(wxEVT_SCROLL_THUMBTRACK, &SliderCtrl::OnScroll, this);
    m_slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &SliderCtrl::OnScroll, this);
    m_slider->Bind(wxEVT_SCROLL_CHANGED, &SliderCtrl::OnScroll, this);
    m_text->Bind(wxEVT_KILL_FOCUS, &SliderCtrl::OnTextKillFocus, this);
    m_text->Bind(wxEVT_TEXT_ENTER, &SliderCtrl::OnTextEnter, this);
    // The dialog owns the timer's events, and the timer repeats every 500 ms from construction
    // until the destructor stops it, even while the dialog is hidden.
    m_hideTimer.reset(new wxTimer(this));
    Bind(wxEVT_TIMER, &SliderCtrl::OnTimer, this);
    m_hideTimer->Start(500);
    updateControls();
}

SliderCtrl::~SliderCtrl() {
    m_hideTimer->Stop();
}

const wxFont& SliderCtrl::heavyFont() {
    // Built on the first call, not during static initialisation, when wxWidgets is not yet ready
    // to create fonts.
    static const wxFont font(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                             "MS Shell Dlg 2", wxFONTENCODING_DEFAULT);
    return font;
}

const wxFont& SliderCtrl::normalFont() {
    static const wxFont font(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                             "MS Shell Dlg 2", wxFONTENCODING_DEFAULT);
    return font;
}

float SliderCtrl::valueAt(int position, float minimum, float maximum, float exponent,
                          const std::string& scale) {
    const float t = float(position) / float(kSteps);
    if (scale == "linear") return t * (maximum - minimum) + minimum;
    // With a range of 0 to 1 and exponent 5, position 128 gives t of about 0.502 and a value of
    // about 0.032, so half the travel covers only the lowest 3% of the range.
    if (scale == "log")
        return position == 0 ? minimum : minimum + (maximum - minimum) * std::pow(t, exponent);
    // NaN marks an unknown scale; OnScroll tests for it and keeps the old value.
    return std::nanf("");
}

double SliderCtrl::fractionOf(float value, float minimum, float maximum, float exponent,
                              const std::string& scale) {
    // An empty range would otherwise divide by zero.
    if (maximum == minimum) return 0.0;
    const double linear = (double(value) - minimum) / (double(maximum) - minimum);
    if (scale == "linear") return linear;
    // Takes the exponent-th root, undoing the power in valueAt: 0.03125 with exponent 5 gives 0.5.
    // Values at or below the minimum have no usable logarithm and map to 0.
    if (scale == "log") return linear > 0.0 ? std::exp(std::log(linear) / exponent) : 0.0;
    return 0.0;
}

// Does not clamp and does not invoke the callback, so a callback may call it without triggering
// itself again.
void SliderCtrl::set_value(float value) {
    m_value = value;
    updateControls();
}

void SliderCtrl::postValueChanged() {
    if (m_callback) m_callback(m_value);
}

void SliderCtrl::updateControls() {
    const double t = fractionOf(m_value, m_min, m_max, m_exponent, m_scale);
    // An out-of-range value pins the slider to an end while the text still shows the real number.
    // The step is truncated: 5 in a linear range of 0 to 10 gives 127.5, hence step 127.
    const double position = std::max(0.0, std::min(double(kSteps), double(kSteps) * t));
    m_slider->setValue(int(position));
    m_text->ChangeValue(wxString::Format(float_format(m_value), m_value));
}

bool SliderCtrl::SetBackgroundColour(const wxColour& colour) {
    m_label->SetBackgroundColour(colour);
    m_text->SetBackgroundColour(colour);
    // Channels below 20 wrap around, as 8-bit arithmetic does.
    const wxColour darker((unsigned char)(colour.Red() - 20), (unsigned char)(colour.Green() - 20),
                          (unsigned char)(colour.Blue() - 20));
    m_slider->setColors(wxColour(70, 70, 70), darker);
    return wxDialog::SetBackgroundColour(colour);
}

void SliderCtrl::OnScroll(wxScrollEvent& event) {
    event.Skip();
    const float value = valueAt(m_slider->getValue(), m_min, m_max, m_exponent, m_scale);
    // Three scroll events lead here, so one that leaves the value unchanged is dropped before the
    // callback.
    if (std::isnan(value) || value == m_value) return;
    m_value = value;
    updateControls();
    postValueChanged();
}

void SliderCtrl::applyText() {
    double typed = 0.0;
    // NaN needs its own test: it parses as a number, and the clamp below would turn it into m_max
    // because every comparison with it is false.
    if (!m_text->GetValue().Strip(wxString::both).ToCDouble(&typed) || std::isnan(typed)) {
        updateControls();
        return;
    }
    const float value = float(std::max(double(m_min), std::min(double(m_max), typed)));
    if (value == m_value) return;
    m_value = value;
    updateControls();
    postValueChanged();
}

void SliderCtrl::OnTextKillFocus(wxFocusEvent& event) {
    event.Skip();
    applyText();
}

void SliderCtrl::OnTextEnter(wxCommandEvent& event) {
    event.Skip();
    applyText();
    m_text->SelectAll();
}

void SliderCtrl::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) Hide();
}

void SliderCtrl::OnTimer(wxTimerEvent& event) {
    event.Skip();
    // Catches a dialog that is inactive without OnActivate having hidden it. The handler is bound
    // for any timer id, hence the check that the event comes from this timer.
    if (&event.GetTimer() == m_hideTimer.get() && !IsActive()) Hide();
}

wxString float_format(float value) {
    if (value == 0.0f || value == 1.0f) return "%2.1f";
    // Aims at about four significant digits: 0.05 has a log10 of -1.3, truncated to -1, giving 4
    // decimals and "0.0500"; 250 gives 1 decimal and "250.0".
    int precision = 3 - int(std::log10(std::max(1e-9f, std::fabs(value))));
    if (precision <= 0) precision = 1;
    // Very small numbers stop at six decimals: 0.00002 would ask for 7.
    if (precision > 6) precision = 6;
    return wxString::Format("%%.%d%c", precision, value > 100000.0f ? 'e' : 'f');
}
