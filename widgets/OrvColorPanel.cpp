/*
 * Edits one RGB colour, m_colour, through sliders, text fields, a hue ring with a saturation and
 * value square, and strips of ready colours. An edit works out a new colour from its control,
 * stores it and calls updateControls, which rewrites the controls from m_colour so that they
 * agree. Hue, saturation and value are not stored: rgbToHsv derives them again at each use, which
 * is why tiny traces are kept on greys and blacks. A continuous panel queues an event as the
 * colour is edited; otherwise the OK button alone sends it.
 */
#include "widgets/OrvColorPanel.h"

#include "params/KTTranslation.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"
#include "widgets/cocoa/OrvCocoaStyling.h"
#include "widgets/wxHelpers.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <boost/make_shared.hpp>

#include <cmath>

wxDEFINE_EVENT(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, wxCommandEvent);

namespace OrvaneWidgets {

using vec3 = kt::math::vec3<float>;

boost::shared_ptr<wxBitmap> OrvColorPanel::m_pHBitmap150;
boost::shared_ptr<wxBitmap> OrvColorPanel::m_pHBitmap300;

namespace {

// A hue or saturation the user chose survives on a colour without saturation or value as this trace.
constexpr float kTrace = 1e-6f;
constexpr float kPi = 3.1415927f;

// Halves go up.
int roundHalfUp(double x) {
    const double f = std::floor(x);
    return static_cast<int>(x - f >= 0.5 ? f + 1 : f);
}

int clampInt(int x, int lo, int hi) {
    return std::max(lo, std::min(x, hi));
}

// The order of the arguments matters for a value that is not a number: both comparisons fail and
// the result is lo.
float clampFloat(float x, float lo, float hi) {
    return std::max(lo, std::min(x, hi));
}

wxColour toColour(const vec3& c) {
    // Rounds and clamps before the narrowing to a byte, so a component of 1.2 shows as 255 instead
    // of wrapping round.
    return wxColour(clampInt(roundHalfUp(c.x * 255.0), 0, 255), clampInt(roundHalfUp(c.y * 255.0), 0, 255),
                    clampInt(roundHalfUp(c.z * 255.0), 0, 255), 255);
}

wxString translated(const char* text) {
    return wxString(kt::Translation::getTranslation(text));
}

// The ring installed with the extension, or null when it cannot be read (the next panel tries again).
boost::shared_ptr<wxBitmap> loadHueRing(const wxString& name, double scale) {
    const wxString path = OrvGraphicLayout::installedFile(name);
    wxImage image;
    // An empty path ends the test before LoadFile is tried. wxImage can read the file only if a
    // handler for its format has been registered.
    if (path.empty() || !image.LoadFile(path, wxBITMAP_TYPE_ANY, -1)) return nullptr;
    return boost::shared_ptr<wxBitmap>(new wxBitmap(image, -1, scale));
}

} // namespace

// Hue comes out in degrees from 0 up to 360, saturation and value as fractions. The largest
// component picks a third of the circle, and the difference of the other two moves the hue up to
// 60 degrees either way. Orange (1, 0.5, 0) gives k = 0.5 and hue 30. A grey has no hue, so hue
// and saturation are set to 0.
void rgbToHsv(const vec3& rgb, float& h, float& s, float& v) {
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    const float M = std::max(r, std::max(g, b)), m = std::min(r, std::min(g, b)), d = M - m;
    if (d > 0) {
        float k;
        if (r >= M)
            k = (g - b) / d;
        else if (g >= M)
            k = (b - r) / d + 2;
        else
            k = (r - g) / d + 4;
        h = 60 * k;
        // A red that leans to blue comes out negative: (1, 0, 0.5) gives k = -0.5 and -30, which
        // becomes 330.
        if (h < 0) h += 360;
        s = d / M;
    } else {
        h = 0;
        s = 0;
    }
    v = M;
}

// Expects a hue from 0 to 360. Each 60 degrees form one sector, in which one component is v, one
// is p and the third moves between them. Hue 90 with s = v = 1 gives sector 1 and f = 0.5, so q =
// 0.5 and the result is (0.5, 1, 0).
vec3 hsvToRgb(float h, float s, float v) {
    // A hue that is not a number must end here, since its conversion to int below would be
    // undefined.
    if (s <= 0 || std::isnan(h)) return vec3(v, v, v);
    // Hue 360 is red again. Left at k = 6 it would reach the default case with q equal to v and
    // come out as magenta.
    const float k = h >= 360 ? 0 : h / 60;
    const int i = static_cast<int>(k);
    const float f = k - i;
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0:
        return vec3(v, t, p);
    case 1:
        return vec3(q, v, p);
    case 2:
        return vec3(p, v, t);
    case 3:
        return vec3(p, q, v);
    case 4:
        return vec3(t, p, v);
    default:
        return vec3(v, p, q);
    }
}

ColorWheelPanel::ColorWheelPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxPanel(parent, id, pos, size, style, "panel") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ColorWheelPanel::OnPaint, this);
}

ColorWheelPanel::~ColorWheelPanel() = default;

void ColorWheelPanel::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    // The wheel keeps no colour or bitmap of its own and reads both from its parent; under another
    // kind of parent it paints just the background.
    auto* panel = dynamic_cast<OrvColorPanel*>(GetParent());
    const wxPoint o = GetClientAreaOrigin();
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_TRANSPARENT));
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(o, GetClientSize());
    if (!panel || !panel->hueBitmap().IsOk()) return;
    const wxSize ring = kt::wx::getLogicalSize(panel->hueBitmap());
    const wxSize square = kt::wx::getLogicalSize(panel->svBitmap());
    dc.DrawBitmap(panel->hueBitmap(), 0, 0, false);
    if (panel->svBitmap().IsOk())
        dc.DrawBitmap(panel->svBitmap(), (ring.x - square.x) / 2, (ring.y - square.y) / 2, false);

    float h, s, v;
    rgbToHsv(panel->getRGB(), h, s, v);
    // The factor 0.76 is the inner edge of the ring as a share of its radius.
    // OnColourWheelLeftDown tests clicks with the same factor, so the two must change together.
    const float ro = (ring.x - 1) * 0.5f, ri = 0.76f * ro, cx = ring.x * 0.5f, cy = ring.y * 0.5f;
    // Window y grows downwards, so hue runs clockwise: 0 points right, 90 down. pick_hue reads
    // angles the same way.
    const float a = h / 180 * kPi;
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(static_cast<int>(cx + ri * std::cos(a)), static_cast<int>(cy + ri * std::sin(a)),
                static_cast<int>(cx + ro * std::cos(a)), static_cast<int>(cy + ro * std::sin(a)));
    // Light grey on dark colours, dark grey on bright ones.
    const unsigned char L = static_cast<unsigned char>(static_cast<int>((v + 0.5f) * 255) & 255);
    dc.SetPen(wxPen(wxColour(L, L, L), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Saturation runs to the right and value downwards, the reverse of the sum in pick_sv. Taking
    // 2 off centres the circle of 4 pixels on the spot.
    dc.DrawEllipse(static_cast<int>(cx + (square.x - 1) * (s - 0.5f)) - 2,
                   static_cast<int>(cy + (square.y - 1) * (v - 0.5f)) - 2, 4, 4);
}

// Keeps the address of the list, not a copy, so the list must outlive the strip, and a later
// change to it shows at the next paint.
ColorListPanel::ColorListPanel(const std::list<vec3>& colours, wxWindow* parent, wxWindowID id,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "panel"), m_colours(&colours) {
    Bind(wxEVT_PAINT, &ColorListPanel::OnPaint, this);
}

ColorListPanel::~ColorListPanel() = default;

void ColorListPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_TRANSPARENT));
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(GetClientAreaOrigin(), GetClientSize());
    const size_t n = m_colours->size();
    const wxSize size = GetSize();
    // The width stays a fraction so that rounding does not add up: eight colours on 100 pixels get
    // 12.5 each and start at 0, 12, 25, 37 and so on.
    const float w = n ? static_cast<float>(size.x) / n : 0;
    size_t i = 0;
    for (const vec3& c : *m_colours) {
        dc.SetBrush(
            wxBrush(wxColour(static_cast<unsigned char>(c.x * 255), static_cast<unsigned char>(c.y * 255),
                             static_cast<unsigned char>(c.z * 255), 255)));
        const int x0 = static_cast<int>(i * w);
        // The last swatch ends at the window's edge, so rounding leaves no bare column there.
        const int x1 = i + 1 == n ? size.x : static_cast<int>((i + 1) * w);
        dc.DrawRectangle(x0, 0, x1 - x0, size.y);
        ++i;
    }
}

// Builds the children first, then lays them out, binds the handlers and finally fills in the
// values. setHistory and updateControls come at the end because they write to the swatches, fields
// and sliders without checking that these exist.
OrvColorPanel::OrvColorPanel(wxWindow* parent, boost::shared_ptr<OrvGraphicLayout> theme,
                             const std::list<vec3>& common, const std::list<vec3>& history, bool continuous)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN, "panel"),
      m_history(history), m_common(common), m_continuous(continuous) {
    const int fs = static_cast<int>(OrvGraphicLayout::getFontSize(this) * 4.0 / 5.0);
    const wxSize fieldSize = GetTextExtent("XXXXX");
    const wxSize sliderSize(20 * fs, 2 * fs);

    // The two ring images are shared by the panels and loaded by the first one that finds them
    // missing, with that panel's scale factor.
    if (!m_pHBitmap150)
        m_pHBitmap150 = loadHueRing("Images/OrvColorPanelHueWheel_150x150.png", GetContentScaleFactor());
    if (!m_pHBitmap300)
        m_pHBitmap300 = loadHueRing("Images/OrvColorPanelHueWheel_300x300.png", GetContentScaleFactor());
    m_hueBitmap = theme && theme->contentRescale() > 1.0 ? m_pHBitmap300 : m_pHBitmap150;
    // An empty bitmap takes the place of a ring that could not be loaded, so the code that
    // dereferences m_hueBitmap needs no null check; drawing tests IsOk instead.
    if (!m_hueBitmap) m_hueBitmap = boost::make_shared<wxBitmap>();

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_wheel = new ColorWheelPanel(this, wxID_ANY, wxDefaultPosition, kt::wx::getLogicalSize(*m_hueBitmap),
                                  wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    left->Add(m_wheel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    left->Add(0, 0, 1, wxEXPAND, 5);
    auto* hexRow = new wxBoxSizer(wxHORIZONTAL);
    hexRow->Add(0, 0, 1, wxEXPAND, 5);
    // Without a theme the fields and sliders keep their own look.
    auto textField = [&](OrvTextCtrl** out, long style, const wxSize& size) {
        return theme ? theme->createOrvTextCtrl(this, out, style, size)
                     : OrvGraphicLayout::createOrvTextCtrlStatic(this, out, style, size);
    };
    hexRow->Add(textField(&m_hexField, wxTE_PROCESS_ENTER | wxTE_CENTRE, wxDefaultSize), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 4);
    hexRow->Add(0, 0, 1, wxEXPAND, 0);
    left->Add(hexRow, 0, wxEXPAND, 5);
    top->Add(left, 0, wxEXPAND, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    const char* letters[ChannelCount] = {"R", "G", "B", "H", "S", "V"};
    for (int c = 0; c < ChannelCount; ++c) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_letters[c] =
            new wxStaticText(this, wxID_ANY, letters[c], wxDefaultPosition, wxSize(15, -1), 0, "staticText");
        m_letters[c]->Wrap(-1);
        row->Add(m_letters[c], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        row->Add(textField(&m_fields[c], wxTE_PROCESS_ENTER | wxTE_CENTRE, fieldSize), 0,
                 wxALIGN_CENTER_VERTICAL, 5);
        // Hue has one step for each degree and the other channels 255 steps, although the S and V
        // fields show percent. The handlers divide by getMax, so they do not depend on these
        // numbers.
        m_sliders[c] = new OrvSlider(this, wxID_ANY, 0, 0, c == H ? 360 : 255, wxDefaultPosition, sliderSize,
                                     wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        row->Add(m_sliders[c], 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        right->Add(row, 1, wxEXPAND, 5);
    }
    top->Add(right, 1, wxEXPAND, 5);
    main->Add(top, 3, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 4, 2, 2);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    auto label = [&](const char* text) {
        auto* l = new wxStaticText(this, wxID_ANY, translated(text), wxDefaultPosition, wxDefaultSize, 0);
        l->Wrap(-1);
        grid->Add(l, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        return l;
    };
    auto swatch = [&]() {
        auto* p = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
        grid->Add(p, 0, wxEXPAND | wxALL, 2);
        return p;
    };
    m_currentLabel = label("Current");
    m_currentSwatch = swatch();
    m_currentSwatch->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
    m_currentSwatch->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    m_commonLabel = label("Common");
    m_commonStrip = new ColorListPanel(m_common, this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    m_commonStrip->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    grid->Add(m_commonStrip, 0, wxEXPAND | wxALL, 2);
    m_previousLabel = label("Previous");
    m_previousSwatch = swatch();
    m_previousSwatch->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
    m_historyLabel = label("History");
    m_historyStrip =
        new ColorListPanel(m_history, this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_historyStrip->SetBackgroundColour(GetBackgroundColour());
    grid->Add(m_historyStrip, 0, wxEXPAND | wxALL, 2);
    main->Add(grid, 0, wxEXPAND | wxALL, 5);

    // A continuous panel reports changes as they happen and gets no button; without it, nothing is
    // reported until OK is pressed.
    if (!continuous) {
        m_ok = new wxButton(this, wxID_ANY, translated("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
        main->Add(m_ok, 0, wxALL, 5);
        if (theme) theme->initControl(static_cast<wxAnyButton*>(m_ok));
        m_ok->Bind(wxEVT_BUTTON, &OrvColorPanel::OnOk, this);
    }
    if (theme)
        for (OrvSlider* slider : m_sliders)
            theme->initControl(slider);
    SetSizer(main);
    Layout();
    main->Fit(this);

    m_hexField->Bind(wxEVT_KILL_FOCUS, &OrvColorPanel::OnWKillFocus, this);
    m_hexField->Bind(wxEVT_TEXT_ENTER, &OrvColorPanel::OnWTextEnter, this);
    for (OrvTextCtrl* field : m_fields) {
        field->Bind(wxEVT_KILL_FOCUS, &OrvColorPanel::OnFieldKillFocus, this);
        field->Bind(wxEVT_TEXT_ENTER, &OrvColorPanel::OnFieldTextEnter, this);
    }
    Bind(wxEVT_PAINT, &OrvColorPanel::OnPaint, this);
    // One handler serves the strips and swatches and tells them apart by the event's object.
    for (wxWindow* window :
         {static_cast<wxWindow*>(m_commonStrip), static_cast<wxWindow*>(m_historyStrip),
          static_cast<wxWindow*>(m_previousSwatch), static_cast<wxWindow*>(m_currentSwatch)})
        window->Bind(wxEVT_LEFT_DOWN, &OrvColorPanel::OnPickColour, this);
    m_wheel->Bind(wxEVT_LEFT_DOWN, &OrvColorPanel::OnColourWheelLeftDown, this);
    m_wheel->Bind(wxEVT_LEFT_UP, &OrvColorPanel::OnColourWheelLeftUp, this);
    m_wheel->Bind(wxEVT_MOTION, &OrvColorPanel::OnColourWheelMotion, this);
    m_wheel->Bind(wxEVT_MOUSE_CAPTURE_LOST, &OrvColorPanel::OnColourWheelCaptureLost, this);
    // Track, release and changed events share OnScroll, which finds the channel from the slider
    // and the kind of change from the event type.
    for (OrvSlider* slider : m_sliders)
        for (wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
            slider->Bind(wxEventTypeTag<wxScrollEvent>(type), &OrvColorPanel::OnScroll, this);

    setHistory(history);
    for (OrvSlider* slider : m_sliders) {
        slider->setThumbType(OrvSlider::ThumbRoundedRectangle);
        slider->setSpinStep(5);
    }
    updateControls();
}

OrvColorPanel::~OrvColorPanel() {
    // A window must not be destroyed while it holds the mouse. The wheel still exists here, since
    // child windows are destroyed later, by the base class.
    if (m_wheel && m_wheel->HasCapture()) m_wheel->ReleaseMouse();
}

// Sends no event, so an owner can set the colour without hearing its own change back. The colour
// is stored as given: a component above 1 stays in m_colour, and only the numbers shown are
// clamped.
void OrvColorPanel::setRGB(const vec3& rgb) {
    m_colour = rgb;
    updateControls();
}

void OrvColorPanel::setHistory(const std::list<vec3>& history) {
    m_history = history;
    // The newest colour is at the back. An empty history shows white, and a click on the swatch
    // then picks white as well.
    m_previousSwatch->SetBackgroundColour(history.empty() ? wxColour(255, 255, 255, 255)
                                                          : toColour(history.back()));
}

// The field colour goes to the parent window of each text control; the control's own background is
// set in SetBackgroundColour. Mind the order of the slider colours: the second comes before the
// first here, but setColors takes the first one first.
void OrvColorPanel::setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& field,
                                     const wxColour& secondSlider, const wxColour& firstSlider) {
    m_hexField->SetForegroundColour(text);
    m_hexField->GetParent()->SetBackgroundColour(field);
    for (int c = 0; c < ChannelCount; ++c) {
        m_fields[c]->SetForegroundColour(text);
        m_fields[c]->GetParent()->SetBackgroundColour(field);
        m_letters[c]->SetForegroundColour(label);
        m_sliders[c]->setColors(firstSlider, secondSlider);
    }
    for (wxStaticText* l : {m_currentLabel, m_commonLabel, m_previousLabel, m_historyLabel})
        l->SetForegroundColour(label);
}

// The swatches are left out because their background is the very colour they show.
bool OrvColorPanel::SetBackgroundColour(const wxColour& colour) {
    m_wheel->SetBackgroundColour(colour);
    for (int c = 0; c < ChannelCount; ++c) {
        m_letters[c]->SetBackgroundColour(colour);
        m_fields[c]->SetBackgroundColour(colour);
#if LIMNEX_COCOA_STYLING
        // The text colour is read back from the R field, which has the same one as the other
        // fields after setGraphicLayout. A new text colour is therefore passed on here only if
        // setGraphicLayout ran before.
        OWGLInitTextCtrl(m_fields[c], colour, m_fields[R]->GetForegroundColour());
#endif
    }
    m_hexField->SetBackgroundColour(colour);
#if LIMNEX_COCOA_STYLING
    OWGLInitTextCtrl(m_hexField, colour, m_fields[R]->GetForegroundColour());
#endif
    for (wxStaticText* l : {m_currentLabel, m_commonLabel, m_previousLabel, m_historyLabel})
        l->SetBackgroundColour(colour);
    return wxPanel::SetBackgroundColour(colour);
}

// Redraws the square for the hue of m_colour, with saturation growing to the right and value
// downwards. It has to run again whenever the hue changes, so updateControls calls it first,
// before the wheel is repainted.
void OrvColorPanel::updateSVBitmap() {
    float h, s, v;
    rgbToHsv(m_colour, h, s, v);
    const wxSize ring = kt::wx::getLogicalSize(*m_hueBitmap);
    // The share 0.525 lets the square fit inside the ring: a ring of 150 gives a side of 78 and a
    // half diagonal of about 55, less than the inner radius of about 57.
    const int w = static_cast<int>(ring.x * 0.525), hh = static_cast<int>(ring.y * 0.525);
    // Without a ring image there is no room for the square.
    if (w < 2 || hh < 2) {
        m_svBitmap = wxBitmap();
        return;
    }
    wxImage image(w, hh);
    unsigned char* p = image.GetData();
    for (int i = 0; i < hh; ++i) {
        // Dividing by one less than the size makes the last row and column exactly 1; the check
        // for sizes under 2 keeps the divisor from being zero.
        const float value = static_cast<float>(i) / (hh - 1);
        for (int j = 0; j < w; ++j, p += 3) {
            const float sat = static_cast<float>(j) / (w - 1);
            const vec3 c = sat <= 0 ? vec3(value, value, value) : hsvToRgb(h, sat, value);
            p[0] = static_cast<unsigned char>(c.x * 255);
            p[1] = static_cast<unsigned char>(c.y * 255);
            p[2] = static_cast<unsigned char>(c.z * 255);
        }
    }
    // The size was worked out in logical pixels, so the bitmap gets a scale of 1.
    m_svBitmap = wxBitmap(image, -1, 1.0);
}

// Brings every control in line with m_colour, and also serves to put back the old text after bad
// input. For (1, 0.5, 0) the RGB fields show 255, 128 and 0, the HSV fields 30, 100 and 100, and
// the hex field ff8000.
void OrvColorPanel::updateControls() {
    updateSVBitmap();
    float h, s, v;
    rgbToHsv(m_colour, h, s, v);
    const float channels[3] = {m_colour.x, m_colour.y, m_colour.z};
    // R, G and B are the first three channels, in the order of the colour's components, so one
    // index serves both.
    for (int c = R; c <= B; ++c)
        m_sliders[c]->setValue(roundHalfUp(channels[c] * m_sliders[c]->getMax()));
    m_sliders[H]->setValue(roundHalfUp(h / 360 * m_sliders[H]->getMax()));
    m_sliders[S]->setValue(roundHalfUp(s * m_sliders[S]->getMax()));
    m_sliders[V]->setValue(roundHalfUp(v * m_sliders[V]->getMax()));
    int bytes[3];
    for (int c = R; c <= B; ++c) {
        bytes[c] = clampInt(roundHalfUp(channels[c] * 255.0), 0, 255);
        // ChangeValue, unlike SetValue, sends no text event, so rewriting a field does not look
        // like typing.
        m_fields[c]->ChangeValue(wxString::Format("%d", bytes[c]));
    }
    m_fields[H]->ChangeValue(wxString::Format("%d", clampInt(roundHalfUp(h), 0, 360)));
    m_fields[S]->ChangeValue(wxString::Format("%d", clampInt(roundHalfUp(s * 100.0), 0, 100)));
    m_fields[V]->ChangeValue(wxString::Format("%d", clampInt(roundHalfUp(v * 100.0), 0, 100)));
    m_hexField->ChangeValue(wxString::Format("%02x%02x%02x", bytes[0], bytes[1], bytes[2]));
    RefreshRect(wxRect(m_wheel->GetPosition(), m_wheel->GetSize()), false);
    m_wheel->Refresh(false);
    m_currentSwatch->SetBackgroundColour(toColour(m_colour));
    RefreshRect(wxRect(m_currentSwatch->GetPosition(), m_currentSwatch->GetSize()), false);
    m_currentSwatch->Refresh(false);
}

// The event carries no colour. It is handled later from the queue, so a handler that asks for
// getRGB gets the colour of that moment, which may be newer than the one that caused the event.
void OrvColorPanel::postColorChanged(bool intermediate) {
    auto* event = new wxCommandEvent(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, GetId());
    event->SetEventObject(this);
    // 1 marks a finished choice and 0 a step on the way, such as a move during a drag.
    event->SetInt(intermediate ? 0 : 1);
    GetEventHandler()->QueueEvent(event);
}

// The colour is stored before the controls are updated, since updateControls reads m_colour, and
// the event comes last.
void OrvColorPanel::change(const vec3& colour, bool intermediate) {
    m_colour = colour;
    updateControls();
    if (m_continuous) postColorChanged(intermediate);
}

// Finds the channel whose field or slider is this object; ChannelCount means that it is neither.
OrvColorPanel::Channel OrvColorPanel::channelOf(const wxObject* object) const {
    for (int c = 0; c < ChannelCount; ++c)
        if (object == m_fields[c] || object == m_sliders[c]) return static_cast<Channel>(c);
    return ChannelCount;
}

// Runs on Enter and again when the field loses the focus. The text must be six characters that
// parse as a base 16 number; anything else is replaced by the current colour.
void OrvColorPanel::commitHex() {
    const wxString text = m_hexField->GetValue();
    long n = 0;
    if (text.length() != 6 || !text.ToLong(&n, 16)) {
        updateControls();
        return;
    }
    // The top byte is red: ff8000 gives 255, 128 and 0, stored as 1, about 0.502 and 0.
    const vec3 colour(clampFloat(((n >> 16) & 255) / 255.0f, 0, 1),
                      clampFloat(((n >> 8) & 255) / 255.0f, 0, 1), clampFloat((n & 255) / 255.0f, 0, 1));
    // After Enter the loss of focus finds the same colour here, so the change is not reported
    // twice.
    if (colour == m_colour) {
        updateControls();
        return;
    }
    change(colour, false);
}

// Handles the R, G and B fields, whose numbers run from 0 to 255. Larger or negative input is
// clamped, so 300 counts as 255; text that is not a number brings the old value back.
void OrvColorPanel::colorText(wxTextCtrl* field, int channel) {
    double x = 0;
    if (!field->GetValue().ToDouble(&x)) {
        updateControls();
        return;
    }
    const float value = clampFloat(static_cast<float>(x / 255.0), 0, 1);
    if (value == m_colour[channel]) {
        updateControls();
        return;
    }
    vec3 colour = m_colour;
    colour[channel] = value;
    change(colour, false);
}

// The channel must be a real one, because it is used as an index at once. Hue is typed in degrees,
// saturation and value in percent, and each is clamped to its range before it is compared with the
// current colour.
void OrvColorPanel::commitField(Channel channel) {
    if (channel <= B) {
        colorText(m_fields[channel], channel);
        return;
    }
    double x = 0;
    if (!m_fields[channel]->GetValue().ToDouble(&x)) {
        updateControls();
        return;
    }
    float h, s, v;
    rgbToHsv(m_colour, h, s, v);
    // Without saturation or value, hsvToRgb would lose the new hue. With the trace, hue 120 on a
    // grey of 0.5 gives green 0.5 and about 0.4999995 for the others, enough for rgbToHsv to read
    // 120 back.
    const float sTrace = s == 0 ? kTrace : s, vTrace = v == 0 ? kTrace : v;
    vec3 colour;
    if (channel == H) {
        const float hue = clampFloat(static_cast<float>(x), 0, 360);
        if (hue == h) return updateControls();
        colour = hsvToRgb(hue, sTrace, vTrace);
    } else if (channel == S) {
        const float sat = clampFloat(static_cast<float>(x / 100.0), 0, 1);
        if (sat == s) return updateControls();
        // A typed 0 is used as it is and gives a plain grey, whose hue reads as 0 from then on;
        // the slider stops at the trace instead.
        colour = hsvToRgb(h, sat, vTrace);
    } else {
        const float value = clampFloat(static_cast<float>(x / 100.0), 0, 1);
        if (value == v) return updateControls();
        colour = hsvToRgb(h, s, value);
    }
    change(colour, false);
}

void OrvColorPanel::OnWKillFocus(wxFocusEvent& event) {
    event.Skip();
    commitHex();
}

void OrvColorPanel::OnWTextEnter(wxCommandEvent& event) {
    // Committing comes first because it rewrites the text; selecting afterwards covers the new
    // text, ready to be typed over.
    commitHex();
    m_hexField->SelectAll();
    event.Skip();
}

void OrvColorPanel::OnFieldKillFocus(wxFocusEvent& event) {
    // The toolkit's own handling of the focus must still run, or a native text control can
    // misbehave.
    event.Skip();
    commitField(channelOf(event.GetEventObject()));
}

void OrvColorPanel::OnFieldTextEnter(wxCommandEvent& event) {
    const Channel channel = channelOf(event.GetEventObject());
    commitField(channel);
    if (channel != ChannelCount) m_fields[channel]->SelectAll();
    event.Skip();
}

void OrvColorPanel::OnScroll(wxScrollEvent& event) {
    event.Skip();
    const Channel channel = channelOf(event.GetEventObject());
    if (channel == ChannelCount) return;
    // The release of the thumb alone counts as final; track and changed events are reported as
    // intermediate.
    const bool intermediate = event.GetEventType() != wxEVT_SCROLL_THUMBRELEASE;
    const OrvSlider* slider = m_sliders[channel];
    // Scales by the slider's own maximum: 51 of 255 gives 0.2.
    const float fraction = static_cast<float>(slider->getValue()) / slider->getMax();
    float h, s, v;
    rgbToHsv(m_colour, h, s, v);
    const float sTrace = s == 0 ? kTrace : s, vTrace = v == 0 ? kTrace : v;
    if (channel <= B) {
        vec3 colour = m_colour;
        colour[channel] = fraction;
        change(colour, intermediate);
    } else if (channel == H) {
        const float hue = static_cast<float>(slider->getValue()) * 360 / slider->getMax();
        // The traces let a hue be set on a grey or on black, as in commitField. The slider is set
        // once more afterwards, since change has just placed it from the hue read back from RGB.
        change(hsvToRgb(hue, sTrace, vTrace), intermediate);
        // A grey reads as hue 0; the thumb stays where the user put it.
        m_sliders[H]->setValue(roundHalfUp(m_sliders[H]->getMax() * hue / 360.0));
    } else if (channel == S) {
        // At 0 the slider leaves the trace instead of a pure grey, so dragging saturation down and
        // up again returns to the same hue.
        change(hsvToRgb(h, std::max(fraction, kTrace), vTrace), intermediate);
    } else {
        // The trace at the bottom keeps hue and saturation in a colour that shows as black, so
        // they come back when the value is raised.
        change(hsvToRgb(h, s, std::max(fraction, kTrace)), intermediate);
    }
}

// Takes a stored colour instead of computing one. The current swatch has no branch of its own: a
// click on it leaves the colour alone but still refreshes the controls and, in a continuous panel,
// sends the event.
void OrvColorPanel::OnPickColour(wxMouseEvent& event) {
    const wxObject* source = event.GetEventObject();
    auto pickFrom = [&](const std::list<vec3>& colours, wxWindow* strip) {
        const int n = static_cast<int>(colours.size());
        if (n == 0) return;
        const int width = strip->GetSize().x;
        // A strip narrower than its swatch count still picks by position, never dividing by zero.
        const int swatch = width / n;
        int index = swatch > 0 ? event.GetX() / swatch : (width > 0 ? event.GetX() * n / width : 0);
        // Whole-pixel swatches can leave a rest at the right: 100 pixels for eight colours make 12
        // each, and x = 99 gives index 8, which is pulled back to 7.
        index = std::max(0, std::min(index, n - 1));
        auto it = colours.begin();
        std::advance(it, index);
        m_colour = *it;
    };
    if (source == m_commonStrip)
        pickFrom(m_common, m_commonStrip);
    else if (source == m_historyStrip)
        pickFrom(m_history, m_historyStrip);
    else if (source == m_previousSwatch)
        m_colour = m_history.empty() ? vec3(1, 1, 1) : m_history.back();
    updateControls();
    if (m_continuous) postColorChanged(false);
    event.Skip();
}

// Decides by the place of the press what the whole drag will change: mode 1 is the hue and mode 2
// the square, while 0 means no drag. The mode then holds until the button is released or the
// capture is lost, even if the pointer crosses into the other area.
void OrvColorPanel::OnColourWheelLeftDown(wxMouseEvent& event) {
    event.Skip();
    if (m_dragMode != 0) return;
    const wxSize size = m_wheel->GetSize();
    // Adding a half measures from the middle of the pixel, not from its corner.
    const double dx = event.GetX() + 0.5 - size.x / 2.0, dy = event.GetY() + 0.5 - size.y / 2.0;
    const double d2 = dx * dx + dy * dy;
    const double d = d2 < std::ldexp(1.0, -23) ? 0 : std::sqrt(d2);
    const double radius = kt::wx::getLogicalSize(*m_hueBitmap).x / 2.0;
    const double half = kt::wx::getLogicalSize(m_svBitmap).x / 2.0;
    // With a ring of 150 the hue band lies between 57 and 75 pixels from the centre; a press
    // between the square and the band starts nothing.
    if (0.76 * radius <= d && d <= radius) {
        m_dragMode = 1;
        // With the mouse captured, moves and the release still reach the wheel when the pointer is
        // outside it.
        if (!m_wheel->HasCapture()) m_wheel->CaptureMouse();
        pick_hue(event);
    } else if (-half < dx && dx < half && -half < dy && dy < half) {
        m_dragMode = 2;
        if (!m_wheel->HasCapture()) m_wheel->CaptureMouse();
        pick_sv(event);
    }
}

void OrvColorPanel::OnColourWheelMotion(wxMouseEvent& event) {
    event.Skip();
    if (m_dragMode == 2)
        pick_sv(event);
    else if (m_dragMode == 1)
        pick_hue(event);
}

void OrvColorPanel::OnColourWheelLeftUp(wxMouseEvent& event) {
    event.Skip();
    // Releasing a capture that the wheel does not hold is an error in wxWidgets, hence the test.
    if (m_dragMode != 0 && m_wheel->HasCapture()) m_wheel->ReleaseMouse();
    m_dragMode = 0;
}

void OrvColorPanel::OnColourWheelCaptureLost(wxMouseCaptureLostEvent& event) {
    event.Skip();
    // The capture is already gone here, so there is nothing to release; ending the mode stops
    // later moves from changing the colour.
    m_dragMode = 0;
}

void OrvColorPanel::pick_hue(const wxMouseEvent& event) {
    const wxSize size = m_wheel->GetSize();
    const double dx = event.GetX() + 0.5 - size.x / 2.0, dy = event.GetY() + 0.5 - size.y / 2.0;
    // atan2 gives -180 to 180 degrees. A point straight above the centre has a negative dy and
    // gives -90, which becomes 270.
    float hue = static_cast<float>(std::atan2(dy, dx) * 180 / kPi);
    if (hue < 0) hue += 360;
    float h, s, v;
    rgbToHsv(m_colour, h, s, v);
    // The hue changes while saturation and value stay, with traces in place of zeros. A press
    // counts as final and a move as intermediate.
    change(hsvToRgb(hue, s == 0 ? kTrace : s, v == 0 ? kTrace : v), event.GetEventType() == wxEVT_MOTION);
}

void OrvColorPanel::pick_sv(const wxMouseEvent& event) {
    const wxSize size = m_wheel->GetSize();
    const wxSize square = kt::wx::getLogicalSize(m_svBitmap);
    // Without a ring there is no square, and a side of 1 would make the division below divide by
    // zero.
    if (square.x < 2 || square.y < 2) return;
    const float s =
        clampFloat(static_cast<float>((event.GetX() + 0.5 - size.x / 2.0) / (square.x - 1) + 0.5), kTrace, 1);
    const float v =
        clampFloat(static_cast<float>((event.GetY() + 0.5 - size.y / 2.0) / (square.y - 1) + 0.5), kTrace, 1);
    float h, s0, v0;
    // Only the hue is taken from the old colour; the pointer gives both other parts.
    rgbToHsv(m_colour, h, s0, v0);
    change(hsvToRgb(h, s, v), event.GetEventType() == wxEVT_MOTION);
}

void OrvColorPanel::OnOk(wxCommandEvent& event) {
    // This is the one event of a panel that is not continuous, and it is sent even if the colour
    // was not changed.
    postColorChanged(false);
    event.Skip();
}

void OrvColorPanel::OnPaint(wxPaintEvent&) {
    // Nothing is drawn, but a paint handler has to create the DC: on Windows this marks the area
    // as painted, and without it paint messages would keep coming.
    wxPaintDC dc(this);
}

} // namespace OrvaneWidgets
