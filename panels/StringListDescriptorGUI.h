#pragma once
// The control of a "string_list" descriptor: an ordered list of texts in a box captioned with the
// descriptor's "name", whose entries are edited in place, with add, remove, move-up and move-down
// buttons. An in-place edit is reported on a later turn of the event loop (through a panel event queued
// to the control itself), once the list holds the new text.

#include "panels/OrvParamsPanelEvent.h"
#include "panels/ParamDescriptorGUI.h"

#include <wx/string.h>

class wxBitmapButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

namespace OrvaneWidgets {

class StringListDescriptorGUI : public ParamDescriptorGUI {
public:
    StringListDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                            button_callback_t buttonCallback, units_ptr_t units,
                            const wxString& resourceFolder);
    ~StringListDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;

    void OnEndLabelEditStringList(wxListEvent& event);
    void OnAddStringListItem(wxCommandEvent& event);
    void OnRemoveStringListItem(wxCommandEvent& event);
    void OnUpStringListItem(wxCommandEvent& event);
    void OnDownStringListItem(wxCommandEvent& event);
    void OnOrvParamsPanelEvent(OrvParamsPanelEvent& event);

    // Icons are looked up in "icons" of the resource folder, then in the theme's bitmap folders.
    wxString m_resourceFolder;
    wxListCtrl* m_list = nullptr;
    wxBitmapButton* m_addButton = nullptr;
    wxBitmapButton* m_removeButton = nullptr;
    wxBitmapButton* m_upButton = nullptr;
    wxBitmapButton* m_downButton = nullptr;

private:
    long selectedItem() const;
    void moveSelected(int step);
};

} // namespace OrvaneWidgets
