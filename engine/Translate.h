#pragma once

#include <string>

namespace limnex {

// The user-interface translation of an English text, as UTF-8; the text itself when no catalogue is loaded
// or the catalogue has no entry for it.
std::string translate(const char* text);

} // namespace limnex
