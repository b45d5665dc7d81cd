/*
 * Builds and runs two parameter controls, a check box and a drop-down list, each set up from its
 * descriptor map. createGUI makes the widget and places it with its label, either over the row or,
 * with "center_horizontal", together in one centred box. It leaves the current value unshown, so a
 * set has to follow it. Values come in through set, which passes a copy through checkValue before
 * it touches the widget and m_value. Clicks and selections go the other way: the handlers store
 * m_value first and then call changed(), which set never does.
 */
#include "panels/BoolDescriptorGUI.h"

#include "base/StringUtils.h"

#include "panels/ChoiceDescriptorGUI.h"
#include "panels/ControlsCreator.h"
#include "panels/Theming.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace OrvaneWidgets {

namespace {

// Label and widget side by side in one box, centred in a cell as wide as the creator's grid.
void placeCentred(ParamDescriptorGUI& control, wxStaticText* label, wxWindow* widget, wxGridBagSizer* sizer,
                  const ParamDescriptorGUIStyle& style, int row, int column, int shift) {
    // The label keeps its own width and the widget, with proportion 1, takes what is left of the
    // box. The descriptor's "size" is the minimum of the whole box, label included, not of the
    // widget alone. A control without a creator spans 1 row by 4 columns.
    auto* box = new wxBoxSizer(wxHORIZONTAL);
    if (label) box->Add(label, 0, consistentFlags(box, wxALIGN_CENTER_VERTICAL | wxALL), style.m_border);
    box->Add(widget, 1, consistentFlags(box, wxALIGN_CENTER_VERTICAL | wxALL), style.m_border);
    wxSize size;
    getSize(control.m_descriptor, "size", size, control.getTheme());
    box->SetMinSize(size);
    const wxGBSpan span = control.m_creator ? control.m_creator->getMaxSpan() : wxGBSpan(1, 4);
    addToGrid(sizer, box, row, column + shift, span, wxALIGN_CENTER, 0);
    control.m_usedRows = span.GetRowspan();
    control.m_usedCols = shift + 1 + span.GetColspan();
}

} // namespace

BoolDescriptorGUI::BoolDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                                     button_callback_t buttonCallback, units_ptr_t units, int alternative)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative) {}

BoolDescriptorGUI::~BoolDescriptorGUI() = default;

void BoolDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                  const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    bool centred = false, readOnly = false;
    std::wstring tooltip;
    kt::get_param("center_horizontal", m_descriptor, centred);
    kt::get_param("tooltip", m_descriptor, tooltip);
    kt::get_param("read_only", m_descriptor, readOnly);
    // Alternative 1 moves everything after the label's column one column to the right.
    const int shift = m_alternative == 1 ? 1 : 0;
    bool themed = false;
    m_checkBox = createCheckBox(getTheme(), parent, themed);
    if (themed) m_customControl = true;
    // The event type is asked of the widget, because createCheckBox may return a themed control
    // instead of the plain one.
    m_checkBox->Bind(checkBoxEventType(m_checkBox), &BoolDescriptorGUI::OnCheckBoxClicked, this);
    m_checkBox->SetToolTip(wxString(tooltip));
    m_checkBox->Enable(!readOnly);
    addLabel(m_descriptor, getTheme(), parent, sizer, style, row, column, false, false, 1, &m_label, false,
             0);
    if (!centred) {
        // The label follows the box over the row, so a long one never widens the label column.
        SpanningCell* cell =
            addSpanningCell(sizer, row, column + shift + 1, wxGBSpan(1, kRowColumns - shift - 1));
        cell->Add(m_checkBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, style.m_border);
        if (m_label) {
            cell->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, style.m_border);
            m_label->Bind(wxEVT_LEFT_DOWN, &BoolDescriptorGUI::OnLabelClicked, this);
        }
        m_usedRows = 1;
        // The cell starts at shift + 1 and spans kRowColumns - shift - 1 columns, so the row ends
        // at the same column with either shift.
        m_usedCols = kRowColumns;
    } else {
        placeCentred(*this, m_label, m_checkBox, sizer, style, row, column, shift);
    }
}

// Only an exact bool is kept. An empty value, a number or a text such as "true" is not converted
// but replaced by the descriptor's default, or by false without one.
void BoolDescriptorGUI::checkValue(boost::any& value) const {
    if (value.type() == typeid(bool)) return;
    bool fallback = false;
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

// After checkValue the copy surely holds a bool, so the cast cannot throw. The value is kept even
// while there is no check box yet.
void BoolDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    if (m_checkBox) checkBoxSetValue(m_checkBox, boost::any_cast<bool>(copy));
    m_value = copy;
}

void BoolDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_label) point = m_label->GetPosition();
}

void BoolDescriptorGUI::enableInputs(bool enable) {
    if (m_checkBox) m_checkBox->Enable(enable);
}

void BoolDescriptorGUI::OnCheckBoxClicked(wxCommandEvent& event) {
    m_value = checkBoxGetValue(m_checkBox);
    changed();
    event.Skip();
}

// Setting a wxCheckBox from code sends no click event, so the new state is stored and reported
// here as well. A disabled box ignores its label too.
void BoolDescriptorGUI::OnLabelClicked(wxMouseEvent& event) {
    event.Skip();
    if (!m_checkBox || !m_checkBox->IsEnabled()) return;
    checkBoxSetValue(m_checkBox, !checkBoxGetValue(m_checkBox));
    m_value = checkBoxGetValue(m_checkBox);
    changed();
}

ChoiceDescriptorGUI::ChoiceDescriptorGUI(const kt::parameter_map_t& descriptor,
                                         change_callback_t changeCallback, button_callback_t buttonCallback,
                                         units_ptr_t units, int alternative)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative) {
    // Each choice pairs the label shown (first) with the value stored (second). They are read
    // here, so checkValue works before any widget exists.
    kt::getDescriptorChoices(m_descriptor, m_choices);
}

ChoiceDescriptorGUI::~ChoiceDescriptorGUI() = default;

void ChoiceDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                    const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    wxGBSpan span(1, 1);
    const bool spanGiven = getSpan(m_descriptor, span);
    // Items go in with the order of m_choices, because getSelection and OnChoice use an index into
    // m_choices as the widget's index. Sorting or filtering the items here would select the wrong
    // values.
    wxArrayString items;
    for (const auto& choice : m_choices)
        items.Add(wxString(choice.first));
    wxSize size;
    getSize(m_descriptor, "size", size, getTheme());
    std::wstring tooltip;
    kt::get_param("tooltip", m_descriptor, tooltip);
    bool centred = false, readOnly = false;
    kt::get_param("center_horizontal", m_descriptor, centred);
    kt::get_param("read_only", m_descriptor, readOnly);
    // When centred, placeCentred adds the label to its own box, and a window may belong to only
    // one sizer; hence !centred.
    addLabel(m_descriptor, getTheme(), parent, sizer, style, row, column, false, false, 1, &m_label, !centred,
             wxALIGN_CENTER_VERTICAL | wxALL);
    const int shift = m_alternative == 1 ? 1 : 0;
    bool themed = false;
    // A centred list gets the default size, since placeCentred applies "size" to the box around
    // it.
    m_choice =
        createChoiceWindow(getTheme(), parent, wxID_ANY, centred ? wxDefaultSize : size, items, themed);
    if (themed) m_customControl = true;
    m_choice->Bind(choiceEventType(m_choice), &ChoiceDescriptorGUI::OnChoice, this);
    m_choice->SetToolTip(wxString(tooltip));
    m_choice->Enable(!readOnly);
    if (!centred) {
        // Over the row, a long entry leaves the value column as the fields make it.
        if (!spanGiven) span = wxGBSpan(1, kRowColumns - shift - 1);
        // A negative width means that none was given; only then is the list's width capped, with
        // the height left free.
        if (size.x < 0) m_choice->SetMaxSize(wxSize(kWidestSpanningField, -1));
        addSpanningCell(sizer, row, column + shift + 1, span)
            ->Add(m_choice, 1, wxEXPAND | wxALL, style.m_border);
        m_usedRows = span.GetRowspan();
        // The label's column, the shift and the span: a given span of 2 columns with shift 1 uses
        // 1 + 1 + 2 = 4.
        m_usedCols = shift + 1 + span.GetColspan();
    } else {
        placeCentred(*this, m_label, m_choice, sizer, style, row, column, shift);
    }
}

// The comparison is exact and the first of equal values wins; -1 means that no choice has this
// value.
int ChoiceDescriptorGUI::getSelection(const std::string& value) const {
    for (size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].second == value) return int(i);
    return -1;
}

// Whatever comes in, a std::string leaves, which set relies on for its cast. Stored values are
// tried before labels, so a text that is one choice's value and another's label selects the
// former.
void ChoiceDescriptorGUI::checkValue(boost::any& value) const {
    std::string text;
    bool isText = true;
    if (const auto* narrow = boost::any_cast<std::string>(&value))
        text = *narrow;
    else if (const auto* wide = boost::any_cast<std::wstring>(&value))
        text = kt::stdStringToUTF8(*wide);
    else
        isText = false;
    if (isText && getSelection(text) >= 0) {
        value = text;
        return;
    }
    // Older projects stored the (translated) label; it still selects its choice.
    const std::wstring label = kt::UTF8ToStdString(text);
    // A value that is no text leaves label empty, and isText keeps it from matching a choice whose
    // label is empty.
    for (const auto& choice : m_choices)
        if (isText && choice.first == label) {
            value = choice.second;
            return;
        }
    // The default is not looked up among the choices, so getSelection may still answer -1 for it
    // in set.
    std::string fallback;
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void ChoiceDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    if (m_choice) {
        const int selection = getSelection(boost::any_cast<std::string>(copy));
        // The widget is touched only when the index differs from the one it already shows.
        if (selection != choiceGetSelection(m_choice)) choiceSetSelection(m_choice, selection);
    }
    m_value = copy;
}

void ChoiceDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_label) point = m_label->GetPosition();
}

void ChoiceDescriptorGUI::enableInputs(bool enable) {
    if (m_choice) m_choice->Enable(enable);
}

bool ChoiceDescriptorGUI::closeChildWindows() {
    if (m_choice) choiceClosePopup(m_choice);
    return true;
}

void ChoiceDescriptorGUI::OnChoice(wxCommandEvent& event) {
    event.Skip();
    const int selection = event.GetSelection();
    // The index is checked before use, as an event may carry -1 for no selection.
    if (selection < 0 || size_t(selection) >= m_choices.size()) return;
    m_value = m_choices[size_t(selection)].second;
    changed();
}

} // namespace OrvaneWidgets
