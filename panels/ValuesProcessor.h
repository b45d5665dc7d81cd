#pragma once
// The text, unit and slider arithmetic of the controls that edit one number: parse what the user typed
// (starting from the descriptor's "default"), convert between the shown unit and the stored SI unit,
// clamp to "min" and "max", format the shown text and place the 0..255 slider. Stateless.

#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <wx/string.h>

namespace kt {
class UnitsManager;
}

namespace OrvaneWidgets {

class ValuesProcessor {
public:
    typedef boost::shared_ptr<kt::UnitsManager> units_t;

    // Text typed into a control of the descriptor's "type" ("float", "double", "int"); any other type
    // returns the text unchanged and leaves the position alone.
    static void processValue(const kt::parameter_map_t& descriptor, const wxString& text, wxString& shown,
                             int& position, units_t units);
    // A stored value: clamped, placed on the slider and formatted in the current unit. The largest value
    // of the type and its negative mean "no value" and show "-".
    static void processValue(const kt::parameter_map_t& descriptor, float value, wxString& shown,
                             int& position, units_t units);
    static void processValue(const kt::parameter_map_t& descriptor, double value, wxString& shown,
                             int& position, units_t units);
    static void processValue(const kt::parameter_map_t& descriptor, int value, wxString& shown, int& position,
                             units_t units);

    static int toSlider(float value, float min, float max);
    static int toSlider(double value, double min, double max);
    static int toSlider(int value, int min, int max);
    static float fromSlider(int position, float min, float max);
    static double fromSlider(int position, double min, double max);
    static int fromSlider(int position, int min, int max);
    static float getSliderScale() { return 255.0f; }

    // The descriptor's "format" applied to one number. The format is data, so it is never handed to the
    // C formatter as it stands: it must hold at most one numeric conversion (d, i, f, F, e, E, g, G, a, A
    // with flags, width and precision), else `fallback` is used. An integer conversion rounds the value.
    static wxString format(const wxString& format, double value, const wxString& fallback);
    // The descriptor's "format" (wide or UTF-8 text), or `fallback` when absent.
    static wxString descriptorFormat(const kt::parameter_map_t& descriptor, const wxString& fallback);

    // Leading number of the text as wcstod / wcstol read it; false when nothing was read or the number is
    // out of range, and `value` is then untouched.
    static bool parseDouble(const wxString& text, double& value);
    static bool parseLong(const wxString& text, long long& value);
};

} // namespace OrvaneWidgets
