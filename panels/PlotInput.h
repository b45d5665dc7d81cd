#pragma once
// The parsed form of a "plot" value: curves, labelled values, legend entries, marks on the axes, an
// optional background image, a title and a unit. Parsing never fails: an entry of an unexpected type is
// skipped or keeps its default.

#include "params/MathTypes.h"
#include "params/ParameterMap.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace kt {
class UnitsManager;
}

namespace OrvaneWidgets {

class PlotDescriptorGUIControlCurve {
public:
    PlotDescriptorGUIControlCurve() = default;
    explicit PlotDescriptorGUIControlCurve(const boost::any& value);

    // A list of exactly two numbers (float or double; any other element counts as 0).
    static bool toPoint(const boost::any& value, kt::math::vec2<float>& point);
    // A colour name ("red", "grey", "light_gray" ...) or a list of three or four numbers.
    static bool toColor(const boost::any& value, kt::math::vec4<float>& colour);
    static float toFloat(const boost::any& value);

    std::vector<kt::math::vec2<float>> m_points;
    kt::math::vec4<float> m_color{};
};

class PlotDescriptorGUIControlValue {
public:
    PlotDescriptorGUIControlValue() = default;
    explicit PlotDescriptorGUIControlValue(const boost::any& value);

    float m_value = 0;
    kt::math::vec2<float> m_position{};
    std::wstring m_unit;
    std::wstring m_format = L"%.2f";
    std::wstring m_label;
    kt::math::vec4<float> m_color{};
    bool m_labelOnly = false;
};

class PlotDescriptorGUIControlLegend {
public:
    PlotDescriptorGUIControlLegend() = default;
    explicit PlotDescriptorGUIControlLegend(const boost::any& value);

    std::wstring m_text;
    kt::math::vec4<float> m_color{};
};

class PlotDescriptorGUIControlAxisLegend {
public:
    PlotDescriptorGUIControlAxisLegend() = default;
    explicit PlotDescriptorGUIControlAxisLegend(const boost::any& value);
    PlotDescriptorGUIControlAxisLegend(const PlotDescriptorGUIControlAxisLegend&) = default;

    // The text to draw: the axis value in the current unit set with its display unit, or the text when
    // the mark has no unit.
    const std::wstring& getValue(boost::shared_ptr<kt::UnitsManager> units) const;

    std::wstring m_text;
    std::wstring m_unit;
    std::wstring m_format = L"%.2f";
    float m_axisValue = 0;
    int m_axis = 0;
    kt::math::vec4<float> m_color{};
    mutable std::wstring m_label;
};

class PlotDescriptorGUIControlImage {
public:
    PlotDescriptorGUIControlImage() = default;
    explicit PlotDescriptorGUIControlImage(const boost::any& value);
    // The bitmap holds width x height pixels (a bitmap of another size is not drawn).
    bool isOk() const;
    bool hasValues() const;

    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned int> m_bitmap;
    std::vector<float> m_values;
    int m_fillType = 0;
};

class PlotDescriptorGUIControlInput {
public:
    PlotDescriptorGUIControlInput() = default;
    explicit PlotDescriptorGUIControlInput(const boost::any& value);

    // One map per curve from a point's x to its index (the later point wins on equal x).
    const std::vector<std::map<float, int>>& getPointsMaps() const;

    int m_fontHeight = 16;
    std::wstring m_title;
    std::wstring m_unit;
    std::wstring m_sampleFormat = L"%.4g ";
    std::vector<PlotDescriptorGUIControlCurve> m_curves;
    std::vector<PlotDescriptorGUIControlValue> m_values;
    std::vector<PlotDescriptorGUIControlLegend> m_legends;
    std::vector<PlotDescriptorGUIControlAxisLegend> m_axisLegends;
    PlotDescriptorGUIControlImage m_backgroundImage;
    int m_seed = 0;
    mutable std::vector<std::map<float, int>> m_pointsMaps;
};

// A number formatted with a printf-style format taken from data: a format that does not take one number
// gives the number with two decimals instead of failing.
std::wstring formatNumber(const std::wstring& format, double value);

// The chart's data as CSV text: curve pairs under the legend names, then the background image's values.
// Every field is quoted, with quotes inside a field doubled.
std::string plotToCSV(const PlotDescriptorGUIControlInput& input);

} // namespace OrvaneWidgets
