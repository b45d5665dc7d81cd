#pragma once
// A parameter map shown through one descriptor control per parameter descriptor, kept in step with the
// controls. Each control reports its change here; the panel stores the value, carries it up through the
// nested levels, tells its owner, and re-evaluates the visibility conditions, rebuilding its controls (on
// a later turn of the event loop, never inside the reporting control's handler) when one of them flips.
// In the tree layout a tree of the nested parameter maps stands beside the controls; descriptors sharing
// a bind are alternatives switched by a type choice; composite controls nest child panels inside it.

#include "panels/ControlsCreator.h"
#include "panels/OrvParamsPanelEvent.h"
#include "panels/PanelGrid.h"
#include "panels/ParamDescriptorGUI.h"
#include "params/ParameterMapVector.h"
#include "widgets/OrvGraphicLayout.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <wx/panel.h>
#include <wx/treebase.h>

#include <set>
#include <string>
#include <vector>

class wxAuiNotebookEvent;
class wxBoxSizer;
class wxTreeCtrl;
class wxTreeEvent;

namespace OrvaneWidgets {

// The bind of the nested parameter map a tree item stands for (empty for the root).
class StringTreeItemData : public wxTreeItemData {
public:
    explicit StringTreeItemData(const std::string& bind) : m_bind(bind) {}
    ~StringTreeItemData() override;
    std::string m_bind;
};

// A theme user, so that a theme styling a window hands itself on to the panels inside it.
class OrvParamsPanel : public wxPanel, public OrvThemeUser {
public:
    OrvParamsPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name, const ParamDescriptorGUIStyle& descriptorStyle,
                   button_callback_t buttonCallback,
                   boost::function<void(wxWindow*)> documentationWidgetPlacer);
    // The style record from its values: descriptor flags bits 0-3 are the four flags in record order.
    OrvParamsPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                   long descriptorFlags, int direction, int subPanelMode, int border, int notebookBorder,
                   const wxString& name, button_callback_t buttonCallback);
    ~OrvParamsPanel() override;

    void setGraphicLayout(theme_ptr_t theme) override;
    theme_ptr_t getGraphicLayout() const;
    void setButtonCallback(button_callback_t callback);
    void setUnitsManager(units_ptr_t units);
    static void setDefaultDocumentationCallback(boost::function<void(const std::string&)> callback);

    void setDescriptors(const std::vector<kt::parameter_map_t>& descriptors,
                        const kt::parameter_map_t& parameters);
    void setDescriptorsInternal(const std::vector<kt::parameter_map_t>& descriptors,
                                const kt::parameter_map_t& parameters);
    void setParameters(const kt::parameter_map_t& parameters);
    // Also links the map: every stored change copies the whole root map into it. Null only unlinks.
    void setParameters(boost::shared_ptr<kt::parameter_map_t> parameters);
    void setParametersInternal(const kt::parameter_map_t& parameters, bool);
    // false: the root map; true: the root values of the binds changed since the panel was made.
    const kt::parameter_map_t& getParameters(bool changedOnly) const;
    void syncParameters();
    void addDefaultDescriptor(const kt::parameter_map_t& descriptor);
    bool generateDescriptorsFromDefault(const kt::parameter_map_t& values);
    static void selectiveCopy(const kt::parameter_map_t& src, kt::parameter_map_t& dst,
                              const kt::ParameterMapVector& descriptors, bool byPrefix);
    static void selectiveCopy(const kt::parameter_map_t& src, kt::parameter_map_t& dst,
                              const kt::parameter_map_t& descriptor, const std::string& key);
    void resetParameterMapStack();
    void synchronizeParameterMapStack();
    void createGUI(const std::vector<kt::parameter_map_t>& descriptors, const kt::parameter_map_t& parameters,
                   wxWindow* choiceToRebuild);

    void parameterChanged(const std::string& bind);
    bool visibilityConditionsChanged(const kt::parameter_map_t& parameters) const;
    bool needRegeneration(const kt::parameter_map_t& parameters, const kt::parameter_map_t** levelMap) const;
    void createRequiredDelayedGUI(bool all);
    void parentLayout();
    bool closeChildWindows();
    bool hasChildWindowsOpen() const;
    void enableInputs(bool enable);

    bool showParameter(const std::vector<std::string>& path);
    bool getParameterTopLeft(const std::vector<std::string>& path, wxPoint& point) const;
    wxWindow* getParameterMainWidget(const std::vector<std::string>& path) const;
    bool selectInputContent(const std::vector<std::string>& path);

    void OnOrvParamsPanelEvent(OrvParamsPanelEvent& event);

    // Navigation tree.
    void generateTree();
    void generateTree(const wxTreeItemId& parent, const kt::ParameterMapVector& descriptors,
                      const kt::parameter_map_t& values);
    void generateTree(const wxTreeItemId& parent, const kt::parameter_map_t& descriptor,
                      const kt::parameter_map_t& values);
    void OnTreeSelChanged(wxTreeEvent& event);
    void selectTreePath(const std::vector<std::string>& path);
    void OnEditSubParam(wxCommandEvent& event);

    // Type choices.
    void disconnedTypeChoices();
    void connectTypeChoices();
    void OnTypeChoice(wxCommandEvent& event);
    void newTypeChoice(wxWindow* choice, boost::shared_ptr<ParamDescriptorGUI> control);

    // Child panels.
    void setParentParamsPanel(OrvParamsPanel* parent);
    void removeChildParamsPanel(OrvParamsPanel* child);
    void removeAllChildParamsPanels();
    static bool parentLayout(OrvParamsPanel* panel);

    // Sub-panel notebook.
    void setSubpanelsNotebookSelection(int selection);
    int getSubpanelsNotebookSelection() const;
    void OnSubPanelsNotebookPageChanging(wxAuiNotebookEvent& event);
    void OnSubPanelsNotebookPageChanged(wxAuiNotebookEvent& event);
    // Hides the modeless pop-up dialogs open in the child panels and opens, for each, the dialog of the same
    // parameter on the given page.
    void moveOpenSubDialogs(int page);

    const controls_t& getControls() const { return m_controls; }
    const boost::shared_ptr<ControlsCreator>& getControlsCreator() const { return m_controlsCreator; }
    wxGridBagSizer* getGridSizer() const { return m_gridSizer; }
    wxTreeCtrl* getTreeCtrl() const { return m_treeCtrl; }
    const std::vector<kt::parameter_map_t>& getDescriptors() const { return m_descriptors; }
    const std::vector<kt::parameter_map_t>& getCurrentDescriptors() const { return m_currentDescriptors; }
    const std::vector<std::string>& getTreePath() const { return m_treePath; }
    const type_choices_t& getTypeChoices() const { return m_typeChoices; }
    const std::set<OrvParamsPanel*>& getChildPanels() const { return m_childPanels; }

    std::vector<kt::parameter_map_t> m_descriptors;
    std::vector<kt::parameter_map_t> m_currentDescriptors;
    std::vector<kt::parameter_map_t> m_parameterMapStack;
    std::vector<std::string> m_treePath;
    boost::shared_ptr<kt::parameter_map_t> m_externalParameters;
    std::vector<kt::parameter_map_t> m_defaultDescriptors;
    std::set<std::string> m_changedBinds;
    mutable kt::parameter_map_t m_changedParameters;
    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_rowSizer = nullptr;
    PanelGrid* m_gridSizer = nullptr;
    OrvParamsPanel* m_parentPanel = nullptr;
    std::set<OrvParamsPanel*> m_childPanels;
    wxTreeCtrl* m_treeCtrl = nullptr;
    wxTreeItemId m_lastTreeItem;
    bool m_ignoreTreeEvents = false;
    boost::function<void()> m_paramsChangedCallback;
    button_callback_t m_buttonCallback;
    bool m_notify = true;
    boost::function<void()> m_layoutChangedCallback;
    boost::function<bool(const std::string&, kt::parameter_map_t&)> m_typeChangedCallback;
    boost::function<void(int)> m_notebookSelectionCallback;
    boost::function<void(wxWindow*)> m_documentationWidgetPlacer;
    wxString m_workingFolder;
    units_ptr_t m_units;
    boost::shared_ptr<ControlsCreator> m_controlsCreator;
    controls_t m_controls;
    type_choices_t m_typeChoices;
    ParamDescriptorGUIStyle m_style;
    bool m_relayout = false;
    bool m_suppressLayout = false;
    bool m_updating = false;
    bool m_pageChangeVeto = false;
    bool m_ignoreChanges = false;

    static boost::function<void(const std::string&)> m_defaultDocumentationCallback;

private:
    void construct();
    kt::parameter_map_t& topMap() { return m_parameterMapStack.back(); }
    kt::parameter_map_t& rootMap() { return m_parameterMapStack.front(); }
    void carryUp();
    // The captions' step: wraps them for the width the grid may take beside the tree.
    void fitCaptions();
    void onSize(wxSizeEvent& event);
    // The re-layout step: freeze the top-most panel around a layout pass of the hierarchy.
    void relayout();
    void reapplyParameters();

    PanelCaptions m_captions;
};

// A panel nested in a control of `parentPanel`: it takes the parent's theme, the working folder and the
// units manager, and calls `changed` after every change it stores.
OrvParamsPanel* createNestedPanel(wxWindow* parent, const wxSize& size, const ParamDescriptorGUIStyle& style,
                                  button_callback_t buttonCallback, OrvParamsPanel* parentPanel,
                                  const wxString& workingFolder, units_ptr_t units,
                                  boost::function<void()> changed);
// The sizer of a sub-panel notebook page (made when the page has none), and the panel that owns the
// notebook: the page's grandparent.
wxSizer* notebookPageSizer(wxWindow* page);
OrvParamsPanel* notebookOwner(wxWindow* page);

// The postfixes of a multi-map's entries: the empty text, then " 1", " 2" ... per value when numbered.
void generateMultimapPostfixes(const kt::parameter_map_t& values, bool numbered,
                               std::vector<std::string>& out);

} // namespace OrvaneWidgets
