/*
 * Converts stored values to display values and back for named unit sets, and turns times in
 * seconds into short texts. One static table holds the rows of the sets and stays empty until it
 * is first requested. Choosing a set copies its rows into the object, and conversions combine
 * these copies with the SI rows of the table. A unit without a row counts as factor 1 and offset
 * 0.
 */
#include "params/UnitsManager.h"

#include "base/StringUtils.h"
#include "params/KTTranslation.h"

#include <boost/format.hpp>

#include <cmath>
#include <limits>

namespace kt {

UnitsManager::conversion_map_t UnitsManager::m_conversionMapPairs;

namespace {

const wchar_t* const kSetNames[] = {L"SI", L"US", L"US2"};

std::wstring wide(const char* utf8) {
    return UTF8ToStdString(utf8);
}
std::wstring translated(const char* utf8) {
    return Translation::getTranslation(utf8);
}

void fill(UnitsManager::conversion_map_t& table) {
    // Factors lead from the base unit to the unit in the key: 0.25 m asked for in cm gives 0.25 x
    // 100 = 25.
    UnitsManager::units_t si;
    si[L"dm"] = {L"dm", 10.0};
    si[L"cm"] = {L"cm", 100.0};
    si[translated("cm²")] = {translated("cm²"), 10000.0};
    si[L"mm"] = {L"mm", 1000.0};
    si[translated("mm²")] = {translated("mm²"), 1000000.0};
    si[L"%"] = {L"%", 100.0};
    si[translated("g/m²")] = {translated("g/m²"), 1000.0};
    si[translated("g/m³")] = {translated("g/m³"), 1000.0};
    si[L"kW"] = {L"kW", 0.001};
    table[L"SI"] = {si, UnitsManager::offsets_t()};

    // These factors apply to the result of the SI row, not to the stored value: 0.25 m in cm first
    // becomes 25, then 25 x 0.3937008 = 9.84 in.
    UnitsManager::units_t us;
    us[L"m"] = {L"ft", 3.28084};
    us[L"dm"] = {L"in.", 3.937008};
    us[L"cm"] = {L"in.", 0.3937008};
    us[wide("cm²")] = {wide("in.²"), 0.15500031};
    us[wide("mm²")] = {wide("in.²"), 0.0015500031};
    us[L"mm"] = {L"in.", 0.03937008};
    us[L"m/s"] = {L"mph", 2.23694};
    us[wide("°C")] = {L"F", 1.8};
    us[wide("W/m²K")] = {wide("Btu/(h*ft²*F)"), 0.17611018192};
    us[wide("m²K/W")] = {wide("(h*ft²*F)/Btu"), 5.678263397934942};
    us[wide("W/m²")] = {wide("Btu/(h*ft²)"), 0.31699832732};
    // 1 W/m = 3.41214 Btu/h per 3.28084 ft.
    us[translated("W/m")] = {translated("Btu/(h*ft)"), 1.0400};
    us[wide("kg/m³")] = {wide("lb/ft³"), 0.06242797};
    us[L"kg/ms"] = {L"lb/ft*s", 0.6719708};
    us[L"J/kgK"] = {L"Btu/lb*F", 0.0002390057};
    us[L"W/mK"] = {translated("Btu*ft/\n(h*ft²*F)"), 0.57778931654};
    UnitsManager::offsets_t usOffsets;
    for (const auto& row : us)
        usOffsets[row.first] = 0.0;
    // The offset is added after the factor: 20 °C gives 20 x 1.8 + 32 = 68 F.
    usOffsets[wide("°C")] = 32.0;
    table[L"US"] = {us, usOffsets};

    // US2 replaces a single row, with inches for feet and so 12 times the factor; the keys stay
    // the same, so both sets share the offsets.
    UnitsManager::units_t us2 = us;
    us2[L"W/mK"] = {translated("Btu*in/\n(h*ft²*F)"), 6.9334717985};
    table[L"US2"] = {us2, usOffsets};
}

template <class Map, class V> V lookup(const Map& map, const std::wstring& key, V fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

} // namespace

const UnitsManager::conversion_map_t& UnitsManager::getConversionMapPairs() {
    if (m_conversionMapPairs.empty()) fill(m_conversionMapPairs);
    return m_conversionMapPairs;
}

void UnitsManager::getUnitSetNames(std::list<std::wstring>& names) {
    getConversionMapPairs();
    for (const wchar_t* name : kSetNames)
        names.push_back(name);
}

// An unknown name is still stored but leaves no rows: getCurrentUnit() then returns its argument,
// and get() applies the SI row alone.
void UnitsManager::setCurrentUnitsSet(const std::wstring& name) {
    const conversion_map_t& table = getConversionMapPairs();
    m_currentSet = name;
    auto it = table.find(name);
    if (it != table.end()) {
        m_units = it->second.first;
        m_offsets = it->second.second;
    } else {
        m_units.clear();
        m_offsets.clear();
    }
}

// The result refers to the argument itself when there is no row, otherwise to m_units, so it must
// not outlive the argument or the next change of set.
const std::wstring& UnitsManager::getCurrentUnit(const std::wstring& unit) const {
    auto it = m_units.find(unit);
    return it == m_units.end() ? unit : it->second.first;
}

double UnitsManager::getConversionFactor(const std::wstring& unit) const {
    auto it = m_units.find(unit);
    return it == m_units.end() ? 1.0 : it->second.second;
}

double UnitsManager::getConversionOffset(const std::wstring& unit) const {
    return lookup(m_offsets, unit, 0.0);
}

double UnitsManager::getConversionFactor(const std::wstring& unit, const std::wstring& set) const {
    const conversion_map_t& table = getConversionMapPairs();
    auto s = table.find(set);
    if (s == table.end()) return 1.0;
    auto it = s->second.first.find(unit);
    return it == s->second.first.end() ? 1.0 : it->second.second;
}

double UnitsManager::getConversionOffset(const std::wstring& unit, const std::wstring& set) const {
    const conversion_map_t& table = getConversionMapPairs();
    auto s = table.find(set);
    return s == table.end() ? 0.0 : lookup(s->second.second, unit, 0.0);
}

template <class T> T UnitsManager::get(T value, const std::wstring& unit) const {
    // With SI selected, the copied rows are the SI rows already; applying them here too would turn
    // 1 m in cm into 10000 instead of 100.
    if (m_currentSet != L"SI")
        value = value * static_cast<T>(getConversionFactor(unit, L"SI")) +
                static_cast<T>(getConversionOffset(unit, L"SI"));
    return value * static_cast<T>(getConversionFactor(unit)) + static_cast<T>(getConversionOffset(unit));
}

template <class T> T UnitsManager::getInverse(T value, const std::wstring& unit) const {
    // Undoes get() backwards, current set first, removing each offset before dividing: 68 F gives
    // (68 - 32) / 1.8 = 20 °C. Factors in the table must therefore not be zero.
    value = (value - static_cast<T>(getConversionOffset(unit))) / static_cast<T>(getConversionFactor(unit));
    if (m_currentSet != L"SI")
        value = (value - static_cast<T>(getConversionOffset(unit, L"SI"))) /
                static_cast<T>(getConversionFactor(unit, L"SI"));
    return value;
}

// Integers convert in double and round once at the end, so factors below 1 work and nothing divides by
// zero.
template <> long UnitsManager::getInverse<long>(long value, const std::wstring& unit) const {
    const double v = getInverse<double>(static_cast<double>(value), unit);
    // NaN and values outside long have no defined result in lround, so they are settled first;
    // infinities end in the two clamps.
    if (std::isnan(v)) return 0;
    // Where long has 64 bits, its maximum becomes 2^63 as a double, one too many for long, hence
    // >= and not >.
    if (v >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    if (v <= static_cast<double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
    return std::lround(v);
}

// The template bodies are in this source file, so a further value type needs its own instantiation
// here before other sources can link to it.
template float UnitsManager::get<float>(float, const std::wstring&) const;
template double UnitsManager::get<double>(double, const std::wstring&) const;
template float UnitsManager::getInverse<float>(float, const std::wstring&) const;
template double UnitsManager::getInverse<double>(double, const std::wstring&) const;

void UnitsManager::formatTime(double t, std::wstring& out, double range, const std::wstring& numberFormat) {
    // The range alone picks the unit, so texts made with one range share it: 7200 s counts as 120
    // m by itself, but as 2 h with a range of 20000.
    const double r = range == 0 ? t : range;
    if (r > 10368000) {
        // Seconds at which the months of a 365-day year start, in ascending order: 2678400 is 31
        // days, 5097600 is 59.
        static const double starts[] = {0,        2678400,  5097600,  7776000,  10368000, 13046400,
                                        15638400, 18316800, 20995200, 23587200, 26265600, 28857600};
        static const char* const names[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
        // Whole years are dropped first: 40000000 s leaves 8464000, the last start not above that
        // is 7776000, and the text is April.
        const double years = std::trunc(t / 31536000);
        const double inYear = t - years * 31536000;
        int month = 0;
        for (int m = 1; m < 12; ++m)
            if (starts[m] <= inYear) month = m;
        out = Translation::getTranslation(names[month]);
        return;
    }
    const wchar_t* suffix;
    double value;
    if (r > 345600) {
        suffix = L" d";
        value = t / 86400;
    } else if (r > 14400) {
        suffix = L" h";
        value = t / 3600;
    } else if (r > 240) {
        suffix = L" m";
        value = t / 60;
    } else {
        suffix = L" s";
        value = t;
    }
    // The format needs exactly one directive, suited to a double; Boost.Format throws by default
    // when the argument count does not match.
    out = (boost::wformat(numberFormat + suffix) % value).str();
}

} // namespace kt
