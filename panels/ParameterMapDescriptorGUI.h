#pragma once
// The control of a "parameter_map" descriptor: a nested parameter map edited in place (a nested panel in
// a titled box), on a notebook page of its own, or in a modal parameter dialog opened by an "Edit" button.
// The nested map is the control's value; every change inside it is reported upward under this control's
// bind, so an edit several levels deep reaches the top panel's owner as a change of the top-level bind.

#include "panels/ParamDescriptorGUI.h"

#include "panels/OrvParamsDlg.h"

#include <wx/string.h>
#include <wx/weakref.h>

class wxButton;

namespace OrvaneWidgets {

class ParameterMapDescriptorGUI : public ParamDescriptorGUI {
public:
    ParameterMapDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                              button_callback_t buttonCallback, units_ptr_t units,
                              const wxString& workingFolder);
    ~ParameterMapDescriptorGUI() override;

    OrvParamsPanel* getSubPanel() const override { return m_subPanel; }
    void checkValue(boost::any& value) const override;
    // The one-parameter check: `in`'s value under the sub-descriptor's bind, completed by that type's
    // control, stored into `out`; removed from `out` when the type has no control.
    void checkValue(const kt::parameter_map_t& in, kt::parameter_map_t& out,
                    const kt::parameter_map_t& subDescriptor) const;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    bool closeChildWindows() override;
    bool hasSubDlgOpen() const override;
    bool createDelayedGUI() override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;

    void createTab(const kt::parameter_map_t& parameters);
    void updateSubDlg();
    void showSubDlg();
    void OnEdit(wxCommandEvent& event);

    wxString m_workingFolder;
    OrvParamsPanel* m_subPanel = nullptr;
    // Null again once the dialog is destroyed with its parent window.
    wxWeakRef<OrvParamsWindow> m_subDlg;
    kt::parameter_map_t m_parameters;
    ParamDescriptorGUIStyle m_style;
    wxWindow* m_parent = nullptr;
    wxButton* m_editButton = nullptr;

    static bool m_bValueCompleteCheck;

private:
    OrvParamsPanel* makeSubPanel(wxWindow* parent, OrvParamsPanel* parentPanel);
    const kt::parameter_map_t& valueMap() const;
};

} // namespace OrvaneWidgets
