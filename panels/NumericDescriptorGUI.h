#pragma once
// The controls of "int", "float" and "double" descriptors: the string control's label and text field,
// an optional 0..255 slider ("control_type" "slider"), an optional unit label ("unit") and callback
// button. Values are stored in SI units and shown in the current unit set; a typed value is committed
// when the field loses the focus or Enter is pressed, normalised (parsed, clamped, formatted) first.

#include "panels/StringDescriptorGUI.h"

class wxScrollEvent;

namespace OrvaneWidgets {

class NumericDescriptorGUI : public StringDescriptorGUI {
public:
    NumericDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                         button_callback_t buttonCallback, units_ptr_t units, int alternative,
                         bool labelRight);

    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;

    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSliderUpdated(wxCommandEvent& event);
    void OnCustomSliderUpdated(wxScrollEvent& event);
    void sliderUpdated(int position);

    // The slider (themed or native; null without one) and the unit label.
    wxWindow* m_slider = nullptr;
    bool m_themedSlider = false;
    wxStaticText* m_unitLabel = nullptr;

protected:
    template <class T> void setHelper(const boost::any& value);
    // A value of another numeric type is converted (saturating at the type's range); anything else
    // becomes the descriptor's "default".
    template <class T> void checkNumber(boost::any& value) const;
    void commit();
    // The field's text as a stored value: parsed from "default" on, converted from the shown unit.
    template <class T> T parseFloating() const;
};

class IntDescriptorGUI : public NumericDescriptorGUI {
public:
    using NumericDescriptorGUI::NumericDescriptorGUI;
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void changed() override;
};

class FloatDescriptorGUI : public NumericDescriptorGUI {
public:
    using NumericDescriptorGUI::NumericDescriptorGUI;
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void changed() override;
};

class DoubleDescriptorGUI : public NumericDescriptorGUI {
public:
    using NumericDescriptorGUI::NumericDescriptorGUI;
    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void changed() override;
};

} // namespace OrvaneWidgets
