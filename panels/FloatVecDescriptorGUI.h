#pragma once
// The controls of "vec2"/"point2" and "vec3" descriptors: one row of a label and one float control per
// component ("X", "Y", "Z"), each built from a copy of the vector's descriptor, so a slider, a format, a
// unit or a scalar range given for the vector applies to every component; a vector "min"/"max" gives each
// component its own. A change in any component stores the whole vector under the vector's bind.

#include "panels/NumericDescriptorGUI.h"
#include "params/MathTypes.h"

#include <vector>

namespace OrvaneWidgets {

class FloatVecDescriptorGUI : public ParamDescriptorGUI {
public:
    FloatVecDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                          button_callback_t buttonCallback, units_ptr_t units, int alternative, int count);
    ~FloatVecDescriptorGUI() override;

    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;

    // Appends the components of "min" and "max" when they hold exactly T.
    template <class T> void getLimits(std::vector<float>& minima, std::vector<float>& maxima) const;
    void subParamChanged(const std::string& bind);

    std::vector<boost::shared_ptr<FloatDescriptorGUI>> m_subControls;
    int m_count;
    wxStaticText* m_label = nullptr;

    static const std::vector<std::wstring> m_subLabels;

protected:
    template <class T> void setHelper(const T& value);
    template <class T> void checkVector(boost::any& value) const;
    template <class T> void changedHelper();
};

class FloatVec2DescriptorGUI : public FloatVecDescriptorGUI {
public:
    FloatVec2DescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                           button_callback_t buttonCallback, units_ptr_t units, int alternative);
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void changed() override;
};

class FloatVec3DescriptorGUI : public FloatVecDescriptorGUI {
public:
    FloatVec3DescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                           button_callback_t buttonCallback, units_ptr_t units, int alternative);
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void changed() override;
};

} // namespace OrvaneWidgets
