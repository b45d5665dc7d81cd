#pragma once
// The control of a "multi_map" descriptor, on a notebook page of its own: a list of the items' names,
// buttons to add, remove and move items, and a nested panel showing each item (a nested parameter map
// stored under "<bind> <number>") on a page of its own. List and pages select each other. Callbacks in
// the descriptor name the items and hear of additions, removals and swaps.

#include "panels/OrvParamsPanelEvent.h"
#include "panels/ParamDescriptorGUI.h"

#include <wx/string.h>

class wxBitmapButton;
class wxListCtrl;
class wxListEvent;

namespace OrvaneWidgets {

typedef boost::function<bool(const std::string&, int, const boost::any&, std::wstring&)> list_name_callback_t;
typedef boost::function<void(const std::string&)> item_callback_t;
typedef boost::function<void(const std::string&, const std::string&)> swap_callback_t;

class MultiMapDescriptorGUI : public ParamDescriptorGUI {
public:
    MultiMapDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                          button_callback_t buttonCallback, units_ptr_t units, const wxString& workingFolder);
    ~MultiMapDescriptorGUI() override;

    OrvParamsPanel* getSubPanel() const override { return m_subPanel; }
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    bool createDelayedGUI() override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;

    void createTab();
    bool getListName(const std::string& key, int index, const kt::parameter_map_t& item,
                     std::wstring& out) const;
    void updateNameList();
    static void updateDescriptorsName(std::vector<kt::parameter_map_t>& descriptors);
    void swapItems(int index);
    void notebookSelChanged(int selection);

    void OnList(wxListEvent& event);
    void OnListDeselected(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnParamsEvent(OrvParamsPanelEvent& event);

    wxString m_workingFolder;
    OrvParamsPanel* m_subPanel = nullptr;
    wxListCtrl* m_list = nullptr;
    wxBitmapButton* m_addButton = nullptr;
    wxBitmapButton* m_removeButton = nullptr;
    wxBitmapButton* m_upButton = nullptr;
    wxBitmapButton* m_downButton = nullptr;
    ParamDescriptorGUIStyle m_style;
    wxWindow* m_parent = nullptr;
    int m_selected = -1;

private:
    int subCount() const;
    int selectedEntry() const;
    void selectEntry(int entry);
    void rebuild(const std::vector<kt::parameter_map_t>& descriptors, const kt::parameter_map_t& parameters);
    void resetColumn();
};

} // namespace OrvaneWidgets
