#pragma once

class wxString;
class wxTopLevelWindow;

namespace limnex {

// An English text through the translation catalogues, as a wxString.
wxString tr(const char* text);

// A message box with the text and caption translated, centred; the button pressed.
int showMessage(const wxString& text, const char* caption, long style);

// The extension's tool icon, "icons/toolEx.png" in the working folder; a missing file keeps the default.
void setToolIcon(wxTopLevelWindow* window);

} // namespace limnex
