/*
 * Looks a text up in the wxWidgets translations and falls back to the text itself at either
 * missing step.
 */
#include "engine/Translate.h"

#include <wx/translation.h>

namespace limnex {

std::string translate(const char* text) {
    wxTranslations* translations = wxTranslations::Get();
    if (!translations) return text;
    const wxString* translated = translations->GetTranslatedString(wxString::FromUTF8(text));
    if (!translated) return text;
    return std::string(translated->utf8_str());
}

} // namespace limnex
