#pragma once
// The base of every descriptor control: one parameter of a parameter panel, built from its descriptor.
// A control is made in this order: constructor (no windows), init with the controls creator, createGUI
// once, then the panel's set. Its widgets are children of the panel (or of a notebook page) and belong to
// their parent window, never to the control. A control of the base class holds a value and shows nothing.

#include "params/ParameterMap.h"
#include "widgets/ParamDescriptorGUIStyle.h"

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <wx/event.h>
#include <wx/gbsizer.h>

#include <functional>
#include <string>
#include <vector>

class wxBitmap;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace kt {
class UnitsManager;
}

namespace OrvaneWidgets {

class ControlsCreator;
class OrvGraphicLayout;
class OrvParamsPanel;
class ParamDescriptorGUI;

typedef boost::function<void(const std::string&)> change_callback_t;
typedef boost::function<void(const std::string&, ParamDescriptorGUI*)> button_callback_t;
typedef boost::shared_ptr<kt::UnitsManager> units_ptr_t;
typedef boost::shared_ptr<OrvGraphicLayout> theme_ptr_t;

class ParamDescriptorGUI : public wxEvtHandler {
public:
    ParamDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                       button_callback_t buttonCallback, units_ptr_t units, int alternative);
    ~ParamDescriptorGUI() override;

    void init(ControlsCreator* creator) { m_creator = creator; }
    OrvParamsPanel* getParentPanel() const;
    // Whether the control placed anything in the grid.
    bool isVisible() const { return m_usedRows > 0 || m_usedCols > 0; }

    virtual OrvParamsPanel* getSubPanel() const { return nullptr; }
    virtual const boost::any& get() const { return m_value; }
    // Repairs a value that does not fit the descriptor; the base accepts every value.
    virtual void checkValue(boost::any&) const {}
    virtual void set(const boost::any& value) { m_value = value; }
    virtual void getTopLeftCorner(wxPoint&) const {}
    virtual wxWindow* getMainWidget() const { return nullptr; }
    virtual void enableInputs(bool) {}
    virtual void selectInputContent(bool) {}
    virtual bool closeChildWindows() { return true; }
    virtual bool hasSubDlgOpen() const { return false; }
    virtual bool createDelayedGUI();
    virtual void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                           int row, int column, bool delayed);
    // Reports the current value upward by the descriptor's "bind".
    virtual void changed();

    const kt::parameter_map_t& getDescriptor() const { return m_descriptor; }
    std::string getBind() const;
    int getUsedRows() const { return m_usedRows; }
    int getUsedCols() const { return m_usedCols; }
    // The creator's theme; null without a creator or theme.
    theme_ptr_t getTheme() const;

    kt::parameter_map_t m_descriptor;
    change_callback_t m_changeCallback;
    button_callback_t m_buttonCallback;
    units_ptr_t m_units;
    int m_usedRows = 0;
    int m_usedCols = 0;
    int m_alternative;
    boost::any m_value;
    ControlsCreator* m_creator = nullptr;
    bool m_customControl = false;
    bool m_delayedGUI = false;

    // Themed widgets of the widget library in place of the native ones; set by the layer-stack window.
    static bool m_bUseCustomControls;
};

// The parameter's name label; false (nothing made, `out` untouched) without a "name".
bool addLabel(const kt::parameter_map_t& descriptor, theme_ptr_t theme, wxWindow* parent,
              wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int column,
              bool alignRight, bool centre, int colSpan, wxStaticText** out, bool place, int flags);
// A size under the key: a wxSize, a kt::math::vec2<int> or a vector of exactly two ints.
bool getSize(const kt::parameter_map_t& descriptor, const std::string& key, wxSize& size, theme_ptr_t theme);
// The text field of a string or numeric control: single-line, right-aligned and reporting Enter up to
// 45 pixels high, multi-line above. Returns the text control itself.
wxTextCtrl* addTextControl(const kt::parameter_map_t& descriptor, theme_ptr_t theme, wxWindow* parent,
                           wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int column,
                           bool keepWidth, bool withToolTip, bool place);
// The nested descriptor list of a map descriptor; `scratch` holds it when it must be gathered.
const std::vector<kt::parameter_map_t>& getSubDescriptors(const kt::parameter_map_t& descriptor,
                                                          std::vector<kt::parameter_map_t>& scratch);
// The icon "icons/<file>" of the resource folder, else the theme's bitmap of that name, else a stock image of
// the same meaning, so a control always has a usable button.
wxBitmap loadPanelIcon(const wxString& folder, const wxString& file, const wxString& stock);
// A row's grid columns from the control's first one: label, value, unit, then the three of a slider.
constexpr int kSliderColumn = 3;
constexpr int kRowColumns = 6;

// A cell from a control's value column to the row's end, for what is wider than a value field (a drop-down,
// a file field with its buttons, a check box with its label). Inside a `PanelGrid` it asks for its width only
// when the columns it spans are narrower, so it never widens the value and unit columns the rows share (the
// grid would share its width out over every column it spans); in any other grid it is a plain box.
class SpanningCell : public wxBoxSizer {
public:
    SpanningCell() : wxBoxSizer(wxHORIZONTAL) {}
    wxSize CalcMin() override;
    bool m_askWidth = true;
};

// A caption of the label column wraps at this width when the panel has no room for it on one line, so a
// long name takes two lines, not more than the panel's width.
constexpr int kWidestLabel = 108;
// The widest a spanning drop-down or file field asks for; a longer entry or path is cut, not the panel
// widened.
constexpr int kWidestSpanningField = 200;
constexpr int kNarrowestFileField = 100;

// Places a spanning cell at (row, column) over the span; the control's widgets go into it.
SpanningCell* addSpanningCell(wxGridBagSizer* sizer, int row, int column, const wxGBSpan& span);

// Applies "span" (a wxGBSpan, a vec2<int> of rows and columns, or two ints) to the preset span.
bool getSpan(const kt::parameter_map_t& descriptor, wxGBSpan& span);

// The sizer flags without the alignments that the sizer ignores for its kind of item (the user-interface
// library rejects such combinations); the layout is the same.
int consistentFlags(wxSizer* sizer, int flags);
// Adds to the grid; a cell already taken moves the item to the next free columns of the row instead of
// failing.
wxSizerItem* addToGrid(wxGridBagSizer* sizer, wxWindow* window, int row, int column, const wxGBSpan& span,
                       int flags, int border);
wxSizerItem* addToGrid(wxGridBagSizer* sizer, wxSizer* item, int row, int column, const wxGBSpan& span,
                       int flags, int border);

} // namespace OrvaneWidgets
