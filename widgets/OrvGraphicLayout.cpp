/*
 * Gives wx windows a common palette and picture scale. initWindowChildren walks the direct
 * children of a window and passes each to the initControl overload for its type, which reads
 * m_colours, so the palette has to be filled first. Pictures go through rescaleBitmap, which looks
 * in the shared bitmap folders for a file drawn at the wanted size. The highlight methods later
 * switch buttons and tools between palette colours, and for bitmap buttons they depend on the
 * copies that initControl stored.
 */
#include "widgets/OrvGraphicLayout.h"

#include "widgets/ClientData.h"
#include "widgets/OrvCheckBox.h"
#include "widgets/OrvColorCtrl.h"
#include "widgets/OrvComboBox.h"
#include "widgets/OrvGauge.h"
#include "widgets/OrvScrollBar.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"
#include "widgets/ParamDescriptorGUIStyle.h"
#include "widgets/ToolImages.h"
#include "widgets/cocoa/OrvCocoaStyling.h"
#include "widgets/wxHelpers.h"

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <cmath>

namespace OrvaneWidgets {

// Shared by all layouts: a folder added once serves each of them, and findBitmap searches in the
// order of adding.
std::vector<wxString> OrvGraphicLayout::m_bitmapFolders;
wxString OrvGraphicLayout::m_extensionFolder;

OrvGraphicLayout::OrvGraphicLayout(bool flag, int numerator, int denominator)
    : m_flag(flag), m_scaleNumerator(numerator), m_scaleDenominator(denominator) {}

OrvGraphicLayout::~OrvGraphicLayout() = default;

// ChangeLightness leaves a colour as it is at 100, moves it towards white above that and towards
// black below: grey 120 becomes 228 at 180 and 96 at 80. Slots not assigned here, such as
// StaticText and NotebookBorder, keep what they held; initWindowChildren and the notebook overload
// test those two with IsOk before using them.
void OrvGraphicLayout::installWindowPalette() {
    const wxColour grey100(100, 100, 100), grey120(120, 120, 120);
    m_colours[Background] = wxColour(120, 120, 120);
    m_colours[Foreground] = wxColour(0, 0, 0);
    m_colours[ToolHighlight] = grey100.ChangeLightness(140);
    m_colours[ToolToggled] = m_colours[ToolHighlight];
    m_colours[ButtonIcon] = wxColour(100, 100, 100);
    m_colours[ButtonBackground] = grey120.ChangeLightness(160);
    m_colours[ButtonHover] = grey120.ChangeLightness(180);
    m_colours[ButtonDisabled] = grey120.ChangeLightness(120);
    m_colours[ButtonActive] = wxColour(140, 180, 220);
    m_colours[FieldFrame] = grey120.ChangeLightness(80);
    m_colours[Field] = grey120.ChangeLightness(180);
    m_colours[SliderTrack] = m_colours[FieldFrame];
    m_colours[SliderThumb] = grey100.ChangeLightness(180);
}

// The cast comes before the division, so 3 over 2 gives 1.5 and not the integer 1. The denominator
// must not be 0.
double OrvGraphicLayout::contentRescale() const {
    return static_cast<double>(m_scaleNumerator) / m_scaleDenominator;
}

// Hands the size back unchanged, whatever contentRescale() returns.
wxSize OrvGraphicLayout::windowScaledSize(int width, int height) const {
    return wxSize(width, height);
}

void OrvGraphicLayout::enableButtonsFGRecolor(bool recolor) {
    m_bButtonsFGRecolor = recolor;
}

void OrvGraphicLayout::initControl(wxWindow* window) {
    window->SetBackgroundColour(m_colours[Background]);
    window->SetForegroundColour(m_colours[Foreground]);
}

void OrvGraphicLayout::initControl(wxAnyButton* button) {
#if LIMNEX_COCOA_STYLING
    OWGLInitButton(button, m_colours[ButtonBackground], m_colours[Foreground]);
#else
    button->SetWindowStyle(button->GetWindowStyle() | wxBORDER_NONE);
    button->SetBackgroundColour(m_colours[ButtonBackground]);
    button->SetForegroundColour(m_colours[Foreground]);
#endif
    // The hover colours come from these two handlers, which go through setButtonBackground like
    // the highlight methods do.
    button->Bind(wxEVT_ENTER_WINDOW, &OrvGraphicLayout::OnButtonMouseEnter, this);
    button->Bind(wxEVT_LEAVE_WINDOW, &OrvGraphicLayout::OnButtonMouseLeave, this);
}

namespace {
int ceilNonNegative(double value) {
    return std::max(0, static_cast<int>(std::ceil(value)));
}
} // namespace

// The order matters: measure the toolkit's width, swap in the picture for the current scale,
// recolour it, then fix the width and store the result. Recolouring before the swap would be lost,
// since the swap loads a fresh picture from disk.
void OrvGraphicLayout::initControl(wxBitmapButton* button, bool applyContrast) {
    const wxColour icon = m_bButtonsFGRecolor ? m_colours[ButtonIcon] : wxNullColour;
    const wxColour hoverIcon = m_bButtonsFGRecolor ? m_colours[ToolToggled] : wxNullColour;
    const wxColour disabledIcon = kt::wx::interpolate(m_colours[ButtonIcon], m_colours[ButtonDisabled], 0.5);
    const wxColour pressedIcon = kt::wx::interpolate(m_colours[ButtonIcon], m_colours[ButtonActive], 0.5);
    const float contrast = applyContrast ? m_buttonContrast : 1.0f;
    const double s = contentRescale();
    // Measured before the border and the picture change, because the final width below must not
    // fall under what the toolkit asked for with its own padding.
    const int toolkitWidth = button->GetBestSize().x;

    button->SetWindowStyle(button->GetWindowStyle() | wxBORDER_NONE);
    button->SetBackgroundColour(m_colours[Background]);
    // Drops hover and disabled pictures left from an earlier pass, so that none made from the
    // former label remains beside the new one.
    button->SetBitmapCurrent(wxNullBitmap);
    button->SetBitmapDisabled(wxNullBitmap);
    wxBitmap bitmap = button->GetBitmapLabel();
    button->SetMaxSize(wxSize(bitmap.GetWidth(), -1));
    if (rescaleBitmap(bitmap, button->GetClientObject(), s)) {
        button->SetBitmapLabel(bitmap);
        button->SetBitmapPosition(wxLEFT);
    }
    button->SetBitmapMargins(0, 0);
    kt::wx::filterBitmapButtonAlpha(button, icon, m_colours[ButtonIconKey], m_colours[ButtonBackground],
                                    hoverIcon, m_colours[ButtonHover], disabledIcon,
                                    m_colours[ButtonDisabled], pressedIcon, m_colours[ButtonOutline],
                                    ceilNonNegative(m_buttonCornerRadius * s),
                                    ceilNonNegative(m_buttonMargin * s), contrast, m_buttonContrastPivot,
                                    ceilNonNegative(m_buttonStrokeWidth * s));
#if LIMNEX_COCOA_STYLING
    OWGLInitBitmapButton(button);
#endif
    // GTK keeps its padding around the bitmap even without a border: narrower than the toolkit's own width
    // the icon is cut. A pre-scaled bitmap takes its logical width.
    const int width = std::max(static_cast<int>(button->GetBitmapLabel().GetLogicalWidth()), toolkitWidth);
    // Equal minimum and maximum pin the width: a picture 20 logical pixels wide in a button the
    // toolkit wanted at 30 gives exactly 30. The height stays free.
    button->SetMinSize(wxSize(width, -1));
    button->SetMaxSize(wxSize(width, -1));
    // Copies the label after recolouring, so that highlightButton can restore the finished
    // picture. The key is the window id: buttons sharing an id would share one entry, and the last
    // one initialised would win.
    m_buttonBitmaps[button->GetId()] = boost::shared_ptr<wxBitmap>(new wxBitmap(button->GetBitmapLabel()));
}

// The arrow only has its picture rescaled; it does not go through the bitmap button overload, so
// it gets neither that recolouring nor an entry in m_buttonBitmaps.
void OrvGraphicLayout::initControl(OrvComboBox* combo) {
    combo->SetBackgroundColour(m_colours[Background]);
    combo->SetForegroundColour(m_colours[Foreground]);
    wxBitmapButton* arrow = combo->getArrowButton();
    wxBitmap bitmap = arrow->GetBitmapLabel();
    if (rescaleBitmap(bitmap, arrow->GetClientObject(), contentRescale())) {
        arrow->SetBitmapLabel(bitmap);
        arrow->SetBitmapPosition(wxLEFT);
    }
    combo->setGraphicLayout(m_colours[Field], m_colours[FieldFrame], m_colours[ToolToggled],
                            kt::wx::interpolate(m_colours[ToolToggled], m_colours[Field], 0.5));
    initControl(combo->getTextCtrl());
}

void OrvGraphicLayout::initControl(OrvColorCtrl* colorCtrl) {
    colorCtrl->SetBackgroundColour(m_colours[Background]);
    colorCtrl->setGraphicLayout(m_colours[Foreground], m_colours[StaticText], m_colours[FieldFrame],
                                m_colours[SliderTrack], m_colours[SliderThumb]);
}

void OrvGraphicLayout::initControl(OrvSlider* slider) {
    // The cast selects the general window overload. Without it the call would resolve to this same
    // method and recurse without end. The gauge, check box and list box overloads do the same.
    initControl(static_cast<wxWindow*>(slider));
    slider->setColors(m_colours[SliderThumb], m_colours[SliderTrack]);
    // In logical pixels: GTK doubles them on a scale-2 screen itself, as it does text and icons.
    slider->setThumbSize(wxSize(m_sliderThumbSize, m_sliderThumbSize));
    slider->setSpinControlSize(m_spinControlSize);
}

void OrvGraphicLayout::initControl(OrvGauge* gauge) {
    initControl(static_cast<wxWindow*>(gauge));
    // Replaces the plain window background just set by the general overload: onPaint of the gauge
    // fills the unfilled part with this colour.
    gauge->SetBackgroundColour(m_colours[ButtonBackground]);
    gauge->SetForegroundColour(m_colours[Foreground]);
    gauge->setGaugeColor(kt::wx::interpolate(m_colours[ToolToggled], m_colours[ButtonBackground], 0.5));
}

void OrvGraphicLayout::initControl(OrvCheckBox* checkBox) {
    initControl(static_cast<wxWindow*>(checkBox));
    checkBox->setGraphicLayout(m_colours[ButtonBackground], m_colours[ButtonDisabled]);
}

// Styles just the affirmative and cancel buttons. Either pointer is null when the dialog has no
// such button, and is then skipped.
void OrvGraphicLayout::initControl(wxStdDialogButtonSizer* sizer) {
    for (wxButton* button : {sizer->GetAffirmativeButton(), sizer->GetCancelButton()}) {
        if (!button) continue;
        initControl(static_cast<wxAnyButton*>(button));
        // Overwrites the whole style, whereas the button overload only adds the border flag to the
        // existing bits.
        button->SetWindowStyle(wxBORDER_NONE);
    }
}

void OrvGraphicLayout::initControl(wxAuiNotebook* notebook) {
    // The notebook takes ownership of its art provider and deletes it, so each one needs its own
    // clone and m_tabArt stays with the layout. The toolbar overload clones m_toolBarArt for the
    // same reason.
    if (m_tabArt) notebook->SetArtProvider(m_tabArt->Clone());
    if (m_colours[NotebookBorder].IsOk())
        notebook->GetAuiManager().GetArtProvider()->SetColour(wxAUI_DOCKART_BORDER_COLOUR,
                                                              m_colours[NotebookBorder]);
    notebook->SetBackgroundColour(m_colours[Background]);
    notebook->SetForegroundColour(m_colours[Foreground]);
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        wxWindow* page = notebook->GetPage(i);
        page->SetForegroundColour(m_colours[Foreground]);
        page->SetBackgroundColour(m_colours[Background]);
    }
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        wxBitmap bitmap = notebook->GetPageBitmap(i);
        // The file name for the tab's picture is looked up in the client object of the page, not
        // of the notebook.
        if (rescaleBitmap(bitmap, notebook->GetPage(i)->GetClientObject(), contentRescale()))
            notebook->SetPageBitmap(i, bitmap);
    }
}

void OrvGraphicLayout::initControl(wxAuiToolBar* toolBar, wxAuiToolBarItem* tool) {
    wxBitmap bitmap = tool->GetBitmapBundle().GetBitmap(wxDefaultSize);
    if (rescaleBitmap(bitmap, tool, toolBar->GetClientObject(), contentRescale())) {
        tool->SetBitmap(bitmap);
        // Derived again from the new picture, so that the disabled one has the same size;
        // otherwise the tool would change size when disabled.
        tool->SetDisabledBitmap(bitmap.ConvertToDisabled(255));
    }
}

// Rescales each tool in a first pass, then recolours up to the first id in stopAt. With tools 1,
// 2, 3 and stopAt holding 2, all three are rescaled but only tool 1 is recoloured. Rescaling has
// to come first, since it may replace the picture with one from a file.
void OrvGraphicLayout::initControl(wxAuiToolBar* toolBar, const std::set<int>& stopAt) {
    const size_t count = toolBar->GetToolCount();
    for (size_t i = 0; i < count; ++i)
        initControl(toolBar, toolBar->FindToolByIndex(static_cast<int>(i)));
    for (size_t i = 0; i < count; ++i) {
        wxAuiToolBarItem* tool = toolBar->FindToolByIndex(static_cast<int>(i));
        if (stopAt.count(tool->GetId())) break;
        kt::wx::filterToolConstantColor(tool, m_colours[Tool], m_colours[ToolKey], m_colours[ToolHover],
                                        m_colours[ToolDisabled], m_colours[ToolOutline], 0);
    }
    if (m_toolBarArt) toolBar->SetArtProvider(m_toolBarArt->Clone());
}

void OrvGraphicLayout::initControl(OrvScrollBar* scrollBar) {
    scrollBar->SetBackgroundColour(m_colours[Background]);
    scrollBar->setColors(m_colours[ScrollThumb], m_colours[ScrollTrack]);
    // Thickness in whole pixels, truncated: 15 at a scale of 1.5 gives 22. The -1 below leaves the
    // length to the sizer.
    const int t = static_cast<int>(m_scrollBarSize * contentRescale());
    scrollBar->SetMinSize(scrollBar->getOrientation() == OrvScrollBar::Horizontal ? wxSize(-1, t)
                                                                                  : wxSize(t, -1));
}

void OrvGraphicLayout::initControl(wxGrid* grid) {
    grid->SetDefaultCellBackgroundColour(m_colours[Background]);
    grid->SetDefaultCellTextColour(m_colours[Foreground]);
    grid->SetGridLineColour(m_colours[GridLines]);
    grid->SetLabelBackgroundColour(m_colours[GridLines]);
    grid->SetLabelTextColour(m_colours[StaticText]);
    grid->SetUseNativeColLabels(true);
}

// The visible frame is the holder panel's own background showing through the sizer border around
// the text, so the border width is the frame's thickness. This expects the structure built by
// createOrvTextCtrlStatic; when the parent is not a wxPanel, nothing is changed, not even the text
// colours.
void OrvGraphicLayout::initControl(OrvTextCtrl* text) {
    auto* holder = dynamic_cast<wxPanel*>(text->GetParent());
    if (!holder) return;
    holder->SetBackgroundColour(m_colours[FieldFrame]);
    if (wxSizer* sizer = holder->GetSizer())
        if (wxSizerItem* item = sizer->GetItem(static_cast<size_t>(0))) item->SetBorder(m_textCtrlBorder);
    text->SetForegroundColour(m_colours[Foreground]);
    text->SetBackgroundColour(m_colours[Field]);
#if LIMNEX_COCOA_STYLING
    const wxColour& back = m_colours[Background];
    // Applies only to multi-line fields on a dark background, with each channel at 99 or less. The
    // grey 120 from installWindowPalette does not qualify, so the control keeps its custom paint
    // there.
    if (text->HasFlag(wxTE_MULTILINE) && back.Red() <= 99 && back.Green() <= 99 && back.Blue() <= 99) {
        text->SetDefaultStyle(wxTextAttr(m_colours[Foreground], m_colours[Field]));
        OWGLInitTextCtrl(text, m_colours[Field], m_colours[Foreground]);
        text->setCustomPaint(false);
    }
#endif
}

void OrvGraphicLayout::initControl(wxCheckBox* checkBox) {
    checkBox->SetForegroundColour(m_colours[Foreground]);
#if LIMNEX_COCOA_STYLING
    OWGLInitCheckBox(checkBox, m_colours[Foreground]);
#endif
}

void OrvGraphicLayout::initControl(wxListBox* listBox) {
    initControl(static_cast<wxWindow*>(listBox));
#if LIMNEX_COCOA_STYLING
    OWGLInitListBox(listBox, m_colours[Foreground], m_colours[ToolHighlight], m_colours[StaticText]);
    listBox->Bind(wxEVT_LEFT_UP, [listBox](wxMouseEvent& event) { OWGLListBoxOnLeftUp(event, listBox); });
#endif
}

void OrvGraphicLayout::initControl(wxStaticBox* box) {
    box->SetForegroundColour(m_colours[Foreground]);
#if LIMNEX_COCOA_STYLING
    OWGLInitStaticBox(box, m_colours[StaticText]);
#endif
}

void OrvGraphicLayout::init(ParamDescriptorGUIStyle& style) {
    style.m_contentRescale = contentRescale();
}

// Freezing holds back repaints until the colour and the UI update are both done, so no
// intermediate state shows.
void OrvGraphicLayout::highlightButton(bool on, wxAnyButton* button) const {
    button->Freeze();
    setButtonBackground(button, m_colours[on ? ButtonActive : ButtonBackground]);
    button->UpdateWindowUI(wxUPDATE_UI_NONE);
    button->Thaw();
}

// The current background serves as the state: when it already has the wanted colour, nothing is
// done. Off means Background here, not ButtonBackground as for other buttons, because that is what
// initControl gave this kind of button.
void OrvGraphicLayout::highlightButton(bool on, wxBitmapButton* button) const {
    const wxColour& colour = m_colours[on ? ButtonActive : Background];
    if (button->GetBackgroundColour() == colour) return;
    button->Freeze();
    button->SetBackgroundColour(colour);
#if LIMNEX_COCOA_STYLING
    setButtonBackground(button, colour);
#endif
    // On shows the pressed picture, off returns to the copy stored by initControl. A button that
    // never went through it has no entry and changes only its background.
    const auto remembered = m_buttonBitmaps.find(button->GetId());
    if (remembered != m_buttonBitmaps.end()) {
        button->SetBitmapLabel(on ? button->GetBitmapPressed() : *remembered->second);
        button->SetBitmapPosition(wxLEFT);
    }
    button->UpdateWindowUI(wxUPDATE_UI_NONE);
    button->Thaw();
}

// The toggled flag counts only while highlighted is true; a tool that is not highlighted gets the
// plain Tool colour in either case.
void OrvGraphicLayout::highlightToolBarItem(bool highlighted, bool toggled, wxAuiToolBarItem* tool) const {
    const wxColour& colour = !highlighted ? m_colours[Tool]
                             : toggled    ? m_colours[ToolToggled]
                                          : m_colours[ToolHighlight];
    kt::wx::filterToolConstantColor(tool, colour, m_colours[ToolKey], m_colours[ToolHover],
                                    m_colours[ToolDisabled], m_colours[ToolOutline], 0);
}

// The first matching cast wins, so a derived type has to be tested before its base: wxBitmapButton
// before wxAnyButton, and OrvGauge, itself a wxPanel, before wxPanel. A new type belongs above its
// base classes. The walk goes deeper only into notebook pages; children of other containers need a
// call of their own.
void OrvGraphicLayout::initWindowChildren(wxWindow* parent) {
    const wxWindowList& children = parent->GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        wxWindow* child = children[i];
        if (auto* notebook = dynamic_cast<wxAuiNotebook*>(child)) {
            initControl(notebook);
            for (size_t p = 0; p < notebook->GetPageCount(); ++p)
                initWindowChildren(notebook->GetPage(p));
        } else if (auto* combo = dynamic_cast<OrvComboBox*>(child)) {
            initControl(combo);
        } else if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            // Without a colour of its own the label keeps the one it inherited from its panel.
            if (m_colours[StaticText].IsOk()) label->SetForegroundColour(m_colours[StaticText]);
        } else if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
            initControl(box);
        } else if (auto* list = dynamic_cast<wxListBox*>(child)) {
            initControl(list);
        } else if (auto* bitmapButton = dynamic_cast<wxBitmapButton*>(child)) {
            initControl(bitmapButton, m_buttonContrast != 1.0f);
        } else if (auto* button = dynamic_cast<wxAnyButton*>(child)) {
            initControl(button);
        } else if (auto* grid = dynamic_cast<wxGrid*>(child)) {
            initControl(grid);
        } else if (auto* user = dynamic_cast<OrvThemeUser*>(child)) {
            // shared_from_this needs the layout to be owned by a shared pointer already, so a
            // layout on the stack cannot be used for windows with such children.
            user->setGraphicLayout(shared_from_this());
        } else if (auto* gauge = dynamic_cast<OrvGauge*>(child)) {
            initControl(gauge);
        } else if (auto* orvBox = dynamic_cast<OrvCheckBox*>(child)) {
            initControl(orvBox);
        } else if (auto* slider = dynamic_cast<OrvSlider*>(child)) {
            initControl(slider);
        } else if (auto* panel = dynamic_cast<wxPanel*>(child)) {
            // A panel whose single child is an OrvTextCtrl is taken as the frame made by
            // createOrvTextCtrlStatic. Other panels are left untouched, along with their contents.
            if (panel->GetChildren().size() == 1)
                if (auto* text = dynamic_cast<OrvTextCtrl*>(panel->GetChildren().front())) initControl(text);
        } else {
            initControl(child);
        }
    }
}

void OrvGraphicLayout::OnButtonMouseEnter(wxMouseEvent& event) {
    auto* button = dynamic_cast<wxAnyButton*>(event.GetEventObject());
    // Toggle buttons are left out here and on leaving, so that a colour showing their state
    // survives the pointer passing over them.
    if (button && !dynamic_cast<wxToggleButton*>(button)) setButtonBackground(button, m_colours[ButtonHover]);
}

void OrvGraphicLayout::OnButtonMouseLeave(wxMouseEvent& event) {
    auto* button = dynamic_cast<wxAnyButton*>(event.GetEventObject());
    if (button && !dynamic_cast<wxToggleButton*>(button))
        setButtonBackground(button, m_colours[ButtonBackground]);
}

void OrvGraphicLayout::setButtonBackground(wxAnyButton* button, const wxColour& colour) {
#if LIMNEX_COCOA_STYLING
    OWGLSetButtonBackgroundColor(button, colour);
#else
    button->SetBackgroundColour(colour);
#endif
}

// Returns the framing panel, which goes into the caller's layout, and writes the text control
// itself to *out, which must not be null. The panel owns both the control and the sizer, and the
// parent owns the panel. Colours are left to the caller; createOrvTextCtrl adds them.
wxPanel* OrvGraphicLayout::createOrvTextCtrlStatic(wxWindow* parent, OrvTextCtrl** out, long style,
                                                   const wxSize& size) {
    auto* holder = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN, "panel");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* text = new OrvTextCtrl(holder, wxID_ANY, wxEmptyString, wxDefaultPosition, size,
                                 style | wxBORDER_NONE, wxDefaultValidator, "text");
    sizer->Add(text, 1, wxEXPAND | wxALL, 1);
    holder->SetSizer(sizer);
    *out = text;
    return holder;
}

wxPanel* OrvGraphicLayout::createOrvTextCtrl(wxWindow* parent, OrvTextCtrl** out, long style,
                                             const wxSize& size) {
    wxPanel* holder = createOrvTextCtrlStatic(parent, out, style, size);
    initControl(*out);
    return holder;
}

wxButton* OrvGraphicLayout::createButton(wxWindow* parent, const wxString& label) {
    // The height follows the font: a text height of 16 gives 20, while -1 leaves the width to the
    // toolkit. The button has no hover handlers unless it is also passed to initControl.
    auto* button =
        new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxSize(-1, getFontSize(parent) + 4),
                     wxBORDER_NONE | wxBU_EXACTFIT, wxDefaultValidator, "button");
    button->SetForegroundColour(m_colours[Foreground]);
    setButtonBackground(button, m_colours[ButtonBackground]);
    return button;
}

// This is the pixel height of a line of text in the window's font, not its point size.
int OrvGraphicLayout::getFontSize(wxWindow* window) {
    return window->GetTextExtent("X").GetHeight();
}

// Scales the font by wanted over best height: for a best height of 40 and a wanted 20, a 16-pixel
// font becomes 8. The result is truncated, and a window without a best height is left alone.
void OrvGraphicLayout::fitFont(wxWindow* window, int height) {
    const int best = window->GetBestSize().GetHeight();
    if (best <= 0) return;
    const double factor = static_cast<double>(height) / best;
    wxFont font = window->GetFont();
    font.SetPixelSize(wxSize(0, static_cast<int>(font.GetPixelSize().GetHeight() * factor)));
    window->SetFont(font);
}

// Sizes are counted in text heights: 30 units with a height of 16 make 480 pixels, capped by the
// display, less 100 pixels vertically. A negative unit becomes -1, which SetSize reads as keeping
// that dimension. Mode 1 only lets the window grow, mode 2 only lets it shrink, and other modes
// set the size directly.
void OrvGraphicLayout::resizeFontRelative(const wxSize& units, wxWindow* window, int mode) {
    const int f = getFontSize(window);
    // A window that lies on no display is measured against the first one.
    const wxRect display = wxDisplay(wxDisplay::GetFromWindow(window) == wxNOT_FOUND
                                         ? 0u
                                         : static_cast<unsigned>(wxDisplay::GetFromWindow(window)))
                               .GetGeometry();
    int w = units.GetWidth() >= 0 ? std::min(f * units.GetWidth(), display.GetWidth()) : -1;
    int h = units.GetHeight() >= 0 ? std::min(f * units.GetHeight(), display.GetHeight() - 100) : -1;
    const wxSize current = window->GetSize();
    if (mode == 1) {
        w = std::max(w, current.GetWidth());
        h = std::max(h, current.GetHeight());
    } else if (mode == 2) {
        w = std::min(w, current.GetWidth());
        h = std::min(h, current.GetHeight());
    }
    window->SetSize(-1, -1, w, h, 0);
}

void OrvGraphicLayout::resizeFontRelative(int units, wxWindow* window, int mode) {
    resizeFontRelative(wxSize(units, units), window, mode);
}

void OrvGraphicLayout::addBitmapFolder(const wxString& folder) {
    wxString stored = folder;
    // Paths are joined with a slash of their own in findBitmap, so a trailing one is removed here.
    if (stored.EndsWith("/")) stored.RemoveLast();
    m_bitmapFolders.push_back(stored);
}

void OrvGraphicLayout::setExtensionFolder(const wxString& folder) {
    m_extensionFolder = folder;
    if (m_extensionFolder.EndsWith("/")) m_extensionFolder.RemoveLast();
}

wxString OrvGraphicLayout::installedFile(const wxString& relative) {
    // With no folder set, the path would start at the file system root, so the answer is empty,
    // just as for a missing file.
    if (m_extensionFolder.empty()) return wxString();
    const wxString path = m_extensionFolder + "/" + relative;
    return wxFileName::FileExists(path) ? path : wxString();
}

// A name that exists as given is returned unchanged. Otherwise its directory is dropped and the
// bare file name is tried in each folder, so "icons/open.png" is looked up as "open.png"; the
// first hit wins and an empty string means not found.
wxString OrvGraphicLayout::findBitmap(const wxString& name) {
    if (!name.empty() && wxFileName::FileExists(name)) return name;
    const wxString file = name.AfterLast('/');
    for (const wxString& folder : m_bitmapFolders) {
        const wxString candidate = folder + "/" + file;
        if (wxFileName::FileExists(candidate)) return candidate;
    }
    return wxString();
}

// The result is that of rescaleBitmap: it tells whether the size differed from the target, not
// whether loading worked. A missing file leaves out invalid and returns false, so callers test out
// with IsOk.
bool OrvGraphicLayout::getScaledBitmap(wxBitmap& out, const wxString& name, double scale) {
    const wxString path = findBitmap(name);
    out = path.empty() ? wxBitmap() : wxBitmap(path, wxBITMAP_TYPE_ANY);
    return rescaleBitmap(out, name, scale);
}

wxBitmap OrvGraphicLayout::getScaledBitmap(const wxString& name, double scale) {
    wxBitmap bitmap;
    getScaledBitmap(bitmap, name, scale);
    return bitmap;
}

bool OrvGraphicLayout::getScaledBitmap(wxBitmap& out, const wxString& name) const {
    return getScaledBitmap(out, name, contentRescale());
}

wxBitmap OrvGraphicLayout::getScaledBitmap(const wxString& name) const {
    return getScaledBitmap(name, contentRescale());
}

namespace {
// Halves move away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
long roundHalfAway(double x) {
    return static_cast<long>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5));
}
} // namespace

// Swaps the bitmap for a file drawn at the scaled size. For "open_20x20.png" at 1.5 the target is
// 30x30, so "open_30x30.png" is sought and loaded with scale factor 1.5, which keeps it 20 logical
// pixels wide. True means that the size was off target, even when no replacement was found and the
// bitmap is unchanged.
bool OrvGraphicLayout::rescaleBitmap(wxBitmap& bitmap, const wxString& name, double scale) {
    if (!bitmap.IsOk()) return false;
    const int actualW = bitmap.GetWidth(), actualH = bitmap.GetHeight();

    // The nominal size is written in the file name: "name_20x20.png" or "name-16x16.png".
    const wxString afterUnderscore = name.AfterLast('_');
    const bool underscore = name.Find('_') != wxNOT_FOUND && !afterUnderscore.empty();
    const wxUniChar separator = underscore ? '_' : '-';
    const wxString tail = name.Find(separator) == wxNOT_FOUND ? name : name.AfterLast(separator);
    const wxString sizePart = tail.Find('.') == wxNOT_FOUND ? wxString() : tail.BeforeLast('.');
    long nominalW = actualW, nominalH = actualH;
    bool sized = false;
    if (sizePart.Find('x') != wxNOT_FOUND) {
        long w = 0, h = 0;
        // An x alone does not make a size: "tool_box.png" yields "bo" and an empty string, neither
        // of which converts, so the actual size stays the nominal one.
        if (sizePart.BeforeLast('x').ToLong(&w, 10) && sizePart.AfterLast('x').ToLong(&h, 10)) {
            nominalW = w;
            nominalH = h;
            sized = true;
        }
    }
    const long targetW = roundHalfAway(nominalW * scale), targetH = roundHalfAway(nominalH * scale);
    // Stops a second pass too: a picture already replaced has the target's pixel size, and the
    // name still gives the nominal one.
    if (actualW == targetW && actualH == targetH) return false;
    // With no file to look for, the bitmap stays as it is.
    if (name.empty()) return true;
    // A name without a size keeps its full stem and gains one: "open.png" at 24x24 and scale 2
    // leads to "open-48x48.png".
    const wxString stem = sized ? name.BeforeLast(separator) : name.BeforeLast('.');
    const wxString variant = stem + wxString(separator) +
                             wxString::Format("%ix%i", static_cast<int>(targetW), static_cast<int>(targetH)) +
                             "." + name.AfterLast('.');
    // GTK lays out in logical pixels: the pre-scaled picture keeps the nominal size on the screen through its
    // scale factor. Without one the bitmap stays as it is, drawn at its own size.
    const wxString found = findBitmap(variant);
    wxImage image;
    if (!found.empty() && image.LoadFile(found, wxBITMAP_TYPE_ANY)) bitmap = wxBitmap(image, -1, scale);
    return true;
}

bool OrvGraphicLayout::rescaleBitmap(wxBitmap& bitmap, const wxClientData* data, double scale) {
    // The cast gives null for absent data or data of another class; the name is then empty and the
    // bitmap is kept.
    const auto* named = dynamic_cast<const kt::wx::ClientData*>(data);
    const wxString name = named ? wxString::FromUTF8(named->value("original_bitmap_filename")) : wxString();
    return rescaleBitmap(bitmap, name, scale);
}

bool OrvGraphicLayout::rescaleBitmap(wxBitmap& bitmap, const wxAuiToolBarItem* tool, const wxClientData* data,
                                     double scale) {
    const auto* named = dynamic_cast<const kt::wx::ClientData*>(data);
    const wxString name =
        named ? wxString::FromUTF8(named->value("original_bitmap_filename", tool->GetId())) : wxString();
    return rescaleBitmap(bitmap, name, scale);
}

} // namespace OrvaneWidgets

namespace kt {
namespace wx {

// Starts from the item's current picture and writes the result back, so a second call works on the
// output of the first. An item without a valid picture is skipped.
void filterToolConstantColor(wxAuiToolBarItem* tool, const wxColour& colour, const wxColour& key,
                             const wxColour& hover, const wxColour& disabled, const wxColour& stroke,
                             int strokeWidth) {
    const wxBitmap normalBitmap = tool->GetBitmapBundle().GetBitmap(wxDefaultSize);
    if (!normalBitmap.IsOk()) return;
    const wxBitmap disabledBitmap = tool->GetDisabledBitmapBundle().GetBitmap(wxDefaultSize);
    wxImage normal = normalBitmap.ConvertToImage();
    // wxImage assignment shares pixels; Copy gives the hover picture its own, so that both can be
    // coloured differently.
    wxImage hoverImage = normal.Copy();
    wxImage disabledImage = disabledBitmap.IsOk() ? disabledBitmap.ConvertToImage() : wxImage();
    filterToolImagesConstantColor(normal, hoverImage, disabledImage, colour, key, hover, disabled, stroke,
                                  strokeWidth);
    // The images carry no scale factor, so it is handed on by hand; without it a picture
    // pre-scaled by 2 would show at twice its size.
    const double scale = normalBitmap.GetScaleFactor();
    tool->SetBitmap(wxBitmap(normal, -1, scale));
    tool->SetHoverBitmap(wxBitmap(hoverImage, -1, scale));
    if (disabledImage.IsOk())
        tool->SetDisabledBitmap(wxBitmap(disabledImage, -1, disabledBitmap.GetScaleFactor()));
}

} // namespace wx
} // namespace kt
