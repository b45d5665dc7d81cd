/*
 * Greets the user with a modal page that links to the manual, at most once per extension object
 * and not at all when the stored setting is false. The page is put together from translated text,
 * the product name and the encoded address, and a dismissal is written back to the same setting.
 */
#include "host/HtmlDlg.h"
#include "host/SketchUpExtension.h"

#include <wx/intl.h>

#include <boost/any.hpp>

namespace {

// The address goes inside a quoted attribute: characters that could end the attribute or start markup are
// percent-encoded, which leaves the address itself unchanged for the browser.
wxString attributeSafe(const std::string& url) {
    static const char hex[] = "0123456789ABCDEF";
    std::string safe;
    for (unsigned char c : url) {
        if (c <= ' ' || c == '\'' || c == '"' || c == '<' || c == '>' || c == 0x7f) {
            safe += '%';
            // The two halves of the byte each pick a digit: a double quote, 0x22, becomes %22.
            safe += hex[c >> 4];
            safe += hex[c & 15];
        } else {
            safe += char(c);
        }
    }
    return wxString::FromUTF8(safe);
}

} // namespace

void SketchUpExtension::show_welcome(wxWindow* parent) {
    if (m_welcomeShown) return;
    // Set before the other checks, so a call that shows nothing also uses up the one chance.
    m_welcomeShown = true;
    if (!m_uiStarted) return;

    // The type is tested first because any_cast throws on another type; a missing or non-bool
    // entry lets the dialog appear.
    auto setting = m_settings.find("show_welcome");
    if (setting != m_settings.end() && setting->second.type() == typeid(bool) &&
        !boost::any_cast<bool>(setting->second))
        return;

    const wxString name = wxString::FromUTF8(m_productName + " " + m_moduleSuffix);
    wxString html;
    html << "<html><body><h1>" << _("Welcome to ") << name << "!"
         << "</h1>"
         << "<p>" << _("To quickly get started, check out the") << " "
         << "<strong><a href='" << attributeSafe(help_url()) << "'>"
         << " " << name << " " << _("online manual") << "</a></strong>"
         << "</p>"
         << "<p>" << _("You can still access the online manual later on by going to the menu") << " "
         << "<strong>" << _("Extensions") << " -> " << name << " -> " << _("Help") << "</strong></p>"
         << "</body></html>";

    HtmlDlg dialog(parent, _("Welcome"), html, true, wxDefaultPosition, wxSize(450, 300),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "&OK", wxID_OK);
    dialog.Centre(wxBOTH);
    dialog.ShowModal();
    if (dialog.dismiss()) m_settings["show_welcome"] = false;
}
