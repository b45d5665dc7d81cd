#pragma once
// The translation hook of the parameter library's own texts (unit names, month names, "yes"/"no").
// The embedding application may install a translator; results live in a ring of 64 wide strings per
// form, so a caller can hold several translations at once without owning them.

#include <boost/function.hpp>

#include <string>
#include <vector>

namespace kt {

template <class T> struct TranslationHelper {
    boost::function<void(const T*, std::wstring&)> translator;
    std::vector<std::wstring> ring;
    int index = -1;

    static const int kSlots = 64;
    // The next slot, which the caller fills.
    std::wstring& nextSlot() {
        if (ring.empty()) ring.resize(kSlots);
        index = index + 1 < kSlots ? index + 1 : 0;
        return ring[static_cast<size_t>(index)];
    }
};

class Translation {
public:
    static void setTranslator(boost::function<void(const wchar_t*, std::wstring&)> translator);
    static void setTranslatorC(boost::function<void(const char*, std::wstring&)> translator);
    // Valid and unchanged until 64 further calls of the same form.
    static const std::wstring& getTranslation(const wchar_t* text);
    static const std::wstring& getTranslation(const char* text);

    static TranslationHelper<wchar_t> m_helper;
    static TranslationHelper<char> m_helperC;
};

} // namespace kt
