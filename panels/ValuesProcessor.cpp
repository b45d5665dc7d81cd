/*
 * Turns a typed text or a stored number into what a parameter control shows: a text for the value
 * clamped to the descriptor's range, and a slider position on a 0 to 255 scale. The text version
 * of processValue parses, converts from the display unit, clamps and narrows, then hands the
 * number to the version for its type. Those share processNumber, which clamps again, computes the
 * position from the unconverted value and formats the converted one. Descriptor formats are
 * checked by formatChecked before they reach snprintf. No state is kept between calls.
 */
#include "panels/ValuesProcessor.h"

#include "params/UnitsManager.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace OrvaneWidgets {

namespace {

// Truncation toward zero that saturates instead of overflowing (a position against an absent bound can be
// far outside the slider).
int truncToInt(double v) {
    // NaN fails both comparisons below, and casting it to int is undefined, so it is sorted out
    // first.
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

long long roundToLongLong(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547748e18) return LLONG_MAX;
    if (v <= -9.2233720368547748e18) return LLONG_MIN;
    return std::llround(v);
}

template <class T> bool readBound(const kt::parameter_map_t& descriptor, const char* key, T& out) {
    return kt::get_param(key, descriptor, out);
}

std::wstring unitOf(const kt::parameter_map_t& descriptor) {
    std::wstring unit;
    kt::get_param("unit", descriptor, unit);
    return unit;
}

// Clamps into the descriptor's range in double precision, before the value is narrowed to its type.
double clampToDescriptor(const kt::parameter_map_t& descriptor, double value) {
    double bound = 0.0;
    // The maximum is applied last and so wins if the bounds are crossed: with min 10 and max 5, a
    // 7 goes to 10 and then to 5.
    if (readBound(descriptor, "min", bound) && bound > value) value = bound;
    if (readBound(descriptor, "max", bound) && bound < value) value = bound;
    return value;
}

// Expands fmt with at most one numeric conversion and rejects other formats, since one such as
// "%s" given a double is undefined in snprintf. "%.1f kg" with 12.34 gives "12.3 kg". out is
// written on success alone, so format() can try another string after a failure.
bool formatChecked(const wxString& fmt, double value, wxString& out) {
    const std::wstring f = fmt.ToStdWstring();
    std::wstring result;
    bool converted = false;
    size_t i = 0;
    auto digits = [&](std::string& spec) {
        size_t n = 0;
        while (i < f.size() && f[i] >= L'0' && f[i] <= L'9') {
            spec += char(f[i]);
            ++i;
            ++n;
        }
        return n;
    };
    while (i < f.size()) {
        if (f[i] != L'%') {
            result += f[i++];
            continue;
        }
        // A doubled percent sign is literal and does not count as the conversion: "%.0f%%" with 50
        // gives "50%".
        if (i + 1 < f.size() && f[i + 1] == L'%') {
            result += L'%';
            i += 2;
            continue;
        }
        if (converted) return false;
        ++i;
        std::string spec = "%";
        while (i < f.size() && (f[i] == L'-' || f[i] == L'+' || f[i] == L' ' || f[i] == L'#' || f[i] == L'0'))
            spec += char(f[i++]);
        // Two digits cap the width at 99, and likewise the precision below, which bounds the
        // output length; a "*" is no digit and fails later as a conversion.
        if (digits(spec) > 2) return false;
        if (i < f.size() && f[i] == L'.') {
            spec += '.';
            ++i;
            if (digits(spec) > 2) return false;
        }
        // Length modifiers are dropped: a double needs none and integers get "ll" below, so "%ld"
        // becomes "%lld".
        while (i < f.size() && (f[i] == L'l' || f[i] == L'L' || f[i] == L'h'))
            ++i;
        if (i >= f.size()) return false;
        const wchar_t conversion = f[i++];
        std::vector<char> buffer;
        auto print = [&](auto arg) {
            const int n = std::snprintf(nullptr, 0, spec.c_str(), arg);
            if (n < 0) return false;
            buffer.resize(size_t(n) + 1);
            std::snprintf(buffer.data(), buffer.size(), spec.c_str(), arg);
            return true;
        };
        bool ok = false;
        if (std::wcschr(L"fFeEgGaA", conversion)) {
            spec += char(conversion);
            ok = print(value);
        } else if (conversion == L'd' || conversion == L'i') {
            // The argument must be a long long to match; 2.6 is rounded to 3 here, not truncated.
            spec += "lld";
            ok = print(roundToLongLong(value));
        }
        if (!ok) return false;
        result += wxString(buffer.data()).ToStdWstring();
        converted = true;
    }
    out = wxString(result);
    return true;
}

} // namespace

// Falls from fmt to fallback to "%g", which passes the check, so a text results. "%s" with
// fallback "%.2f" turns 1.5 into "1.50".
wxString ValuesProcessor::format(const wxString& fmt, double value, const wxString& fallback) {
    wxString out;
    if (formatChecked(fmt, value, out) || formatChecked(fallback, value, out)) return out;
    formatChecked("%g", value, out);
    return out;
}

wxString ValuesProcessor::descriptorFormat(const kt::parameter_map_t& descriptor, const wxString& fallback) {
    std::wstring text;
    if (kt::get_param("format", descriptor, text)) return wxString(text);
    return fallback;
}

// Takes the leading number and ignores what follows, so "12.5 mm" reads as 12.5 where the locale's
// decimal sign is a point. Text without a number, out-of-range values, infinities and NaN leave
// value untouched, which lets callers preset a default.
bool ValuesProcessor::parseDouble(const wxString& text, double& value) {
    const std::wstring s = text.ToStdWstring();
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ValuesProcessor::parseLong(const wxString& text, long long& value) {
    const std::wstring s = text.ToStdWstring();
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(s.c_str(), &end, 10);
    if (end == s.c_str() || errno == ERANGE) return false;
    value = v;
    return true;
}

void ValuesProcessor::processValue(const kt::parameter_map_t& descriptor, const wxString& text,
                                   wxString& shown, int& position, units_t units) {
    const std::wstring unit = units ? unitOf(descriptor) : std::wstring();
    std::string type;
    kt::get_param("type", descriptor, type);
    if (type == "float" || type == "double") {
        double value = 0.0;
        if (type == "float") {
            float start = 0.0f;
            kt::get_param("default", descriptor, start);
            value = start;
        } else {
            kt::get_param("default", descriptor, value);
        }
        parseDouble(text, value);
        // The text is in the display unit but the bounds are not, so the conversion must come
        // before clamping.
        if (!unit.empty()) value = units->getInverse<double>(value, unit);
        value = clampToDescriptor(descriptor, value);
        if (type == "float") {
            // Narrowing a double outside the float range is undefined; the ends of the range are kept.
            if (value > FLT_MAX) value = FLT_MAX;
            if (value < -FLT_MAX) value = -FLT_MAX;
            processValue(descriptor, static_cast<float>(value), shown, position, units);
        } else {
            processValue(descriptor, value, shown, position, units);
        }
    } else if (type == "int") {
        int start = 0;
        kt::get_param("default", descriptor, start);
        long long value = start;
        parseLong(text, value);
        if (!unit.empty()) value = units->getInverse<long>(static_cast<long>(value), unit);
        // Clamped in 64 bits, so that a long typed number cannot wrap into the range when narrowed.
        long long bound = 0;
        if (readBound(descriptor, "min", bound) && bound > value) value = bound;
        if (readBound(descriptor, "max", bound) && bound < value) value = bound;
        // Covers descriptors without bounds: 3000000000 becomes 2147483647.
        if (value > INT_MAX) value = INT_MAX;
        if (value < INT_MIN) value = INT_MIN;
        processValue(descriptor, static_cast<int>(value), shown, position, units);
    } else {
        // Other types pass through as typed, and position keeps the caller's value.
        shown = text;
    }
}

namespace {

// The display value in the current unit; integers are shown converted like the floating types, so that a
// typed value (converted back to SI) reads the same after the commit.
float toDisplay(const ValuesProcessor::units_t& units, float v, const std::wstring& unit) {
    return units->get<float>(v, unit);
}
double toDisplay(const ValuesProcessor::units_t& units, double v, const std::wstring& unit) {
    return units->get<double>(v, unit);
}
double toDisplay(const ValuesProcessor::units_t& units, int v, const std::wstring& unit) {
    return units->get<double>(double(v), unit);
}

// `largest` and its negative mean "no value".
template <class T>
void processNumber(const kt::parameter_map_t& descriptor, T value, wxString& shown, int& position,
                   const ValuesProcessor::units_t& units, T largest, const wxString& defaultFormat) {
    // Tested before clamping, which would turn the marker into an ordinary bound.
    if (value == largest || value == -largest) {
        shown = "-";
        position = 0;
        return;
    }
    // An absent bound counts as 0 for the slider: with max 10 alone, 5 gives 5 / 10 * 255 = 127.5,
    // cut to 127.
    T min = 0, max = 0;
    const bool hasMin = readBound(descriptor, "min", min);
    const bool hasMax = readBound(descriptor, "max", max);
    if (hasMin && min > value) value = min;
    if (hasMax && max < value) value = max;
    position = ValuesProcessor::toSlider(value, min, max);
    double display = value;
    if (units && kt::has_param("unit", descriptor)) display = toDisplay(units, value, unitOf(descriptor));
    // defaultFormat serves twice: when the descriptor has no format and when its format is
    // rejected.
    shown = ValuesProcessor::format(ValuesProcessor::descriptorFormat(descriptor, defaultFormat), display,
                                    defaultFormat);
}

} // namespace

void ValuesProcessor::processValue(const kt::parameter_map_t& descriptor, float value, wxString& shown,
                                   int& position, units_t units) {
    processNumber<float>(descriptor, value, shown, position, units, FLT_MAX, "%.2f");
}

void ValuesProcessor::processValue(const kt::parameter_map_t& descriptor, double value, wxString& shown,
                                   int& position, units_t units) {
    processNumber<double>(descriptor, value, shown, position, units, DBL_MAX, "%.2f");
}

void ValuesProcessor::processValue(const kt::parameter_map_t& descriptor, int value, wxString& shown,
                                   int& position, units_t units) {
    processNumber<int>(descriptor, value, shown, position, units, INT_MAX, "%i");
}

int ValuesProcessor::toSlider(float value, float min, float max) {
    // Prevents division by zero, also when both bounds are absent. The result is not limited: 20
    // in 0 to 10 gives 510.
    if (min == max) return 0;
    return truncToInt(double((value - min) / (max - min) * 255.0f));
}

int ValuesProcessor::toSlider(double value, double min, double max) {
    if (min == max) return 0;
    return truncToInt((value - min) / (max - min) * 255.0);
}

int ValuesProcessor::toSlider(int value, int min, int max) {
    if (min == max) return 0;
    // Subtracting as double avoids int overflow with bounds such as -2000000000 and 2000000000.
    return truncToInt((double(value) - double(min)) / (double(max) - double(min)) * 255.0);
}

float ValuesProcessor::fromSlider(int position, float min, float max) {
    return min + (float(position) / 255.0f) * (max - min);
}

double ValuesProcessor::fromSlider(int position, double min, double max) {
    return min + double(float(position) / 255.0f) * (max - min);
}

int ValuesProcessor::fromSlider(int position, int min, int max) {
    // Truncates like toSlider, so a round trip can lose a step: 5 in 0 to 10 gives position 127,
    // which reads back as 4.
    return truncToInt((double(max) - double(min)) * double(float(position) / 255.0f) + double(min));
}

} // namespace OrvaneWidgets
