/*
 * Turns parameter descriptors into a panel of controls and keeps the values in a stack of maps:
 * the front one is the root, the last one the level on show. Tree selection pushes one nested map
 * per path element, and carryUp() writes deeper maps back into their parents so the root stays
 * complete. Values come in through setParameters(), which rebuilds the controls when they no
 * longer fit; edits go out through parameterChanged(). Panels nest, so layout runs bottom-up from
 * the outermost panel, and the flags for updating, ignoring changes and suppressing layout keep
 * those steps from triggering each other.
 */
#include "panels/OrvParamsPanel.h"
#include "panels/OrvParamsDlg.h"
#include "panels/ParameterMapDescriptorGUI.h"

#include "base/StringUtils.h"
#include "panels/Theming.h"
#include "params/Util.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace OrvaneWidgets {

// Static, so one callback serves all panels in the process.
boost::function<void(const std::string&)> OrvParamsPanel::m_defaultDocumentationCallback;

StringTreeItemData::~StringTreeItemData() = default;

namespace {

// Unpacks the flag bits: flags 5 (1 + 4) turns on horizontal centring and fixed-width tabs and
// leaves the bits 2 and 8 off. Tree navigation is fixed at 0 here, so a panel made through the
// constructor taking plain values gets no tree.
ParamDescriptorGUIStyle styleFromValues(long flags, int direction, int mode, int border, int notebookBorder) {
    ParamDescriptorGUIStyle style;
    style.m_layoutDirection = direction;
    style.m_subPanelMode = mode;
    style.m_treeNavigation = 0;
    style.m_contentRescale = 1.0;
    style.m_centerHorizontal = (flags & 1) != 0;
    style.m_centerVertical = (flags & 2) != 0;
    style.m_fixedWidthTabs = (flags & 4) != 0;
    style.m_emptyAlternative = (flags & 8) != 0;
    style.m_border = border;
    style.m_notebookBorder = notebookBorder;
    return style;
}

// Drops the result of the lookup, so callers can't tell an absent key from one that holds an empty
// text; both compare equal to "".
std::string descriptorText(const kt::parameter_map_t& map, const char* key) {
    std::string text;
    kt::get_param(key, map, text);
    return text;
}

// Compares the held types and not the values: 3 and 7 match, but int 3 and double 3.0 don't, nor
// do a std::string and a std::wstring. Two empty values count as equal.
bool heldTypesEqual(const boost::any& a, const boost::any& b) {
    return a.type() == b.type();
}

} // namespace

OrvParamsPanel::OrvParamsPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name, const ParamDescriptorGUIStyle& descriptorStyle,
                               button_callback_t buttonCallback,
                               boost::function<void(wxWindow*)> documentationWidgetPlacer)
    : wxPanel(parent, id, pos, size, style, name), m_buttonCallback(buttonCallback),
      m_documentationWidgetPlacer(documentationWidgetPlacer), m_style(descriptorStyle) {
    construct();
}

// Same as the other constructor but without a documentation placer. The style has to be filled in
// the initializer list because construct() reads it to decide on tree, centring and borders.
OrvParamsPanel::OrvParamsPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                               long descriptorFlags, int direction, int subPanelMode, int border,
                               int notebookBorder, const wxString& name, button_callback_t buttonCallback)
    : wxPanel(parent, id, pos, size, style, name), m_buttonCallback(buttonCallback),
      m_style(styleFromValues(descriptorFlags, direction, subPanelMode, border, notebookBorder)) {
    construct();
}

// The tree and the choices are child windows, which wxWidgets destroys in the base class
// destructor, after this class's members are gone. The handlers are taken off first so that an
// event sent during that teardown can't reach a half-destroyed panel.
OrvParamsPanel::~OrvParamsPanel() {
    if (m_treeCtrl) m_treeCtrl->Unbind(wxEVT_TREE_SEL_CHANGED, &OrvParamsPanel::OnTreeSelChanged, this);
    disconnedTypeChoices();
}

void OrvParamsPanel::construct() {
    // One empty root map from the start: the stack must hold at least one map, since the root and
    // top lookups have no check for an empty stack.
    m_parameterMapStack.assign(1, kt::parameter_map_t());
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_rowSizer = new wxBoxSizer(wxHORIZONTAL);
    if (m_style.m_treeNavigation == 1) {
        m_treeCtrl = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE,
                                    wxDefaultValidator, "treeCtrl");
        m_treeCtrl->SetMinSize(wxSize(180, 200));
        m_treeCtrl->Bind(wxEVT_TREE_SEL_CHANGED, &OrvParamsPanel::OnTreeSelChanged, this);
        m_rowSizer->Add(m_treeCtrl, 0, wxEXPAND | wxALL, m_style.m_border);
    }
    // Centring works by equal stretch spacers on both sides of a grid with proportion 0. Without
    // it the grid takes proportion 1 and fills the row beside the tree.
    if (m_style.m_centerHorizontal) m_rowSizer->AddStretchSpacer(1);
    m_gridSizer = new PanelGrid;
    m_gridSizer->m_captions = &m_captions;
    m_gridSizer->AddGrowableCol(0, 0);
    m_gridSizer->SetFlexibleDirection(wxBOTH);
    m_gridSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_NONE);
    m_rowSizer->Add(m_gridSizer, m_style.m_centerHorizontal ? 0 : 1, wxEXPAND, 0);
    if (m_style.m_centerHorizontal) m_rowSizer->AddStretchSpacer(1);
    m_mainSizer->Add(m_rowSizer, 0, wxEXPAND, 0);
    SetSizer(m_mainSizer);
    Layout();
    m_mainSizer->Fit(this);
    // Comes last because it needs the finished grid. The creator is handed the callbacks, units
    // and working folder as they stand now, which is why later setters such as setButtonCallback()
    // and setUnitsManager() write to the panel and to the creator.
    m_controlsCreator = boost::shared_ptr<ControlsCreator>(new ControlsCreator(
        this, m_gridSizer, m_style, [this](const std::string& bind) { parameterChanged(bind); },
        m_buttonCallback, m_documentationWidgetPlacer, m_units, m_workingFolder));
    Bind(ORV_PARAMS_PANEL_EVT, &OrvParamsPanel::OnOrvParamsPanelEvent, this);
    Bind(wxEVT_SIZE, &OrvParamsPanel::onSize, this);
}

// Captions are fitted first; Skip() then lets wxWidgets go on with its own size handling, which
// lays out the sizers with the new caption widths.
void OrvParamsPanel::onSize(wxSizeEvent& event) {
    fitCaptions();
    event.Skip();
}

void OrvParamsPanel::fitCaptions() {
    // The grid may take the panel's width beside the tree; its captions use what the controls leave.
    const int width = GetClientSize().x;
    // The tree's border is counted twice because it was added on all sides: a width of 600 with a
    // tree of 180 and a border of 5 leaves 600 - (180 + 10) = 410. A panel that has no width yet
    // gives 0.
    const int room =
        width <= 0 ? 0 : width - (m_treeCtrl ? m_treeCtrl->GetSize().x + 2 * m_style.m_border : 0);
    m_captions.fit(*m_gridSizer, room);
}

// The theme lives in the controls creator, where nested panels pick it up in
// setParentParamsPanel(). A null theme is stored too, but nothing is then applied to the panel.
void OrvParamsPanel::setGraphicLayout(theme_ptr_t theme) {
    m_controlsCreator->m_theme = theme;
    if (theme) initPanelTheme(theme, m_style, this);
}

theme_ptr_t OrvParamsPanel::getGraphicLayout() const {
    return m_controlsCreator->m_theme;
}

void OrvParamsPanel::setButtonCallback(button_callback_t callback) {
    m_buttonCallback = callback;
    m_controlsCreator->m_buttonCallback = callback;
}

void OrvParamsPanel::setUnitsManager(units_ptr_t units) {
    // Rebuilding is needed only when controls may already show units of an earlier manager. The
    // first manager a panel receives is just stored, so setting it on a fresh panel costs nothing.
    const bool rebuild = static_cast<bool>(m_units);
    // Stored before the rebuild, so that the rebuilt controls show the new manager's units.
    m_units = units;
    m_controlsCreator->m_units = units;
    if (rebuild) {
        // Works on copies, since the rebuild replaces both the descriptor list and the root map.
        // The rebuild also resets the tree path, so a panel with a tree goes back to its root
        // level.
        const std::vector<kt::parameter_map_t> descriptors = m_descriptors;
        const kt::parameter_map_t root = rootMap();
        setDescriptors(descriptors, root);
    }
}

void OrvParamsPanel::setDefaultDocumentationCallback(boost::function<void(const std::string&)> callback) {
    m_defaultDocumentationCallback = callback;
}

// Builds the controls first and then fills them, with a single layout at the end. While m_updating
// is set, relayout() calls from nested panels return early and leave the work to the one made
// here.
void OrvParamsPanel::setDescriptors(const std::vector<kt::parameter_map_t>& descriptors,
                                    const kt::parameter_map_t& parameters) {
    m_updating = true;
    setDescriptorsInternal(descriptors, parameters);
    // A copy, because setParametersInternal() writes into the top map while it still reads the
    // values it was given.
    const kt::parameter_map_t top = topMap();
    setParametersInternal(top, false);
    relayout();
    m_updating = false;
}

// Replaces descriptors, root map, tree and controls, but only marks the panel for layout; the
// caller has to fill in the values and call relayout(). The stack is reset before createGUI()
// because that also makes m_currentDescriptors the new root list.
void OrvParamsPanel::setDescriptorsInternal(const std::vector<kt::parameter_map_t>& descriptors,
                                            const kt::parameter_map_t& parameters) {
    const kt::parameter_map_t p = parameters; // may be one of the maps replaced below
    if (&descriptors != &m_descriptors) m_descriptors = descriptors;
    resetParameterMapStack();
    // Without default descriptors, values that no descriptor binds are dropped. With them the
    // whole map is kept, since an undescribed value may still get a descriptor from
    // generateDescriptorsFromDefault().
    if (m_defaultDescriptors.empty())
        selectiveCopy(p, rootMap(), kt::ParameterMapVector(m_descriptors), false);
    else
        rootMap() = p;
    generateTree();
    createGUI(m_currentDescriptors, topMap(), nullptr);
    m_relayout = true;
}

// Expects a map that starts at the root level, even while the tree shows a deeper one, because
// needRegeneration() follows the tree path down from it. If a child window refuses to close, the
// values stay as they were.
void OrvParamsPanel::setParameters(const kt::parameter_map_t& parameters) {
    if (!closeChildWindows()) {
        wxMessageBox(wxGetTranslation("OrvParamsPanel error: can't close child windows"), "Message",
                     wxOK | wxCENTRE, nullptr);
        return;
    }
    const kt::parameter_map_t p = parameters; // the caller may hand in one of the panel's own maps
    m_updating = true;
    // Emptied so that keys the new values lack don't survive; setParametersInternal() refills it
    // from the controls.
    topMap().clear();
    setParametersInternal(p, false);
    relayout();
    m_updating = false;
}

// Links the panel to a shared map: its values are loaded now, and parameterChanged() writes the
// root map back into it on later edits. Null ends the link and leaves the values on show
// untouched.
void OrvParamsPanel::setParameters(boost::shared_ptr<kt::parameter_map_t> parameters) {
    m_externalParameters = parameters;
    if (!parameters) return;
    setParameters(*parameters);
}

// Checks whether the present controls can take the values, rebuilds them if not, then loads each
// control. It doesn't run the layout itself but leaves m_relayout set for the caller.
void OrvParamsPanel::setParametersInternal(const kt::parameter_map_t& parameters, bool) {
    const kt::parameter_map_t* level = nullptr;
    const bool regenerate = needRegeneration(parameters, &level);
    // When the tree path isn't present in the new values the level is null, and an empty map
    // stands in for it, so the controls below are set to empty values.
    const kt::parameter_map_t levelValues = level ? *level : kt::parameter_map_t();
    const bool generated = generateDescriptorsFromDefault(levelValues);
    if (regenerate || generated) {
        setDescriptorsInternal(m_descriptors, parameters);
        Layout();
    }
    // Each control is set and then read back, so the map holds what the control made of the value
    // and not the raw input. A bind missing from the values passes an empty value to its control,
    // and the result of that is stored as well.
    for (const auto& entry : m_controls) {
        const boost::shared_ptr<ParamDescriptorGUI>& control = entry.second;
        const bool visible = kt::isDescriptorVisible(control->m_descriptor, m_descriptors, parameters);
        const std::string type = descriptorText(control->m_descriptor, "type");
        auto value = levelValues.find(entry.first);
        control->set(value != levelValues.end() ? value->second : boost::any());
        const boost::any stored = control->get();
        if (visible && type == "grid") m_relayout = true;
        topMap()[entry.first] = stored;
    }
    // The level's own name belongs to no control, so the loop above doesn't restore it. Without
    // this step it would be lost after setParameters() cleared the top map, and the alternative in
    // use could no longer be told.
    std::string name;
    if (kt::get_param("__descriptor_name__", levelValues, name)) topMap()["__descriptor_name__"] = name;
}

// With changedOnly the result is rebuilt in a member at each call, so an earlier reference shows
// the newer content. Changed binds are looked up in the root map alone: if "a" and "b" changed and
// the root holds only "a", the result has just "a".
const kt::parameter_map_t& OrvParamsPanel::getParameters(bool changedOnly) const {
    if (!changedOnly) return m_parameterMapStack.front();
    m_changedParameters.clear();
    const kt::parameter_map_t& root = m_parameterMapStack.front();
    for (const std::string& bind : m_changedBinds) {
        auto it = root.find(bind);
        if (it != root.end()) m_changedParameters[bind] = it->second;
    }
    return m_changedParameters;
}

// Runs from the deepest pair upwards. With the path {"x", "y"} and three maps, map 2 goes into map
// 1 under "y" and then map 1 into map 0 under "x"; the other way round, the root would receive an
// outdated map 1. It relies on the stack being one longer than the path, and does nothing at root
// level.
void OrvParamsPanel::carryUp() {
    for (int i = int(m_parameterMapStack.size()) - 2; i >= 0; --i)
        m_parameterMapStack[size_t(i)][m_treePath[size_t(i)]] = m_parameterMapStack[size_t(i) + 1];
}

// Takes in what the controls hold without waiting for their change events. The loop over the
// nested panels walks a copy of the set, so a panel that joins or leaves it meanwhile can't upset
// the iteration.
void OrvParamsPanel::syncParameters() {
    // Nested panels first, so a value still being typed several levels down is taken in as well.
    for (OrvParamsPanel* child : std::set<OrvParamsPanel*>(m_childPanels))
        child->syncParameters();
    // Makes parameterChanged() return at once, so that pulling in the values calls no listener and
    // schedules no rebuild. Since that also skips its carryUp(), the call below is needed to bring
    // the values to the root.
    m_ignoreChanges = true;
    for (const auto& entry : m_controls) {
        entry.second->changed();
        topMap()[entry.first] = entry.second->m_value;
    }
    carryUp();
    m_ignoreChanges = false;
}

// Adds a template for values that have no descriptor of their own. It takes effect the next time
// values are set, and the held type of its "default" entry decides which values it matches.
void OrvParamsPanel::addDefaultDescriptor(const kt::parameter_map_t& descriptor) {
    m_defaultDescriptors.push_back(descriptor);
}

// Gives each value the first template whose default holds the same type. For "gain" = 2.5 and
// templates with a string and a double default, the second is copied with the name and bind
// "gain". Templates without a default are passed over. True tells the caller that the controls
// must be rebuilt.
bool OrvParamsPanel::generateDescriptorsFromDefault(const kt::parameter_map_t& values) {
    bool appended = false;
    for (const auto& entry : values) {
        for (const kt::parameter_map_t& candidate : m_defaultDescriptors) {
            auto def = candidate.find("default");
            if (def == candidate.end() || !heldTypesEqual(def->second, entry.second)) continue;
            kt::parameter_map_t copy = candidate;
            kt::set_param("name", copy, kt::UTF8ToStdString(entry.first));
            copy["bind"] = entry.first;
            m_descriptors.push_back(copy);
            appended = true;
            break;
        }
    }
    return appended;
}

// Fills dst with the values the descriptors know, plus the map's own name. By prefix, one
// descriptor takes each key that begins with its bind: "item" takes "item", "item 1" and "item 2",
// and an empty bind matches any key.
void OrvParamsPanel::selectiveCopy(const kt::parameter_map_t& src, kt::parameter_map_t& dst,
                                   const kt::ParameterMapVector& descriptors, bool byPrefix) {
    // Copied before dst is cleared, so that the source and the destination may be the same map.
    const kt::parameter_map_t source = src;
    dst.clear();
    std::string name;
    if (kt::get_param("__descriptor_name__", source, name)) dst["__descriptor_name__"] = name;
    for (int i = 0; i < descriptors.size(); ++i) {
        const kt::parameter_map_t& descriptor = descriptors[i];
        const std::string bind = descriptorText(descriptor, "bind");
        if (!byPrefix) {
            selectiveCopy(source, dst, descriptor, bind);
            continue;
        }
        for (const auto& entry : source)
            if (entry.first.compare(0, bind.size(), bind) == 0)
                selectiveCopy(source, dst, descriptor, entry.first);
    }
}

void OrvParamsPanel::selectiveCopy(const kt::parameter_map_t& src, kt::parameter_map_t& dst,
                                   const kt::parameter_map_t& descriptor, const std::string& key) {
    auto it = src.find(key);
    if (it == src.end()) return;
    const std::string type = descriptorText(descriptor, "type");
    if (!kt::parameterIsMapType(type)) {
        dst[key] = it->second;
        return;
    }
    // A value that should be a map but holds another type is left out, without an error.
    const auto* nested = boost::any_cast<kt::parameter_map_t>(&it->second);
    if (!nested) return;
    const std::string nestedName = descriptorText(*nested, "__descriptor_name__");
    const std::string ownName = descriptorText(descriptor, "__descriptor_name__");
    // Several descriptors may share a bind as alternatives. For a value named B with the order A,
    // B, the pass for A stores a stand-by copy and B then replaces it, because the names match.
    // With the order B, A, the pass for A stops here since the key is taken. If no name matches,
    // the first descriptor keeps the value.
    if (nestedName != ownName && dst.count(key)) return;
    kt::parameter_map_t filled;
    selectiveCopy(*nested, filled, kt::getParameterSubDefinitions(descriptor), type == "multi_map");
    // The stored map takes the descriptor's name, even where the value came in under another one,
    // so it agrees with the descriptor that filtered it.
    filled["__descriptor_name__"] = ownName;
    dst[key] = filled;
}

// Drops the deeper maps without saving them. Edits are not lost, as parameterChanged() and
// syncParameters() have carried them up to the root by then.
void OrvParamsPanel::resetParameterMapStack() {
    m_currentDescriptors = m_descriptors;
    if (m_parameterMapStack.empty()) m_parameterMapStack.emplace_back();
    m_parameterMapStack.resize(1);
    m_treePath.clear();
}

void OrvParamsPanel::synchronizeParameterMapStack() {
    carryUp();
}

// Descriptors sharing a bind are grouped, and the current values decide which ones are active. The
// old choices must be disconnected before the creator runs, because it may destroy their windows
// and fills the list anew. A null choiceToRebuild means that no single type choice caused the
// call.
void OrvParamsPanel::createGUI(const std::vector<kt::parameter_map_t>& descriptors,
                               const kt::parameter_map_t& parameters, wxWindow* choiceToRebuild) {
    std::vector<std::vector<int>> groups;
    std::vector<int> ids;
    kt::groupDescriptorsByBind(kt::ParameterMapVector(descriptors), groups);
    kt::getActiveDescriptorIDs(kt::ParameterMapVector(descriptors), groups, parameters, ids);
    disconnedTypeChoices();
    m_controls =
        m_controlsCreator->createGUI(descriptors, parameters, groups, ids, m_typeChoices, choiceToRebuild);
    connectTypeChoices();
    fitCaptions();
}

// Called by the controls creator when a control reports an edit. The order matters: the value goes
// into the top map and up to the root before the callback runs, so a listener that calls
// getParameters() sees the new value.
void OrvParamsPanel::parameterChanged(const std::string& bind) {
    if (m_ignoreChanges) return;
    auto control = m_controls.find(bind);
    if (control != m_controls.end()) topMap()[bind] = control->second->get();
    m_changedBinds.insert(bind);
    carryUp();
    if (m_paramsChangedCallback && m_notify) m_paramsChangedCallback();
    // The address test avoids assigning the root map to itself. This comes after the callback, so
    // the external map is updated once the listeners have returned.
    if (m_externalParameters && m_externalParameters.get() != &rootMap()) *m_externalParameters = rootMap();
    // Postponed until the current event is done, because the reload may rebuild the controls, and
    // with them the one whose event is still being handled.
    if (visibilityConditionsChanged(topMap())) CallAfter([this] { reapplyParameters(); });
}

void OrvParamsPanel::reapplyParameters() {
    // The root map, whatever level the tree shows: it holds every nested value.
    const kt::parameter_map_t root = rootMap();
    setParameters(root);
}

// Compares what is on show with what the conditions ask for under the given values; a descriptor
// without a control counts as hidden. The first bind of a condition must belong to a control of
// this panel, otherwise the descriptor is passed over.
bool OrvParamsPanel::visibilityConditionsChanged(const kt::parameter_map_t& parameters) const {
    for (const kt::parameter_map_t& descriptor : m_descriptors) {
        std::vector<std::string> binds;
        if (!kt::getVisibilityConditionsBind(descriptor, binds) || binds.empty() ||
            !m_controls.count(binds[0]))
            continue;
        auto control = m_controls.find(descriptorText(descriptor, "bind"));
        const bool shown = control != m_controls.end() && control->second->isVisible();
        const bool wanted = kt::isDescriptorVisible(descriptor, m_descriptors, parameters);
        if (shown != wanted) return true;
    }
    return false;
}

// Tells whether the present controls can show the new values, and hands back the map at the tree's
// current level. It changes nothing, and levelMap may be null. The pointer given back points into
// the parameters, so it lasts only as long as they do.
bool OrvParamsPanel::needRegeneration(const kt::parameter_map_t& parameters,
                                      const kt::parameter_map_t** levelMap) const {
    const kt::parameter_map_t* level = &parameters;
    for (const std::string& element : m_treePath) {
        auto it = level->find(element);
        if (it == level->end()) {
            level = nullptr;
            break;
        }
        const auto* nested = boost::any_cast<kt::parameter_map_t>(&it->second);
        // Something other than a map sits where the tree path goes on, so the level can't be shown
        // and a rebuild is certain. The level handed back is the last map that was reached.
        if (!nested) {
            if (levelMap) *levelMap = level;
            return true;
        }
        level = nested;
    }
    if (levelMap) *levelMap = level;
    static const kt::parameter_map_t none;
    const kt::parameter_map_t& values = level ? *level : none;

    // Looks for a changed alternative: a control built for descriptor A can't show a map named B.
    // Missing and empty values are no reason to rebuild, and neither is a map without a name.
    for (const auto& entry : m_controls) {
        std::string name;
        if (!kt::get_param("__descriptor_name__", entry.second->m_descriptor, name)) continue;
        auto value = values.find(entry.first);
        if (value == values.end() || value->second.empty()) continue;
        const auto* nested = boost::any_cast<kt::parameter_map_t>(&value->second);
        if (!nested) return true;
        std::string nestedName;
        if (kt::get_param("__descriptor_name__", *nested, nestedName) && nestedName != name) return true;
    }

    for (const auto& entry : values) {
        if (entry.first == "__descriptor_name__" || entry.second.empty()) continue;
        bool skip = false;
        // Values whose descriptor has the type "none" or is hidden under these values are not held
        // against the controls.
        for (const kt::parameter_map_t& descriptor : m_descriptors) {
            if (descriptorText(descriptor, "bind") != entry.first) continue;
            if (descriptorText(descriptor, "type") == "none" ||
                !kt::isDescriptorVisible(descriptor, m_descriptors, values)) {
                skip = true;
                break;
            }
        }
        if (skip) continue;
        auto control = m_controls.find(entry.first);
        if (control == m_controls.end()) continue;
        const kt::parameter_map_t& descriptor = control->second->m_descriptor;
        const std::string type = descriptorText(descriptor, "type");
        const boost::any& value = entry.second;
        bool fits = true;
        if (type == "none") {
            fits = true;
        } else if (type == "parameter_map") {
            const auto* nested = boost::any_cast<kt::parameter_map_t>(&value);
            std::string a, b;
            fits = nested && kt::get_param("__descriptor_name__", *nested, a) &&
                   kt::get_param("__descriptor_name__", descriptor, b) && a == b;
        } else if (type == "multi_map") {
            fits = value.type() == typeid(kt::parameter_map_t);
        } else if (type == "grid") {
            fits = value.type() == typeid(std::vector<kt::parameter_map_t>) ||
                   value.type() == typeid(std::vector<boost::any>);
        } else if (type == "parameter_vector") {
            fits = value.type() == typeid(std::vector<boost::any>);
        } else if (type == "string" || type == "file" || type == "choice") {
            fits = value.type() == typeid(std::string) || value.type() == typeid(std::wstring);
        } else {
            // The remaining types are judged by the held type of the default: with a default of
            // int 3, a double 3.0 forces a rebuild. A descriptor without a default counts as not
            // fitting.
            auto def = descriptor.find("default");
            fits = def != descriptor.end() && heldTypesEqual(def->second, value);
        }
        if (!fits) return true;
    }
    return visibilityConditionsChanged(parameters);
}

// Has a map control on a notebook page build its content when it is needed. With all false, that
// is the control whose bind stands at the selected page's index: for page 1 of {"a", "b"} it is
// "b". A missing selection counts as page 0.
void OrvParamsPanel::createRequiredDelayedGUI(bool all) {
    wxAuiNotebook* notebook = m_controlsCreator->m_subPanelsNotebook;
    if (notebook) {
        const std::vector<std::string>& pageBinds = m_controlsCreator->m_pageBinds;
        int page = notebook->GetSelection();
        if (page < 0) page = 0;
        for (const auto& entry : m_controls) {
            if (!kt::parameterIsMapType(descriptorText(entry.second->m_descriptor, "type"))) continue;
            if (!all && size_t(page) < pageBinds.size() && entry.first != pageBinds[size_t(page)]) continue;
            if (entry.second->createDelayedGUI()) m_relayout = true;
            break;
        }
    }
    if (m_relayout) relayout();
}

// Runs the layout from the outermost panel. If a panel above is being updated, it returns and
// leaves m_relayout set, so that panel's own relayout() picks the change up. The panel's own
// m_updating isn't tested, which lets setDescriptors() and setParameters() call this before they
// clear it.
void OrvParamsPanel::relayout() {
    OrvParamsPanel* top = this;
    for (OrvParamsPanel* p = m_parentPanel; p; p = p->m_parentPanel) {
        if (p->m_updating) return;
        top = p;
    }
    if (m_suppressLayout) return;
    bool changed = false;
    {
        // The inner braces end the freeze before the callback below, so whoever resizes the
        // surrounding window in response works on a thawed panel.
        wxWindowUpdateLocker freeze(top);
        changed = parentLayout(top);
    }
    if (changed && top->m_layoutChangedCallback) top->m_layoutChangedCallback();
}

void OrvParamsPanel::parentLayout() {
    relayout();
}

// Stops at the first window that refuses; those closed before it stay closed. Nested panels are
// asked as well.
bool OrvParamsPanel::closeChildWindows() {
    for (const auto& entry : m_controls)
        if (!entry.second->closeChildWindows()) return false;
    for (OrvParamsPanel* child : m_childPanels)
        if (!child->closeChildWindows()) return false;
    return true;
}

bool OrvParamsPanel::hasChildWindowsOpen() const {
    for (const auto& entry : m_controls)
        if (entry.second->hasSubDlgOpen()) return true;
    return false;
}

void OrvParamsPanel::enableInputs(bool enable) {
    for (const auto& entry : m_controls)
        entry.second->enableInputs(enable);
}

namespace {

// What the first element of a parameter path leads to on one panel, and the rest of the path for
// the panel or dialog below. The page stays -1 when the parameter has no notebook page of its own.
struct PathStep {
    boost::shared_ptr<ParamDescriptorGUI> control;
    std::string style;
    std::string type;
    std::vector<std::string> rest;
    int page = -1;

    ParameterMapDescriptorGUI* mapControl() const {
        return dynamic_cast<ParameterMapDescriptorGUI*>(control.get());
    }
    // The pop-up map's dialog, brought up to date with the map (made on first use); null when the control
    // has no window to open it over.
    OrvParamsWindow* subDialog() const {
        ParameterMapDescriptorGUI* map = mapControl();
        if (!map) return nullptr;
        map->updateSubDlg();
        return map->m_subDlg.get();
    }
};

// Handles one level: {"optics", "lens", "radius"} gives the control bound to "optics" and the rest
// {"lens", "radius"}. An empty path or a bind with no control at present returns false and leaves
// the step as it was.
bool resolve(const controls_t& controls, const ControlsCreator& creator, const std::vector<std::string>& path,
             PathStep& step) {
    if (path.empty()) return false;
    auto it = controls.find(path[0]);
    if (it == controls.end()) return false;
    step.control = it->second;
    step.type = descriptorText(it->second->m_descriptor, "type");
    step.style = descriptorText(it->second->m_descriptor, "parameter_map_style");
    step.rest.assign(path.begin() + 1, path.end());
    for (size_t i = 0; i < creator.m_pageBinds.size(); ++i)
        if (creator.m_pageBinds[i] == path[0]) {
            step.page = int(i);
            break;
        }
    return true;
}

} // namespace

// Brings the parameter into view level by level. A plain parameter needs nothing further on its
// own panel, a pop-up map opens its dialog, and a tabbed one selects its page and passes the rest
// on to the nested panel. Maps of other styles return false.
bool OrvParamsPanel::showParameter(const std::vector<std::string>& path) {
    PathStep step;
    if (!resolve(m_controls, *m_controlsCreator, path, step)) return false;
    if (step.type != "parameter_map") return true;
    if (step.style == "popup") {
        OrvParamsWindow* dialog = step.subDialog();
        if (!dialog) return false;
        // Done before the dialog opens, so a path that can't be resolved leaves no dialog on the
        // screen.
        if (!step.rest.empty() && !dialog->showParameter(step.rest)) return false;
        // Opened from the event loop, as a press on Edit would: the dialog is modal.
        step.mapControl()->showSubDlg();
        return true;
    }
    if (step.style != "tabbed") return false;
    wxAuiNotebook* notebook = m_controlsCreator->m_subPanelsNotebook;
    OrvParamsPanel* sub = step.control->getSubPanel();
    if (!notebook || step.page < 0 || !sub) return false;
    notebook->SetSelection(size_t(step.page));
    return step.rest.empty() || sub->showParameter(step.rest);
}

// Adds up offsets on the way down, so the caller sets the starting point: a notebook at (0, 40), a
// nested panel at (4, 26) and a control at (10, 12) move it by (14, 78). For a pop-up map the
// search ends at the edit button and the rest of the path is ignored. A failure further down
// leaves the offsets added so far in the point.
bool OrvParamsPanel::getParameterTopLeft(const std::vector<std::string>& path, wxPoint& point) const {
    PathStep step;
    if (!resolve(m_controls, *m_controlsCreator, path, step)) return false;
    if (step.type != "parameter_map") {
        wxPoint corner(0, 0);
        step.control->getTopLeftCorner(corner);
        point += corner;
        return true;
    }
    if (step.style == "popup") {
        ParameterMapDescriptorGUI* map = step.mapControl();
        if (!map || !map->m_editButton) return false;
        point += map->m_editButton->GetPosition();
        return true;
    }
    if (step.style != "tabbed") return false;
    wxAuiNotebook* notebook = m_controlsCreator->m_subPanelsNotebook;
    OrvParamsPanel* sub = step.control->getSubPanel();
    if (!notebook || step.page < 0 || !sub) return false;
    point += notebook->GetPosition();
    // The page is selected although only a position is asked for, so that the nested panel is the
    // one on show when its position is read.
    notebook->SetSelection(size_t(step.page));
    point += sub->GetPosition();
    return step.rest.empty() || sub->getParameterTopLeft(step.rest, point);
}

// For a plain parameter this is its control's widget, for a map the window that contains it: the
// dialog or the nested panel. Unlike showParameter() it doesn't change the page or open the
// dialog, though the dialog may be created for it.
wxWindow* OrvParamsPanel::getParameterMainWidget(const std::vector<std::string>& path) const {
    PathStep step;
    if (!resolve(m_controls, *m_controlsCreator, path, step)) return nullptr;
    if (step.type != "parameter_map") return step.control->getMainWidget();
    if (step.style == "popup") {
        OrvParamsWindow* dialog = step.subDialog();
        if (!dialog) return nullptr;
        return step.rest.empty() ? dialog : dialog->getParameterMainWidget(step.rest);
    }
    if (step.style != "tabbed") return nullptr;
    OrvParamsPanel* sub = step.control->getSubPanel();
    if (!m_controlsCreator->m_subPanelsNotebook || step.page < 0 || !sub) return nullptr;
    return step.rest.empty() ? sub : sub->getParameterMainWidget(step.rest);
}

// Selects the text of one input and brings its notebook pages forward on the way. A pop-up map
// counts as success with nothing selected, whatever the rest of the path says.
bool OrvParamsPanel::selectInputContent(const std::vector<std::string>& path) {
    PathStep step;
    if (!resolve(m_controls, *m_controlsCreator, path, step)) return false;
    if (step.type != "parameter_map") {
        step.control->selectInputContent(true);
        return true;
    }
    if (step.style == "popup") return true;
    if (step.style != "tabbed") return false;
    wxAuiNotebook* notebook = m_controlsCreator->m_subPanelsNotebook;
    OrvParamsPanel* sub = step.control->getSubPanel();
    if (!notebook || step.page < 0 || !sub) return false;
    notebook->SetSelection(size_t(step.page));
    return step.rest.empty() || sub->selectInputContent(step.rest);
}

void OrvParamsPanel::OnOrvParamsPanelEvent(OrvParamsPanelEvent& event) {
    event.Skip();
}

void OrvParamsPanel::generateTree() {
    if (!m_treeCtrl) return;
    m_treeCtrl->DeleteAllItems();
    // Item ids of the old tree are void after the deletion. Forgetting the last one keeps a new
    // item from being taken for it, which would make OnTreeSelChanged() ignore the click.
    m_lastTreeItem = wxTreeItemId();
    const wxTreeItemId root = m_treeCtrl->AddRoot(GetLabel(), -1, -1, new StringTreeItemData(std::string()));
    generateTree(root, kt::ParameterMapVector(m_descriptors), rootMap());
    // Only direct children are counted. Without map parameters there is nothing to navigate, so
    // the tree is hidden, and it comes back once a later rebuild adds items.
    const bool onlyRoot = m_treeCtrl->GetChildrenCount(root, false) == 0;
    if (onlyRoot && m_treeCtrl->IsShown()) m_treeCtrl->Hide();
    if (!onlyRoot && !m_treeCtrl->IsShown()) m_treeCtrl->Show();
}

// Adds the active alternative of each bind and not all of them, so the tree agrees with the
// controls that createGUI() makes for the same values.
void OrvParamsPanel::generateTree(const wxTreeItemId& parent, const kt::ParameterMapVector& descriptors,
                                  const kt::parameter_map_t& values) {
    std::vector<std::vector<int>> groups;
    std::vector<int> ids;
    kt::groupDescriptorsByBind(descriptors, groups);
    kt::getActiveDescriptorIDs(descriptors, groups, values, ids);
    for (int id : ids)
        if (id >= 0 && id < descriptors.size()) generateTree(parent, descriptors[id], values);
}

// Parameters that aren't maps end here and get no item. The item text is the name, with " - " and
// the type name added if there is one, while the bind is kept as item data for finding paths.
void OrvParamsPanel::generateTree(const wxTreeItemId& parent, const kt::parameter_map_t& descriptor,
                                  const kt::parameter_map_t& values) {
    if (!kt::parameterIsMapType(descriptorText(descriptor, "type"))) return;
    std::wstring name, typeName;
    kt::get_param("name", descriptor, name);
    wxString text(name);
    if (kt::get_param("type_name", descriptor, typeName)) text += " - " + wxString(typeName);
    const std::string bind = descriptorText(descriptor, "bind");
    const wxTreeItemId item = m_treeCtrl->AppendItem(parent, text, -1, -1, new StringTreeItemData(bind));
    static const kt::parameter_map_t none;
    // Null when the value is absent or isn't a map. The children are then built against an empty
    // map, so the branch appears even before it has values.
    const auto* nested = [&]() -> const kt::parameter_map_t* {
        auto it = values.find(bind);
        return it == values.end() ? nullptr : boost::any_cast<kt::parameter_map_t>(&it->second);
    }();
    generateTree(item, kt::getParameterSubDefinitions(descriptor), nested ? *nested : none);
}

// Makes the selected item's map the current level: it rebuilds the map stack and the path from the
// root, creates that level's controls and loads the values.
void OrvParamsPanel::OnTreeSelChanged(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    // newTypeChoice() sets the ignore flag while it restores the selection, and a repeated event
    // for the current item would rebuild the controls for nothing.
    if (!item.IsOk() || m_ignoreTreeEvents || item == m_lastTreeItem) return;
    m_lastTreeItem = item;
    resetParameterMapStack();
    std::vector<std::string> path;
    // Climbs from the item to the root and puts each bind in front, so "lens" below "optics" gives
    // {"optics", "lens"}. The root itself is left out, and selecting it gives an empty path.
    for (wxTreeItemId i = item; i.IsOk() && i != m_treeCtrl->GetRootItem();
         i = m_treeCtrl->GetItemParent(i)) {
        auto* data = static_cast<StringTreeItemData*>(m_treeCtrl->GetItemData(i));
        path.insert(path.begin(), data ? data->m_bind : std::string());
    }
    m_treePath = path;
    if (!path.empty()) {
        kt::ParameterMapVector descriptors(m_descriptors);
        for (const std::string& element : path) {
            // A copy and not a reference: the push_back below may move the stack's maps in memory,
            // and the nested map found here is read from this copy.
            const kt::parameter_map_t values = topMap();
            std::vector<std::vector<int>> groups;
            std::vector<int> ids;
            kt::groupDescriptorsByBind(descriptors, groups);
            kt::getActiveDescriptorIDs(descriptors, groups, values, ids);
            // The fallback for an element without an active descriptor. A map is pushed in that
            // case too, so the stack stays one longer than the path, as carryUp() needs.
            const kt::parameter_map_t* chosen = &kt::ParameterMapVector::m_emptyParameterMap;
            for (int id : ids)
                if (id >= 0 && id < descriptors.size() && descriptorText(descriptors[id], "bind") == element)
                    chosen = &descriptors[id];
            auto it = values.find(element);
            const auto* nested =
                it == values.end() ? nullptr : boost::any_cast<kt::parameter_map_t>(&it->second);
            if (nested) {
                m_parameterMapStack.push_back(*nested);
            } else {
                // No values exist for this branch yet, so it starts with nothing but its name,
                // which later tells which alternative it belongs to.
                kt::parameter_map_t fresh;
                fresh["__descriptor_name__"] = descriptorText(*chosen, "__descriptor_name__");
                m_parameterMapStack.push_back(fresh);
            }
            descriptors = kt::getParameterSubDefinitions(*chosen);
        }
        if (descriptors.isMapVector() && descriptors.list() != &m_currentDescriptors)
            m_currentDescriptors = static_cast<const std::vector<kt::parameter_map_t>&>(descriptors);
    }
    // The controls for the new level come first, then the values are loaded from the root map,
    // which setParameters() follows down along the path set above.
    createGUI(m_currentDescriptors, topMap(), nullptr);
    m_relayout = true;
    const kt::parameter_map_t root = rootMap();
    setParameters(root);
}

// Walks down by bind, opening each level, and selects just the last item. The selection sends the
// tree event that makes OnTreeSelChanged() switch the level. If an element isn't found, the
// selection stays, but branches opened so far remain open.
void OrvParamsPanel::selectTreePath(const std::vector<std::string>& path) {
    if (!m_treeCtrl || path.empty()) return;
    wxTreeItemId current = m_treeCtrl->GetRootItem();
    for (size_t i = 0; i < path.size(); ++i) {
        wxTreeItemIdValue cookie;
        wxTreeItemId found;
        for (wxTreeItemId child = m_treeCtrl->GetFirstChild(current, cookie); child.IsOk();
             child = m_treeCtrl->GetNextChild(current, cookie)) {
            auto* data = static_cast<StringTreeItemData*>(m_treeCtrl->GetItemData(child));
            if (data && data->m_bind == path[i]) {
                found = child;
                break;
            }
        }
        if (!found.IsOk()) return;
        m_treeCtrl->Expand(current);
        if (i + 1 == path.size()) {
            m_treeCtrl->SelectItem(found);
            m_treeCtrl->Expand(found);
        }
        current = found;
    }
}

// The control that sent the event carries the bind of its nested map as client data. Added to the
// current path it leads one level down: at {"optics"}, "lens" selects {"optics", "lens"}. Controls
// without such data are ignored.
void OrvParamsPanel::OnEditSubParam(wxCommandEvent& event) {
    auto* data = dynamic_cast<wxStringClientData*>(
        event.GetEventObject() ? static_cast<wxWindow*>(event.GetEventObject())->GetClientObject() : nullptr);
    if (!data) return;
    std::vector<std::string> path = m_treePath;
    path.push_back(data->GetData().ToStdString(wxConvUTF8));
    selectTreePath(path);
}

// The windows in the list must still exist here, so this has to run before they are destroyed;
// createGUI() and the destructor keep to that order. The Unbind() arguments must match those in
// connectTypeChoices(), or the handler stays attached.
void OrvParamsPanel::disconnedTypeChoices() {
    for (const auto& entry : m_typeChoices) {
        wxWindow* choice = entry.second.second;
        choice->Unbind(choiceEventType(choice), &OrvParamsPanel::OnTypeChoice, this);
    }
    m_typeChoices.clear();
}

void OrvParamsPanel::connectTypeChoices() {
    for (const auto& entry : m_typeChoices) {
        wxWindow* choice = entry.second.second;
        choice->Bind(choiceEventType(choice), &OrvParamsPanel::OnTypeChoice, this);
    }
}

// The change is postponed because it rebuilds the controls, including the choice that is sending
// this event. The captured shared pointer keeps the control alive until then. A selection of -1
// means that nothing is chosen.
void OrvParamsPanel::OnTypeChoice(wxCommandEvent& event) {
    event.Skip();
    auto entry = m_typeChoices.find(event.GetId());
    if (entry == m_typeChoices.end() || event.GetSelection() == -1) return;
    wxWindow* choice = entry->second.second;
    boost::shared_ptr<ParamDescriptorGUI> control = entry->second.first;
    CallAfter([this, choice, control] { newTypeChoice(choice, control); });
}

// Switches a parameter to another alternative: it finds the chosen descriptor, puts a starting
// value into the top map, rebuilds tree and controls, and reports the change at the end.
void OrvParamsPanel::newTypeChoice(wxWindow* choice, boost::shared_ptr<ParamDescriptorGUI> control) {
    // A full rebuild between the event and this call may have destroyed the choice.
    if (!m_controlsCreator->m_choiceWindows.count(choice) || !control) return;
    const std::string bind = descriptorText(control->m_descriptor, "bind");
    const std::string currentName = descriptorText(control->m_descriptor, "__descriptor_name__");
    const auto* chosenText =
        static_cast<const wxString*>(choiceGetClientData(choice, choiceGetSelection(choice)));
    if (!chosenText) return;
    const std::string chosen = chosenText->ToStdString(wxConvUTF8);

    const kt::parameter_map_t* target = nullptr;
    for (const kt::parameter_map_t& descriptor : m_currentDescriptors) {
        const std::string type = descriptorText(descriptor, "type");
        if (!kt::parameterIsMapType(type)) {
            // Plain alternatives are told apart by bind and type. Map alternatives go by their
            // name, which must differ from the current one, so picking the current map again finds
            // no target and changes nothing.
            if (descriptorText(descriptor, "bind") == bind && type == chosen) {
                target = &descriptor;
                break;
            }
        } else {
            const std::string name = descriptorText(descriptor, "__descriptor_name__");
            if (name == chosen && name != currentName) {
                target = &descriptor;
                break;
            }
        }
    }
    if (!target) return;

    if (kt::parameterIsMapType(descriptorText(*target, "type"))) {
        kt::parameter_map_t value;
        // Unless the style asks for an empty start, the old map's values move over, so parameters
        // common to both alternatives keep theirs: {gain: 2} named A becomes {gain: 2} named B. A
        // linked external map is the preferred source. The name has to be set after the copy,
        // which brings the old one along.
        if (!m_style.m_emptyAlternative) {
            const kt::parameter_map_t& holder = m_externalParameters ? *m_externalParameters : topMap();
            auto old = holder.find(bind);
            if (old != holder.end())
                if (const auto* map = boost::any_cast<kt::parameter_map_t>(&old->second)) value = *map;
        }
        value["__descriptor_name__"] = descriptorText(*target, "__descriptor_name__");
        kt::set_param(bind, topMap(), value);
        if (m_externalParameters) kt::set_param(bind, *m_externalParameters, value);
    } else {
        // A plain alternative starts from its default, or from an empty value if it has none,
        // since the old value may be of another type.
        auto def = target->find("default");
        const boost::any value = def != target->end() ? def->second : boost::any();
        topMap()[bind] = value;
        if (m_externalParameters) (*m_externalParameters)[bind] = value;
    }
    if (m_externalParameters)
        for (const auto& entry : *m_externalParameters)
            topMap()[entry.first] = entry.second;
    m_updating = true;
    // Needed before generateTree(), which reads the root map and would otherwise show the old
    // alternative's branch.
    carryUp();
    generateTree();
    // The new tree has lost its selection. Restoring it with events on would send
    // OnTreeSelChanged() through a full rebuild in the middle of this one.
    m_ignoreTreeEvents = true;
    selectTreePath(m_treePath);
    m_ignoreTreeEvents = false;
    m_suppressLayout = true;
    createGUI(m_currentDescriptors, topMap(), choice);
    m_relayout = true;
    m_suppressLayout = false;
    kt::parameter_map_t parameters;
    // The callback may supply the values for the new type by returning true; if it is absent or
    // returns false, the panel's own values are used.
    if (!(m_typeChangedCallback && m_typeChangedCallback(bind, parameters))) parameters = topMap();
    setParameters(parameters);
    m_updating = false;
    // Comes last, so that listeners are told once the new controls and values are in place.
    parameterChanged(bind);
}

// Registers the panel with its parent, which then includes it in layout, synchronizing and
// closing, and takes over the parent's theme. Null just clears the link upwards; leaving a
// parent's set is done through removeChildParamsPanel().
void OrvParamsPanel::setParentParamsPanel(OrvParamsPanel* parent) {
    m_parentPanel = parent;
    if (!parent) return;
    parent->m_childPanels.insert(this);
    m_controlsCreator->m_theme = parent->m_controlsCreator->m_theme;
    if (m_controlsCreator->m_theme) initPanelTheme(m_controlsCreator->m_theme, m_style, this);
}

// The set holds plain pointers and doesn't own the panels. A nested panel has to be taken out
// before it is destroyed, or the next layout would follow a dangling pointer.
void OrvParamsPanel::removeChildParamsPanel(OrvParamsPanel* child) {
    m_childPanels.erase(child);
}

void OrvParamsPanel::removeAllChildParamsPanels() {
    m_childPanels.clear();
}

// Lays out nested panels before the panel that holds them, as an outer size depends on the inner
// ones. A change below marks the panel itself, so it passes up to the top. The result tells
// whether this panel was laid out.
bool OrvParamsPanel::parentLayout(OrvParamsPanel* panel) {
    int maxWidth = -1, maxHeight = -1;
    for (OrvParamsPanel* child : panel->m_childPanels) {
        if (parentLayout(child)) {
            panel->m_relayout = true;
            // Refits each window between the child and this panel, such as a notebook page,
            // starting from the inside. The child's size is read after that, once it is final.
            for (wxWindow* w = child; w && w != panel; w = w->GetParent()) {
                w->Layout();
                if (wxSizer* sizer = w->GetSizer()) sizer->Fit(w);
            }
        }
        maxWidth = std::max(maxWidth, child->GetSize().x);
        maxHeight = std::max(maxHeight, child->GetSize().y);
    }
    const bool result = panel->m_relayout;
    if (result) {
        if (wxAuiNotebook* notebook = panel->m_controlsCreator->m_subPanelsNotebook) {
            // The largest of all the pages counts and not just the visible one, so that changing
            // the page doesn't alter the notebook's minimum size.
            for (wxWindow* w : notebook->GetChildren()) {
                maxWidth = std::max(maxWidth, w->GetSize().x);
                maxHeight = std::max(maxHeight, w->GetSize().y);
            }
            const int height = notebook->GetTabCtrlHeight() + maxHeight + 2;
            // With a tab strip of 24 and a tallest page of 300 the minimum height is 24 + 300 + 2
            // = 326. The width is fixed only if the notebook is the panel's single child window;
            // otherwise -1 leaves it open.
            notebook->SetMinSize(wxSize(panel->GetChildren().size() == 1 ? maxWidth : -1, height));
            notebook->InvalidateBestSize();
            notebook->Layout();
        }
        panel->InvalidateBestSize();
        // Stands before Layout() so that the captions already have their new widths when the
        // sizers place the controls.
        panel->fitCaptions();
        panel->Layout();
        panel->m_relayout = false;
    }
    return result;
}

// Setting the page that is already selected is skipped, which spares the listeners a needless page
// change.
void OrvParamsPanel::setSubpanelsNotebookSelection(int selection) {
    wxAuiNotebook* notebook = m_controlsCreator->m_subPanelsNotebook;
    if (notebook && notebook->GetSelection() != selection) notebook->SetSelection(size_t(selection));
}

// Returns -1 without a notebook or with an empty one. A notebook that has pages but no selection
// reports page 0, which is also what createRequiredDelayedGUI() assumes.
int OrvParamsPanel::getSubpanelsNotebookSelection() const {
    wxAuiNotebook* notebook = m_controlsCreator->m_subPanelsNotebook;
    if (!notebook) return -1;
    const int selection = notebook->GetSelection();
    if (selection < 0 && notebook->GetPageCount() > 0) return 0;
    return selection;
}

void OrvParamsPanel::OnSubPanelsNotebookPageChanging(wxAuiNotebookEvent& event) {
    if (m_pageChangeVeto)
        event.Veto();
    else
        event.Skip();
}

// Notebook events travel up through the parent windows, so those of a nested panel's notebook can
// arrive here as well and are sorted out by their source. The page's delayed content has to exist
// before moveOpenSubDialogs() searches it for matching parameters.
void OrvParamsPanel::OnSubPanelsNotebookPageChanged(wxAuiNotebookEvent& event) {
    if (event.GetEventObject() != m_controlsCreator->m_subPanelsNotebook) return;
    if (m_notebookSelectionCallback) m_notebookSelectionCallback(event.GetSelection());
    createRequiredDelayedGUI(false);
    moveOpenSubDialogs(event.GetSelection());
    event.Skip();
}

// Lets an open, non-modal dialog follow the user between pages that have the same parameter. If
// the dialog for "filter" is open from page 0 and page 1 has a "filter" too, the first is hidden
// and the second shown. Without a match it is just hidden.
void OrvParamsPanel::moveOpenSubDialogs(int page) {
    const std::vector<std::string>& pageBinds = m_controlsCreator->m_pageBinds;
    for (OrvParamsPanel* child : m_childPanels) {
        for (const auto& entry : child->getControls()) {
            auto* map = dynamic_cast<ParameterMapDescriptorGUI*>(entry.second.get());
            if (!map || !map->m_subDlg) continue;
            map->updateSubDlg();
            // The dialog is tested again because the update above may have changed it. Hidden ones
            // need no move, and modal ones are left alone.
            if (!map->m_subDlg || !map->m_subDlg->IsShown() || map->m_subDlg->IsModal()) continue;
            map->m_subDlg->Hide();
            // The same parameter on the page the user went to gets its dialog shown in place of this one.
            if (page < 0 || size_t(page) >= pageBinds.size()) continue;
            auto owner = m_controls.find(pageBinds[size_t(page)]);
            OrvParamsPanel* pageSub = owner == m_controls.end() ? nullptr : owner->second->getSubPanel();
            if (!pageSub) continue;
            for (const auto& candidate : pageSub->getControls()) {
                auto* equivalent = dynamic_cast<ParameterMapDescriptorGUI*>(candidate.second.get());
                if (equivalent && equivalent->getBind() == map->getBind()) {
                    equivalent->showSubDlg();
                    break;
                }
            }
        }
    }
}

// For three values this gives "", " 1", " 2" and " 3". That is one postfix more than there are
// values, so at least one is free for a new key. Without numbering, the empty postfix is the only
// one.
void generateMultimapPostfixes(const kt::parameter_map_t& values, bool numbered,
                               std::vector<std::string>& out) {
    out.assign(1, std::string());
    if (!numbered) return;
    for (size_t i = 1; i <= values.size(); ++i)
        out.push_back(wxString::Format(" %i", int(i)).ToStdString());
}

// Makes a panel inside another one's control. The parent is set first, which brings the theme
// along. The working folder goes to the creator as well, since that was built in the constructor
// before the folder was known. The new panel has no units manager yet, so setting it causes no
// rebuild.
OrvParamsPanel* createNestedPanel(wxWindow* parent, const wxSize& size, const ParamDescriptorGUIStyle& style,
                                  button_callback_t buttonCallback, OrvParamsPanel* parentPanel,
                                  const wxString& workingFolder, units_ptr_t units,
                                  boost::function<void()> changed) {
    auto* panel =
        new OrvParamsPanel(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxCLIP_CHILDREN,
                           "OrvParamsPanel", style, buttonCallback, boost::function<void(wxWindow*)>());
    panel->setParentParamsPanel(parentPanel);
    panel->m_workingFolder = workingFolder;
    if (panel->getControlsCreator()) panel->getControlsCreator()->m_workingFolder = workingFolder;
    panel->m_paramsChangedCallback = changed;
    panel->setUnitsManager(units);
    if (parentPanel) panel->setGraphicLayout(parentPanel->getGraphicLayout());
    return panel;
}

// Gives the page a vertical sizer on first use and returns the same one afterwards. The page owns
// it, so callers must not delete it.
wxSizer* notebookPageSizer(wxWindow* page) {
    if (!page->GetSizer()) page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page->GetSizer();
}

// The page's parent is the notebook, and the notebook's parent is the panel. The result is null
// for a null page, for one without a parent, or when the window two levels up isn't a parameter
// panel.
OrvParamsPanel* notebookOwner(wxWindow* page) {
    return page && page->GetParent() ? dynamic_cast<OrvParamsPanel*>(page->GetParent()->GetParent())
                                     : nullptr;
}

} // namespace OrvaneWidgets
