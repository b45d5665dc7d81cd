#pragma once
// The themed drop-down choice: a text field framed by a one-pixel border and an arrow button, with its own
// item list and drop-down list. It offers the native combo box's item interface and reports a choice with
// wxEVT_COMBOBOX, so handlers written for the native control work.
#include "widgets/OrvClock.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <wx/panel.h>
#include <wx/popupwin.h>

#include <vector>

class wxBitmapButton;
class wxListView;

namespace OrvaneWidgets {

class OrvTextCtrl;

// The drop-down list: a borderless pop-up window holding a report-mode list view. It closes itself by the
// rules below (a choice, a press outside, Escape), not by the toolkit's own grab.
class OrvComboPopup : public wxPopupWindow {
public:
    explicit OrvComboPopup(wxWindow* parent);
    ~OrvComboPopup() override;

    void setStrings(const std::vector<wxString>& strings, int selected);
    void SetBorderColour(const wxColour& colour);
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    bool setSelectionColor(const wxColour& colour);
    std::int64_t getLastShowTime() const { return m_lastShowTime; }
    void setSelectCallback(boost::function<void(int)> callback) { m_selectCallback = callback; }
    bool Show(bool show = true) override;
    void close();
    int getItemSelection(const wxPoint& point) const;
    void leftDownFunc();
    wxListView* getList() const { return m_list; }

private:
    void OnActivate(wxActivateEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);

    wxListView* m_list;
    wxColour m_selectionColour;
    std::int64_t m_lastShowTime = kNoTime;
    boost::function<void(int)> m_selectCallback;
    bool m_pointerLeft = false;
    bool m_buttonWasUp = false;
};

class OrvComboBox : public wxPanel {
public:
    OrvComboBox(wxWindow* parent, bool readOnly, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = "comboBox");
    OrvComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                const wxArrayString& choices, long style = 0, const wxString& name = "comboBox");
    ~OrvComboBox() override;

    void Append(const wxString& text);
    void Append(const wxString& text, void* data);
    void Append(const wxString& text, wxClientData* object);
    void Delete(unsigned int index);
    void Clear();
    unsigned int GetCount() const { return static_cast<unsigned int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    wxString GetString(unsigned int index) const;
    void SetString(unsigned int index, const wxString& text);
    void SetSelection(int n);
    int GetSelection() const { return m_selection; }
    wxString GetStringSelection() const;
    void* GetClientData() const { return m_clientData; }
    void SetClientData(void* data) { m_clientData = data; }
    void* GetClientData(unsigned int index) const;
    void SetClientData(unsigned int index, void* data);
    wxClientData* GetClientObject(unsigned int index) const;
    void SetClientObject(unsigned int index, wxClientData* object);

    OrvComboPopup* getPopup() const { return m_popup; }
    OrvTextCtrl* getTextCtrl() const { return m_text; }
    wxBitmapButton* getArrowButton() const { return m_arrow; }
    void closePopup();

    void SetMinSize(const wxSize& size) override;
    // A maximum width caps the width the combo asks for; a longer entry is cut.
    void SetMaxSize(const wxSize& size) override;
    void updateMinSize();
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    void setGraphicLayout(const wxColour& background, const wxColour& border, const wxColour& hover,
                          const wxColour& selection);

    void showList();

private:
    struct Item {
        wxString text;
        void* data = nullptr;
        boost::shared_ptr<wxClientData> object;
    };

    void init(bool readOnly);
    bool debounced() const;
    void OnSetFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnShowList(wxCommandEvent& event);

    OrvTextCtrl* m_text = nullptr;
    wxBitmapButton* m_arrow = nullptr;
    int m_selection = -1;
    void* m_clientData = nullptr;
    std::vector<Item> m_items;
    OrvComboPopup* m_popup = nullptr;
    wxSize m_minSize{-1, -1};
    wxPanel* m_inner = nullptr;
};

} // namespace OrvaneWidgets
