#pragma once
// The control of a "string" descriptor, and the base of the numeric controls: an optional label, a text
// field, an optional drop-down of preset texts ("choices") and an optional button that calls the panel's
// button callback ("callback_button"). Values arrive as UTF-8 std::string or std::wstring; an edit stores
// a std::wstring.

#include "panels/ParamDescriptorGUI.h"

#include <wx/string.h>

#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxFocusEvent;

namespace OrvaneWidgets {

class StringDescriptorGUI : public ParamDescriptorGUI {
public:
    StringDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                        button_callback_t buttonCallback, units_ptr_t units, int alternative,
                        bool labelRight);
    ~StringDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void selectInputContent(bool) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;

    void createCallbackButton(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                              int row, int column);
    void disconnectEvents();

    void OnText(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnButtonCallback(wxCommandEvent& event);

    wxTextCtrl* m_textCtrl = nullptr;
    wxStaticText* m_label = nullptr;
    wxBoxSizer* m_rowSizer = nullptr;
    wxString m_text;
    bool m_labelRight;
    wxButton* m_callbackButton = nullptr;
    wxWindow* m_choice = nullptr;
    std::vector<std::wstring> m_choices;
};

class SeparatorDescriptorGUI : public ParamDescriptorGUI {
public:
    SeparatorDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                           button_callback_t buttonCallback, units_ptr_t units);

    void checkValue(boost::any&) const override {}
    void set(const boost::any&) override {}
    void getTopLeftCorner(wxPoint& point) const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;

    wxWindow* m_line = nullptr;
};

} // namespace OrvaneWidgets
