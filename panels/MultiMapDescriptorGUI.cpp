/*
 * Edits a map whose entries are parameter maps themselves, with a list of names and a nested panel
 * that holds the entries' controls. set() turns each entry into descriptors for the nested panel,
 * and changed() reads the panel's parameters back into m_value before reporting. The buttons work
 * on the panel's descriptors or parameters and then call changed(), so the panel must be up to
 * date first. m_selected is the shared index that keeps the list and the panel's notebook on the
 * same entry. Building may be postponed, and until then only the value is kept.
 */
#include "panels/MultiMapDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "panels/OrvParamsPanel.h"
#include "panels/Theming.h"
#include "params/DescriptorLookup.h"
#include "params/Descriptors.h"
#include "widgets/ClientData.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/artprov.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace OrvaneWidgets {

namespace {

// The two vectors run in parallel: keys[i] is the key under which maps[i] is stored.
struct Items {
    std::vector<kt::parameter_map_t> maps;
    std::vector<std::string> keys;
};

// A value that holds no parameter map gives two empty vectors.
Items itemsOf(const boost::any& value) {
    Items items;
    if (const auto* map = boost::any_cast<kt::parameter_map_t>(&value))
        kt::getParameterMapsVector(*map, items.maps, &items.keys, true);
    return items;
}

// Gives an empty string for a descriptor without a "bind".
std::string bindOf(const kt::parameter_map_t& descriptor) {
    std::string bind;
    kt::get_param("bind", descriptor, bind);
    return bind;
}

} // namespace

MultiMapDescriptorGUI::MultiMapDescriptorGUI(const kt::parameter_map_t& descriptor,
                                             change_callback_t changeCallback,
                                             button_callback_t buttonCallback, units_ptr_t units,
                                             const wxString& workingFolder)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, -1),
      m_workingFolder(workingFolder) {
    // These settings hold only until createGUI() replaces the whole style with the caller's.
    m_style.m_centerHorizontal = true;
    m_style.m_centerVertical = true;
    m_style.m_border = 5;
    m_style.m_notebookBorder = 5;
    Bind(ORV_PARAMS_PANEL_EVT, &MultiMapDescriptorGUI::OnParamsEvent, this);
}

MultiMapDescriptorGUI::~MultiMapDescriptorGUI() = default;

// The number of descriptors that one entry occupies in the nested panel's flat list. It is at
// least 1 because OnRemove() divides by it.
int MultiMapDescriptorGUI::subCount() const {
    return std::max(1, kt::getParameterSubDefinitions(m_descriptor).size());
}

// Guarantees that the value holds a parameter map afterwards, if only an empty one. Here "default"
// is read as a map; set() reads the same key as the name of the entry to select.
void MultiMapDescriptorGUI::checkValue(boost::any& value) const {
    if (!value.empty() && boost::any_cast<kt::parameter_map_t>(&value)) return;
    kt::parameter_map_t fallback;
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void MultiMapDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_list) point = m_list->GetPosition();
}

// The controls are null until createTab() has run, so each is tested.
void MultiMapDescriptorGUI::enableInputs(bool enable) {
    if (m_subPanel) m_subPanel->enableInputs(enable);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_list, m_addButton, m_removeButton, m_upButton, m_downButton})
        if (w) w->Enable(enable);
}

// Builds controls only in sub-panel mode 1, and at once unless the caller asks for a delay.
void MultiMapDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer*, const ParamDescriptorGUIStyle& style,
                                      int, int, bool delayed) {
    // The working folder is handed on, never made the process's current folder.
    m_parent = parent;
    m_style = style;
    if (m_style.m_subPanelMode != 1) return;
    if (delayed)
        m_delayedGUI = true;
    else
        createTab();
}

// Builds the postponed controls and returns true only if it did so in this call. A second call
// finds the flag cleared and does nothing.
bool MultiMapDescriptorGUI::createDelayedGUI() {
    const bool delayed = m_delayedGUI;
    // Has to be cleared before set() below, which merely stores the value while the flag is set.
    m_delayedGUI = false;
    if (!delayed || m_style.m_subPanelMode != 1) return false;
    createTab();
    set(m_value);
    // Reads the value back from the new controls and reports it.
    changed();
    return true;
}

// ClearAll() removes the column together with the items, so the single column is added again, as
// wide as the visible area. The list must exist.
void MultiMapDescriptorGUI::resetColumn() {
    m_list->ClearAll();
    m_list->InsertColumn(0, wxListItem());
    m_list->SetColumnWidth(0, m_list->GetClientSize().x);
}

// Lays out the list, the button row and the nested panel from top to bottom on the parent page.
// They start empty; set() fills them.
void MultiMapDescriptorGUI::createTab() {
    wxWindow* page = m_parent;
    if (!page) return;
    wxSizer* pageSizer = notebookPageSizer(page);
    bool readOnly = false;
    kt::get_param("read_only", m_descriptor, readOnly);
    if (m_style.m_centerVertical) pageSizer->AddStretchSpacer(1);
    wxSize listSize(200, 100);
    wxSize given;
    kt::math::vec2<int> givenVec;
    // The size may be stored in either of two types. A -1 in one direction falls back to the
    // standard: (300, -1) gives 300 by 100.
    if (kt::get_param("__list_size__", m_descriptor, given))
        listSize = given;
    else if (kt::get_param("__list_size__", m_descriptor, givenVec))
        listSize = wxSize(givenVec.x, givenVec.y);
    if (listSize.x == -1) listSize.x = 200;
    if (listSize.y == -1) listSize.y = 100;

    const theme_ptr_t theme = getTheme();
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, listSize,
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_SIMPLE,
                            wxDefaultValidator, "listCtrl");
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &MultiMapDescriptorGUI::OnList, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &MultiMapDescriptorGUI::OnListDeselected, this);
    m_list->Enable(!readOnly);
    resetColumn();
    column->Add(m_list, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, m_style.m_border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Holds the address of each button member, so that one loop can create all the buttons and
    // store each in its own member.
    struct Spec {
        wxBitmapButton** button;
        const char* file;
        wxArtID stock;
        void (MultiMapDescriptorGUI::*handler)(wxCommandEvent&);
        int flags;
    };
    const Spec specs[] = {
        {&m_addButton, "ow_opp_plus_24x24.png", wxART_PLUS, &MultiMapDescriptorGUI::OnAdd, wxEXPAND | wxLEFT},
        {&m_removeButton, "ow_opp_minus_24x24.png", wxART_MINUS, &MultiMapDescriptorGUI::OnRemove, wxEXPAND},
        {&m_upButton, "ow_opp_up_24x24.png", wxART_GO_UP, &MultiMapDescriptorGUI::OnMoveUp, wxEXPAND},
        {&m_downButton, "ow_opp_down_24x24.png", wxART_GO_DOWN, &MultiMapDescriptorGUI::OnMoveDown,
         wxEXPAND | wxRIGHT},
    };
    for (const Spec& spec : specs) {
        auto* button =
            new wxBitmapButton(page, wxID_ANY, loadPanelIcon(m_workingFolder, spec.file, spec.stock),
                               wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
        button->Bind(wxEVT_BUTTON, spec.handler, this);
        button->Enable(!readOnly);
        // The file name is attached before the theme is applied to the button. The button owns the
        // client object and deletes it.
        if (theme && !OrvGraphicLayout::findBitmap(spec.file).empty()) {
            button->SetClientObject(new kt::wx::ClientData("original_bitmap_filename", spec.file));
            applyBitmapButtonTheme(theme, button);
        }
        buttons->Add(button, 0, consistentFlags(buttons, spec.flags), m_style.m_border);
        *spec.button = button;
    }
    if (theme) applyTheme(theme, m_list);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, m_style.m_border);
    pageSizer->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, m_style.m_border);

    // A nested panel from an earlier build is removed before its pointer is overwritten.
    if (m_subPanel) m_subPanel->Destroy();
    // The last argument routes changes in the nested panel to changed(), which collects the new
    // value.
    m_subPanel = createNestedPanel(page, wxDefaultSize, m_style, m_buttonCallback, notebookOwner(page),
                                   m_workingFolder, m_units, [this] { changed(); });
    m_subPanel->SetBackgroundColour(page->GetBackgroundColour());
    m_subPanel->m_notebookSelectionCallback = [this](int selection) { notebookSelChanged(selection); };
    // Begins without descriptors, since the entries are known only when a value is set.
    m_subPanel->setDescriptorsInternal(std::vector<kt::parameter_map_t>(), kt::parameter_map_t());
    pageSizer->Add(m_subPanel, 0, wxEXPAND, m_style.m_border);
    if (m_style.m_centerVertical) pageSizer->AddStretchSpacer(1);
    m_usedRows = 1;
    m_usedCols = 4;
}

// Checks and stores the value, then rebuilds the nested panel from its entries. While the controls
// are postponed, the value is kept unchecked; createDelayedGUI() passes it through here again.
void MultiMapDescriptorGUI::set(const boost::any& value) {
    if (m_delayedGUI) {
        m_value = value;
        return;
    }
    boost::any copy = value;
    checkValue(copy);
    m_value = copy;
    if (!m_list) return;
    const Items items = itemsOf(m_value);
    const kt::ParameterMapVector subs = kt::getParameterSubDefinitions(m_descriptor);
    std::vector<kt::parameter_map_t> descriptors;
    for (size_t i = 0; i < items.maps.size(); ++i) {
        std::wstring name;
        getListName(items.keys[i], int(i), items.maps[i], name);
        // Each entry contributes all sub-descriptors in a row, all bound to the entry's key. With
        // two of them, entry i starts at position 2 * i, which OnRemove() and swapItems() rely on.
        for (int k = 0; k < subs.size(); ++k) {
            kt::parameter_map_t d = subs[k];
            d["name"] = name;
            d["bind"] = items.keys[i];
            descriptors.push_back(d);
        }
    }
    // This cast throws on a wrong type, but checkValue() has ensured a map.
    const kt::parameter_map_t& map = boost::any_cast<const kt::parameter_map_t&>(m_value);
    m_subPanel->setDescriptorsInternal(descriptors, map);
    m_subPanel->m_relayout = true;
    m_subPanel->setParametersInternal(map, true);
    m_selected = m_subPanel->getSubpanelsNotebookSelection();
    std::string selectKey;
    // A default given as a string names the entry to select and overrides the notebook's
    // selection.
    if (kt::get_param("default", m_descriptor, selectKey) && !selectKey.empty()) {
        int count = 0;
        for (const auto& entry : map) {
            // This key is no entry and must not count. If it stands before "a" and "b" in the map,
            // "b" still gets position 1.
            if (entry.first == "__descriptor_name__") continue;
            if (entry.first == selectKey) m_selected = count;
            ++count;
        }
    }
    // The list is refilled after the current event has been handled, using the selection worked
    // out above.
    CallAfter([this] { updateNameList(); });
}

void MultiMapDescriptorGUI::changed() {
    // The value must be current before the base class reports it, and updateNameList() reads it
    // too.
    if (m_subPanel) m_value = m_subPanel->getParameters(false);
    ParamDescriptorGUI::changed();
    updateNameList();
}

// Tries the descriptor's callback, then the item's own "name" if that is enabled, then a numbered
// name: "Hole" at index 2 gives "Hole 3". Returns false only for the numbered name.
bool MultiMapDescriptorGUI::getListName(const std::string& key, int index, const kt::parameter_map_t& item,
                                        std::wstring& out) const {
    // A callback that returns false declines, and whatever it wrote to the output is replaced
    // below.
    list_name_callback_t callback;
    if (kt::get_param("__list_name_callback__", m_descriptor, callback) && callback &&
        callback(key, index, boost::any(item), out))
        return true;
    bool fromItem = false;
    if (kt::get_param("__list_name_from_par__", m_descriptor, fromItem) && fromItem) {
        std::wstring wide;
        std::string narrow;
        if (kt::get_param("name", item, wide)) {
            out = wide;
            return true;
        }
        if (kt::get_param("name", item, narrow)) {
            // Narrow names are taken as UTF-8.
            out = wxString::FromUTF8(narrow).ToStdWstring();
            return true;
        }
    }
    std::wstring name;
    kt::get_param("name", m_descriptor, name);
    out = name + wxString::Format(" %i", index + 1).ToStdWstring();
    return false;
}

// Gives -1 when nothing is selected or the list does not exist yet.
int MultiMapDescriptorGUI::selectedEntry() const {
    return m_list ? int(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

// An entry outside the list is ignored, so callers may pass an index that is not valid yet.
void MultiMapDescriptorGUI::selectEntry(int entry) {
    if (m_list && entry >= 0 && entry < m_list->GetItemCount())
        m_list->SetItemState(entry, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Refills the list from m_value. Clearing it loses the selection, which is then restored from
// m_selected.
void MultiMapDescriptorGUI::updateNameList() {
    if (!m_list) return;
    const Items items = itemsOf(m_value);
    resetColumn();
    for (size_t i = 0; i < items.maps.size(); ++i) {
        std::wstring name;
        getListName(items.keys[i], m_list->GetItemCount(), items.maps[i], name);
        m_list->InsertItem(m_list->GetItemCount(), wxString(name));
    }
    if (m_selected >= 0 && m_selected < m_list->GetItemCount() && selectedEntry() != m_selected)
        selectEntry(m_selected);
}

// Replaces the last word of each name by the descriptor's position, counted from 1: "Hole 5" at
// index 1 becomes "Hole 2". A name without a blank is kept whole and gets the number added.
void MultiMapDescriptorGUI::updateDescriptorsName(std::vector<kt::parameter_map_t>& descriptors) {
    for (size_t n = 0; n < descriptors.size(); ++n) {
        std::wstring name;
        kt::get_param("name", descriptors[n], name);
        const size_t blank = name.rfind(L' ');
        if (blank != std::wstring::npos) name.erase(blank);
        descriptors[n]["name"] = name + wxString::Format(" %i", int(n) + 1).ToStdWstring();
    }
}

// Gives the nested panel a new set of descriptors and then opens the page of m_selected, so
// callers set m_selected first. An index without a page, such as -1, selects nothing.
void MultiMapDescriptorGUI::rebuild(const std::vector<kt::parameter_map_t>& descriptors,
                                    const kt::parameter_map_t& parameters) {
    ControlsCreator* creator = m_subPanel->getControlsCreator().get();
    // The new page is selected below; the creator must not queue a selection of its own.
    if (creator) creator->m_suppressPageSelection = true;
    m_subPanel->setDescriptors(descriptors, parameters);
    if (creator) creator->m_suppressPageSelection = false;
    if (creator && creator->m_subPanelsNotebook && m_selected >= 0 &&
        m_selected < int(creator->m_subPanelsNotebook->GetPageCount()))
        creator->m_subPanelsNotebook->SetSelection(size_t(m_selected));
}

// Adds an entry under the first free key, then rebuilds the panel and reports.
void MultiMapDescriptorGUI::OnAdd(wxCommandEvent& event) {
    if (!m_subPanel) return;
    std::vector<kt::parameter_map_t> descriptors = m_subPanel->getDescriptors();
    const std::string bind = getBind();
    int number = 1;
    std::string key;
    // Numbers freed by a removal are used again: with "hole 1" and "hole 3" taken, the new key is
    // "hole 2".
    for (;; ++number) {
        key = bind + wxString::Format(" %i", number).ToStdString();
        bool taken = false;
        for (const kt::parameter_map_t& d : descriptors)
            taken = taken || bindOf(d) == key;
        if (!taken) break;
    }
    const kt::ParameterMapVector subs = kt::getParameterSubDefinitions(m_descriptor);
    const size_t k = size_t(subs.size());
    // The place follows from the number: with two sub-descriptors, number 2 is inserted from
    // position 2 on. The minimum below keeps this within the list.
    size_t at = k * size_t(number - 1);
    for (int s = 0; s < subs.size(); ++s) {
        kt::parameter_map_t d = subs[s];
        d["bind"] = key;
        // Named like the items that a set names, so the renumbering below gives "<name> <position>".
        std::wstring name;
        kt::get_param("name", m_descriptor, name);
        d["name"] = name + L" 0";
        descriptors.insert(descriptors.begin() + std::min(at, descriptors.size()), d);
        ++at;
    }
    updateDescriptorsName(descriptors);
    kt::parameter_map_t parameters;
    // Defaults for all entries come first and the panel's present values are laid over them, so an
    // existing entry keeps its values and the new one starts with defaults.
    kt::makeDefault(parameters, kt::ParameterMapVector(descriptors), false);
    for (const auto& entry : m_subPanel->getParameters(false))
        parameters[entry.first] = entry.second;
    item_callback_t added;
    // Called before the panel is rebuilt and before the new value is reported.
    if (kt::get_param("__add_callback__", m_descriptor, added) && added) added(key);
    m_selected = m_list ? m_list->GetItemCount() : 0;
    rebuild(descriptors, parameters);
    changed();
    event.Skip();
}

// Takes the selected entry's descriptors out of the flat list. Nothing happens without a
// selection.
void MultiMapDescriptorGUI::OnRemove(wxCommandEvent& event) {
    event.Skip();
    const int s = selectedEntry();
    if (s < 0 || !m_subPanel) return;
    std::vector<kt::parameter_map_t> descriptors = m_subPanel->getDescriptors();
    const size_t k = size_t(subCount());
    if (k * size_t(s) >= descriptors.size()) return;
    item_callback_t removed;
    // The key is read from the descriptors, so this has to come before they are erased.
    if (kt::get_param("__remove_callback__", m_descriptor, removed) && removed)
        removed(bindOf(descriptors[k * size_t(s)]));
    // With two sub-descriptors and entry 1 selected, positions 2 and 3 are erased.
    descriptors.erase(descriptors.begin() + long(k * size_t(s)),
                      descriptors.begin() + long(std::min(descriptors.size(), k * size_t(s) + k)));
    updateDescriptorsName(descriptors);
    const kt::parameter_map_t parameters = m_subPanel->getParameters(false);
    const int remaining = int(descriptors.size() / k);
    // Keeps the index inside the shorter list: removing the last of three entries moves it from 2
    // to 1. When no entry remains it becomes -1.
    m_selected = std::min(m_selected, remaining - 1);
    rebuild(descriptors, parameters);
    changed();
}

// Exchanges the values of an entry and the one before it. Keys and descriptors keep their places,
// so after a swap "hole 1" holds what "hole 2" held. An index below 1 or past the end is ignored.
void MultiMapDescriptorGUI::swapItems(int index) {
    if (!m_subPanel || index < 1) return;
    const std::vector<kt::parameter_map_t>& descriptors = m_subPanel->getDescriptors();
    const size_t k = size_t(subCount());
    if (k * size_t(index) >= descriptors.size()) return;
    const std::string a = bindOf(descriptors[k * size_t(index - 1)]);
    const std::string b = bindOf(descriptors[k * size_t(index)]);
    kt::parameter_map_t parameters = m_subPanel->getParameters(false);
    // A key without a value is treated as an empty one, which then moves to the other key.
    boost::any first = parameters.count(a) ? parameters[a] : boost::any();
    boost::any second = parameters.count(b) ? parameters[b] : boost::any();
    parameters[a] = second;
    parameters[b] = first;
    ControlsCreator* creator = m_subPanel->getControlsCreator().get();
    // Keeps the creator from queuing a page selection while the parameters are replaced; the
    // callers select the page themselves.
    if (creator) creator->m_suppressPageSelection = true;
    m_subPanel->setParameters(parameters);
    if (creator) creator->m_suppressPageSelection = false;
    swap_callback_t swapped;
    if (kt::get_param("__swap_callback__", m_descriptor, swapped) && swapped) swapped(a, b);
}

void MultiMapDescriptorGUI::OnMoveUp(wxCommandEvent& event) {
    event.Skip();
    const int s = selectedEntry();
    // Covers both no selection (-1) and the first entry, which cannot move further up.
    if (s <= 0) return;
    swapItems(s);
    // The selection follows the moved value to its new place.
    m_selected = s - 1;
    selectEntry(m_selected);
    if (ControlsCreator* creator = m_subPanel->getControlsCreator().get())
        if (creator->m_subPanelsNotebook) creator->m_subPanelsNotebook->ChangeSelection(size_t(m_selected));
    changed();
}

// Moving entry s down is the same exchange as moving s + 1 up, hence the index passed on. The last
// entry stays where it is.
void MultiMapDescriptorGUI::OnMoveDown(wxCommandEvent& event) {
    event.Skip();
    const int s = selectedEntry();
    if (s < 0 || !m_list || s >= m_list->GetItemCount() - 1) return;
    swapItems(s + 1);
    m_selected = s + 1;
    selectEntry(m_selected);
    if (ControlsCreator* creator = m_subPanel->getControlsCreator().get())
        if (creator->m_subPanelsNotebook) creator->m_subPanelsNotebook->ChangeSelection(size_t(m_selected));
    changed();
}

// Opens the notebook page of the chosen list entry. The comparison with the current page keeps
// list and notebook from triggering each other endlessly.
void MultiMapDescriptorGUI::OnList(wxListEvent& event) {
    event.Skip();
    if (!m_subPanel) return;
    ControlsCreator* creator = m_subPanel->getControlsCreator().get();
    wxAuiNotebook* notebook = creator ? creator->m_subPanelsNotebook : nullptr;
    const long index = event.GetIndex();
    if (notebook && index >= 0 && index < long(notebook->GetPageCount()) &&
        index != notebook->GetSelection()) {
        notebook->SetSelection(size_t(index));
        m_selected = int(index);
    }
}

// Brings the selection back if the user clears it, so that the list goes on showing the entry of
// m_selected.
void MultiMapDescriptorGUI::OnListDeselected(wxListEvent& event) {
    event.Skip();
    // Choosing another row also deselects the old one. Waiting until the event is over lets the
    // new selection arrive, and only a list still without one is corrected.
    CallAfter([this] {
        if (selectedEntry() < 0 && m_list && m_selected >= 0 && m_selected < m_list->GetItemCount())
            selectEntry(m_selected);
    });
}

// The way back from notebook to list. A page that the list has no row for yet, or that is already
// selected there, is ignored.
void MultiMapDescriptorGUI::notebookSelChanged(int selection) {
    if (!m_list || selection < 0 || selection >= m_list->GetItemCount() || selectedEntry() == selection)
        return;
    // The list is changed only after the notebook's event has been handled.
    CallAfter([this, selection] {
        m_selected = selection;
        selectEntry(selection);
    });
}

// Takes over the panel's parameters for command 1 and reports them through the base class. Unlike
// changed(), it does not refill the name list.
void MultiMapDescriptorGUI::OnParamsEvent(OrvParamsPanelEvent& event) {
    if (event.getCommand() != 1 || !m_subPanel) return;
    m_value = m_subPanel->getParameters(false);
    ParamDescriptorGUI::changed();
}

} // namespace OrvaneWidgets
