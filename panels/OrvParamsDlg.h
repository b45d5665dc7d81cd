#pragma once
// Modal dialogs that edit a parameter map through one parameter panel, with OK and Cancel: the plain one
// sizes itself to the panel, the scrolled one shows the panel in a scrolled window with the themed scroll
// bars. OK first takes every control's current value (a half-typed number included) into the parameters.

#include "panels/OrvParamsPanel.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxScrolledWindow;
class wxStdDialogButtonSizer;

namespace OrvaneWidgets {

class OrvScrollBar;

// What both parameter dialogs share, and what the pop-up map control holds its dialog by: the panel and the
// button row, and the operations that forward to the panel.
class OrvParamsWindow : public wxDialog {
public:
    OrvParamsWindow(wxWindow* parent, long windowStyle);
    ~OrvParamsWindow() override;

    void setGraphicLayout(theme_ptr_t theme);
    void setParamsChangedCallback(boost::function<void()> callback);
    void setUnitsManager(units_ptr_t units);
    void setParameters(const kt::parameter_map_t& parameters);
    const kt::parameter_map_t& getParameters() const;
    const std::vector<kt::parameter_map_t>& getDescriptors() const;
    wxWindow* getParameterMainWidget(const std::vector<std::string>& path) const;
    bool closeChildWindows();
    OrvParamsPanel* getParamsPanel() const { return m_panel; }
    virtual bool showParameter(const std::vector<std::string>& path) = 0;
    virtual void paramsPanelLayoutCallback() = 0;

    void OnOK(wxCommandEvent& event);

    OrvParamsPanel* m_panel = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxPanel* m_buttonPanel = nullptr;
    wxBoxSizer* m_buttonRow = nullptr;
    wxStdDialogButtonSizer* m_buttons = nullptr;
    wxWindow* m_documentationWidget = nullptr;
    ParamDescriptorGUIStyle m_style;

protected:
    // Builds the panel on `panelParent` and fills it; the caller inserts it into its sizer.
    void createPanel(wxWindow* panelParent, long panelStyle,
                     const std::vector<kt::parameter_map_t>& descriptors,
                     const kt::parameter_map_t& parameters, const ParamDescriptorGUIStyle& style,
                     const wxString& workingFolder, units_ptr_t units, theme_ptr_t theme,
                     button_callback_t buttonCallback);
    void createButtonRow();
    void finishButtons(const std::vector<kt::parameter_map_t>& descriptors, theme_ptr_t theme);
    void placeDocumentationWidget(wxWindow* widget);
};

class OrvParamsDlg : public OrvParamsWindow {
public:
    OrvParamsDlg(wxWindow* parent, const std::vector<kt::parameter_map_t>& descriptors,
                 const kt::parameter_map_t& parameters, long windowStyle,
                 const ParamDescriptorGUIStyle& style, const wxString& workingFolder, units_ptr_t units,
                 theme_ptr_t theme, button_callback_t buttonCallback);
    ~OrvParamsDlg() override;

    bool showParameter(const std::vector<std::string>& path) override;
    bool selectInputContent(const std::vector<std::string>& path);
    void paramsPanelLayoutCallback() override;
    void OnInitDialog(wxInitDialogEvent& event);
};

class OrvParamsScrolledDlg : public OrvParamsWindow {
public:
    OrvParamsScrolledDlg(wxWindow* parent, const std::vector<kt::parameter_map_t>& descriptors,
                         const kt::parameter_map_t& parameters, long windowStyle,
                         const ParamDescriptorGUIStyle& style, const wxString& workingFolder,
                         units_ptr_t units, theme_ptr_t theme, button_callback_t buttonCallback);
    ~OrvParamsScrolledDlg() override;

    bool showParameter(const std::vector<std::string>& path) override;
    void paramsPanelLayoutCallback() override;

    wxScrolledWindow* m_scrolled = nullptr;
    OrvScrollBar* m_verticalBar = nullptr;
    OrvScrollBar* m_horizontalBar = nullptr;
};

} // namespace OrvaneWidgets
