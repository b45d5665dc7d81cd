/*
 * Turns numeric descriptors into a text field with an optional slider, unit label and button, and
 * keeps text, slider and stored value in step. An edit in the field goes through commit(), which
 * normalises the text, rewrites the field and calls changed(); the int, float and double classes
 * read the field back there into m_value before the base class is told. A slider move writes the
 * field first and then takes the same changed() path, so the text is the source of each user
 * change. A value from the program comes in through set(), which updates the display without
 * calling changed(). m_text holds the last text the code displayed and lets commit() ignore a
 * field that was not edited.
 */
#include "panels/NumericDescriptorGUI.h"

#include "panels/Theming.h"
#include "panels/ValuesProcessor.h"
#include "params/UnitsManager.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace OrvaneWidgets {

namespace {

template <class T> T saturate(double v);
template <> float saturate<float>(double v) {
    // A NaN fails both comparisons and passes through as a float NaN.
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}
template <> double saturate<double>(double v) {
    return v;
}
template <> int saturate<int>(double v) {
    // Converting NaN or an out-of-range double to int is undefined, so these cases are settled
    // before the cast. 3e9 gives INT_MAX, while 2.9 and -2.9 lose their fraction and give 2 and
    // -2.
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// The key's number as a float; 0 when absent or not a number.
float fparam(const char* key, const kt::parameter_map_t& descriptor) {
    float value = 0.0f;
    kt::get_param(key, descriptor, value);
    return value;
}

} // namespace

NumericDescriptorGUI::NumericDescriptorGUI(const kt::parameter_map_t& descriptor,
                                           change_callback_t changeCallback, button_callback_t buttonCallback,
                                           units_ptr_t units, int alternative, bool labelRight)
    : StringDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative, labelRight) {}

void NumericDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                     const ParamDescriptorGUIStyle& style, int row, int column,
                                     bool delayed) {
    // The button name is blanked while the base class builds its controls and put back afterwards,
    // so that the button is made at the end, behind the slider and unit. A descriptor without the
    // key ends up with an empty one.
    std::wstring button;
    kt::get_param("callback_button", m_descriptor, button);
    m_descriptor["callback_button"] = std::wstring();
    std::string controlType;
    kt::get_param("control_type", m_descriptor, controlType);
    StringDescriptorGUI::createGUI(parent, sizer, style, row, column, delayed);
    disconnectEvents();
    m_descriptor["callback_button"] = button;

    // Bound after disconnectEvents(), so that call cannot take these handlers away.
    m_textCtrl->Bind(wxEVT_TEXT_ENTER, &NumericDescriptorGUI::OnTextEnter, this);
    m_textCtrl->Bind(wxEVT_KILL_FOCUS, &NumericDescriptorGUI::OnKillFocus, this);
    bool updateOnText = false;
    kt::get_param("update_on_text", m_descriptor, updateOnText);
    // Here each keystroke commits. The code writes to the field with ChangeValue, which sends no
    // wxEVT_TEXT, so its own updates do not come back as edits.
    if (updateOnText) m_textCtrl->Bind(wxEVT_TEXT, &NumericDescriptorGUI::OnTextEnter, this);

    const theme_ptr_t theme = getTheme();
    if (controlType == "slider") {
        int width = -1;
        kt::get_param("slider_size", m_descriptor, width);
        m_slider = createSlider(theme, parent, width, m_themedSlider);
        // The themed slider reports through scroll events and its handler asks the control for the
        // position; the native one carries the position in its event.
        if (m_themedSlider) {
            m_slider->Bind(wxEVT_SCROLL_THUMBTRACK, &NumericDescriptorGUI::OnCustomSliderUpdated, this);
            m_slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &NumericDescriptorGUI::OnCustomSliderUpdated, this);
            m_slider->Bind(wxEVT_SCROLL_CHANGED, &NumericDescriptorGUI::OnCustomSliderUpdated, this);
        } else {
            m_slider->Bind(wxEVT_SLIDER, &NumericDescriptorGUI::OnSliderUpdated, this);
        }
        if (m_rowSizer)
            m_rowSizer->Add(m_slider, 0, consistentFlags(m_rowSizer, wxEXPAND | wxALIGN_CENTER),
                            style.m_border);
        else
            addToGrid(sizer, m_slider, row, column + kSliderColumn, wxGBSpan(1, kRowColumns - kSliderColumn),
                      wxEXPAND | wxALIGN_CENTER, style.m_border);
    }
    m_usedRows = 1;

    std::wstring unit;
    if (kt::get_param("unit", m_descriptor, unit) && !unit.empty()) {
        // Without a units manager the descriptor's unit is shown as it stands.
        const std::wstring text = m_units ? m_units->getCurrentUnit(unit) : unit;
        wxSize size;
        getSize(m_descriptor, "unit_size", size, theme);
        // The label starts above the visible area and stays out of sight until the sizer places
        // it.
        m_unitLabel =
            new wxStaticText(parent, wxID_ANY, wxString(text), wxPoint(0, -100), size, 0, "staticText");
        const int flags = wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM;
        if (m_rowSizer)
            m_rowSizer->Add(m_unitLabel, 0, consistentFlags(m_rowSizer, flags), style.m_border);
        else if (m_slider)
            // Twice the border keeps a unit such as the degree sign off the slider's arrow.
            addToGrid(sizer, m_unitLabel, row, column + m_usedCols, wxGBSpan(1, 1),
                      wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * style.m_border);
        else
            addToGrid(sizer, m_unitLabel, row, column + m_usedCols, wxGBSpan(1, 1), flags, style.m_border);
        // Without a slider the label adds one column, so 3 becomes 4; with one the count is fixed
        // at 6. This comes after the label was placed with the old count.
        m_usedCols = controlType == "slider" ? 6 : m_usedCols + 1;
    }
    createCallbackButton(parent, sizer, style, row, column);
}

// A value that already has type T is left untouched. For an int control a double 3.7 becomes 3,
// and a value that yields no number becomes the default, or 0 if the descriptor has none.
template <class T> void NumericDescriptorGUI::checkNumber(boost::any& value) const {
    if (value.type() == typeid(T)) return;
    double number = 0.0;
    if (kt::get_param(value, number, boost::integral_constant<bool, true>())) {
        value = saturate<T>(number);
        return;
    }
    double fallback = 0.0;
    kt::get_param("default", m_descriptor, fallback);
    value = saturate<T>(fallback);
}

// The check runs on a copy and guarantees type T, without which the any_cast below would throw.
// m_value keeps the checked value itself, not the rounded text, so merely displaying a number
// costs no precision.
template <class T> void NumericDescriptorGUI::setHelper(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    std::wstring unit;
    if (m_units && m_unitLabel && kt::get_param("unit", m_descriptor, unit))
        m_unitLabel->SetLabel(wxString(m_units->getCurrentUnit(unit)));
    if (m_textCtrl) {
        wxString shown;
        int position = 0;
        ValuesProcessor::processValue(m_descriptor, boost::any_cast<T>(copy), shown, position, m_units);
        m_textCtrl->ChangeValue(shown);
        // Remembering the text keeps a later focus loss without an edit from storing the rounded
        // number.
        m_text = shown;
        if (m_slider) sliderSetValue(m_slider, position);
    }
    m_value = copy;
}

template <class T> T NumericDescriptorGUI::parseFloating() const {
    double value = 0.0;
    kt::get_param("default", m_descriptor, value);
    ValuesProcessor::parseDouble(m_textCtrl->GetValue(), value);
    // The limit applies to the number as typed, before the unit conversion: 1e50 in a float
    // control becomes FLT_MAX first.
    T stored = saturate<T>(value);
    std::wstring unit;
    if (m_units && kt::get_param("unit", m_descriptor, unit)) stored = m_units->getInverse<T>(stored, unit);
    return stored;
}

void NumericDescriptorGUI::commit() {
    wxString shown;
    int position = 0;
    ValuesProcessor::processValue(m_descriptor, m_textCtrl->GetValue(), shown, position, m_units);
    // Both comparisons are needed. If "1.00" was shown and the user types "1", the normalised text
    // can equal m_text while the field still differs and has to be rewritten.
    if (shown == m_text && shown == m_textCtrl->GetValue()) return;
    m_text = shown;
    // The field must hold the normalised text before changed(), which parses the field again.
    m_textCtrl->ChangeValue(shown);
    if (m_slider) sliderSetValue(m_slider, position);
    changed();
}

void NumericDescriptorGUI::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    if (m_textCtrl) commit();
}

void NumericDescriptorGUI::OnTextEnter(wxCommandEvent& event) {
    if (!m_textCtrl || event.GetEventObject() != m_textCtrl) return;
    if (event.GetEventType() == wxEVT_TEXT_ENTER) {
        // In a dialog, Enter moves the focus to the OK button; leaving the field then commits.
        if (wxWindow* top = wxGetTopLevelParent(m_textCtrl)) {
            if (wxWindow* ok = top->FindWindow(wxID_OK)) {
                ok->SetFocus();
                // Moving the focus has already run OnKillFocus and its commit. If the OK button
                // did not take the focus, for instance because it is disabled, the commit below
                // does the work.
                if (wxWindow::FindFocus() == ok) return;
            }
        }
    }
    commit();
}

void NumericDescriptorGUI::OnSliderUpdated(wxCommandEvent& event) {
    sliderUpdated(event.GetInt());
    event.Skip();
}

void NumericDescriptorGUI::OnCustomSliderUpdated(wxScrollEvent& event) {
    sliderUpdated(sliderGetValue(m_slider));
    event.Skip();
}

// The position becomes a number between min and max in the stored unit, then text in the shown
// unit, and changed() converts that text back. The stored value therefore has the precision of the
// text: with "%.2f", 3.14159 is stored from "3.14".
void NumericDescriptorGUI::sliderUpdated(int position) {
    std::string type;
    kt::get_param("type", m_descriptor, type);
    const wxString fallback = type == "int" ? "%.0f" : "%.2f";
    const wxString format = ValuesProcessor::descriptorFormat(m_descriptor, fallback);
    float value =
        ValuesProcessor::fromSlider(position, fparam("min", m_descriptor), fparam("max", m_descriptor));
    std::wstring unit;
    if (m_units && kt::get_param("unit", m_descriptor, unit)) value = m_units->get<float>(value, unit);
    const wxString text = ValuesProcessor::format(format, value, fallback);
    m_text = text;
    if (m_textCtrl) m_textCtrl->ChangeValue(text);
    changed();
}

void IntDescriptorGUI::checkValue(boost::any& value) const {
    checkNumber<int>(value);
}

void IntDescriptorGUI::set(const boost::any& value) {
    setHelper<int>(value);
}

void IntDescriptorGUI::changed() {
    if (m_textCtrl) {
        long start = 0;
        kt::get_param("default", m_descriptor, start);
        long long value = start;
        ValuesProcessor::parseLong(m_textCtrl->GetValue(), value);
        std::wstring unit;
        if (m_units && kt::get_param("unit", m_descriptor, unit) && !unit.empty())
            value = m_units->getInverse<long>(static_cast<long>(value), unit);
        // An entry of 3000000000 without a unit is stored as 2147483647. A double holds each int
        // exactly, so values in range survive the detour.
        m_value = saturate<int>(double(value));
    }
    ParamDescriptorGUI::changed();
}

void FloatDescriptorGUI::checkValue(boost::any& value) const {
    checkNumber<float>(value);
}

void FloatDescriptorGUI::set(const boost::any& value) {
    setHelper<float>(value);
}

void FloatDescriptorGUI::changed() {
    // Without a text field m_value stays as it is, and the base class is still notified.
    if (m_textCtrl) m_value = parseFloating<float>();
    ParamDescriptorGUI::changed();
}

void DoubleDescriptorGUI::checkValue(boost::any& value) const {
    checkNumber<double>(value);
}

void DoubleDescriptorGUI::set(const boost::any& value) {
    setHelper<double>(value);
}

void DoubleDescriptorGUI::changed() {
    if (m_textCtrl) m_value = parseFloating<double>();
    ParamDescriptorGUI::changed();
}

} // namespace OrvaneWidgets
