/*
 * Edits a small float vector by splitting it over one float control per component and joining the
 * parts again. Going down, set() replaces a value of the wrong type, hands each component to its
 * sub-control and keeps the whole vector. Coming up, a sub-control's callback reaches the virtual
 * changed(), whose override names the vector type and lets changedHelper rebuild the vector before
 * the base class reports it. The sub-controls exist from construction on, but their windows appear
 * only in createGUI.
 */
#include "panels/FloatVecDescriptorGUI.h"

#include "panels/Theming.h"

#include <boost/make_shared.hpp>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace OrvaneWidgets {

const std::vector<std::wstring> FloatVecDescriptorGUI::m_subLabels{L"X", L"Y", L"Z", L"W"};

namespace {

// The general template has no body, so using a vector type without a specialisation fails at build
// time instead of yielding a wrong count.
template <class T> int componentCount();
template <> int componentCount<kt::math::vec2<float>>() {
    return 2;
}
template <> int componentCount<kt::math::vec3<float>>() {
    return 3;
}
template <> int componentCount<kt::math::vec4<float>>() {
    return 4;
}

} // namespace

FloatVecDescriptorGUI::FloatVecDescriptorGUI(const kt::parameter_map_t& descriptor,
                                             change_callback_t changeCallback,
                                             button_callback_t buttonCallback, units_ptr_t units,
                                             int alternative, int count)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative), m_count(count) {
    // These stay empty when the descriptor has no limit of the matching vector type, and the
    // copies below then keep whatever "min" and "max" they inherited. A vec2 "min" of (0, -1)
    // gives X a minimum of 0 and Y a minimum of -1.
    std::vector<float> minima, maxima;
    if (count == 2) getLimits<kt::math::vec2<float>>(minima, maxima);
    if (count == 3) getLimits<kt::math::vec3<float>>(minima, maxima);
    if (count == 4) getLimits<kt::math::vec4<float>>(minima, maxima);
    for (int i = 0; i < count; ++i) {
        kt::parameter_map_t sub = m_descriptor;
        sub["type"] = std::string("float");
        sub["bind"] = std::to_string(i);
        sub["name"] = i < int(m_subLabels.size()) ? m_subLabels[i] : std::wstring(L"-");
        if (i < int(minima.size())) sub["min"] = minima[i];
        if (i < int(maxima.size())) sub["max"] = maxima[i];
        // The callback captures this, so a sub-control must not outlive the vector control. The
        // empty button callback means that button presses are not forwarded from the components.
        m_subControls.push_back(boost::make_shared<FloatDescriptorGUI>(
            sub, [this](const std::string& bind) { subParamChanged(bind); }, button_callback_t(), units, -1,
            true));
    }
}

FloatVecDescriptorGUI::~FloatVecDescriptorGUI() = default;

template <class T>
void FloatVecDescriptorGUI::getLimits(std::vector<float>& minima, std::vector<float>& maxima) const {
    T limit;
    // The two limits are read independently, so a descriptor may give just one of them.
    if (kt::get_param("min", m_descriptor, limit))
        for (int i = 0; i < componentCount<T>(); ++i)
            minima.push_back(limit[i]);
    if (kt::get_param("max", m_descriptor, limit))
        for (int i = 0; i < componentCount<T>(); ++i)
            maxima.push_back(limit[i]);
}

// The template body lives in this source file; these instantiations let other sources that include
// the header link against it.
template void FloatVecDescriptorGUI::getLimits<kt::math::vec2<float>>(std::vector<float>&,
                                                                      std::vector<float>&) const;
template void FloatVecDescriptorGUI::getLimits<kt::math::vec3<float>>(std::vector<float>&,
                                                                      std::vector<float>&) const;
template void FloatVecDescriptorGUI::getLimits<kt::math::vec4<float>>(std::vector<float>&,
                                                                      std::vector<float>&) const;

void FloatVecDescriptorGUI::subParamChanged(const std::string&) {
    // Which component changed does not matter, because changed() collects all of them again.
    changed();
}

void FloatVecDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_label) point = m_label->GetPosition();
}

void FloatVecDescriptorGUI::enableInputs(bool enable) {
    for (const auto& sub : m_subControls)
        sub->enableInputs(enable);
}

void FloatVecDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                      const ParamDescriptorGUIStyle& style, int row, int column,
                                      bool delayed) {
    bool compact = false;
    kt::get_param("compact", m_descriptor, compact);
    // Alternative 1 leaves the column after the label free. With column 0 and three components the
    // controls then stand in columns 2 to 4 and five columns are used; otherwise they stand in 1
    // to 3 and four are used.
    const int shift = m_alternative == 1 ? 1 : 0;
    const theme_ptr_t theme = getTheme();
    wxSize labelSize;
    getSize(m_descriptor, "label_size", labelSize, theme);
    std::wstring name;
    kt::get_param("name", m_descriptor, name);
    // The label starts above the visible area, at y = -100, until the sizer gives it its place.
    m_label =
        new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), labelSize, 0, "staticText");
    applyLabelTheme(theme, m_label);
    auto* labelSizer = new wxGridBagSizer(0, 0);
    labelSizer->Add(m_label, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxALL,
                    style.m_border);
    addToGrid(sizer, labelSizer, row, column, wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);

    // A null row sizer also marks the layout with one grid column per component; the compact
    // layout puts all components into a single column.
    wxBoxSizer* row_ = compact ? new wxBoxSizer(wxHORIZONTAL) : nullptr;
    for (int i = 0; i < int(m_subControls.size()); ++i) {
        // Each component gets a small grid of its own, so it can build itself at row 0, column 0
        // wherever that grid is placed later.
        auto* cell = new wxGridBagSizer(0, 0);
        m_subControls[i]->init(m_creator);
        m_subControls[i]->createGUI(parent, cell, style, 0, 0, delayed);
        if (row_)
            row_->Add(cell, 0, consistentFlags(row_, wxALIGN_CENTER_VERTICAL), 0);
        else
            addToGrid(sizer, cell, row, column + shift + 1 + i, wxGBSpan(1, 1),
                      i == 0 ? (wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT) : wxALIGN_CENTER_VERTICAL, 0);
    }
    if (row_) {
        addToGrid(sizer, row_, row, column + shift + 1, wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);
        m_usedCols = shift + 2;
    } else {
        m_usedCols = shift + 1 + m_count;
    }
    m_usedRows = 1;
}

template <class T> void FloatVecDescriptorGUI::setHelper(const T& value) {
    if (int(m_subControls.size()) == m_count && m_count > 0)
        for (int i = 0; i < m_count; ++i)
            m_subControls[i]->set(float(value[i]));
    // Stored last, so m_value ends as the vector passed in, even if setting a component reports a
    // change on the way. It is also stored when there are no sub-controls to fill.
    m_value = value;
}

template <class T> void FloatVecDescriptorGUI::checkVector(boost::any& value) const {
    // The type must match exactly. An empty value, a single float or a vector of another length is
    // not converted but replaced by the descriptor's default, or by a value-initialised vector if
    // there is none.
    if (value.type() == typeid(T)) return;
    T fallback{};
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

template <class T> void FloatVecDescriptorGUI::changedHelper() {
    T vector{};
    kt::get_param("default", m_descriptor, vector);
    if (int(m_subControls.size()) == m_count)
        for (int i = 0; i < m_count; ++i) {
            // The pointer form of any_cast yields null instead of throwing, so a component that
            // holds no float keeps its default. With a default of (1, 2, 3) and only Y holding a
            // float, 5, the result is (1, 5, 3).
            const float* component = boost::any_cast<float>(&m_subControls[i]->get());
            if (component) vector[i] = *component;
        }
    m_value = vector;
    // The qualified call is essential: a plain changed() would dispatch to the derived override,
    // which calls this helper again without end. The vector is stored beforehand so that the new
    // value is in place when the change is reported.
    ParamDescriptorGUI::changed();
}

FloatVec2DescriptorGUI::FloatVec2DescriptorGUI(const kt::parameter_map_t& descriptor,
                                               change_callback_t changeCallback,
                                               button_callback_t buttonCallback, units_ptr_t units,
                                               int alternative)
    : FloatVecDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative, 2) {}

void FloatVec2DescriptorGUI::checkValue(boost::any& value) const {
    checkVector<kt::math::vec2<float>>(value);
}

void FloatVec2DescriptorGUI::set(const boost::any& value) {
    // The caller's value is const, so the check works on a copy. Afterwards the copy surely holds
    // a vec2 and the cast cannot throw.
    boost::any copy = value;
    checkValue(copy);
    setHelper(boost::any_cast<kt::math::vec2<float>>(copy));
}

void FloatVec2DescriptorGUI::changed() {
    changedHelper<kt::math::vec2<float>>();
}

FloatVec3DescriptorGUI::FloatVec3DescriptorGUI(const kt::parameter_map_t& descriptor,
                                               change_callback_t changeCallback,
                                               button_callback_t buttonCallback, units_ptr_t units,
                                               int alternative)
    : FloatVecDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative, 3) {}

void FloatVec3DescriptorGUI::checkValue(boost::any& value) const {
    checkVector<kt::math::vec3<float>>(value);
}

void FloatVec3DescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    // A vec2 arriving here does not keep its X and Y; the whole value falls back to the default.
    checkValue(copy);
    setHelper(boost::any_cast<kt::math::vec3<float>>(copy));
}

void FloatVec3DescriptorGUI::changed() {
    changedHelper<kt::math::vec3<float>>();
}

} // namespace OrvaneWidgets
