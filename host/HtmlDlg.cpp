/*
 * Builds the dialog as one column: the HTML page, which takes the spare height, then the optional
 * check box row and the button. Clicked links go out through m_launchBrowser, and the button's id
 * becomes the result of ShowModal. The check box pointer stays null without the dismiss option, so
 * its accessors test it first.
 */
#include "host/HtmlDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

bool (*HtmlDlg::m_launchBrowser)(const wxString&, int) = &wxLaunchDefaultBrowser;

HtmlDlg::HtmlDlg(wxWindow* parent, const wxString& title, const wxString& html, bool withDismissOption,
                 const wxPoint& pos, const wxSize& size, long style, const wxString& buttonLabel,
                 int buttonId) {
    // The base was default-constructed, so the window has to be created here before any child can
    // take it as parent.
    Create(parent, wxID_ANY, title, pos, size, style, "dialog");

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* page =
        new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    page->SetPage(html);
    column->Add(page, 1, wxEXPAND | wxALL, 5);

    if (withDismissOption) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_dismissCheckBox = new wxCheckBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                           wxDefaultValidator, "check");
        row->Add(m_dismissCheckBox, 0);
        row->Add(new wxStaticText(this, wxID_ANY, _("Don't show this message again"), wxDefaultPosition,
                                  wxDefaultSize, 0, "staticText"),
                 0);
        column->Add(row, 0, wxALL, 5);
    }

    auto* buttons = new wxStdDialogButtonSizer();
    auto* button = new wxButton(this, buttonId, buttonLabel, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    if (buttonId == wxID_OK || buttonId == wxID_CANCEL) {
        buttons->AddButton(button);
    } else {
        // The sizer places only the standard ids it knows; any other button is placed as the affirmative
        // one, and its clicks end the dialog here since the dialog's own handling does not know the id.
        buttons->SetAffirmativeButton(button);
        Bind(wxEVT_BUTTON, &HtmlDlg::OnOkButtonClicked, this);
    }
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    // Realize is what puts the buttons into the sizer, in the platform's order, so it must follow
    // their adding.
    buttons->Realize();
    SetSizer(column);
    Layout();

    // OnLinkClicked does not skip the event; otherwise wxHtmlWindow would load the link into the
    // page.
    page->Bind(wxEVT_HTML_LINK_CLICKED, &HtmlDlg::OnLinkClicked, this);
}

HtmlDlg::~HtmlDlg() = default;

// False without the check box, as if the user had left it clear.
bool HtmlDlg::dismiss() const {
    return m_dismissCheckBox && m_dismissCheckBox->GetValue();
}

void HtmlDlg::setDismiss(bool value) {
    if (m_dismissCheckBox) m_dismissCheckBox->SetValue(value);
}

void HtmlDlg::OnLinkClicked(wxHtmlLinkEvent& event) {
    const wxString url = event.GetLinkInfo().GetHref();
    if (!url.empty()) m_launchBrowser(url, 0);
}

void HtmlDlg::OnOkButtonClicked(wxCommandEvent& event) {
    // EndModal is valid only during ShowModal; shown modeless, the dialog stays open here and the
    // click is just passed on.
    if (IsModal()) EndModal(event.GetId());
    event.Skip();
}
