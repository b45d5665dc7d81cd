#pragma once
// The colour editor: a hue ring around a saturation-value square, a hexadecimal field, R, G, B, H, S and V
// rows of a field and a slider each, the current and previous colours and strips of common and recent
// colours. Every change the user makes is reported with wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, whose
// integer is 1 for a completed change and 0 for an intermediate one.
#include "params/MathTypes.h"

#include <boost/shared_ptr.hpp>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <list>

class wxButton;
class wxStaticText;
class wxTextCtrl;

wxDECLARE_EXPORTED_EVENT(, wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, wxCommandEvent);

namespace OrvaneWidgets {

class OrvGraphicLayout;
class OrvSlider;
class OrvTextCtrl;

// Hue in degrees [0, 360), saturation and value 0 to 1.
void rgbToHsv(const kt::math::vec3<float>& rgb, float& h, float& s, float& v);
kt::math::vec3<float> hsvToRgb(float h, float s, float v);

// Paints the ring, the square and their markers; everything it shows it reads from its parent panel.
class ColorWheelPanel : public wxPanel {
public:
    ColorWheelPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~ColorWheelPanel() override;

private:
    void OnPaint(wxPaintEvent& event);
};

// A strip of swatches, one per colour of a list it does not own.
class ColorListPanel : public wxPanel {
public:
    ColorListPanel(const std::list<kt::math::vec3<float>>& colours, wxWindow* parent, wxWindowID id,
                   const wxPoint& pos, const wxSize& size, long style);
    ~ColorListPanel() override;

private:
    void OnPaint(wxPaintEvent& event);
    const std::list<kt::math::vec3<float>>* m_colours;
};

class OrvColorPanel : public wxPanel {
public:
    enum Channel { R = 0, G, B, H, S, V, ChannelCount };

    OrvColorPanel(wxWindow* parent, boost::shared_ptr<OrvGraphicLayout> theme,
                  const std::list<kt::math::vec3<float>>& common,
                  const std::list<kt::math::vec3<float>>& history, bool continuous);
    ~OrvColorPanel() override;

    void setRGB(const kt::math::vec3<float>& rgb);
    const kt::math::vec3<float>& getRGB() const { return m_colour; }
    void setHistory(const std::list<kt::math::vec3<float>>& history);
    void setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& field,
                          const wxColour& secondSlider, const wxColour& firstSlider);
    bool SetBackgroundColour(const wxColour& colour) override;
    void updateControls();
    void updateSVBitmap();
    void postColorChanged(bool intermediate);
    void colorText(wxTextCtrl* field, int channel);
    void pick_hue(const wxMouseEvent& event);
    void pick_sv(const wxMouseEvent& event);

    // The parts, for the windows that show them and for tests that drive them.
    const wxBitmap& hueBitmap() const { return *m_hueBitmap; }
    const wxBitmap& svBitmap() const { return m_svBitmap; }
    ColorWheelPanel* wheel() const { return m_wheel; }
    OrvTextCtrl* hexField() const { return m_hexField; }
    OrvTextCtrl* field(Channel c) const { return m_fields[c]; }
    OrvSlider* slider(Channel c) const { return m_sliders[c]; }
    wxPanel* currentSwatch() const { return m_currentSwatch; }
    wxPanel* previousSwatch() const { return m_previousSwatch; }
    ColorListPanel* commonStrip() const { return m_commonStrip; }
    ColorListPanel* historyStrip() const { return m_historyStrip; }
    wxButton* okButton() const { return m_ok; }

    static boost::shared_ptr<wxBitmap> m_pHBitmap150;
    static boost::shared_ptr<wxBitmap> m_pHBitmap300;

private:
    void OnOk(wxCommandEvent& event);
    void OnWKillFocus(wxFocusEvent& event);
    void OnWTextEnter(wxCommandEvent& event);
    void OnFieldKillFocus(wxFocusEvent& event);
    void OnFieldTextEnter(wxCommandEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnPickColour(wxMouseEvent& event);
    void OnColourWheelLeftDown(wxMouseEvent& event);
    void OnColourWheelLeftUp(wxMouseEvent& event);
    void OnColourWheelMotion(wxMouseEvent& event);
    void OnColourWheelCaptureLost(wxMouseCaptureLostEvent& event);
    void OnPaint(wxPaintEvent& event);

    void commitHex();
    void commitField(Channel channel);
    void change(const kt::math::vec3<float>& colour, bool intermediate);
    Channel channelOf(const wxObject* object) const;

    kt::math::vec3<float> m_colour{1.0f, 0.2f, 0.2f};
    std::list<kt::math::vec3<float>> m_history;
    std::list<kt::math::vec3<float>> m_common;
    int m_dragMode = 0;
    boost::shared_ptr<wxBitmap> m_hueBitmap;
    wxBitmap m_svBitmap;
    bool m_continuous;
    ColorWheelPanel* m_wheel = nullptr;
    OrvTextCtrl* m_hexField = nullptr;
    wxStaticText* m_letters[ChannelCount] = {};
    OrvTextCtrl* m_fields[ChannelCount] = {};
    OrvSlider* m_sliders[ChannelCount] = {};
    wxStaticText* m_currentLabel = nullptr;
    wxPanel* m_currentSwatch = nullptr;
    wxStaticText* m_commonLabel = nullptr;
    ColorListPanel* m_commonStrip = nullptr;
    wxStaticText* m_previousLabel = nullptr;
    wxPanel* m_previousSwatch = nullptr;
    wxStaticText* m_historyLabel = nullptr;
    ColorListPanel* m_historyStrip = nullptr;
    wxButton* m_ok = nullptr;
};

} // namespace OrvaneWidgets
