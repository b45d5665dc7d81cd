/*
 * Finds the value held under a string key and reads text from it, converting between UTF-8 and
 * wide strings when the held kind is not the one asked for.
 */
#include "params/ParameterMap.h"

#include "base/StringUtils.h"

namespace kt {

namespace detail {

const boost::any* findValue(const char* key, const parameter_map_t& map) {
    auto it = map.find(std::string(key));
    // The result points into the map's own node, so other insertions leave it usable, but erasing
    // this entry does not.
    return it == map.end() ? nullptr : &it->second;
}

} // namespace detail

bool get_param(const char* key, const parameter_map_t& map, std::wstring& out) {
    const boost::any* value = detail::findValue(key, map);
    if (!value) return false;
    // Given a pointer, any_cast answers a type mismatch with null instead of throwing, so a held
    // int falls through to false.
    if (const std::string* s = boost::any_cast<std::string>(value)) {
        UTF8ToStdString(*s, out);
        return true;
    }
    if (const std::wstring* w = boost::any_cast<std::wstring>(value)) {
        out = *w;
        return true;
    }
    return false;
}

bool get_param(const char* key, const parameter_map_t& map, std::string& out) {
    const boost::any* value = detail::findValue(key, map);
    if (!value) return false;
    if (const std::wstring* w = boost::any_cast<std::wstring>(value)) {
        WStringToUTF8(*w, out);
        return true;
    }
    if (const std::string* s = boost::any_cast<std::string>(value)) {
        out = *s;
        return true;
    }
    return false;
}

bool has_param(const char* key, const parameter_map_t& map) {
    return map.find(std::string(key)) != map.end();
}

} // namespace kt
