#pragma once
// The control of a "choice" descriptor: one value out of the descriptor's "choices" (label, value pairs)
// in a drop-down list. The stored value is the chosen pair's value, never its (translated) label.

#include "panels/ParamDescriptorGUI.h"
#include "params/DescriptorLookup.h"

class wxCommandEvent;

namespace OrvaneWidgets {

class ChoiceDescriptorGUI : public ParamDescriptorGUI {
public:
    ChoiceDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                        button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~ChoiceDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    bool closeChildWindows() override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;

    void OnChoice(wxCommandEvent& event);
    // The first choice whose value is `value`; -1 when none.
    int getSelection(const std::string& value) const;

    wxWindow* m_choice = nullptr;
    wxStaticText* m_label = nullptr;
    kt::choices_t m_choices;
};

} // namespace OrvaneWidgets
