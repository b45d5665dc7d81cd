#pragma once
// Turns a descriptor list into the descriptor controls of one parameter panel's grid: one control per
// group of descriptors sharing a "bind" (the active alternative), laid out row after row in a grid four
// columns wide, with a type choice for groups that offer alternatives, tabbed nested maps on notebook
// pages and the documentation widget last. Also the type dispatch from "type" to a control class.

#include "panels/ParamDescriptorGUI.h"

#include <boost/shared_ptr.hpp>

#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class wxAuiNotebook;

namespace OrvaneWidgets {

class OrvParamsPanel;

typedef std::map<std::string, boost::shared_ptr<ParamDescriptorGUI>> controls_t;
typedef std::map<int, std::pair<boost::shared_ptr<ParamDescriptorGUI>, wxWindow*>> type_choices_t;

class ControlsCreator {
public:
    ControlsCreator(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                    change_callback_t changeCallback, button_callback_t buttonCallback,
                    boost::function<void(wxWindow*)> documentationWidgetPlacer, units_ptr_t units,
                    const wxString& workingFolder);
    ~ControlsCreator();
    ControlsCreator(const ControlsCreator&) = delete;
    ControlsCreator& operator=(const ControlsCreator&) = delete;

    // Builds the controls of the groups (a full rebuild), or, with the type-choice window whose selection
    // the user changed, as little as that switch needs. Every type choice made or kept is entered into
    // `typeChoices` (choice id -> (control, choice)).
    const controls_t& createGUI(const std::vector<kt::parameter_map_t>& descriptors,
                                const kt::parameter_map_t& parameters,
                                const std::vector<std::vector<int>>& groups,
                                const std::vector<int>& activeIds, type_choices_t& typeChoices,
                                wxWindow* changedChoice);

    boost::shared_ptr<ParamDescriptorGUI> createParamDescriptorGUI(const kt::parameter_map_t& descriptor,
                                                                   int alternative);
    // The type dispatch; null for the types that have no control.
    static boost::shared_ptr<ParamDescriptorGUI>
    createParamDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                             button_callback_t buttonCallback, units_ptr_t units, int alternative,
                             const wxString& workingFolder);
    // "parameter_map_style": "in_place" 0, "tabbed" 1, "popup" and "popup_rt" 2, else the default.
    static int getSubPanelsModeStyle(const kt::parameter_map_t& descriptor, int defaultMode);

    wxWindow* createSubPanelsNotebookPage(int row, int column, const kt::parameter_map_t& descriptor);
    void addSubPanelsNotebookPage(const kt::parameter_map_t& descriptor, wxWindow* page);

    void getChoicesStrings(const std::vector<kt::parameter_map_t>& descriptors,
                           const kt::parameter_map_t& parameters, const std::vector<int>& group,
                           wxArrayString& values, wxArrayString& labels, bool& needChoice,
                           bool& allNestedMaps);
    wxWindow* addDescriptorChoices(const wxArrayString& values, const wxArrayString& labels, int row,
                                   wxWindow* container, bool needChoice, bool wide);
    void addDescriptorChoice(wxWindow* choice, int row, wxWindow* container, bool wide);

    wxGBSpan getMaxSpan() const { return wxGBSpan(1, 4); }

    OrvParamsPanel* m_parentPanel;
    wxGridBagSizer* m_sizer;
    ParamDescriptorGUIStyle m_style;
    theme_ptr_t m_theme;
    wxAuiNotebook* m_subPanelsNotebook = nullptr;
    std::vector<std::string> m_pageBinds;
    change_callback_t m_changeCallback;
    button_callback_t m_buttonCallback;
    boost::function<void(wxWindow*)> m_documentationWidgetPlacer;
    units_ptr_t m_units;
    // Handed to the controls that load resources; resolved against explicitly, never made the process's
    // current folder.
    wxString m_workingFolder;
    controls_t m_controls;
    std::map<int, wxWindow*> m_choiceByGroup;
    std::map<wxWindow*, int> m_groupByChoice;
    std::set<wxWindow*> m_choiceWindows;
    std::map<wxWindow*, wxWindow*> m_pageByChoice;
    std::vector<boost::shared_ptr<wxString>> m_choiceValues;
    bool m_suppressPageSelection = false;

private:
    void forgetChoices();
    void rebuildChoicePage(const std::vector<kt::parameter_map_t>& descriptors,
                           const std::vector<std::vector<int>>& groups, const std::vector<int>& activeIds,
                           type_choices_t& typeChoices, wxWindow* changedChoice);
    void queuePageSelection(int page);
};

} // namespace OrvaneWidgets
