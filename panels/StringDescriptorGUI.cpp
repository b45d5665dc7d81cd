/*
 * Builds a text field with an optional label, preset list and button inside a grid, and a
 * separator line with an optional caption. The field goes either straight into a grid cell or into
 * a row sizer of its own, which the list and button then join. Typed text runs through
 * OnTextEnter, which processes it, compares it with the last accepted text in m_text and calls
 * changed() only on a difference; changed() copies the field into m_value and hands over to the
 * base class. Values from outside enter through set(), which writes the field without raising a
 * text event.
 */
#include "panels/StringDescriptorGUI.h"

#include "base/StringUtils.h"
#include "panels/ControlsCreator.h"
#include "panels/Theming.h"
#include "panels/ValuesProcessor.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace OrvaneWidgets {

StringDescriptorGUI::StringDescriptorGUI(const kt::parameter_map_t& descriptor,
                                         change_callback_t changeCallback, button_callback_t buttonCallback,
                                         units_ptr_t units, int alternative, bool labelRight)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative),
      m_labelRight(labelRight) {
    // Read here rather than in createGUI because the layout decision there depends on whether
    // there are choices, well before the drop-down is made.
    kt::get_param("choices", m_descriptor, m_choices);
}

StringDescriptorGUI::~StringDescriptorGUI() = default;

void StringDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                    const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    bool readOnly = false, centred = false;
    kt::get_param("read_only", m_descriptor, readOnly);
    kt::get_param("center_horizontal", m_descriptor, centred);
    wxGBSpan span(1, 1);
    getSpan(m_descriptor, span);
    const theme_ptr_t theme = getTheme();
    int labelCols = 0;
    // A centred field gets its label inside the row sizer further down, so no label column is
    // counted for it here and the row starts at the given column.
    if (!centred && addLabel(m_descriptor, theme, parent, sizer, style, row, column, m_labelRight, false, 1,
                             &m_label, true, wxALIGN_CENTER_VERTICAL | wxALL))
        labelCols = 1;
    const int shift = m_alternative == 1 ? 1 : 0;
    // Choices must rule out the single cell: the drop-down is later added to m_rowSizer without a
    // null check, and that sizer exists only in the other branch.
    const bool singleCell = span.GetRowspan() == 1 && span.GetColspan() == 1 && !centred && m_choices.empty();
    if (singleCell) {
        m_textCtrl = addTextControl(m_descriptor, theme, parent, sizer, style, row,
                                    column + labelCols + shift, true, true, true);
        m_usedRows = 1;
        // With a label and an alternative of 1, a control starting at column 0 has its field in
        // column 0 + 1 + 1 = 2 and uses 3 columns.
        m_usedCols = labelCols + shift + 1;
    } else {
        m_rowSizer = new SpanningCell;
        wxSize size;
        getSize(m_descriptor, "size", size, theme);
        if (centred) {
            if (addLabel(m_descriptor, theme, parent, sizer, style, row, column, m_labelRight, false, 1,
                         &m_label, false, 0))
                m_rowSizer->Add(m_label, 0,
                                consistentFlags(m_rowSizer, wxALIGN_CENTER_VERTICAL | wxALL |
                                                                (m_labelRight ? wxALIGN_RIGHT : 0)),
                                style.m_border);
            m_rowSizer->SetMinSize(size);
        }
        m_textCtrl = addTextControl(m_descriptor, theme, parent, sizer, style, row, column + labelCols,
                                    !centred, true, false);
        // A text control whose parent is not the given one sits inside a wrapper window. The
        // wrapper must then go into the sizer, since a sizer arranges direct children of the
        // window it lays out.
        wxWindow* field = m_textCtrl->GetParent() != parent ? m_textCtrl->GetParent() : m_textCtrl;
        m_rowSizer->Add(field, 1, consistentFlags(m_rowSizer, wxALIGN_CENTER_VERTICAL | wxALL),
                        style.m_border);
        wxGBSpan rowSpan = span;
        // A 1 x 1 span with choices stays one cell. Other cases start from the creator's largest
        // span, or one row by four columns without a creator, and the next test may replace that.
        if (!(span.GetRowspan() == 1 && span.GetColspan() == 1 && !m_choices.empty())) {
            rowSpan = m_creator ? m_creator->getMaxSpan() : wxGBSpan(1, 4);
        }
        // A field given more than one column reaches the row's end, as wide as the path fields.
        if (!centred && m_choices.empty() && span.GetColspan() > 1)
            rowSpan = wxGBSpan(1, std::max(kRowColumns - labelCols - shift, 1));
        // A centred row keeps its own size in the middle of its cells, while other rows stretch to
        // fill them.
        const int flags = centred ? wxALIGN_CENTER : (wxALIGN_CENTER | wxEXPAND);
        addToGrid(sizer, m_rowSizer, row, column + labelCols + shift, rowSpan, flags, 0);
        m_usedRows = rowSpan.GetRowspan();
        m_usedCols = rowSpan.GetColspan() + shift + 1;
    }

    bool updateOnText = false;
    kt::get_param("update_on_text", m_descriptor, updateOnText);
    // With update_on_text each edit is handled as it is typed; otherwise it waits for Enter or for
    // the field to lose focus.
    if (updateOnText) m_textCtrl->Bind(wxEVT_TEXT, &StringDescriptorGUI::OnText, this);
    // In a multi-line field Enter belongs to the text as a line break, so there the edit is taken
    // over on focus loss instead.
    if (!(m_textCtrl->GetWindowStyle() & wxTE_MULTILINE))
        m_textCtrl->Bind(wxEVT_TEXT_ENTER, &StringDescriptorGUI::OnTextEnter, this);
    m_textCtrl->Bind(wxEVT_KILL_FOCUS, &StringDescriptorGUI::OnKillFocus, this);

    if (!m_choices.empty()) {
        wxArrayString entries;
        // This placeholder takes index 0 and moves the presets up by one, which OnChoice undoes.
        entries.Add("...");
        for (const std::wstring& choice : m_choices)
            entries.Add(wxString(choice));
        bool themed = false;
        m_choice = createChoiceWindow(theme, parent, wxID_ANY, wxDefaultSize, entries, themed);
        if (themed) m_customControl = true;
        m_choice->Bind(choiceEventType(m_choice), &StringDescriptorGUI::OnChoice, this);
        choiceSetSelection(m_choice, 0);
        m_choice->Enable(!readOnly);
        m_rowSizer->Add(m_choice, 1,
                        consistentFlags(m_rowSizer, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM),
                        style.m_border);
        ++m_usedCols;
    }
    // Comes last because it reads the finished field's height, the row sizer and the column count.
    createCallbackButton(parent, sizer, style, row, column);
}

void StringDescriptorGUI::createCallbackButton(wxWindow* parent, wxGridBagSizer* sizer,
                                               const ParamDescriptorGUIStyle& style, int row, int column) {
    std::wstring label;
    // No button is made unless there is a callback to run and a non-empty label to show.
    if (!m_buttonCallback || !kt::get_param("callback_button", m_descriptor, label) || label.empty()) return;
    m_callbackButton =
        new wxButton(parent, wxID_ANY, wxString(label), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    const int fieldHeight = m_textCtrl ? m_textCtrl->GetSize().y : -1;
    // A width of -1 sets no limit, while the height may exceed the field's by one pixel at most,
    // so the button does not make the row taller: a 22 pixel field allows 23.
    m_callbackButton->SetMaxSize(wxSize(-1, fieldHeight + 1));
    const int flags = wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM;
    // In the grid the button takes the first column after those in use: with 2 used from column 0
    // it goes into column 2. The count must therefore be raised only after the button is placed.
    if (m_rowSizer)
        m_rowSizer->Add(m_callbackButton, 0, consistentFlags(m_rowSizer, flags), style.m_border);
    else
        addToGrid(sizer, m_callbackButton, row, column + m_usedCols, wxGBSpan(1, 1), flags, style.m_border);
    m_callbackButton->Bind(wxEVT_BUTTON, &StringDescriptorGUI::OnButtonCallback, this);
    applyTheme(getTheme(), m_callbackButton);
    ++m_usedCols;
}

// Undoes the text field's bindings from createGUI, reading update_on_text again to know whether
// OnText was bound. For a multi-line field the Enter handler was never bound, and Unbind then just
// returns false.
void StringDescriptorGUI::disconnectEvents() {
    if (!m_textCtrl) return;
    bool updateOnText = false;
    kt::get_param("update_on_text", m_descriptor, updateOnText);
    if (updateOnText) m_textCtrl->Unbind(wxEVT_TEXT, &StringDescriptorGUI::OnText, this);
    m_textCtrl->Unbind(wxEVT_TEXT_ENTER, &StringDescriptorGUI::OnTextEnter, this);
    m_textCtrl->Unbind(wxEVT_KILL_FOCUS, &StringDescriptorGUI::OnKillFocus, this);
}

// Either string type passes unchanged; anything else, including an empty value, is replaced by the
// descriptor's default as wide text.
void StringDescriptorGUI::checkValue(boost::any& value) const {
    if (boost::any_cast<std::string>(&value) || boost::any_cast<std::wstring>(&value)) return;
    std::wstring fallback;
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

// Can be called before createGUI: with no field yet, only m_value is stored. ChangeValue, unlike
// SetValue, raises no wxEVT_TEXT, so a value set by the program is not reported back as a user's
// edit.
void StringDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    if (m_textCtrl) {
        if (const auto* narrow = boost::any_cast<std::string>(&copy))
            m_textCtrl->ChangeValue(wxString(kt::UTF8ToStdString(*narrow)));
        else if (const auto* wide = boost::any_cast<std::wstring>(&copy))
            m_textCtrl->ChangeValue(wxString(*wide));
        // Read back from the control, which may adjust what it is given, so that OnTextEnter
        // compares later edits with what the field really holds.
        m_text = m_textCtrl->GetValue();
    }
    m_value = copy;
}

void StringDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    // Without a label the caller's point stays as it was.
    if (m_label) point = m_label->GetPosition();
}

wxWindow* StringDescriptorGUI::getMainWidget() const {
    return m_textCtrl;
}

void StringDescriptorGUI::enableInputs(bool enable) {
    if (m_textCtrl) m_textCtrl->Enable(enable);
}

void StringDescriptorGUI::selectInputContent(bool) {
    if (!m_textCtrl) return;
    m_textCtrl->SetFocus();
    m_textCtrl->SelectAll();
}

void StringDescriptorGUI::changed() {
    // The field is copied first so that the base class runs with the new text already in m_value.
    if (m_textCtrl) m_value = m_textCtrl->GetValue().ToStdWstring();
    ParamDescriptorGUI::changed();
}

void StringDescriptorGUI::OnText(wxCommandEvent& event) {
    OnTextEnter(event);
}

void StringDescriptorGUI::OnTextEnter(wxCommandEvent& event) {
    event.Skip();
    // Events from other windows are passed on by the Skip above but do not touch this value.
    if (!m_textCtrl || event.GetEventObject() != m_textCtrl) return;
    wxString shown;
    int position = 0;
    ValuesProcessor::processValue(m_descriptor, m_textCtrl->GetValue(), shown, position, m_units);
    // Stops one edit from being reported twice: Enter stores the processed text in m_text, and
    // when the following focus loss yields the same text it ends here.
    if (shown == m_text) return;
    m_text = shown;
    // Replacing the text moves the cursor to the start, so its place is saved first and put back
    // for multi-line fields. SetValue would not do here: it raises wxEVT_TEXT and would re-enter
    // this handler through OnText.
    const long insertion = m_textCtrl->GetInsertionPoint();
    m_textCtrl->ChangeValue(shown);
    if (m_textCtrl->GetWindowStyle() & wxTE_MULTILINE) m_textCtrl->SetInsertionPoint(insertion);
    changed();
}

void StringDescriptorGUI::OnKillFocus(wxFocusEvent& event) {
    // Wraps the focus event because OnTextEnter takes a command event and checks its source
    // object. The type can be wxEVT_NULL since the event is passed by a direct call, not
    // dispatched.
    wxCommandEvent command(wxEVT_NULL, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnTextEnter(command);
    // The Skip inside OnTextEnter reached only the temporary event. The focus event needs its own,
    // as native text controls rely on seeing it.
    event.Skip();
}

void StringDescriptorGUI::OnChoice(wxCommandEvent& event) {
    const int selection = event.GetSelection();
    if (selection == 0) return;
    event.Skip();
    // The upper bound includes size() because of the placeholder: with three presets the valid
    // selections are 1 to 3, and selection 2 picks m_choices[1].
    if (selection < 0 || size_t(selection) > m_choices.size() || !m_textCtrl) return;
    m_textCtrl->ChangeValue(wxString(m_choices[size_t(selection) - 1]));
    // Called directly because ChangeValue raises no event that would lead here.
    changed();
}

void StringDescriptorGUI::OnButtonCallback(wxCommandEvent& event) {
    if (m_buttonCallback) m_buttonCallback(getBind(), this);
    event.Skip();
}

SeparatorDescriptorGUI::SeparatorDescriptorGUI(const kt::parameter_map_t& descriptor,
                                               change_callback_t changeCallback,
                                               button_callback_t buttonCallback, units_ptr_t units)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, -1) {}

void SeparatorDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_line) point = m_line->GetPosition();
}

void SeparatorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                       const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    wxGBSpan span(1, 1);
    getSpan(m_descriptor, span);
    wxSize size;
    const theme_ptr_t theme = getTheme();
    getSize(m_descriptor, "size", size, theme);
    // Created before the branch because both layouts use it: alone it is the whole separator, with
    // a name it is the line after the caption.
    m_line = createSeparatorLine(theme, parent, size);
    std::wstring name;
    kt::get_param("name", m_descriptor, name);
    const int flags = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;
    if (name.empty()) {
        addToGrid(sizer, m_line, row, column, span, flags, style.m_border);
    } else {
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        // Both lines have proportion 1 and the caption 0, so the caption keeps its natural width
        // and the lines share the remaining space equally. No pointer to this first line is kept;
        // its parent window owns it.
        box->Add(createSeparatorLine(theme, parent, size), 1,
                 consistentFlags(box, wxALIGN_CENTER_VERTICAL | wxRIGHT), style.m_border);
        auto* caption = new wxStaticText(parent, wxID_ANY, wxString(name));
        applyLabelTheme(theme, caption);
        box->Add(caption, 0, consistentFlags(box, wxALIGN_CENTER_VERTICAL), 0);
        box->Add(m_line, 1, consistentFlags(box, wxALIGN_CENTER_VERTICAL | wxLEFT), style.m_border);
        addToGrid(sizer, box, row, column, span, flags, style.m_border);
    }
    m_usedRows = span.GetRowspan();
    m_usedCols = span.GetColspan();
}

} // namespace OrvaneWidgets
