/*
 * Hands texts to an installed translator, or passes them on as wide text without one, and returns
 * them in ring slots.
 */
#include "params/KTTranslation.h"

#include "base/StringUtils.h"

namespace kt {

TranslationHelper<wchar_t> Translation::m_helper;
TranslationHelper<char> Translation::m_helperC;

void Translation::setTranslator(boost::function<void(const wchar_t*, std::wstring&)> translator) {
    m_helper.translator = translator;
}

void Translation::setTranslatorC(boost::function<void(const char*, std::wstring&)> translator) {
    m_helperC.translator = translator;
}

const std::wstring& Translation::getTranslation(const wchar_t* text) {
    std::wstring& slot = m_helper.nextSlot();
    // From the 65th call on, the slot still holds an older text, so a translator must overwrite
    // it. Without a translator, null gives an empty text.
    if (m_helper.translator)
        m_helper.translator(text, slot);
    else
        slot = text ? text : L"";
    return slot;
}

const std::wstring& Translation::getTranslation(const char* text) {
    std::wstring& slot = m_helperC.nextSlot();
    if (m_helperC.translator)
        m_helperC.translator(text, slot);
    else
        UTF8ToStdString(text ? text : "", slot);
    return slot;
}

} // namespace kt
