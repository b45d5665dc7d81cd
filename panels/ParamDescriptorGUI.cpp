/*
 * Holds what every descriptor control shares: access to the creator's panel and theme, change
 * reporting, and the helpers that build labels, text fields and icons and place them in the panel
 * grid. A control reads its options from the descriptor map, makes widgets as children of the
 * parent window and hands them to the grid through one placement routine, which first tidies the
 * sizer flags and then looks for free columns. Readers of optional keys report failure by their
 * result and leave a usable default, so a missing or wrongly typed key does not stop a panel from
 * being built.
 */
#include "panels/ParamDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "panels/PanelGrid.h"
#include "panels/Theming.h"
#include "params/DescriptorLookup.h"
#include "params/Descriptors.h"
#include "params/MathTypes.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

namespace OrvaneWidgets {

bool ParamDescriptorGUI::m_bUseCustomControls = false;

ParamDescriptorGUI::ParamDescriptorGUI(const kt::parameter_map_t& descriptor,
                                       change_callback_t changeCallback, button_callback_t buttonCallback,
                                       units_ptr_t units, int alternative)
    : m_descriptor(descriptor), m_changeCallback(changeCallback), m_buttonCallback(buttonCallback),
      m_units(units), m_alternative(alternative) {}

ParamDescriptorGUI::~ParamDescriptorGUI() = default;

// Null until init has supplied a creator, so a control made only to check values has no parent
// panel; getTheme follows the same rule.
OrvParamsPanel* ParamDescriptorGUI::getParentPanel() const {
    return m_creator ? m_creator->m_parentPanel : nullptr;
}

theme_ptr_t ParamDescriptorGUI::getTheme() const {
    return m_creator ? m_creator->m_theme : theme_ptr_t();
}

// Reads and clears the flag in one go, so a second call returns false. The base builds nothing
// here; an override that does must create its widgets itself.
bool ParamDescriptorGUI::createDelayedGUI() {
    const bool delayed = m_delayedGUI;
    m_delayedGUI = false;
    return delayed;
}

// The base leaves the used rows and columns at 0, which is what makes isVisible return false for
// it.
void ParamDescriptorGUI::createGUI(wxWindow*, wxGridBagSizer*, const ParamDescriptorGUIStyle&, int, int,
                                   bool) {}

std::string ParamDescriptorGUI::getBind() const {
    std::string bind;
    kt::get_param("bind", m_descriptor, bind);
    return bind;
}

// Only the bind name is passed on, not the value, so an override has to store the new m_value
// before it calls this.
void ParamDescriptorGUI::changed() {
    // A control without a change callback has nobody to tell; reporting would throw out of an event handler.
    if (m_changeCallback) m_changeCallback(getBind());
}

// A static box sizer counts as a box here, since it derives from wxBoxSizer; any other sizer gets
// the grid rule. For example, wxEXPAND with centring in both directions and wxALL keeps wxEXPAND,
// vertical centring and wxALL in a grid.
int consistentFlags(wxSizer* sizer, int flags) {
    if (auto* box = dynamic_cast<wxBoxSizer*>(sizer)) {
        const bool vertical = box->GetOrientation() == wxVERTICAL;
        // Alignment along the box's own direction has no effect, nor across it when the item expands.
        flags &= vertical ? ~(wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL)
                          : ~(wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL);
        // Together with the mask above, an expanding item in a box loses right, bottom and both
        // centre alignments.
        if (flags & wxEXPAND)
            flags &= vertical ? ~(wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL)
                              : ~(wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL);
    } else if ((flags & wxEXPAND) && (flags & (wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL)) &&
               (flags & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL))) {
        // In a grid, alignment in both directions would cancel the expansion; it expands across.
        flags &= ~(wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL);
    }
    return flags;
}

namespace {

// Shared by the window and sizer overloads of addToGrid. With a null sizer or item it returns null
// and adds nothing; otherwise the returned sizer item belongs to the grid. The row is used as
// given, only a negative column is raised to 0.
template <class Item>
wxSizerItem* addItemToGrid(wxGridBagSizer* sizer, Item* item, int row, int column, const wxGBSpan& span,
                           int flags, int border) {
    if (!sizer || !item) return nullptr;
    int c = std::max(column, 0);
    // The whole span has to be free, not just its first cell. With column 1 taken, a 1x2 item
    // asked for at column 0 collides at 0 (columns 0-1) and at 1 (columns 1-2) and lands at 2.
    // Adding over a taken cell would be refused by wxGridBagSizer.
    while (sizer->CheckForIntersection(wxGBPosition(row, c), span))
        ++c;
    return sizer->Add(item, wxGBPosition(row, c), span, consistentFlags(sizer, flags), border);
}

} // namespace

wxSizerItem* addToGrid(wxGridBagSizer* sizer, wxWindow* window, int row, int column, const wxGBSpan& span,
                       int flags, int border) {
    return addItemToGrid(sizer, window, row, column, span, flags, border);
}

// The box is measured in full first, so the row still gets the height its widgets need; only the
// claim on the columns' width is dropped.
wxSize SpanningCell::CalcMin() {
    wxSize size = wxBoxSizer::CalcMin();
    if (!m_askWidth) size.x = 0;
    return size;
}

// Spans below 1 are raised to 1. The new cell belongs to the grid once added, so callers fill it
// but must not delete it.
SpanningCell* addSpanningCell(wxGridBagSizer* sizer, int row, int column, const wxGBSpan& span) {
    auto* cell = new SpanningCell;
    addToGrid(sizer, cell, row, column,
              wxGBSpan(std::max(span.GetRowspan(), 1), std::max(span.GetColspan(), 1)),
              wxEXPAND | wxALIGN_CENTER_VERTICAL, 0);
    return cell;
}

wxSizerItem* addToGrid(wxGridBagSizer* sizer, wxSizer* item, int row, int column, const wxGBSpan& span,
                       int flags, int border) {
    return addItemToGrid(sizer, item, row, column, span, flags, border);
}

bool addLabel(const kt::parameter_map_t& descriptor, theme_ptr_t theme, wxWindow* parent,
              wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int column,
              bool alignRight, bool centre, int colSpan, wxStaticText** out, bool place, int flags) {
    std::wstring name;
    kt::get_param("name", descriptor, name);
    if (name.empty()) return false;
    std::wstring tooltip;
    kt::get_param("tooltip", descriptor, tooltip);
    wxSize size;
    getSize(descriptor, "label_size", size, theme);
    // The label starts above the parent's visible area and stays there until a sizer moves it;
    // with `place` false that is left to the caller.
    auto* label = new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), size,
                                   alignRight ? wxALIGN_RIGHT : 0, "staticText");
    label->SetToolTip(wxString(tooltip));
    if (place) {
        const int itemFlags = (centre ? wxALIGN_CENTER : 0) | (alignRight ? wxALIGN_RIGHT : 0) | flags;
        // A negative width means that "label_size" fixed none, so only such labels may wrap; a
        // label with a set width keeps its text as it is.
        if (size.x < 0) {
            // Registration comes before Wrap, because Wrap puts line breaks into the label's text
            // and the captions need the unbroken text to wrap again at other widths. In any other
            // grid the wrap at kWidestLabel is final.
            if (auto* grid = dynamic_cast<PanelGrid*>(sizer); grid && grid->m_captions)
                grid->m_captions->add(label, (itemFlags & wxALIGN_CENTER_VERTICAL) != 0);
            label->Wrap(kWidestLabel);
        }
        addToGrid(sizer, label, row, column, wxGBSpan(1, std::max(colSpan, 1)), itemFlags, style.m_border);
    }
    applyLabelTheme(theme, label);
    if (out) *out = label;
    return true;
}

namespace {
// Descriptors of the panels give sizes as wxSize; the parameter library reads them through this.
bool readToolkitSize(const boost::any& value, kt::math::vec2<int>& size) {
    const auto* s = boost::any_cast<wxSize>(&value);
    if (!s) return false;
    size = kt::math::vec2<int>(s->x, s->y);
    return true;
}
// Runs the installation during static initialisation, as a side effect of giving the constant its
// value, so no panel code has to call it.
const bool g_toolkitSizeReaderInstalled = (kt::setDescriptorSizeReader(&readToolkitSize), true);
} // namespace

// The size is reset before the lookup, so on false it is (-1, -1) whatever the caller had in it.
// any_cast converts nothing: a list of the ints 120 and 24 gives 120x24, while a list holding
// 120.0 and 24 is rejected.
bool getSize(const kt::parameter_map_t& descriptor, const std::string& key, wxSize& size, theme_ptr_t) {
    size = wxDefaultSize;
    auto it = descriptor.find(key);
    if (it == descriptor.end()) return false;
    if (const auto* s = boost::any_cast<wxSize>(&it->second)) {
        size = *s;
        return true;
    }
    if (const auto* v = boost::any_cast<kt::math::vec2<int>>(&it->second)) {
        size = wxSize(v->x, v->y);
        return true;
    }
    if (const auto* list = boost::any_cast<std::vector<boost::any>>(&it->second)) {
        if (list->size() == 2) {
            const int* w = boost::any_cast<int>(&(*list)[0]);
            const int* h = boost::any_cast<int>(&(*list)[1]);
            if (w && h) {
                size = wxSize(*w, *h);
                return true;
            }
        }
    }
    return false;
}

wxTextCtrl* addTextControl(const kt::parameter_map_t& descriptor, theme_ptr_t theme, wxWindow* parent,
                           wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int column,
                           bool keepWidth, bool withToolTip, bool place) {
    std::wstring tooltip;
    kt::get_param("tooltip", descriptor, tooltip);
    wxSize size;
    getSize(descriptor, "size", size, theme);
    if (!keepWidth) size.x = -1;
    bool readOnly = false;
    kt::get_param("read_only", descriptor, readOnly);
    // Without a "size" the height is -1, which gives the single-line style; 45 is still
    // single-line and 46 is multi-line.
    const long textStyle = size.y > 45 ? wxTE_MULTILINE : (wxTE_RIGHT | wxTE_PROCESS_ENTER);
    // The themed control may sit inside another window, so the window placed in the grid is kept
    // apart from the text control that is returned. For the native fallback both are the same.
    wxWindow* toPlace = nullptr;
    wxTextCtrl* text = createThemedTextControl(theme, parent, textStyle, size, &toPlace);
    if (!text) {
        text = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), size, textStyle,
                              wxDefaultValidator, "text");
        toPlace = text;
    }
    if (withToolTip) text->SetToolTip(wxString(tooltip));
    text->SetEditable(!readOnly);
    if (place)
        addToGrid(sizer, toPlace, row, column, wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
                  style.m_border);
    return text;
}

// The result may refer to `scratch`, so that vector has to outlive every use of it. If the
// descriptor has no list of either kind, `scratch` comes back as it was passed in, so callers hand
// over an empty one.
const std::vector<kt::parameter_map_t>& getSubDescriptors(const kt::parameter_map_t& descriptor,
                                                          std::vector<kt::parameter_map_t>& scratch) {
    const kt::ParameterMapVector view = kt::getParameterSubDefinitions(descriptor);
    if (view.isMapVector()) return view;
    if (view.isAnyVector()) {
        scratch.clear();
        for (int i = 0; i < view.size(); ++i) {
            const kt::parameter_map_t& map = view[i];
            // Compares addresses, not contents: an entry for which the view returns its shared
            // empty map is skipped, while a descriptor that merely has no keys is kept.
            if (&map != &kt::ParameterMapVector::m_emptyParameterMap) scratch.push_back(map);
        }
    }
    return scratch;
}

wxBitmap loadPanelIcon(const wxString& folder, const wxString& file, const wxString& stock) {
    wxString path;
    if (!folder.empty()) {
        const wxFileName inFolder(folder + wxFILE_SEP_PATH + "icons", file);
        if (inFolder.FileExists()) path = inFolder.GetFullPath();
    }
    if (path.empty()) path = OrvGraphicLayout::findBitmap(file);
    if (!path.empty() && wxFileName::FileExists(path)) {
        wxImage image;
        // Silences the library's message about an unreadable image. A file that exists but cannot
        // be loaded falls through to the stock image; if it came from the folder, the theme's
        // bitmap is not tried.
        wxLogNull quiet;
        if (image.LoadFile(path, wxBITMAP_TYPE_ANY)) return wxBitmap(image);
    }
    return wxArtProvider::GetBitmap(stock, wxART_BUTTON);
}

// A wxGBSpan replaces the preset span whole, while the number forms change only components above
// 0: (0, 4) on a preset of 1x1 gives 1x4. On false the preset is untouched.
bool getSpan(const kt::parameter_map_t& descriptor, wxGBSpan& span) {
    auto apply = [&span](int rows, int cols) {
        if (rows > 0) span.SetRowspan(rows);
        if (cols > 0) span.SetColspan(cols);
        return true;
    };
    wxGBSpan given;
    if (kt::get_param("span", descriptor, given)) {
        span = given;
        return true;
    }
    kt::math::vec2<int> v;
    if (kt::get_param("span", descriptor, v)) return apply(v.x, v.y);
    std::vector<boost::any> list;
    if (kt::get_param("span", descriptor, list) && list.size() == 2) {
        const int* rows = boost::any_cast<int>(&list[0]);
        const int* cols = boost::any_cast<int>(&list[1]);
        if (rows && cols) return apply(*rows, *cols);
    }
    return false;
}

} // namespace OrvaneWidgets
