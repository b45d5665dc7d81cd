/*
 * Gives the windows translated text, centred message boxes and their icon.
 */
#include "ui/RenderText.h"

#include "engine/Translate.h"

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace limnex {

wxString tr(const char* text) {
    return wxString::FromUTF8(translate(text).c_str());
}

// Only the caption is translated here; text must already be translated.
int showMessage(const wxString& text, const char* caption, long style) {
    return wxMessageBox(text, tr(caption), style | wxCENTRE);
}

void setToolIcon(wxTopLevelWindow* window) {
    // Silences wx's log message for a failed load until the function returns.
    wxLogNull quiet;
    wxIcon icon;
    if (icon.LoadFile("icons/toolEx.png", wxBITMAP_TYPE_PNG)) window->SetIcon(icon);
}

} // namespace limnex
