#pragma once
// The theme of the widget library: the palette, a few sizes and the display's bitmap scale, the styling of
// each kind of control, and the bitmap folders with their pre-scaled variants for high-resolution displays.
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <map>
#include <set>
#include <vector>

class wxAnyButton;
class wxAuiNotebook;
class wxAuiTabArt;
class wxAuiToolBar;
class wxAuiToolBarArt;
class wxAuiToolBarItem;
class wxBitmap;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxClientData;
class wxGrid;
class wxListBox;
class wxPanel;
class wxStaticBox;
class wxStdDialogButtonSizer;
class wxWindow;

namespace OrvaneWidgets {

class OrvCheckBox;
class OrvColorCtrl;
class OrvComboBox;
class OrvGauge;
class OrvScrollBar;
class OrvSlider;
class OrvTextCtrl;
struct ParamDescriptorGUIStyle;
class OrvGraphicLayout;

// A window that styles its own children from the theme (the parameter panel): the theme hands itself on
// when it meets one while walking a window.
class OrvThemeUser {
public:
    virtual ~OrvThemeUser() = default;
    virtual void setGraphicLayout(boost::shared_ptr<OrvGraphicLayout> layout) = 0;
};

class OrvGraphicLayout : public wxEvtHandler, public boost::enable_shared_from_this<OrvGraphicLayout> {
public:
    // The palette slots (indexes into m_colours).
    enum Colour {
        Background = 0,       // windows, controls, bitmap buttons, grid cells
        Foreground = 1,       // text of every control
        StaticText = 2,       // static texts, grid labels, list-box border, static boxes
        ToolHighlight = 3,    // highlighted tool; list-box selection
        ToolToggled = 4,      // highlighted toggled tool; icon under the pointer; combo hover; gauge
        GridLines = 5,        // grid lines and label background
        ButtonIcon = 6,       // bitmap-button icon
        ButtonIconKey = 7,    // the icon colour that recolouring replaces
        ButtonBackground = 8, // buttons, gauge background, enabled check box
        ButtonHover = 9,      // button under the pointer
        ButtonDisabled = 10,  // disabled bitmap button and check box
        ButtonActive = 11,    // highlighted button
        ButtonOutline = 12,   // inside stroke of bitmap-button icons
        FieldFrame = 13,      // combo border, colour-control fields, text-control holder
        Field = 14,           // combo and text-control background
        SliderTrack = 15,
        SliderThumb = 16,
        NotebookBorder = 17,
        Tool = 18,
        ToolKey = 19,
        ToolHover = 20,
        ToolDisabled = 21,
        ToolOutline = 22,
        ScrollThumb = 23,
        ScrollTrack = 24,
        ColourCount = 25
    };

    OrvGraphicLayout(bool flag, int numerator, int denominator);
    ~OrvGraphicLayout() override;

    // The palette the layer-stack window installs right after constructing its theme.
    void installWindowPalette();

    double contentRescale() const;
    wxSize windowScaledSize(int width, int height) const;
    void enableButtonsFGRecolor(bool recolor);

    virtual void initControl(wxWindow* window);
    virtual void initControl(wxAnyButton* button);
    virtual void initControl(wxBitmapButton* button, bool applyContrast);
    virtual void initControl(OrvComboBox* combo);
    virtual void initControl(OrvColorCtrl* colorCtrl);
    virtual void initControl(OrvSlider* slider);
    virtual void initControl(OrvGauge* gauge);
    virtual void initControl(OrvCheckBox* checkBox);
    virtual void initControl(wxStdDialogButtonSizer* sizer);
    virtual void initControl(wxAuiNotebook* notebook);
    virtual void initControl(wxAuiToolBar* toolBar, wxAuiToolBarItem* tool);
    virtual void initControl(wxAuiToolBar* toolBar, const std::set<int>& stopAt);
    virtual void initControl(OrvScrollBar* scrollBar);
    virtual void initControl(wxGrid* grid);
    virtual void initControl(OrvTextCtrl* text);
    virtual void initControl(wxCheckBox* checkBox);
    virtual void initControl(wxListBox* listBox);
    virtual void initControl(wxStaticBox* box);
    virtual void init(ParamDescriptorGUIStyle& style);
    virtual void highlightButton(bool on, wxAnyButton* button) const;
    virtual void highlightButton(bool on, wxBitmapButton* button) const;
    virtual void highlightToolBarItem(bool highlighted, bool toggled, wxAuiToolBarItem* tool) const;

    // Styles the direct children of the window by kind; notebook pages are walked too. The theme must be
    // owned by a boost::shared_ptr.
    void initWindowChildren(wxWindow* parent);

    void OnButtonMouseEnter(wxMouseEvent& event);
    void OnButtonMouseLeave(wxMouseEvent& event);
    static void setButtonBackground(wxAnyButton* button, const wxColour& colour);

    // A text control inside a holder panel that draws its frame; the caller places the panel.
    static wxPanel* createOrvTextCtrlStatic(wxWindow* parent, OrvTextCtrl** out, long style,
                                            const wxSize& size = wxDefaultSize);
    wxPanel* createOrvTextCtrl(wxWindow* parent, OrvTextCtrl** out, long style,
                               const wxSize& size = wxDefaultSize);
    wxButton* createButton(wxWindow* parent, const wxString& label);

    // The height of "X" in the window's font.
    static int getFontSize(wxWindow* window);
    static void fitFont(wxWindow* window, int height);
    // Sizes the window in units of its font size; mode 1 only grows, 2 only shrinks, 0 sets.
    static void resizeFontRelative(const wxSize& units, wxWindow* window, int mode);
    static void resizeFontRelative(int units, wxWindow* window, int mode);

    static void addBitmapFolder(const wxString& folder);
    static const std::vector<wxString>& bitmapFolders() { return m_bitmapFolders; }
    // The folder the extension is installed in, set once at start-up. Pictures installed with it are found
    // there, never in the working folder: `installedFile` gives the path of one by its name relative to that
    // folder, or an empty path when it is not there.
    static void setExtensionFolder(const wxString& folder);
    static wxString installedFile(const wxString& relative);
    // The path of the bitmap file: the name itself when it exists, else its file name in the folders.
    static wxString findBitmap(const wxString& name);
    static bool getScaledBitmap(wxBitmap& out, const wxString& name, double scale);
    static wxBitmap getScaledBitmap(const wxString& name, double scale);
    bool getScaledBitmap(wxBitmap& out, const wxString& name) const;
    wxBitmap getScaledBitmap(const wxString& name) const;
    // Replaces the bitmap by the variant made for the scale, chosen by the size in its file name, as a bitmap
    // of that scale factor; false when nothing needed doing. Without a variant (or a name) it stays as it is.
    static bool rescaleBitmap(wxBitmap& bitmap, const wxString& name, double scale);
    static bool rescaleBitmap(wxBitmap& bitmap, const wxClientData* data, double scale);
    static bool rescaleBitmap(wxBitmap& bitmap, const wxAuiToolBarItem* tool, const wxClientData* data,
                              double scale);

    wxColour m_colours[ColourCount];
    float m_buttonCornerRadius = 1.0f;
    float m_buttonMargin = 0.0f;
    float m_buttonStrokeWidth = 0.0f;
    int m_textCtrlBorder = 1;
    int m_scrollBarSize = 9;
    int m_sliderThumbSize = 10;
    int m_spinControlSize = 10;
    boost::shared_ptr<wxAuiTabArt> m_tabArt;
    boost::shared_ptr<wxAuiToolBarArt> m_toolBarArt;
    float m_buttonContrast = 1.0f;
    int m_buttonContrastPivot = 127;
    bool m_bButtonsFGRecolor = true;
    bool m_flag;
    int m_scaleNumerator;
    int m_scaleDenominator;
    std::map<int, boost::shared_ptr<wxBitmap>> m_buttonBitmaps;

    static std::vector<wxString> m_bitmapFolders;
    static wxString m_extensionFolder;
};

} // namespace OrvaneWidgets

namespace kt {
namespace wx {
// Recolours a toolbar tool's normal, hover and disabled bitmaps with the theme's tool colours.
void filterToolConstantColor(wxAuiToolBarItem* tool, const wxColour& colour, const wxColour& key,
                             const wxColour& hover, const wxColour& disabled, const wxColour& stroke,
                             int strokeWidth);
} // namespace wx
} // namespace kt
