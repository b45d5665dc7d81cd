/*
 * Edits colour-like parameters: a plain colour, a colour with a gain, or a temperature with a
 * gain. A stored value comes in through set(), which swaps a wrongly typed one for the default,
 * paints the swatch or button and fills the number fields. An edit by the user updates the widget
 * first and then calls the virtual changed(). The derived controls override changed() to rebuild
 * their pair from the widget and the fields before the base class reports it, so the widget has to
 * hold the new colour by then.
 */
#include "panels/ColorDescriptorGUI.h"

#include "panels/Blackbody.h"
#include "panels/ControlsCreator.h"
#include "panels/OrvParamsPanel.h"
#include "panels/Theming.h"
#include "widgets/OrvColorCtrl.h"
#include "widgets/OrvColorPanel.h"
#include "widgets/OrvGraphicLayout.h"

#include <boost/make_shared.hpp>

#include <wx/bmpbuttn.h>
#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

namespace OrvaneWidgets {

// Shared by all colour controls. While true, the pop-up stays open after a pick; when false,
// OnColourChanged hides it after the first one.
bool ColorDescriptorGUI::m_bContinuousUpdate = true;

namespace {

typedef kt::math::vec4<float> colour_t;
typedef std::pair<colour_t, float> gained_t;
typedef std::pair<float, float> blackbody_t;

unsigned char toByte(float component) {
    const float scaled = std::floor(component * 255.0f + 0.5f);
    return static_cast<unsigned char>(scaled < 0.0f ? 0.0f : (scaled > 255.0f ? 255.0f : scaled));
}

// The colour button without themed widgets: a bitmap button painted in the colour. The toolkit's own
// colour button opens its dialog by itself, without the application seeing the click.
class ColourButton : public wxBitmapButton {
public:
    // The base class is constructed before m_size exists, so the static swatch() gets the size
    // parameter, not the member.
    ColourButton(wxWindow* parent, const wxSize& size)
        : wxBitmapButton(parent, wxID_ANY, swatch(*wxBLACK, size), wxPoint(0, -100), size, 0,
                         wxDefaultValidator, "colourpicker"),
          m_size(size), m_colour(*wxBLACK) {}
    void setColour(const wxColour& colour) {
        m_colour = colour;
        SetBitmap(swatch(colour, m_size));
    }
    const wxColour& colour() const { return m_colour; }

private:
    static wxBitmap swatch(const wxColour& colour, const wxSize& size) {
        // An unset size (-1, -1) gives a 32x16 bitmap. The height never exceeds 16, so a 40x30
        // button carries a 40x16 swatch.
        wxBitmap bitmap(size.x > 0 ? size.x : 32, size.y > 0 ? std::min(size.y, 16) : 16);
        wxMemoryDC dc(bitmap);
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(*wxGREY_PEN);
        dc.DrawRectangle(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
        // The bitmap has to be released from the DC before anyone else can use it.
        dc.SelectObject(wxNullBitmap);
        return bitmap;
    }
    wxSize m_size;
    wxColour m_colour;
};

// Replaces the value unless it holds exactly a T. An empty any or a neighbouring type such as a
// double for a float counts as wrong and gives way to the descriptor's "default", with the
// fallback standing in where that lookup sets nothing.
template <class T>
void checkTyped(boost::any& value, const kt::parameter_map_t& descriptor, const T& fallback) {
    if (value.type() == typeid(T)) return;
    T def = fallback;
    kt::get_param("default", descriptor, def);
    value = def;
}

} // namespace

ColorDescriptorGUI::ColorDescriptorGUI(const kt::parameter_map_t& descriptor,
                                       change_callback_t changeCallback, button_callback_t buttonCallback,
                                       units_ptr_t units, int alternative)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative) {}

// The pop-up is a child window of the swatch and can outlive this object, so its handler must not
// keep pointing here. The weak reference is null if the pop-up went first.
ColorDescriptorGUI::~ColorDescriptorGUI() {
    if (m_colorCtrl)
        m_colorCtrl->Unbind(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, &ColorDescriptorGUI::OnColourChanged,
                            this);
}

void ColorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                   const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    bool readOnly = false, centred = false;
    kt::get_param("read_only", m_descriptor, readOnly);
    kt::get_param("center_horizontal", m_descriptor, centred);
    std::wstring tooltip;
    kt::get_param("tooltip", m_descriptor, tooltip);
    const theme_ptr_t theme = getTheme();
    wxSize size;
    getSize(m_descriptor, "size", size, theme);
    // An alternative of 1 means the parameter has a type drop-down, which ControlsCreator puts in
    // column 1. The shift moves the swatch past it: label in 0, drop-down in 1, swatch in 2.
    const int shift = m_alternative == 1 ? 1 : 0;

    if (m_bUseCustomControls && theme) {
        // The height of a text line is the default edge. With a height of 15, a size of (40, -1)
        // becomes (40, 15), while a centred swatch is 15x15 whatever the descriptor's size says.
        const int e = parent->GetTextExtent("X").y;
        if (centred) {
            size = wxSize(e, e);
        } else {
            if (size.x == -1) size.x = e;
            if (size.y == -1) size.y = e;
        }
        auto* swatch =
            new wxPanel(parent, wxID_ANY, wxPoint(0, -100), size, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
        // A read-only swatch gets no handlers; set() can still change what it shows.
        if (!readOnly) {
            swatch->Bind(wxEVT_LEFT_DOWN, &ColorDescriptorGUI::OnColourLeftDown, this);
            swatch->Bind(wxEVT_KEY_DOWN, &ColorDescriptorGUI::OnColourKeyDown, this);
        }
        m_customControl = true;
        swatch->SetMaxSize(size);
        m_colourWidget = swatch;
    } else {
        auto* button = new ColourButton(parent, size);
        if (!readOnly) button->Bind(wxEVT_BUTTON, &ColorDescriptorGUI::OnButtonClicked, this);
        m_colourWidget = button;
    }
    m_colourWidget->SetToolTip(wxString(tooltip));

    // Label and swatch share one box so that they are centred as a unit across the whole span,
    // which is one row by four columns when there is no creator to ask.
    if (centred) {
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        if (addLabel(m_descriptor, theme, parent, sizer, style, row, column, false, false, 1, &m_label, false,
                     wxALIGN_CENTER_VERTICAL | wxALL))
            box->Add(m_label, 0, consistentFlags(box, wxALIGN_CENTER_VERTICAL | wxALL), style.m_border);
        box->Add(m_colourWidget, 1, consistentFlags(box, wxALIGN_CENTER_VERTICAL | wxALL), style.m_border);
        const wxGBSpan span = m_creator ? m_creator->getMaxSpan() : wxGBSpan(1, 4);
        addToGrid(sizer, box, row, column + shift, span, wxALIGN_CENTER, 0);
        m_usedRows = span.GetRowspan();
        m_usedCols = span.GetColspan() + shift + 1;
    } else {
        const int n = addLabel(m_descriptor, theme, parent, sizer, style, row, column, false, false, 1,
                               &m_label, true, wxALIGN_CENTER_VERTICAL | wxALL)
                          ? 1
                          : 0;
        // The grid stretches expanding items past their maximum size, so the swatch keeps its own size.
        addToGrid(sizer, m_colourWidget, row, column + n + shift, wxGBSpan(1, 1),
                  (m_customControl ? 0 : wxEXPAND) | wxALIGN_CENTER_VERTICAL | wxALL, style.m_border);
        m_usedRows = 1;
        // Relative to the given column, as every other control counts.
        m_usedCols = n + shift + 1;
    }
}

void ColorDescriptorGUI::checkValue(boost::any& value) const {
    checkTyped(value, m_descriptor, colour_t(0, 0, 0, 0));
}

// Paints the widget and nothing else: neither m_value nor the listeners are touched. Alpha is
// dropped, as the widget is opaque.
void ColorDescriptorGUI::showColour(const colour_t& colour) {
    if (!m_colourWidget) return;
    const wxColour shown(toByte(colour.x), toByte(colour.y), toByte(colour.z), 255);
    if (m_customControl)
        m_colourWidget->SetBackgroundColour(shown);
    else if (auto* button = dynamic_cast<ColourButton*>(m_colourWidget))
        button->setColour(shown);
}

// Reads back bytes, so a colour that passed through the widget is quantised: 0.5 is shown as 128
// and returns as 128 / 255, about 0.502. Without a widget the result is black.
colour_t ColorDescriptorGUI::widgetColour() const {
    wxColour c = *wxBLACK;
    if (m_customControl && m_colourWidget)
        c = m_colourWidget->GetBackgroundColour();
    else if (auto* button = dynamic_cast<ColourButton*>(m_colourWidget))
        c = button->colour();
    return colour_t(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, 1.0f);
}

void ColorDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    // The qualified call matters. A virtual one from a derived control would turn the colour into
    // that control's pair, and the any_cast below would throw.
    ColorDescriptorGUI::checkValue(copy);
    showColour(boost::any_cast<colour_t>(copy));
    m_value = copy;
}

void ColorDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_label) point = m_label->GetPosition();
}

void ColorDescriptorGUI::enableInputs(bool enable) {
    if (m_colourWidget) m_colourWidget->Enable(enable);
}

// The pop-up is not modal and is asked directly; the standard dialog is tracked by a flag.
bool ColorDescriptorGUI::hasSubDlgOpen() const {
    return (m_colorCtrl && m_colorCtrl->IsShown()) || m_standardDialogOpen;
}

// Creates the pop-up on first use. It does nothing without themed widgets or before createGUI, so
// callers have to test m_colorCtrl afterwards.
void ColorDescriptorGUI::createOrvColorControl() {
    const theme_ptr_t theme = getTheme();
    if (m_colorCtrl || !m_bUseCustomControls || !theme || !m_colourWidget) return;
    m_colorCtrl = new OrvColorCtrl(m_colourWidget, theme, m_bContinuousUpdate);
    m_colorCtrl->Bind(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, &ColorDescriptorGUI::OnColourChanged, this);
    theme->initControl(m_colorCtrl);
}

void ColorDescriptorGUI::OnColourLeftDown(wxMouseEvent& event) {
    openPopup();
    // Skipped so that the default handling of the click, such as taking the focus, still happens.
    event.Skip();
}

void ColorDescriptorGUI::OnColourKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (!event.HasAnyModifiers() && (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER))
        openPopup();
    else
        event.Skip();
}

// Opens to the right of the swatch, pushed back onto the display with 50 pixels kept free at the
// bottom. On a 1920 wide display, a 300 wide pop-up wanted at 1800 lands at 1620.
void ColorDescriptorGUI::openPopup() {
    createOrvColorControl();
    if (m_colorCtrl) {
        wxPoint at = m_colourWidget->GetScreenPosition();
        at.x += m_colourWidget->GetSize().x;
        const wxSize display = wxGetDisplaySize();
        const wxSize popup = m_colorCtrl->GetSize();
        if (at.x + popup.x > display.x) at.x = display.x - popup.x;
        if (at.y + popup.y > display.y - 50) at.y = display.y - popup.y - 50;
        m_colorCtrl->SetSize(at.x, at.y, -1, -1);
        // The start colour comes from the swatch, not from m_value, which holds a pair in the
        // derived controls.
        const wxColour c = m_colourWidget->GetBackgroundColour();
        m_colorCtrl->setRGB(kt::math::vec3<float>(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f));
        m_colorCtrl->Show(true);
    }
}

void ColorDescriptorGUI::OnColourChanged(wxCommandEvent& event) {
    createOrvColorControl();
    if (m_colorCtrl && m_colourWidget) {
        const kt::math::vec3<float> c = m_colorCtrl->getRGB();
        // The swatch is painted before changed(), since the gained colour reads it back from
        // there. The plain colour keeps the pop-up's own floats in m_value.
        m_colourWidget->SetBackgroundColour(wxColour(static_cast<unsigned char>(double(c.x) * 255.0),
                                                     static_cast<unsigned char>(double(c.y) * 255.0),
                                                     static_cast<unsigned char>(double(c.z) * 255.0), 255));
        m_value = colour_t(c.x, c.y, c.z, 1.0f);
        changed();
        m_colourWidget->Refresh(true);
        if (!m_bContinuousUpdate) m_colorCtrl->Show(false);
    }
    event.Skip();
}

void ColorDescriptorGUI::OnButtonClicked(wxCommandEvent& event) {
    auto* button = dynamic_cast<ColourButton*>(m_colourWidget);
    if (!button) return;
    if (OrvParamsPanel* panel = getParentPanel()) panel->SetFocus();
    wxColourData data;
    data.SetColour(button->colour());
    data.SetChooseFull(true);
    wxColourDialog dialog(button->GetParent(), &data);
    wxPoint at = button->GetScreenPosition();
    const wxSize display = wxGetDisplaySize();
    const wxSize size = dialog.GetSize();
    if (at.x + size.x > display.x) at.x = display.x - size.x - 10;
    if (at.y + size.y > display.y) at.y = display.y - size.y - 10;
    dialog.Move(at);
    // ShowModal runs its own event loop, in which hasSubDlgOpen() can be called; the flag gives
    // the answer meanwhile.
    m_standardDialogOpen = true;
    const int result = dialog.ShowModal();
    m_standardDialogOpen = false;
    // Cancelling leaves the button, the value and the listeners alone.
    if (result == wxID_OK) {
        button->setColour(dialog.GetColourData().GetColour());
        const wxColour c = button->colour();
        m_value = colour_t(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, 1.0f);
        changed();
    }
    // The click is fully handled here; the button has nothing else to do with it.
    (void)event;
}

GainedColorDescriptorGUI::GainedColorDescriptorGUI(const kt::parameter_map_t& descriptor,
                                                   change_callback_t changeCallback,
                                                   button_callback_t buttonCallback, units_ptr_t units,
                                                   int alternative)
    : ColorDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative) {
    // The gain field inherits the remaining descriptor keys through this copy. It is made in the
    // constructor because set() uses it without a check, possibly before createGUI.
    kt::parameter_map_t sub = m_descriptor;
    sub["type"] = std::string("float");
    sub["name"] = wxGetTranslation("Gain").ToStdWstring();
    m_gain = boost::make_shared<FloatDescriptorGUI>(
        sub, [this](const std::string& bind) { gainChanged(bind); }, button_callback_t(), units, -1, false);
}

GainedColorDescriptorGUI::~GainedColorDescriptorGUI() = default;

void GainedColorDescriptorGUI::checkValue(boost::any& value) const {
    checkTyped(value, m_descriptor, gained_t(colour_t(0, 0, 0, 0), 1.0f));
}

void GainedColorDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    GainedColorDescriptorGUI::checkValue(copy);
    const gained_t& pair = boost::any_cast<const gained_t&>(copy);
    // This call leaves a bare colour in m_value, so the pair has to be stored last. The reference
    // points into copy, which stays alive until then.
    ColorDescriptorGUI::set(pair.first);
    m_gain->set(pair.second);
    m_value = copy;
}

void GainedColorDescriptorGUI::enableInputs(bool enable) {
    ColorDescriptorGUI::enableInputs(enable);
    m_gain->enableInputs(enable);
}

void GainedColorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                         const ParamDescriptorGUIStyle& style, int row, int column,
                                         bool delayed) {
    ColorDescriptorGUI::createGUI(parent, sizer, style, row, column, delayed);
    // The field gets a grid of its own and so takes a single cell of the outer one, just behind
    // the swatch: column + 2 with a label and no drop-down.
    auto* cell = new wxGridBagSizer(0, 0);
    m_gain->init(m_creator);
    m_gain->createGUI(parent, cell, style, 0, 0, delayed);
    addToGrid(sizer, cell, row, column + m_usedCols, wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL, 0);
}

// The changed field's name does not matter, as changed() rebuilds the whole pair.
void GainedColorDescriptorGUI::gainChanged(const std::string&) {
    changed();
}

// Also reached from the base class after a colour pick, where it replaces the bare colour just
// stored. A field without a float counts as gain 1.
void GainedColorDescriptorGUI::changed() {
    const float* gain = boost::any_cast<float>(&m_gain->get());
    m_value = gained_t(widgetColour(), gain ? *gain : 1.0f);
    ParamDescriptorGUI::changed();
}

BlackbodyDescriptorGUI::BlackbodyDescriptorGUI(const kt::parameter_map_t& descriptor,
                                               change_callback_t changeCallback,
                                               button_callback_t buttonCallback, units_ptr_t units,
                                               int alternative)
    : GainedColorDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative) {
    kt::parameter_map_t sub = m_descriptor;
    sub["type"] = std::string("float");
    sub["name"] = wxGetTranslation("Temperature").ToStdWstring();
    // Kelvin throughout: the colour is computed from kelvin, so the field neither shows nor converts any
    // other unit.
    sub["unit"] = std::wstring(L"K");
    m_temperature = boost::make_shared<FloatDescriptorGUI>(
        sub, [this](const std::string& bind) { temperatureChanged(bind); }, button_callback_t(), units, -1,
        false);
}

BlackbodyDescriptorGUI::~BlackbodyDescriptorGUI() = default;

void BlackbodyDescriptorGUI::checkValue(boost::any& value) const {
    checkTyped(value, m_descriptor, blackbody_t(6500.0f, 1.0f));
}

// Bypasses the gained version, whose value starts with a colour; here the colour is derived from
// the temperature and never stored.
void BlackbodyDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    BlackbodyDescriptorGUI::checkValue(copy);
    const blackbody_t& pair = boost::any_cast<const blackbody_t&>(copy);
    m_temperature->set(pair.first);
    m_gain->set(pair.second);
    updateColor(pair.first);
    m_value = copy;
}

void BlackbodyDescriptorGUI::updateColor(float temperature) {
    float r = 0, g = 0, b = 0;
    kt::image::blackbodyToRGB<float>(temperature, r, g, b, true);
    showColour(colour_t(r, g, b, 1.0f));
}

void BlackbodyDescriptorGUI::enableInputs(bool enable) {
    ColorDescriptorGUI::enableInputs(enable);
}

void BlackbodyDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                       const ParamDescriptorGUIStyle& style, int row, int column,
                                       bool delayed) {
    // Skips the gained layout, which would nest the gain in its own cell. Both fields go straight
    // into the outer grid, with m_usedCols as the running offset, so temperature comes before
    // gain.
    ColorDescriptorGUI::createGUI(parent, sizer, style, row, column, delayed);
    for (const auto& sub : {m_temperature, m_gain}) {
        sub->init(m_creator);
        sub->createGUI(parent, sizer, style, row, column + m_usedCols, delayed);
        m_usedCols += sub->getUsedCols();
    }
}

void BlackbodyDescriptorGUI::temperatureChanged(const std::string&) {
    // The swatch follows the field before listeners hear of the change; if the field holds no
    // float, it keeps its last colour.
    if (const float* t = boost::any_cast<float>(&m_temperature->get())) updateColor(*t);
    changed();
}

void BlackbodyDescriptorGUI::changed() {
    const float* t = boost::any_cast<float>(&m_temperature->get());
    const float* gain = boost::any_cast<float>(&m_gain->get());
    m_value = blackbody_t(t ? *t : 6500.0f, gain ? *gain : 1.0f);
    ParamDescriptorGUI::changed();
}

} // namespace OrvaneWidgets
