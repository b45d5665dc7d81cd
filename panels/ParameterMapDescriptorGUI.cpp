/*
 * Edits a parameter whose value is itself a parameter map, through a nested panel in the grid, a
 * nested panel on a notebook page, or a dialog behind a button. The style chooses the form and the
 * descriptor's "control_type" can override it. m_value is what the control reports, and
 * m_parameters is the copy kept for a panel that is not built yet. A change in the nested panel
 * comes back through changed(), which gathers the map again before reporting the bind upward. A
 * delayed tab only stores what it is given until createDelayedGUI builds it, and the dialog is
 * created on first use and then kept.
 */
#include "panels/ParameterMapDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "panels/OrvParamsDlg.h"
#include "panels/OrvParamsPanel.h"
#include "panels/Theming.h"
#include "params/Descriptors.h"
#include "params/Equality.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace OrvaneWidgets {

bool ParameterMapDescriptorGUI::m_bValueCompleteCheck = true;

namespace {

// One static map, so that valueMap can return a reference even when m_value holds no map.
const kt::parameter_map_t& emptyMap() {
    static const kt::parameter_map_t empty;
    return empty;
}

} // namespace

ParameterMapDescriptorGUI::ParameterMapDescriptorGUI(const kt::parameter_map_t& descriptor,
                                                     change_callback_t changeCallback,
                                                     button_callback_t buttonCallback, units_ptr_t units,
                                                     const wxString& workingFolder)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, -1),
      m_workingFolder(workingFolder) {
    // These settings last only until createGUI, which replaces the whole style with the one it is
    // given.
    m_style.m_centerHorizontal = true;
    m_style.m_centerVertical = true;
    m_style.m_border = 5;
    m_style.m_notebookBorder = 5;
}

ParameterMapDescriptorGUI::~ParameterMapDescriptorGUI() {
    // Only the dialog is destroyed here; the nested panel and the button belong to their parent
    // windows. Destroy, unlike delete, lets events still pending for the dialog be dealt with
    // first.
    if (m_subDlg) m_subDlg->Destroy();
}

// The reference points into m_value, so it must not be used after m_value has been assigned; copy
// the map if it has to last longer.
const kt::parameter_map_t& ParameterMapDescriptorGUI::valueMap() const {
    const auto* map = boost::any_cast<kt::parameter_map_t>(&m_value);
    return map ? *map : emptyMap();
}

// Builds a new map instead of repairing the old one, so a key that no active sub-descriptor binds
// is dropped. A value that is empty or no map is replaced by the "default" map, or by an empty map
// without one, and then goes through the same check.
void ParameterMapDescriptorGUI::checkValue(boost::any& value) const {
    if (value.empty() || !boost::any_cast<kt::parameter_map_t>(&value)) {
        kt::parameter_map_t fallback;
        kt::get_param("default", m_descriptor, fallback);
        value = fallback;
    }
    // Refers into `value`, which is why the result is collected in `checked` and `value` is
    // assigned only at the end.
    const kt::parameter_map_t& current = boost::any_cast<const kt::parameter_map_t&>(value);
    std::string descriptorName;
    kt::get_param("__descriptor_name__", m_descriptor, descriptorName);
    kt::parameter_map_t checked;
    if (!descriptorName.empty()) checked["__descriptor_name__"] = descriptorName;
    const kt::ParameterMapVector subs = kt::getParameterSubDefinitions(m_descriptor);
    // Each group holds indices into `subs`, and `active` names one index per group. With groups
    // {0} and {1, 2} and active {0, 2}, sub-descriptors 0 and 2 are checked and 1 is passed over;
    // a negative or too large index skips its group.
    std::vector<std::vector<int>> groups;
    kt::groupDescriptorsByBind(subs, groups);
    std::vector<int> active;
    kt::getActiveDescriptorIDs(subs, groups, current, active);
    for (size_t g = 0; g < groups.size() && g < active.size(); ++g)
        if (active[g] >= 0 && active[g] < subs.size()) checkValue(current, checked, subs[active[g]]);
    value = checked;
}

// Makes a short-lived control just for its checkValue: it gets no callbacks, no creator and no
// windows. If that control is itself a map control, the check goes down another level. Where no
// control can be made for the descriptor, the bind is left out of the result.
void ParameterMapDescriptorGUI::checkValue(const kt::parameter_map_t& in, kt::parameter_map_t& out,
                                           const kt::parameter_map_t& subDescriptor) const {
    std::string bind;
    kt::get_param("bind", subDescriptor, bind);
    boost::shared_ptr<ParamDescriptorGUI> control = ControlsCreator::createParamDescriptorGUI(
        subDescriptor, change_callback_t(), button_callback_t(), units_ptr_t(), -1, wxString());
    if (!control) {
        out.erase(bind);
        return;
    }
    auto it = in.find(bind);
    // A missing key is passed on as an empty value, so that the control's own checkValue can fill
    // it in. The base version changes nothing, in which case the key is stored with an empty
    // value.
    boost::any value = it == in.end() ? boost::any() : it->second;
    control->checkValue(value);
    out[bind] = value;
}

// The value is checked before anything else sees it, and m_parameters gets its own copy. A live
// panel may adjust what it receives, so the map is read back from it and both copies follow.
// Without a panel, as with a delayed tab, the copy waits here. An existing dialog is not touched;
// updateSubDlg brings it up to date. This method does not call changed().
void ParameterMapDescriptorGUI::set(const boost::any& value) {
    m_value = value;
    checkValue(m_value);
    m_parameters = valueMap();
    if (m_subPanel && !m_delayedGUI) {
        m_subPanel->setParametersInternal(m_parameters, true);
        m_parameters = m_subPanel->getParameters(false);
        m_value = m_parameters;
    }
}

// Picks the place that holds the newest values: the stored copy when nothing is built or the tab
// is still delayed, otherwise the nested panel, and the dialog only when there is no panel.
void ParameterMapDescriptorGUI::changed() {
    if ((m_subPanel && m_delayedGUI) || (!m_subPanel && !m_subDlg))
        m_value = m_parameters;
    else if (m_subPanel)
        m_value = m_subPanel->getParameters(false);
    else
        m_value = m_subDlg->getParameters();
    // Comes last, since the listener is told only the bind and may ask for the value at once.
    ParamDescriptorGUI::changed();
}

bool ParameterMapDescriptorGUI::hasSubDlgOpen() const {
    return m_subDlg && m_subDlg->IsShown();
}

bool ParameterMapDescriptorGUI::closeChildWindows() {
    if (!m_subDlg || !m_subDlg->IsShown()) return true;
    // The dialog exists at this point, so nothing is created; its contents are brought back to the
    // stored value if they differ and the descriptor is not read-only.
    updateSubDlg();
    // A modal dialog is still inside the ShowModal call of OnEdit, so it is not hidden from here;
    // false tells the caller that a window stays open.
    if (m_subDlg->IsModal()) return false;
    m_subDlg->Hide();
    return true;
}

// With neither a panel nor a button the point keeps the caller's value.
void ParameterMapDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_subPanel)
        point = m_subPanel->GetPosition();
    else if (m_editButton)
        point = m_editButton->GetPosition();
}

void ParameterMapDescriptorGUI::enableInputs(bool enable) {
    if (m_subPanel) m_subPanel->enableInputs(enable);
    if (m_editButton) m_editButton->Enable(enable);
}

// The callback captures the bare `this`, so the control has to live for as long as the panel can
// report changes.
OrvParamsPanel* ParameterMapDescriptorGUI::makeSubPanel(wxWindow* parent, OrvParamsPanel* parentPanel) {
    wxSize size;
    getSize(m_descriptor, "size", size, getTheme());
    return createNestedPanel(parent, size, m_style, m_buttonCallback, parentPanel, m_workingFolder, m_units,
                             [this] { changed(); });
}

void ParameterMapDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                          const ParamDescriptorGUIStyle& style, int row, int column,
                                          bool delayed) {
    m_parent = parent;
    m_style = style;
    std::vector<kt::parameter_map_t> scratch;
    const std::vector<kt::parameter_map_t>& subs = getSubDescriptors(m_descriptor, scratch);
    bool flag = false;
    if (kt::get_param("center_horizontal", m_descriptor, flag)) m_style.m_centerHorizontal = flag;
    if (kt::get_param("center_vertical", m_descriptor, flag)) m_style.m_centerVertical = flag;
    std::string controlType;
    kt::get_param("control_type", m_descriptor, controlType);
    // Modes are 0 for a panel in the grid, 1 for a notebook page and 2 for a button with a dialog.
    // An absent or different "control_type" keeps the mode of the style passed in.
    if (controlType == "in_place") m_style.m_subPanelMode = 0;
    if (controlType == "tabbed") m_style.m_subPanelMode = 1;
    if (controlType == "just_button" || controlType == "popup") m_style.m_subPanelMode = 2;
    const theme_ptr_t theme = getTheme();
    const wxGBSpan maxSpan = m_creator ? m_creator->getMaxSpan() : wxGBSpan(1, 4);

    if (m_style.m_subPanelMode == 2) {
        if (m_subDlg && m_subDlg->IsShown()) m_subDlg->Hide();
        wxGBSpan span(1, 1);
        getSpan(m_descriptor, span);
        if (controlType != "just_button") {
            // Without a "name" no label is made, yet the button still goes to the second column,
            // in line with the fields of other rows.
            addLabel(m_descriptor, theme, parent, sizer, style, row, column, false, false, 1, nullptr, true,
                     wxALIGN_CENTER_VERTICAL | wxALL);
            m_editButton = new wxButton(parent, wxID_ANY, wxGetTranslation("Edit"), wxPoint(0, -100),
                                        wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
            addToGrid(sizer, m_editButton, row, column + 1, span, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
                      style.m_border);
        } else {
            std::wstring name;
            kt::get_param("name", m_descriptor, name);
            m_editButton = new wxButton(parent, wxID_ANY, wxString(name), wxPoint(0, -100), wxDefaultSize,
                                        wxBU_EXACTFIT, wxDefaultValidator, "button");
            // Centred, the button takes the creator's full span. addToGrid then drops the
            // horizontal centring in favour of wxEXPAND, so the button fills that width instead of
            // sitting in its middle. Otherwise only the descriptor's span, 1x1 by default, is
            // used.
            if (m_style.m_centerHorizontal)
                addToGrid(sizer, m_editButton, row, column, maxSpan,
                          wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxALL,
                          style.m_border);
            else
                addToGrid(sizer, m_editButton, row, column, span, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
                          style.m_border);
        }
        applyTheme(theme, static_cast<wxAnyButton*>(m_editButton));
        // Under tree navigation the owning panel handles the click instead of this control, and
        // the bind attached to the button tells it which parameter was meant. The button owns the
        // client object and deletes it.
        if (m_style.m_treeNavigation == 1) {
            m_editButton->SetClientObject(new wxStringClientData(wxString::FromUTF8(getBind())));
            if (auto* owner = dynamic_cast<OrvParamsPanel*>(parent))
                m_editButton->Bind(wxEVT_BUTTON, &OrvParamsPanel::OnEditSubParam, owner);
        } else {
            m_editButton->Bind(wxEVT_BUTTON, &ParameterMapDescriptorGUI::OnEdit, this);
        }
        m_usedRows = 1;
        m_usedCols = 3;
    } else if (m_style.m_subPanelMode == 1) {
        // A delayed tab makes no window now, but the used rows and columns are set below all the
        // same, so the control already counts as visible.
        if (delayed)
            m_delayedGUI = true;
        else
            createTab(kt::parameter_map_t());
        m_usedRows = maxSpan.GetRowspan();
        m_usedCols = maxSpan.GetColspan();
    } else if (m_style.m_subPanelMode == 0) {
        auto* parentPanel = dynamic_cast<OrvParamsPanel*>(parent);
        m_subPanel = makeSubPanel(parent, parentPanel);
        // The parent's suppression is taken over only while the descriptors are set and is lifted
        // right after, so it cannot stay on in the nested panel.
        if (parentPanel && parentPanel->m_suppressLayout) m_subPanel->m_suppressLayout = true;
        if (!subs.empty()) m_subPanel->setDescriptors(subs, kt::parameter_map_t());
        m_subPanel->m_suppressLayout = false;
        std::wstring name;
        kt::get_param("name", m_descriptor, name);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(name));
        wxSizer* outer = box;
        // Two equal stretch spacers keep the box in the middle at its own width. Without them the
        // box itself goes into the grid and expands.
        if (m_style.m_centerHorizontal) {
            outer = new wxBoxSizer(wxHORIZONTAL);
            outer->AddStretchSpacer(1);
            outer->Add(box, 0, 0, 0);
            outer->AddStretchSpacer(1);
        }
        if (theme) theme->initControl(box->GetStaticBox());
        box->GetStaticBox()->Move(-1000, -1000);
        addToGrid(sizer, outer, row, column, maxSpan, wxEXPAND | wxALL, style.m_border);
        box->Add(m_subPanel, 0, wxEXPAND | wxALL, style.m_border);
        m_usedRows = maxSpan.GetRowspan();
        m_usedCols = maxSpan.GetColspan();
    }
}

bool ParameterMapDescriptorGUI::createDelayedGUI() {
    // The flag is cleared before the tab is built, because changed() would otherwise still take
    // the stored copy rather than the new panel. True is returned only when this call built a tab.
    const bool delayed = m_delayedGUI;
    m_delayedGUI = false;
    if (!delayed || m_style.m_subPanelMode != 1) return false;
    createTab(m_parameters);
    m_subPanel->setParametersInternal(m_parameters, true);
    // Reads the map back, since the panel may have altered values while taking them in, and keeps
    // m_parameters and m_value equal.
    m_parameters = m_subPanel->getParameters(false);
    m_value = m_parameters;
    return true;
}

// Runs at once from createGUI or later from createDelayedGUI, and relies on the parent and style
// that createGUI stored. The stretch spacers come in pairs, one before and one after the panel in
// each centred direction; dropping one would push the panel to an edge.
void ParameterMapDescriptorGUI::createTab(const kt::parameter_map_t& parameters) {
    wxWindow* page = m_parent;
    if (!page) return;
    wxSizer* pageSizer = notebookPageSizer(page);
    if (m_style.m_centerVertical) pageSizer->AddStretchSpacer(1);
    wxBoxSizer* across = nullptr;
    if (m_style.m_centerHorizontal) {
        across = new wxBoxSizer(wxHORIZONTAL);
        across->AddStretchSpacer(1);
    }
    // The page is the window parent, but it is not itself the parameter panel, so the notebook's
    // owner is looked up and passed as the parent panel.
    m_subPanel = makeSubPanel(page, notebookOwner(page));
    std::wstring name, typeName;
    kt::get_param("name", m_descriptor, name);
    // A name "Layer" with the type name "Metal" gives the label "Layer - Metal"; without a type
    // name it is just "Layer".
    wxString label(name);
    if (kt::get_param("type_name", m_descriptor, typeName)) label += " - " + wxString(typeName);
    m_subPanel->SetLabel(label);
    std::vector<kt::parameter_map_t> scratch;
    const std::vector<kt::parameter_map_t>& subs = getSubDescriptors(m_descriptor, scratch);
    if (!subs.empty()) m_subPanel->setDescriptorsInternal(subs, parameters);
    if (across) {
        across->Add(m_subPanel, 0, wxEXPAND | wxALL, m_style.m_border);
        across->AddStretchSpacer(1);
        pageSizer->Add(across, 0, wxEXPAND, 0);
    } else {
        pageSizer->Add(m_subPanel, 0, wxEXPAND | wxALL, m_style.m_border);
    }
    if (m_style.m_centerVertical) pageSizer->AddStretchSpacer(1);
    const wxGBSpan maxSpan = m_creator ? m_creator->getMaxSpan() : wxGBSpan(1, 4);
    m_usedRows = maxSpan.GetRowspan();
    m_usedCols = maxSpan.GetColspan();
}

// Creates the dialog on the first call. Later calls only refresh it, and only when its map differs
// from the stored one by the descriptor's own comparison.
void ParameterMapDescriptorGUI::updateSubDlg() {
    bool readOnly = false;
    kt::get_param("read_only", m_descriptor, readOnly);
    if (m_subDlg) {
        if (!readOnly &&
            !kt::equal(boost::any(valueMap()), boost::any(m_subDlg->getParameters()), m_descriptor))
            m_subDlg->setParameters(valueMap());
        return;
    }
    std::vector<kt::parameter_map_t> scratch;
    const std::vector<kt::parameter_map_t>& subs = getSubDescriptors(m_descriptor, scratch);
    bool scrolled = false;
    kt::get_param("scrolled", m_descriptor, scrolled);
    const long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxCLIP_CHILDREN;
    auto* owner = dynamic_cast<OrvParamsPanel*>(m_parent);
    const theme_ptr_t theme = owner ? owner->getGraphicLayout() : getTheme();
    if (scrolled)
        m_subDlg = new OrvParamsScrolledDlg(m_parent, subs, valueMap(), style, m_style, m_workingFolder,
                                            m_units, theme, m_buttonCallback);
    else
        m_subDlg = new OrvParamsDlg(m_parent, subs, valueMap(), style, m_style, m_workingFolder, m_units,
                                    theme, m_buttonCallback);
    std::string mapStyle;
    kt::get_param("parameter_map_style", m_descriptor, mapStyle);
    // With this style each change is reported while the dialog is open; otherwise the owner hears
    // of changes only after the dialog closes.
    if (mapStyle == "popup_rt") m_subDlg->setParamsChangedCallback([this] { changed(); });
    std::wstring title;
    if (!kt::get_param("type_name", m_descriptor, title)) kt::get_param("name", m_descriptor, title);
    m_subDlg->SetTitle(wxString(title));
    const double scale = theme ? theme->contentRescale() : 1.0;
    // Keeps the title readable: a title 140 pixels wide at a scale of 1.5 gives int(1.5 * 200) =
    // 300. A descriptor width of 250 is then raised to 300, and one of 400 is kept.
    const int minimum = int(scale * (m_subDlg->GetTextExtent(wxString(title)).x + 60));
    wxSize size;
    getSize(m_descriptor, "size", size, theme);
    if (m_subDlg->GetSize().x < minimum || size.x != -1)
        m_subDlg->SetSize(-1, -1, std::max(size.x, minimum), size.y, wxSIZE_AUTO);
}

// The click is queued, so the dialog opens from the event loop after the caller has returned, and
// it takes whichever handler createGUI bound to the button. The queue takes ownership of the
// event.
void ParameterMapDescriptorGUI::showSubDlg() {
    if (!m_editButton) return;
    wxCommandEvent* event = new wxCommandEvent(wxEVT_BUTTON, 0);
    event->SetEventObject(m_editButton);
    m_editButton->GetEventHandler()->QueueEvent(event);
}

void ParameterMapDescriptorGUI::OnEdit(wxCommandEvent& event) {
    event.Skip();
    updateSubDlg();
    if (!m_subDlg) return;
    const wxSize display = wxGetDisplaySize();
    const wxRect button = m_editButton ? m_editButton->GetScreenRect() : wxRect();
    const wxSize dialog = m_subDlg->GetSize();
    // Places the dialog to the right of the button with their bottom edges level, then pulls it
    // back onto the display. On a 1920x1080 display, a 400x300 dialog for a button at (1800, 600)
    // of 80x25 would start at x 1880; as 2280 exceeds 1920, x becomes 1520, and y is 625 - 300 =
    // 325.
    int x = button.x + button.width;
    if (x + dialog.x > display.x) x = display.x - dialog.x;
    int y = std::max(0, std::min(button.y + button.height, display.y) - dialog.y);
    if (y + dialog.y > display.y) y = display.y - dialog.y;
    m_subDlg->Move(x, y);
    // Taken after updateSubDlg and before the dialog runs, so it holds what the user first sees.
    // It comes from the dialog rather than m_value, so that the comparison after Cancel sets like
    // against like.
    const kt::parameter_map_t snapshot = m_subDlg->getParameters();
    bool readOnly = false;
    kt::get_param("read_only", m_descriptor, readOnly);
    // A read-only dialog is only shown: its result is ignored and nothing is reported.
    if (readOnly) {
        m_subDlg->ShowModal();
        return;
    }
    if (m_subDlg->ShowModal() == wxID_OK) {
        changed();
    } else if (!kt::equal(boost::any(snapshot), boost::any(m_subDlg->getParameters()), m_descriptor)) {
        // Cancel takes back what the dialog changed, also what it reported while open.
        m_subDlg->setParameters(snapshot);
        changed();
    }
    m_subDlg->closeChildWindows();
}

} // namespace OrvaneWidgets
