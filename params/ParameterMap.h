#pragma once
// The parameter map, the universal record of the system (layer parameters, stack globals, settings and
// descriptors), and its typed access. Reads never throw for a missing key or another held type: they
// return false and leave the output as it was, so callers preset the output with their default.

#include "params/MathTypes.h"

#include <boost/any.hpp>
#include <boost/type_traits/integral_constant.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <type_traits>

namespace kt {

typedef std::map<std::string, boost::any> parameter_map_t;

namespace detail {

// Arithmetic conversion that never leaves the target's range: floating values outside an integer
// target saturate and NaN becomes 0 (a plain cast would be undefined there).
template <class T, class S> T numericCast(S v) {
    if constexpr (std::is_same<T, bool>::value) {
        return v != S(0);
    } else if constexpr (std::is_floating_point<S>::value && std::is_integral<T>::value) {
        if (std::isnan(v)) return T(0);
        if (v <= static_cast<S>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        if (v >= static_cast<S>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    } else {
        return static_cast<T>(v);
    }
}

template <class T, class S> bool convertHeld(const boost::any& value, T& out) {
    if (const S* p = boost::any_cast<S>(&value)) {
        out = numericCast<T>(*p);
        return true;
    }
    return false;
}

const boost::any* findValue(const char* key, const parameter_map_t& map);

} // namespace detail

// Numeric read from a value: the held arithmetic type is tested in a fixed order (float, double, int,
// unsigned long, unsigned int, long, short, unsigned short, char, unsigned char, long double, bool) and
// converted to T. Other held types (long long and signed char among them) give false.
template <class T> bool get_param(const boost::any& value, T& out, boost::integral_constant<bool, true>) {
    using namespace detail;
    return convertHeld<T, float>(value, out) || convertHeld<T, double>(value, out) ||
           convertHeld<T, int>(value, out) || convertHeld<T, unsigned long>(value, out) ||
           convertHeld<T, unsigned int>(value, out) || convertHeld<T, long>(value, out) ||
           convertHeld<T, short>(value, out) || convertHeld<T, unsigned short>(value, out) ||
           convertHeld<T, char>(value, out) || convertHeld<T, unsigned char>(value, out) ||
           convertHeld<T, long double>(value, out) || convertHeld<T, bool>(value, out);
}

// Exact read from a value: true only when it holds exactly a T.
template <class T> bool get_param(const boost::any& value, T& out, boost::integral_constant<bool, false>) {
    if (const T* p = boost::any_cast<T>(&value)) {
        out = *p;
        return true;
    }
    return false;
}

// Typed read by key: arithmetic T converts any held number, every other T must be held exactly.
template <class T> bool get_param(const char* key, const parameter_map_t& map, T& out) {
    const boost::any* value = detail::findValue(key, map);
    if (!value) return false;
    return get_param(*value, out, boost::integral_constant<bool, std::is_arithmetic<T>::value>());
}

// Text reads: a narrow value is UTF-8, so each form converts the other kind of text.
bool get_param(const char* key, const parameter_map_t& map, std::wstring& out);
bool get_param(const char* key, const parameter_map_t& map, std::string& out);

// Binding reads: point at the held value instead of copying it. The pointer stays valid until the entry
// is replaced or erased. `out` is untouched on failure, so callers set it to null first.
template <class T> bool get_param(const char* key, const parameter_map_t& map, const T*& out) {
    const boost::any* value = detail::findValue(key, map);
    if (!value) return false;
    if (const T* p = boost::any_cast<T>(value)) {
        out = p;
        return true;
    }
    return false;
}

// Mutable binding (not for arithmetic T, so that a held `float*` is still read by copy).
template <class T, class = typename std::enable_if<!std::is_arithmetic<T>::value>::type>
bool get_param(const char* key, parameter_map_t& map, T*& out) {
    auto it = map.find(key);
    if (it == map.end()) return false;
    if (T* p = boost::any_cast<T>(&it->second)) {
        out = p;
        return true;
    }
    return false;
}

// True when the key is present, whatever it holds (an empty value included).
bool has_param(const char* key, const parameter_map_t& map);

// Stores a copy of `value` under the key, replacing whatever the key held.
template <class T> void set_param(const char* key, parameter_map_t& map, const T& value) {
    map[key] = value;
}
template <class T> void set_param(const std::string& key, parameter_map_t& map, const T& value) {
    map[key] = value;
}
// String literals are stored as strings, never as character pointers.
inline void set_param(const char* key, parameter_map_t& map, const char* value) {
    map[key] = std::string(value);
}
inline void set_param(const char* key, parameter_map_t& map, const wchar_t* value) {
    map[key] = std::wstring(value);
}

} // namespace kt
