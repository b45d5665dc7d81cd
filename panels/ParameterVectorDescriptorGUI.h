#pragma once
// The control of a "parameter_vector" descriptor: a list of named parameter maps, all described by the
// element descriptor under "parameter_map", shown in one nested panel as one parameter per element (bound
// to its index, titled with the element's name). Each element is a map with "name" and "value"; an edit
// writes the element back with its name kept.

#include "panels/ParamDescriptorGUI.h"

#include <wx/string.h>

namespace OrvaneWidgets {

class ParameterVectorDescriptorGUI : public ParamDescriptorGUI {
public:
    ParameterVectorDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                                 button_callback_t buttonCallback, units_ptr_t units,
                                 const wxString& workingFolder);
    ~ParameterVectorDescriptorGUI() override;

    OrvParamsPanel* getSubPanel() const override { return m_subPanel; }
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;

    wxString m_workingFolder;
    OrvParamsPanel* m_subPanel = nullptr;
};

} // namespace OrvaneWidgets
