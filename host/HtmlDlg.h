#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxHtmlLinkEvent;

// A modal dialog that shows an HTML text with one button and, optionally, a "Don't show this message
// again" check box. Links open in the system's browser; the page itself never follows them.
class HtmlDlg : public wxDialog {
public:
    HtmlDlg(wxWindow* parent, const wxString& title, const wxString& html, bool withDismissOption,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            long style = wxDEFAULT_DIALOG_STYLE, const wxString& buttonLabel = "&OK", int buttonId = wxID_OK);
    ~HtmlDlg() override;

    bool dismiss() const;
    void setDismiss(bool value);

    void OnLinkClicked(wxHtmlLinkEvent& event);
    void OnOkButtonClicked(wxCommandEvent& event);

    // The default-browser call links go to; replaceable so that tests do not start a browser.
    static bool (*m_launchBrowser)(const wxString& url, int flags);

protected:
    wxCheckBox* m_dismissCheckBox = nullptr;
};
