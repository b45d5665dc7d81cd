/*
 * Builds the controls of a parameter panel from descriptors and lays them out in a grid.
 * Descriptors come in groups, where a group lists the alternative types of one parameter and
 * activeIds names the one in use. createGUI() clears the previous layout, then sends each group's
 * active descriptor through the factory and places the control in the grid, on a notebook page or
 * in a sub-panel, with a drop-down where the type can be chosen. The maps between drop-downs,
 * groups and pages outlive a rebuild started by a drop-down, so that its window can be kept.
 * Selecting a notebook page is queued until the build is over.
 */
#include "panels/ControlsCreator.h"

#include "panels/BoolDescriptorGUI.h"
#include "panels/ChoiceDescriptorGUI.h"
#include "panels/ColorDescriptorGUI.h"
#include "panels/FileDescriptorGUI.h"
#include "panels/FloatVecDescriptorGUI.h"
#include "panels/GridDescriptorGUI.h"
#include "panels/MultiMapDescriptorGUI.h"
#include "panels/NumericDescriptorGUI.h"
#include "panels/OrvParamsPanel.h"
#include "panels/ParameterMapDescriptorGUI.h"
#include "panels/ParameterVectorDescriptorGUI.h"
#include "panels/PlotDescriptorGUI.h"
#include "panels/StringDescriptorGUI.h"
#include "panels/StringListDescriptorGUI.h"
#include "panels/Theming.h"
#include "params/Util.h"
#include "widgets/DocumentationProvider.h"
#include "widgets/wxHelpers.h"

#include <boost/make_shared.hpp>

#include <wx/aui/auibook.h>
#include <wx/control.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

namespace OrvaneWidgets {

// The parent has to be an OrvParamsPanel: the static_cast does not check it, and the panel's
// members are used throughout.
ControlsCreator::ControlsCreator(wxWindow* parent, wxGridBagSizer* sizer,
                                 const ParamDescriptorGUIStyle& style, change_callback_t changeCallback,
                                 button_callback_t buttonCallback,
                                 boost::function<void(wxWindow*)> documentationWidgetPlacer,
                                 units_ptr_t units, const wxString& workingFolder)
    : m_parentPanel(static_cast<OrvParamsPanel*>(parent)), m_sizer(sizer), m_style(style),
      m_changeCallback(changeCallback), m_buttonCallback(buttonCallback),
      m_documentationWidgetPlacer(documentationWidgetPlacer), m_units(units), m_workingFolder(workingFolder) {
}

ControlsCreator::~ControlsCreator() {
    // Destroying the notebook takes its pages and everything on them along.
    if (m_subPanelsNotebook) m_subPanelsNotebook->Destroy();
}

// Maps the descriptor's "type" to a control class. The result is not yet tied to a creator; the
// overload below does that through init(). A descriptor without a type ends at the base control.
boost::shared_ptr<ParamDescriptorGUI>
ControlsCreator::createParamDescriptorGUI(const kt::parameter_map_t& descriptor,
                                          change_callback_t changeCallback, button_callback_t buttonCallback,
                                          units_ptr_t units, int alternative, const wxString& workingFolder) {
    std::string type;
    kt::get_param("type", descriptor, type);
    if (type == "string")
        return boost::make_shared<StringDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                       alternative, false);
    // The one type without any control. Callers have to expect the null pointer; createGUI() then
    // skips the whole group.
    if (type == "irregular_spectrum") return boost::shared_ptr<ParamDescriptorGUI>();
    if (type == "float")
        return boost::make_shared<FloatDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                      alternative, false);
    if (type == "double")
        return boost::make_shared<DoubleDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                       alternative, false);
    if (type == "int")
        return boost::make_shared<IntDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                    alternative, false);
    if (type == "bool")
        return boost::make_shared<BoolDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                     alternative);
    if (type == "choice")
        return boost::make_shared<ChoiceDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                       alternative);
    if (type == "separator")
        return boost::make_shared<SeparatorDescriptorGUI>(descriptor, changeCallback, buttonCallback, units);
    if (type == "string_list")
        return boost::make_shared<StringListDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                           workingFolder);
    if (type == "file")
        return boost::make_shared<FileDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                     alternative);
    if (type == "point2" || type == "vec2")
        return boost::make_shared<FloatVec2DescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                          alternative);
    if (type == "vec3")
        return boost::make_shared<FloatVec3DescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                          alternative);
    if (type == "color")
        return boost::make_shared<ColorDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                      alternative);
    if (type == "gained_color")
        return boost::make_shared<GainedColorDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                            alternative);
    if (type == "blackbody")
        return boost::make_shared<BlackbodyDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                          alternative);
    if (type == "multi_map")
        return boost::make_shared<MultiMapDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                         workingFolder);
    if (type == "parameter_vector")
        return boost::make_shared<ParameterVectorDescriptorGUI>(descriptor, changeCallback, buttonCallback,
                                                                units, workingFolder);
    if (type == "plot")
        return boost::make_shared<PlotDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                     alternative, false);
    if (type == "grid")
        return boost::make_shared<GridDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                     alternative);
    if (type == "parameter_map")
        return boost::make_shared<ParameterMapDescriptorGUI>(descriptor, changeCallback, buttonCallback,
                                                             units, workingFolder);
    // Other types hold their value in the base control, which shows nothing.
    return boost::make_shared<ParamDescriptorGUI>(descriptor, changeCallback, buttonCallback, units,
                                                  alternative);
}

// Adds this creator's callbacks, units and folder, and calls init() so that the control can reach
// the creator when it builds its windows.
boost::shared_ptr<ParamDescriptorGUI>
ControlsCreator::createParamDescriptorGUI(const kt::parameter_map_t& descriptor, int alternative) {
    boost::shared_ptr<ParamDescriptorGUI> control = createParamDescriptorGUI(
        descriptor, m_changeCallback, m_buttonCallback, m_units, alternative, m_workingFolder);
    if (control) control->init(this);
    return control;
}

// Modes are 0 for in place, 1 for a notebook tab and 2 for a pop-up. "popup_rt" gives the same
// mode as "popup"; a missing or unknown style leaves the caller's default.
int ControlsCreator::getSubPanelsModeStyle(const kt::parameter_map_t& descriptor, int defaultMode) {
    std::string style;
    kt::get_param("parameter_map_style", descriptor, style);
    if (style == "in_place") return 0;
    if (style == "tabbed") return 1;
    if (style == "popup" || style == "popup_rt") return 2;
    return defaultMode;
}

// The first tabbed map creates the notebook at its own row and column; later ones share it and
// their position is ignored. The page is returned unattached, to be filled first and then handed
// to addSubPanelsNotebookPage().
wxWindow* ControlsCreator::createSubPanelsNotebookPage(int row, int column,
                                                       const kt::parameter_map_t& descriptor) {
    if (!m_subPanelsNotebook) {
        long style = wxAUI_NB_SCROLL_BUTTONS | wxCLIP_CHILDREN;
        if (m_style.m_fixedWidthTabs) style |= wxAUI_NB_TAB_FIXED_WIDTH;
        m_subPanelsNotebook =
            new wxAuiNotebook(m_parentPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        m_subPanelsNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING,
                                  &OrvParamsPanel::OnSubPanelsNotebookPageChanging, m_parentPanel);
        m_subPanelsNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED,
                                  &OrvParamsPanel::OnSubPanelsNotebookPageChanged, m_parentPanel);
        applyTheme(m_theme, m_subPanelsNotebook);
        addToGrid(m_sizer, m_subPanelsNotebook, row, column, wxGBSpan(1, 4), wxALL | wxEXPAND,
                  m_style.m_notebookBorder);
    }
    bool scrolled = false;
    kt::get_param("scrolled", descriptor, scrolled);
    wxWindow* page = nullptr;
    if (scrolled)
        page = new wxScrolledWindow(m_subPanelsNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL | wxCLIP_CHILDREN, "panel");
    else
        page = new wxPanel(m_subPanelsNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxCLIP_CHILDREN, "panel");
    applyTheme(m_theme, page);
    // The vertical box lets addDescriptorChoice() insert a type drop-down above the page's other
    // content.
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

void ControlsCreator::addSubPanelsNotebookPage(const kt::parameter_map_t& descriptor, wxWindow* page) {
    std::wstring name;
    kt::get_param("name", descriptor, name);
    // Adding a page can make the notebook send page change events to the handlers bound above. The
    // flag is raised on this panel and all its ancestors for exactly that time.
    for (OrvParamsPanel* p = m_parentPanel; p; p = p->m_parentPanel)
        p->m_pageChangeVeto = true;
    m_subPanelsNotebook->AddPage(page, wxString(name), false);
    for (OrvParamsPanel* p = m_parentPanel; p; p = p->m_parentPanel)
        p->m_pageChangeVeto = false;
    std::string bind;
    kt::get_param("bind", descriptor, bind);
    // Kept parallel to the pages: entry i is the bind of page i. createGUI() relies on this to
    // find the selected page again after a rebuild.
    m_pageBinds.push_back(bind);
}

// Fills values and labels in parallel from the visible members of a group. A nested map is
// identified by its descriptor name, since several maps share one type; anything else by its type.
// A map "a" next to a float gives the values "a" and "float".
void ControlsCreator::getChoicesStrings(const std::vector<kt::parameter_map_t>& descriptors,
                                        const kt::parameter_map_t& parameters, const std::vector<int>& group,
                                        wxArrayString& values, wxArrayString& labels, bool& needChoice,
                                        bool& allNestedMaps) {
    needChoice = false;
    // Starts true for a non-empty group and is cleared by the first visible member that is not a
    // nested map. createGUI() uses it to let the drop-down span the full width.
    allNestedMaps = !group.empty();
    for (int index : group) {
        const kt::parameter_map_t& descriptor = descriptors[size_t(index)];
        std::string type;
        kt::get_param("type", descriptor, type);
        std::string displayType = type;
        kt::getParametersDisplayTypeName(displayType);
        wxString label(displayType.c_str(), wxConvISO8859_1);
        std::wstring typeName;
        // A "type_name" in the descriptor wins over the general display name of the type.
        if (kt::get_param("type_name", descriptor, typeName)) label = wxString(typeName);
        if (!kt::isDescriptorVisible(descriptor, descriptors, parameters)) continue;
        bool need = false;
        if (kt::get_param("__need_type_choice__", descriptor, need) && need) needChoice = true;
        if (type == "parameter_map") {
            std::string name;
            if (kt::get_param("__descriptor_name__", descriptor, name)) {
                labels.Add(label);
                values.Add(wxString(name.c_str(), wxConvISO8859_1));
            }
        } else {
            values.Add(wxString(type.c_str(), wxConvISO8859_1));
            labels.Add(label);
            allNestedMaps = false;
        }
    }
}

wxWindow* ControlsCreator::addDescriptorChoices(const wxArrayString& values, const wxArrayString& labels,
                                                int row, wxWindow* container, bool needChoice, bool wide) {
    // With one entry or none there is nothing to choose, unless a descriptor asks for the
    // drop-down explicitly.
    if (values.size() <= 1 && !needChoice) return nullptr;
    wxWindow* parent = container ? container : static_cast<wxWindow*>(m_parentPanel);
    bool themed = false;
    wxWindow* choice =
        createChoiceWindow(m_theme, parent, wxWindow::NewControlId(), wxDefaultSize, labels, themed);
    for (size_t k = 0; k < values.size() && k < labels.size(); ++k) {
        // The window stores a bare pointer as client data. m_choiceValues keeps the string alive,
        // so it must not be cleared while the drop-down is still in use.
        auto value = boost::make_shared<wxString>(values[k]);
        choiceSetClientData(choice, int(k), value.get());
        m_choiceValues.push_back(value);
    }
    addDescriptorChoice(choice, row, container, wide);
    return choice;
}

// Places a new or a kept drop-down. In a container it goes to the top of the container's sizer and
// `wide` has no effect; in the grid it takes column 1, or four columns from 0 when wide.
void ControlsCreator::addDescriptorChoice(wxWindow* choice, int row, wxWindow* container, bool wide) {
    if (container) {
        if (wxSizer* sizer = container->GetSizer()) {
            sizer->Insert(0, choice, 0, consistentFlags(sizer, wxALL | wxEXPAND), m_style.m_border);
            container->Layout();
        }
        return;
    }
    if (wide)
        addToGrid(m_sizer, choice, row, 0, wxGBSpan(1, 4), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
                  m_style.m_border);
    else
        addToGrid(m_sizer, choice, row, 1, wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
                  m_style.m_border);
}

// Drops the bookkeeping but destroys no window. The five containers refer to the same drop-downs
// and have to be emptied together.
void ControlsCreator::forgetChoices() {
    m_choiceByGroup.clear();
    m_groupByChoice.clear();
    m_choiceWindows.clear();
    m_pageByChoice.clear();
    m_choiceValues.clear();
}

// Replaces the content of one notebook page after its type drop-down changed, leaving the other
// pages and controls alone. The caller has checked that the drop-down is in both maps, so the
// lookups by [] insert nothing.
void ControlsCreator::rebuildChoicePage(const std::vector<kt::parameter_map_t>& descriptors,
                                        const std::vector<std::vector<int>>& groups,
                                        const std::vector<int>& activeIds, type_choices_t& typeChoices,
                                        wxWindow* changedChoice) {
    const int group = m_groupByChoice[changedChoice];
    if (group < 0 || size_t(group) >= groups.size() || size_t(group) >= activeIds.size()) return;
    // The active id has to be a valid index here; the fallback to the group's first member exists
    // in createGUI() alone.
    const kt::parameter_map_t& descriptor = descriptors[size_t(activeIds[size_t(group)])];
    std::string bind;
    kt::get_param("bind", descriptor, bind);
    auto old = m_controls.find(bind);
    // The old sub-panel is taken off the parent's list before its window is deleted below.
    if (old != m_controls.end() && old->second && old->second->getSubPanel())
        m_parentPanel->removeChildParamsPanel(old->second->getSubPanel());

    wxWindow* page = m_pageByChoice[changedChoice];
    if (wxSizer* sizer = page->GetSizer()) {
        // Everything on the page is deleted except the drop-down, which may be the very window
        // whose event is being handled. Clear(false) then empties the sizer without deleting that
        // window.
        for (wxSizerItem* item : sizer->GetChildren())
            if (!(item->IsWindow() && m_choiceWindows.count(item->GetWindow()))) item->DeleteWindows();
        sizer->Clear(false);
    }
    addDescriptorChoice(changedChoice, 0, page, false);

    ParamDescriptorGUIStyle style = m_style;
    style.m_layoutDirection = 0;
    style.m_subPanelMode = getSubPanelsModeStyle(descriptor, m_style.m_subPanelMode);
    boost::shared_ptr<ParamDescriptorGUI> control =
        createParamDescriptorGUI(descriptor, groups[size_t(group)].size() > 1 ? 1 : -1);
    if (control) {
        // Built at once, not delayed, because the user is looking at this page.
        control->createGUI(page, m_sizer, style, 0, 0, false);
        m_controls[bind] = control;
        // Both maps still refer to the old control under these keys and have to be overwritten.
        typeChoices[changedChoice->GetId()] = std::make_pair(control, changedChoice);
    }
}

// Without changedChoice everything is built anew; with it, the type drop-downs in the grid are
// kept. The returned map is the member itself, so the next call changes it. Entries are added to
// typeChoices, and old ones are not removed here.
const controls_t& ControlsCreator::createGUI(const std::vector<kt::parameter_map_t>& descriptors,
                                             const kt::parameter_map_t& parameters,
                                             const std::vector<std::vector<int>>& groups,
                                             const std::vector<int>& activeIds, type_choices_t& typeChoices,
                                             wxWindow* changedChoice) {
    // A drop-down on a notebook page affects that page alone, so the full rebuild is avoided.
    if (changedChoice && m_pageByChoice.count(changedChoice) && m_groupByChoice.count(changedChoice)) {
        rebuildChoicePage(descriptors, groups, activeIds, typeChoices, changedChoice);
        return m_controls;
    }

    // The selected page is remembered by bind as well as by index, since pages can move. If "b"
    // was page 1 and the new order is "a", "x", "b", page 2 is selected.
    int rememberedPage = -1;
    std::string rememberedBind;
    if (m_subPanelsNotebook) {
        rememberedPage = m_subPanelsNotebook->GetSelection();
        if (rememberedPage >= 0 && size_t(rememberedPage) < m_pageBinds.size())
            rememberedBind = m_pageBinds[size_t(rememberedPage)];
        m_subPanelsNotebook->Destroy();
        m_subPanelsNotebook = nullptr;
    }

    // An id that is missing or out of range falls back to the group's first member. The loops skip
    // empty groups before calling this.
    auto activeOf = [&](size_t g) -> const kt::parameter_map_t& {
        int id = g < activeIds.size() ? activeIds[g] : -1;
        if (id < 0 || size_t(id) >= descriptors.size()) id = groups[g].empty() ? 0 : groups[g][0];
        return descriptors[size_t(id)];
    };

    // A first pass decides visibility and the page to select before any window exists, because the
    // second pass has to know which page may not be delayed. A nested map without sub-definitions
    // counts as hidden.
    std::vector<bool> visible(groups.size(), false);
    std::vector<bool> nestedMap(groups.size(), false);
    int numbered = 0;
    int pageToSelect = -1;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].empty()) continue;
        const kt::parameter_map_t& descriptor = activeOf(g);
        std::string type;
        kt::get_param("type", descriptor, type);
        nestedMap[g] = kt::parameterIsMapType(type);
        visible[g] = kt::isDescriptorVisible(descriptor, descriptors, parameters) &&
                     (!nestedMap[g] || !kt::getParameterSubDefinitions(descriptor).empty());
        if (visible[g] && nestedMap[g] && m_style.m_subPanelMode == 1) {
            std::string bind;
            kt::get_param("bind", descriptor, bind);
            if (!rememberedBind.empty() && bind == rememberedBind) pageToSelect = numbered;
            ++numbered;
        }
    }
    // If the remembered parameter has no page any more, the same index is used, limited to the
    // last page: index 3 with two pages gives 1, and with no pages -1.
    if (pageToSelect < 0 && rememberedPage >= 0)
        pageToSelect = rememberedPage < numbered ? rememberedPage : numbered - 1;

    m_pageBinds.clear();
    // Child panels are unregistered while their windows still exist; the clearing below destroys
    // them.
    m_parentPanel->removeAllChildParamsPanels();

    bool keepChoices = false;
    if (!changedChoice) {
        m_sizer->Clear(true);
        forgetChoices();
    } else {
        // Drop-downs directly in the grid are spared, as one of them may be handling the current
        // event. If the changed one sits in a nested sizer, it is deleted with it, so this is
        // tested before DeleteWindows(). All records are then dropped and new drop-downs are made.
        bool changedGone = false;
        for (wxSizerItem* item : m_sizer->GetChildren()) {
            if (item->IsWindow() && m_choiceWindows.count(item->GetWindow())) continue;
            if (item->IsSizer() && kt::wx::findWindow(item->GetSizer(), changedChoice)) changedGone = true;
            item->DeleteWindows();
        }
        m_sizer->Clear(false);
        if (changedGone) {
            m_choiceWindows.erase(changedChoice);
            forgetChoices();
        } else {
            keepChoices = true;
        }
    }
    // Type-choice windows that no longer sit in the grid (kept for reuse) are placed again below; those
    // of groups that get none are destroyed, so no window stays behind at the top of the panel.
    std::set<wxWindow*> unplacedChoices = keepChoices ? m_choiceWindows : std::set<wxWindow*>();

    m_controls.clear();
    int row = 0, column = 0;
    std::string documentation;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].empty()) continue;
        const kt::parameter_map_t& descriptor = activeOf(g);
        std::string type;
        kt::get_param("type", descriptor, type);
        // Documentation gets no control and no row. Its text is held back until the loop is over,
        // so that it ends up below the last parameter.
        if (type == "documentation") {
            kt::get_param("default", descriptor, documentation);
            continue;
        }
        boost::shared_ptr<ParamDescriptorGUI> control =
            createParamDescriptorGUI(descriptor, groups[g].size() > 1 ? 1 : -1);
        if (!control) continue;
        std::string bind;
        kt::get_param("bind", descriptor, bind);
        // Registered even when hidden: visibility decides whether windows are made, not whether
        // the parameter has a control.
        m_controls[bind] = control;
        wxWindow* parent = m_parentPanel;
        ParamDescriptorGUIStyle style = m_style;
        // The nested control always starts with direction 0; the panel's own direction is used at
        // the end of the loop to advance the position.
        style.m_layoutDirection = 0;
        wxWindow* page = nullptr;
        bool onShownPage = false;
        bool madeNotebook = false;
        int mode = 0;
        if (visible[g] && nestedMap[g]) {
            mode = getSubPanelsModeStyle(descriptor, m_style.m_subPanelMode);
            style.m_subPanelMode = mode;
            std::string controlType;
            kt::get_param("control_type", descriptor, controlType);
            if (controlType == "tree") style.m_treeNavigation = 1;
            if (mode == 1) {
                madeNotebook = !m_subPanelsNotebook;
                page = createSubPanelsNotebookPage(row, column, descriptor);
                parent = page;
                // The page is not attached yet, so the current count is the index it will get.
                // With nothing to select, the first page counts as the shown one.
                const int pages = int(m_subPanelsNotebook->GetPageCount());
                onShownPage = (pageToSelect == -1 && pages == 0) || pageToSelect == pages;
            }
        }
        wxArrayString values, labels;
        bool needChoice = false, allNestedMaps = false;
        getChoicesStrings(descriptors, parameters, groups[g], values, labels, needChoice, allNestedMaps);
        // Controls on a page that will not be in front are told to delay their content, which
        // spares building tabs nobody has opened.
        if (visible[g]) control->createGUI(parent, m_sizer, style, row, column, page && !onShownPage);

        wxWindow* choice = nullptr;
        const bool inPlaceMap = visible[g] && nestedMap[g] && mode == 0;
        // A kept drop-down is placed again, and a group without one gets none in this pass.
        // In-place maps are the exception: their drop-down lives inside the sub-panel, which has
        // just been created anew.
        if (keepChoices && !inPlaceMap) {
            auto kept = m_choiceByGroup.find(int(g));
            if (kept != m_choiceByGroup.end()) {
                choice = kept->second;
                unplacedChoices.erase(choice);
                addDescriptorChoice(choice, row, page, allNestedMaps);
            }
        } else {
            wxWindow* container = page;
            if (inPlaceMap && control->getSubPanel()) container = control->getSubPanel();
            choice = addDescriptorChoices(values, labels, row, container, needChoice, allNestedMaps);
            if (choice) {
                m_choiceByGroup[int(g)] = choice;
                m_groupByChoice[choice] = int(g);
                m_choiceWindows.insert(choice);
                if (page) m_pageByChoice[choice] = page;
                const int active = g < activeIds.size() ? activeIds[g] : -1;
                int position = -1;
                for (size_t k = 0; k < groups[g].size(); ++k)
                    if (groups[g][k] == active) position = int(k);
                choiceSetSelection(choice, position);
            }
        }
        if (choice) {
            typeChoices[choice->GetId()] = std::make_pair(control, choice);
            // An extra row is counted for a drop-down directly on the panel, not for one on a page
            // or in a sub-panel. From row 3, a one-row control leads to row 5 with such a
            // drop-down and to row 4 without.
            if (choice->GetParent() == m_parentPanel) ++row;
        }
        if (page) {
            addSubPanelsNotebookPage(descriptor, page);
            // The notebook takes one place in the grid, so the group that created it advances the
            // position and later pages do not.
            if (!madeNotebook) continue;
        }
        // Direction 0 stacks controls downwards and 1 puts them side by side; any other value
        // leaves the position as it is.
        if (m_style.m_layoutDirection == 0)
            row += control->getUsedRows();
        else if (m_style.m_layoutDirection == 1)
            column += control->getUsedCols();
    }
    for (wxWindow* stale : unplacedChoices) {
        m_choiceWindows.erase(stale);
        m_pageByChoice.erase(stale);
        // The group number is read from the entry before the entry is erased, since erasing
        // invalidates the iterator.
        auto group = m_groupByChoice.find(stale);
        if (group != m_groupByChoice.end()) {
            m_choiceByGroup.erase(group->second);
            m_groupByChoice.erase(group);
        }
        stale->Destroy();
    }

    if (!documentation.empty()) {
        if (wxControl* widget =
                kt::wx::DocumentationProvider::instance()->createWidget(m_parentPanel, documentation)) {
            applyBitmapButtonTheme(m_theme, widget);
            if (m_documentationWidgetPlacer) {
                m_documentationWidgetPlacer(widget);
                // A placer can put the widget into the sizer of another window. The widget's
                // parent has to be the window that sizer belongs to, hence the reparenting.
                if (wxSizer* holder = widget->GetContainingSizer())
                    if (wxWindow* window = holder->GetContainingWindow()) widget->Reparent(window);
            } else {
                addToGrid(m_sizer, widget, row, 0, wxGBSpan(1, 4), wxALIGN_CENTER | wxALL,
                          2 * m_style.m_border);
            }
        }
    }
    if (!m_suppressPageSelection) queuePageSelection(pageToSelect);
    return m_controls;
}

// Runs once the current event is done, when the new windows are complete. The lambda captures the
// panel and not this creator, which may have been replaced by then; creator, notebook and page
// count are therefore looked up afresh. Without a valid page to select, the panel is asked
// directly to build the delayed content it needs.
void ControlsCreator::queuePageSelection(int page) {
    OrvParamsPanel* panel = m_parentPanel;
    panel->CallAfter([panel, page] {
        ControlsCreator* creator = panel->getControlsCreator().get();
        if (!creator || !creator->m_subPanelsNotebook) return;
        if (page >= 0 && page < int(creator->m_subPanelsNotebook->GetPageCount()))
            creator->m_subPanelsNotebook->SetSelection(size_t(page));
        else
            panel->createRequiredDelayedGUI(false);
    });
}

} // namespace OrvaneWidgets
