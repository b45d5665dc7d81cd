/*
 * Shows a vector of strings in a one-column list control and turns the user's edits into a new
 * parameter value. createGUI() builds the widgets; set() fills the list from a value after
 * checkValue() has brought it to UTF-8 strings, and changed() goes the other way, reading the list
 * into m_value before calling the base class. The button handlers edit the list first and then
 * call changed(), while an in-place edit reaches it through a queued event. The widget pointers
 * are null until createGUI() has run.
 */
#include "panels/StringListDescriptorGUI.h"

#include "base/StringUtils.h"
#include "panels/Theming.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <string>
#include <vector>

namespace OrvaneWidgets {

StringListDescriptorGUI::StringListDescriptorGUI(const kt::parameter_map_t& descriptor,
                                                 change_callback_t changeCallback,
                                                 button_callback_t buttonCallback, units_ptr_t units,
                                                 const wxString& resourceFolder)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, -1),
      m_resourceFolder(resourceFolder) {
    // Receives the event that OnEndLabelEditStringList queues to this same object; without the
    // binding an in-place edit would not reach changed().
    Bind(ORV_PARAMS_PANEL_EVT, &StringListDescriptorGUI::OnOrvParamsPanelEvent, this);
}

StringListDescriptorGUI::~StringListDescriptorGUI() = default;

void StringListDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                        const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    wxSize size = wxDefaultSize;
    kt::get_param("size", m_descriptor, size);
    std::wstring name;
    kt::get_param("name", m_descriptor, name);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(name));
    wxWindow* holder = box->GetStaticBox();
    m_list = new wxListCtrl(holder, wxID_ANY, wxDefaultPosition, size,
                            wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, &StringListDescriptorGUI::OnEndLabelEditStringList, this);
    m_list->InsertColumn(0, wxListItem());
    m_list->SetColumnWidth(0, size.x);
    box->Add(m_list, 0, consistentFlags(box, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL),
             style.m_border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    struct ButtonSpec {
        wxBitmapButton** button;
        const char* file;
        wxArtID stock;
        void (StringListDescriptorGUI::*handler)(wxCommandEvent&);
    };
    const ButtonSpec specs[] = {
        {&m_addButton, "paramsPanelPlus.png", wxART_PLUS, &StringListDescriptorGUI::OnAddStringListItem},
        {&m_removeButton, "paramsPanelMinus.png", wxART_MINUS,
         &StringListDescriptorGUI::OnRemoveStringListItem},
        {&m_upButton, "paramsPanelUp.png", wxART_GO_UP, &StringListDescriptorGUI::OnUpStringListItem},
        {&m_downButton, "paramsPanelDown.png", wxART_GO_DOWN, &StringListDescriptorGUI::OnDownStringListItem},
    };
    // Goes through the addresses in the table, so the new button lands directly in its member and
    // enableInputs() can reach it later.
    for (const ButtonSpec& spec : specs) {
        *spec.button =
            new wxBitmapButton(holder, wxID_ANY, loadPanelIcon(m_resourceFolder, spec.file, spec.stock));
        (*spec.button)->Bind(wxEVT_BUTTON, spec.handler, this);
        buttons->Add(
            *spec.button, 0,
            consistentFlags(buttons, wxEXPAND | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL));
    }
    box->Add(buttons, 0, consistentFlags(box, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL),
             style.m_border);
    addToGrid(sizer, box, row, column, wxGBSpan(1, 3), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
              style.m_border);
    // These must agree with the one-row, three-column span given to addToGrid.
    m_usedRows = 1;
    m_usedCols = 3;
}

// Accepts wide strings, converted to UTF-8, or narrow ones, kept as they are; other contents, an
// empty any included, are replaced by the descriptor's "default", or by an empty list when there
// is none.
void StringListDescriptorGUI::checkValue(boost::any& value) const {
    if (const auto* wide = boost::any_cast<std::vector<std::wstring>>(&value)) {
        std::vector<std::string> narrow;
        for (const std::wstring& text : *wide)
            narrow.push_back(kt::stdStringToUTF8(text));
        // The result is built separately because wide points into value and dangles once value is
        // assigned.
        value = narrow;
        return;
    }
    if (boost::any_cast<std::vector<std::string>>(&value)) return;
    std::vector<std::string> fallback;
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void StringListDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    if (m_list) {
        // ClearAll removes the column along with the items, so its width is saved and the column
        // rebuilt before inserting.
        const int width = m_list->GetColumnWidth(0);
        m_list->ClearAll();
        m_list->InsertColumn(0, wxListItem());
        m_list->SetColumnWidth(0, width);
        // The reference cast cannot throw, since checkValue() leaves a vector of narrow strings in
        // copy.
        for (const std::string& text : boost::any_cast<const std::vector<std::string>&>(copy))
            m_list->InsertItem(m_list->GetItemCount(), wxString(kt::UTF8ToStdString(text)));
    }
    m_value = copy;
}

void StringListDescriptorGUI::changed() {
    if (m_list) {
        std::vector<std::wstring> texts;
        for (long i = 0; i < m_list->GetItemCount(); ++i)
            texts.push_back(m_list->GetItemText(i, 0).ToStdWstring());
        // m_value becomes wide strings here but narrow ones after set(); checkValue() takes both.
        m_value = texts;
    }
    ParamDescriptorGUI::changed();
}

void StringListDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_list) point = m_list->GetPosition();
}

void StringListDescriptorGUI::enableInputs(bool enable) {
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_list, m_addButton, m_removeButton, m_upButton, m_downButton})
        if (window) window->Enable(enable);
}

long StringListDescriptorGUI::selectedItem() const {
    return m_list ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void StringListDescriptorGUI::moveSelected(int step) {
    const long selected = selectedItem();
    const long target = selected + step;
    // With nothing selected, or no list, selected is -1 and is tested first: moving down would
    // otherwise give target 0 and pass. In A, B, C, moving B (1) by 1 deletes it, leaving A, C,
    // then inserts at 2 for A, C, B.
    if (selected < 0 || target < 0 || target >= m_list->GetItemCount()) return;
    const wxString text = m_list->GetItemText(selected, 0);
    m_list->DeleteItem(selected);
    m_list->InsertItem(target, text);
    // The inserted row is a new item without a selection; selecting it lets repeated clicks keep
    // moving the same text.
    m_list->SetItemState(target, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    changed();
}

void StringListDescriptorGUI::OnAddStringListItem(wxCommandEvent&) {
    if (!m_list) return;
    m_list->InsertItem(0, wxGetTranslation("New item"));
    changed();
}

void StringListDescriptorGUI::OnRemoveStringListItem(wxCommandEvent&) {
    const long selected = selectedItem();
    if (selected < 0) return;
    m_list->DeleteItem(selected);
    changed();
}

void StringListDescriptorGUI::OnUpStringListItem(wxCommandEvent&) {
    moveSelected(-1);
}

void StringListDescriptorGUI::OnDownStringListItem(wxCommandEvent&) {
    moveSelected(1);
}

void StringListDescriptorGUI::OnEndLabelEditStringList(wxListEvent& event) {
    OrvParamsPanelEvent changedEvent(OrvParamsPanelEvent::VALUE_CHANGED, ORV_PARAMS_PANEL_EVT, 0);
    // AddPendingEvent queues a copy, so the local event may go out of scope.
    AddPendingEvent(changedEvent);
    event.Skip();
}

void StringListDescriptorGUI::OnOrvParamsPanelEvent(OrvParamsPanelEvent& event) {
    if (event.m_command == OrvParamsPanelEvent::VALUE_CHANGED) changed();
}

} // namespace OrvaneWidgets
