#pragma once
// Unit sets "SI", "US" and "US2": a stored value (in the base unit of its quantity) passes through the
// "SI" row of its unit to the SI display unit, then through the current set's row (value x factor +
// offset); the inverse goes back the same way.

#include <list>
#include <map>
#include <string>
#include <utility>

namespace kt {

class UnitsManager {
public:
    typedef std::map<std::wstring, std::pair<std::wstring, double>> units_t; // unit -> (display unit, factor)
    typedef std::map<std::wstring, double> offsets_t;
    typedef std::map<std::wstring, std::pair<units_t, offsets_t>> conversion_map_t;

    UnitsManager() = default;

    void setCurrentUnitsSet(const std::wstring& name);
    const std::wstring& getCurrentUnitsSet() const { return m_currentSet; }
    const std::wstring& getCurrentUnit(const std::wstring& unit) const;

    double getConversionFactor(const std::wstring& unit) const;
    double getConversionOffset(const std::wstring& unit) const;
    double getConversionFactor(const std::wstring& unit, const std::wstring& set) const;
    double getConversionOffset(const std::wstring& unit, const std::wstring& set) const;

    // Stored value to the current set's display unit (float and double).
    template <class T> T get(T value, const std::wstring& unit) const;
    // Display value back to the stored value (float, double and long; long is converted in double and
    // rounded to the nearest integer).
    template <class T> T getInverse(T value, const std::wstring& unit) const;

    static void getUnitSetNames(std::list<std::wstring>& names);
    static const conversion_map_t& getConversionMapPairs();
    // A short text for a time in seconds: a month name, or a number of days, hours, minutes or seconds.
    static void formatTime(double t, std::wstring& out, double range, const std::wstring& numberFormat);

    static conversion_map_t m_conversionMapPairs;

private:
    std::wstring m_currentSet;
    units_t m_units;
    offsets_t m_offsets;
};

template <> long UnitsManager::getInverse<long>(long value, const std::wstring& unit) const;

} // namespace kt
