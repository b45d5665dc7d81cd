#pragma once
// The colour controls. "color": a swatch that opens the pop-up colour control (themed widgets), or a
// colour button that opens the standard colour dialog; the value is a vec4<float> (every picked colour
// has alpha 1). "gained_color": the swatch and a "Gain" field, value (colour, gain). "blackbody": a
// temperature in kelvin and a gain, value (temperature, gain), the swatch showing the black body's colour.

#include "panels/NumericDescriptorGUI.h"
#include "params/MathTypes.h"
#include "widgets/OrvColorCtrl.h"

#include <wx/weakref.h>

#include <utility>

class wxMouseEvent;

namespace OrvaneWidgets {

class ColorDescriptorGUI : public ParamDescriptorGUI {
public:
    ColorDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                       button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~ColorDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    bool hasSubDlgOpen() const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;

    void createOrvColorControl();
    void OnColourLeftDown(wxMouseEvent& event);
    // Space or Enter on the focused swatch opens the pop-up as a click does.
    void OnColourKeyDown(wxKeyEvent& event);
    void openPopup();
    void OnButtonClicked(wxCommandEvent& event);
    void OnColourChanged(wxCommandEvent& event);

    // The colour on the widget (bytes over 255, alpha 1), and showing a colour on it.
    kt::math::vec4<float> widgetColour() const;
    void showColour(const kt::math::vec4<float>& colour);

    wxWindow* m_colourWidget = nullptr;
    wxStaticText* m_label = nullptr;
    // Null again once the pop-up is destroyed with its swatch.
    wxWeakRef<OrvColorCtrl> m_colorCtrl;
    bool m_standardDialogOpen = false;

    static bool m_bContinuousUpdate;
};

class GainedColorDescriptorGUI : public ColorDescriptorGUI {
public:
    GainedColorDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                             button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~GainedColorDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;
    void gainChanged(const std::string& bind);

    boost::shared_ptr<FloatDescriptorGUI> m_gain;
};

class BlackbodyDescriptorGUI : public GainedColorDescriptorGUI {
public:
    BlackbodyDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                           button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~BlackbodyDescriptorGUI() override;

    void checkValue(boost::any& value) const override;
    void set(const boost::any& value) override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    void changed() override;
    void temperatureChanged(const std::string& bind);
    void updateColor(float temperature);

    boost::shared_ptr<FloatDescriptorGUI> m_temperature;
};

} // namespace OrvaneWidgets
