/*
 * Turns loosely typed parameter maps into plot descriptor objects, and writes their data out as
 * formatted text or CSV. The input constructor reads its own settings, then builds a child object
 * from each element of the list entries; the child constructors check for a map in the same way
 * and keep their member defaults if they find none. Points and colours pass through the curve
 * class's static converters, which the other descriptors share. Axis labels and the x-to-index
 * maps are worked out later, on request, and kept in mutable members.
 */
#include "panels/PlotInput.h"

#include "params/UnitsManager.h"

#include <wx/string.h>

#include <boost/format.hpp>

#include <sstream>

namespace OrvaneWidgets {

namespace {

typedef std::vector<boost::any> list_t;

// The pointer form of any_cast gives null for another type or an empty value, where the reference
// form would throw. The result points into value, so it must not outlive it.
const kt::parameter_map_t* asMap(const boost::any& value) {
    return boost::any_cast<kt::parameter_map_t>(&value);
}

// Text may be stored wide or narrow: the wide read comes first, and a narrow string is decoded as
// UTF-8. The fallback is used only when both reads fail, so text that is present but empty stays
// empty.
std::wstring wide(const kt::parameter_map_t& map, const char* key, const std::wstring& fallback) {
    std::wstring w;
    if (kt::get_param(key, map, w)) return w;
    std::string n;
    if (kt::get_param(key, map, n)) return wxString::FromUTF8(n).ToStdWstring();
    return fallback;
}

template <class T> T number(const kt::parameter_map_t& map, const char* key, T fallback) {
    double d = 0;
    auto it = map.find(key);
    if (it == map.end() || !kt::get_param(it->second, d, boost::integral_constant<bool, true>()))
        return fallback;
    // The value is read as a double and then cast, so an int target drops the fraction: 2.9 gives
    // 2 and -2.9 gives -2.
    return static_cast<T>(d);
}

// Appends one T per list element, even for an element T cannot parse, which becomes an object with
// default members. Positions in out therefore match those in the source list: three elements with
// a bad second one still give three entries.
template <class T> void readList(const kt::parameter_map_t& map, const char* key, std::vector<T>& out) {
    const auto it = map.find(key);
    if (it == map.end()) return;
    if (const auto* list = boost::any_cast<list_t>(&it->second))
        for (const boost::any& element : *list)
            out.push_back(T(element));
}

// The extra quote goes in just before the original one, so a"b becomes "a""b" and an empty field
// becomes "".
std::string quoted(const std::string& field) {
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A default stream keeps six significant digits, so 1234567 is written as 1.23457e+06. It also
// takes the global C++ locale; should that use a decimal comma, the quoting in plotToCSV keeps the
// number in one field.
std::string numberText(double value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

} // namespace

float PlotDescriptorGUIControlCurve::toFloat(const boost::any& value) {
    if (const auto* f = boost::any_cast<float>(&value)) return *f;
    if (const auto* d = boost::any_cast<double>(&value)) return float(*d);
    return 0.0f;
}

bool PlotDescriptorGUIControlCurve::toPoint(const boost::any& value, kt::math::vec2<float>& point) {
    const auto* list = boost::any_cast<list_t>(&value);
    // Returning before the write leaves the caller's point as it was, so a value with a malformed
    // position keeps its default one.
    if (!list || list->size() != 2) return false;
    point = kt::math::vec2<float>(toFloat((*list)[0]), toFloat((*list)[1]));
    return true;
}

bool PlotDescriptorGUIControlCurve::toColor(const boost::any& value, kt::math::vec4<float>& colour) {
    std::wstring name;
    if (const auto* w = boost::any_cast<std::wstring>(&value)) name = *w;
    // Copies char by char without decoding, which is enough to match the plain ASCII names in the
    // table.
    if (const auto* n = boost::any_cast<std::string>(&value)) name.assign(n->begin(), n->end());
    // Text is settled by the table alone: an unknown name returns false here with colour
    // untouched, and the list form is not tried.
    if (boost::any_cast<std::wstring>(&value) || boost::any_cast<std::string>(&value)) {
        static const std::map<std::wstring, kt::math::vec4<float>> names = {
            {L"red", {1, 0, 0, 1}},
            {L"green", {0, 1, 0, 1}},
            {L"blue", {0, 0, 1, 1}},
            {L"white", {1, 1, 1, 1}},
            {L"black", {0, 0, 0, 1}},
            {L"gray", {0.5f, 0.5f, 0.5f, 1}},
            {L"grey", {0.5f, 0.5f, 0.5f, 1}},
            {L"light_gray", {0.8f, 0.8f, 0.8f, 1}},
            {L"light_grey", {0.8f, 0.8f, 0.8f, 1}}};
        auto it = names.find(name);
        if (it == names.end()) return false;
        colour = it->second;
        return true;
    }
    const auto* list = boost::any_cast<list_t>(&value);
    if (!list || list->size() < 3) return false;
    // Three numbers leave the fourth component as the caller passed it in; a fifth or later
    // element is ignored.
    for (size_t i = 0; i < 4 && i < list->size(); ++i)
        colour[int(i)] = toFloat((*list)[i]);
    return true;
}

PlotDescriptorGUIControlCurve::PlotDescriptorGUIControlCurve(const boost::any& value) {
    const kt::parameter_map_t* map = asMap(value);
    if (!map) return;
    auto points = map->find("points");
    if (points != map->end())
        if (const auto* list = boost::any_cast<list_t>(&points->second))
            for (const boost::any& p : *list) {
                kt::math::vec2<float> point;
                // Malformed points are dropped, so an index into m_points can be lower than the
                // point's place in the source list.
                if (toPoint(p, point)) m_points.push_back(point);
            }
    auto colour = map->find("color");
    if (colour != map->end()) toColor(colour->second, m_color);
}

PlotDescriptorGUIControlValue::PlotDescriptorGUIControlValue(const boost::any& value) {
    const kt::parameter_map_t* map = asMap(value);
    if (!map) return;
    m_value = number<float>(*map, "value", 0.0f);
    auto position = map->find("position");
    if (position != map->end()) PlotDescriptorGUIControlCurve::toPoint(position->second, m_position);
    m_unit = wide(*map, "unit", L"");
    m_format = wide(*map, "format", L"%.2f");
    m_label = wide(*map, "label", L"");
    auto colour = map->find("color");
    if (colour != map->end()) PlotDescriptorGUIControlCurve::toColor(colour->second, m_color);
    kt::get_param("label_only", *map, m_labelOnly);
}

PlotDescriptorGUIControlLegend::PlotDescriptorGUIControlLegend(const boost::any& value) {
    const kt::parameter_map_t* map = asMap(value);
    if (!map) return;
    m_text = wide(*map, "value", L"");
    auto colour = map->find("color");
    if (colour != map->end()) PlotDescriptorGUIControlCurve::toColor(colour->second, m_color);
}

PlotDescriptorGUIControlAxisLegend::PlotDescriptorGUIControlAxisLegend(const boost::any& value) {
    const kt::parameter_map_t* map = asMap(value);
    if (!map) return;
    m_text = wide(*map, "value", L"");
    m_unit = wide(*map, "unit", L"");
    m_format = wide(*map, "format", L"%.2f");
    m_axisValue = number<float>(*map, "axis_value", 0.0f);
    m_axis = number<int>(*map, "axis", 0);
    auto colour = map->find("color");
    if (colour != map->end()) PlotDescriptorGUIControlCurve::toColor(colour->second, m_color);
}

// The label is rebuilt on each call because the current unit may have changed. The result refers
// to a member, so the next call on the same object can overwrite it; copy the text to keep it. For
// example, 1.5 with format "%.2f", unit "mm" and no manager gives "1.50 mm".
const std::wstring&
PlotDescriptorGUIControlAxisLegend::getValue(boost::shared_ptr<kt::UnitsManager> units) const {
    if (m_unit.empty()) return m_text;
    // Without a units manager the value is shown in the unit it is stored in.
    const float shown = units ? units->get<float>(m_axisValue, m_unit) : m_axisValue;
    m_label = formatNumber(m_format, shown) + L" " + (units ? units->getCurrentUnit(m_unit) : m_unit);
    return m_label;
}

PlotDescriptorGUIControlImage::PlotDescriptorGUIControlImage(const boost::any& value) {
    const kt::parameter_map_t* map = asMap(value);
    if (!map) return;
    m_width = number<int>(*map, "width", 0);
    m_height = number<int>(*map, "height", 0);
    kt::get_param("bitmap", *map, m_bitmap);
    kt::get_param("values", *map, m_values);
    m_fillType = number<int>(*map, "fill_type", 0);
}

bool PlotDescriptorGUIControlImage::isOk() const {
    // The sign tests come first because a negative size would turn into a huge size_t. Widening
    // before the multiplication avoids int overflow: 50000 x 50000 is 2,500,000,000, too large for
    // a 32-bit int.
    return m_width > 0 && m_height > 0 && m_bitmap.size() == size_t(m_width) * size_t(m_height);
}

bool PlotDescriptorGUIControlImage::hasValues() const {
    // Values count only alongside a valid bitmap, so plotToCSV leaves out the values of an image
    // that fails isOk.
    return isOk() && m_values.size() == size_t(m_width) * size_t(m_height);
}

PlotDescriptorGUIControlInput::PlotDescriptorGUIControlInput(const boost::any& value) {
    const kt::parameter_map_t* map = asMap(value);
    if (!map) return;
    m_fontHeight = number<int>(*map, "font_height", 16);
    m_sampleFormat = wide(*map, "sample_format", L"%.4g ");
    m_title = wide(*map, "title", L"");
    m_unit = wide(*map, "unit", L"");
    readList(*map, "curves", m_curves);
    readList(*map, "values", m_values);
    readList(*map, "legends", m_legends);
    readList(*map, "axis_legends", m_axisLegends);
    m_seed = number<int>(*map, "__seed__", 0);
    auto image = map->find("background_image");
    if (image != map->end() && asMap(image->second))
        m_backgroundImage = PlotDescriptorGUIControlImage(image->second);
}

const std::vector<std::map<float, int>>& PlotDescriptorGUIControlInput::getPointsMaps() const {
    // Equal counts mean the maps are already built. With no curves both are empty and the call
    // returns at once.
    if (m_pointsMaps.size() == m_curves.size()) return m_pointsMaps;
    m_pointsMaps.assign(m_curves.size(), std::map<float, int>());
    // Points are visited in ascending order and operator[] overwrites, so x values 1, 2, 1 give
    // the map {1: 2, 2: 1}.
    for (size_t c = 0; c < m_curves.size(); ++c)
        for (size_t i = 0; i < m_curves[c].m_points.size(); ++i)
            m_pointsMaps[c][m_curves[c].m_points[i].x] = int(i);
    return m_pointsMaps;
}

// Boost.Format throws when the format has no place for the number, as in "abc", or asks for more
// than one, as in "%f %f". Both end in the catch, where 2.5 becomes "2.50".
std::wstring formatNumber(const std::wstring& format, double value) {
    try {
        return (boost::wformat(format) % value).str();
    } catch (const std::exception&) {
        return (boost::wformat(L"%.2f") % value).str();
    }
}

std::string plotToCSV(const PlotDescriptorGUIControlInput& input) {
    std::string out;
    auto line = [&out](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            out += (i ? "," : "") + quoted(fields[i]);
        out += "\n";
    };
    if (!input.m_curves.empty()) {
        if (!input.m_legends.empty()) {
            std::vector<std::string> header;
            // Each legend heads two columns, and legends pair with curves purely by position: the
            // first legend names the first curve's X and Y.
            for (const auto& legend : input.m_legends) {
                const std::string text = wxString(legend.m_text).utf8_string();
                header.push_back(text + " X");
                header.push_back(text + " Y");
            }
            line(header);
        }
        // The longest curve sets the row count, and shorter ones are padded with empty fields to
        // keep later columns in place. Curves of 3 and 1 points give three rows of four fields,
        // the last two rows ending in "","".
        size_t rows = 0;
        for (const auto& curve : input.m_curves)
            rows = std::max(rows, curve.m_points.size());
        for (size_t i = 0; i < rows; ++i) {
            std::vector<std::string> fields;
            for (const auto& curve : input.m_curves) {
                const bool has = i < curve.m_points.size();
                fields.push_back(has ? numberText(float(curve.m_points[i].x)) : std::string());
                fields.push_back(has ? numberText(float(curve.m_points[i].y)) : std::string());
            }
            line(fields);
        }
        out += "\n";
    }
    const PlotDescriptorGUIControlImage& image = input.m_backgroundImage;
    if (image.hasValues()) {
        // Values are stored row after row, so with a width of 3 the cell x = 2, y = 1 is element 1
        // * 3 + 2 = 5. hasValues has already checked the size, which keeps the index in range.
        for (int y = 0; y < image.m_height; ++y) {
            std::vector<std::string> fields;
            for (int x = 0; x < image.m_width; ++x)
                fields.push_back(
                    numberText(double(image.m_values[size_t(y) * size_t(image.m_width) + size_t(x)])));
            line(fields);
        }
        out += "\n";
    }
    return out;
}

} // namespace OrvaneWidgets
