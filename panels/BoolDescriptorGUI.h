#pragma once
// The control of a "bool" descriptor: a check box beside the label.

#include "panels/ParamDescriptorGUI.h"

class wxCommandEvent;

namespace OrvaneWidgets {

class BoolDescriptorGUI : public ParamDescriptorGUI {
public:
    BoolDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                      button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~BoolDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;

    void OnCheckBoxClicked(wxCommandEvent& event);
    // The label beside the box ticks it too, as a check box's own label does.
    void OnLabelClicked(wxMouseEvent& event);

    wxWindow* m_checkBox = nullptr;
    wxStaticText* m_label = nullptr;
};

} // namespace OrvaneWidgets
