#include "panels/ParamDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "panels/Theming.h"
#include "params/DescriptorLookup.h"
#include "params/Descriptors.h"
#include "params/MathTypes.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvSlider.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace OrvaneWidgets {

bool ParamDescriptorGUI::m_bUseCustomControls = false;

ParamDescriptorGUI::ParamDescriptorGUI(const kt::parameter_map_t& descriptor,
                                       change_callback_t changeCallback, button_callback_t buttonCallback,
                                       units_ptr_t units, int alternative)
    : m_descriptor(descriptor), m_changeCallback(changeCallback), m_buttonCallback(buttonCallback),
      m_units(units), m_alternative(alternative) {}

ParamDescriptorGUI::~ParamDescriptorGUI() = default;

OrvParamsPanel* ParamDescriptorGUI::getParentPanel() const {
    return m_creator ? m_creator->m_parentPanel : nullptr;
}

theme_ptr_t ParamDescriptorGUI::getTheme() const {
    return m_creator ? m_creator->m_theme : theme_ptr_t();
}

bool ParamDescriptorGUI::createDelayedGUI() {
    const bool delayed = m_delayedGUI;
    m_delayedGUI = false;
    return delayed;
}

void ParamDescriptorGUI::createGUI(wxWindow*, wxGridBagSizer*, const ParamDescriptorGUIStyle&, int, int,
                                   bool) {}

std::string ParamDescriptorGUI::getBind() const {
    std::string bind;
    kt::get_param("bind", m_descriptor, bind);
    return bind;
}

void ParamDescriptorGUI::changed() {
    // A control without a change callback has nobody to tell; reporting would throw out of an event handler.
    if (m_changeCallback) m_changeCallback(getBind());
}

int consistentFlags(wxSizer* sizer, int flags) {
    if (auto* box = dynamic_cast<wxBoxSizer*>(sizer)) {
        const bool vertical = box->GetOrientation() == wxVERTICAL;
        // Alignment along the box's own direction has no effect, nor across it when the item expands.
        flags &= vertical ? ~(wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL)
                          : ~(wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL);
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

template <class Item>
wxSizerItem* addItemToGrid(wxGridBagSizer* sizer, Item* item, int row, int column, const wxGBSpan& span,
                           int flags, int border) {
    if (!sizer || !item) return nullptr;
    int c = std::max(column, 0);
    while (sizer->CheckForIntersection(wxGBPosition(row, c), span))
        ++c;
    return sizer->Add(item, wxGBPosition(row, c), span, consistentFlags(sizer, flags), border);
}

} // namespace

wxSizerItem* addToGrid(wxGridBagSizer* sizer, wxWindow* window, int row, int column, const wxGBSpan& span,
                       int flags, int border) {
    return addItemToGrid(sizer, window, row, column, span, flags, border);
}

wxSize SpanningCell::CalcMin() {
    wxSize size = wxBoxSizer::CalcMin();
    if (!m_askWidth) size.x = 0;
    return size;
}

namespace {
// A caption's own text, kept on the label so that it can be wrapped again at another width.
struct CaptionText : wxClientData {
    CaptionText(const wxString& text, const wxSize& minSize, bool centred)
        : m_text(text), m_minSize(minSize), m_centred(centred) {}
    wxString m_text;
    wxSize m_minSize;
    // Whether the caption is centred on its row while it takes one line.
    bool m_centred;
    int m_width = kWidestLabel;
    // The caption's width on one line, measured the first time it is needed.
    int m_oneLine = 0;
    // How far a caption of more than one line sits below its cell's top, so that its first line is level
    // with the controls.
    int m_drop = 0;
};

// A slider's own width, kept so that it can lend part of it to the captions and take it back.
struct SliderWidth : wxClientData {
    explicit SliderWidth(int width) : m_width(width) {}
    int m_width;
};

bool takesLines(const wxStaticText* label) {
    return label->GetLabel().Find('\n') != wxNOT_FOUND;
}

CaptionText* captionOf(wxSizerItem* item, wxStaticText** label = nullptr) {
    auto* text = dynamic_cast<wxStaticText*>(item->GetWindow());
    if (label) *label = text;
    return text ? dynamic_cast<CaptionText*>(text->GetClientObject()) : nullptr;
}

// The slider of a grid item with its own width; null for anything else.
SliderWidth* sliderOf(wxSizerItem* item) {
    wxWindow* window = item->GetWindow();
    if (!window || !(dynamic_cast<OrvSlider*>(window) || dynamic_cast<wxSlider*>(window))) return nullptr;
    if (auto* width = dynamic_cast<SliderWidth*>(window->GetClientObject())) return width;
    if (window->GetClientObject() || window->GetMinSize().x <= 0) return nullptr;
    auto* width = new SliderWidth(window->GetMinSize().x);
    window->SetClientObject(width);
    return width;
}

void setMinWidth(wxWindow* window, int width) {
    if (window->GetMinSize().x != width) window->SetMinSize(wxSize(width, window->GetMinSize().y));
}
} // namespace

int PanelGrid::wrapCaptions(int width) {
    int widest = 0;
    for (wxSizerItem* item : GetChildren()) {
        wxStaticText* label = nullptr;
        CaptionText* caption = captionOf(item, &label);
        if (!caption) continue;
        if (caption->m_width != width) {
            caption->m_width = width;
            label->SetLabel(caption->m_text);
            label->Wrap(width);
        }
        if (item->IsShown()) widest = std::max(widest, label->GetBestSize().x);
    }
    return widest;
}

int PanelGrid::widestCaption() {
    int widest = 0;
    for (wxSizerItem* item : GetChildren()) {
        wxStaticText* label = nullptr;
        CaptionText* caption = captionOf(item, &label);
        if (!caption || !item->IsShown()) continue;
        if (caption->m_oneLine == 0) {
            label->SetLabel(caption->m_text);
            caption->m_oneLine = label->GetBestSize().x;
            caption->m_width = -1;
        }
        widest = std::max(widest, caption->m_oneLine);
    }
    return widest;
}

bool PanelGrid::narrowSliders(int by) {
    std::vector<std::pair<wxWindow*, int>> sliders;
    bool fits = by > 0;
    for (wxSizerItem* item : GetChildren()) {
        SliderWidth* slider = sliderOf(item);
        if (!slider) continue;
        sliders.emplace_back(item->GetWindow(), slider->m_width);
        if (item->IsShown() && by > slider->m_width / kSliderShareForCaptions) fits = false;
    }
    for (const auto& [window, width] : sliders)
        setMinWidth(window, fits ? width - by : width);
    return fits && !sliders.empty();
}

wxSize PanelGrid::CalcMin() {
    if (!m_room) {
        alignWrappedRows();
        return measure();
    }
    // The narrowest layout wraps captions at the fixed width, every slider at its own width; room the
    // window leaves beside it goes to the label column, so a caption wraps only when the panel cannot show
    // it on one line. Where that room falls short by a little, the sliders lend it.
    const int oneLine = widestCaption();
    narrowSliders(0);
    const int widest = wrapCaptions(kWidestLabel);
    wxSize narrowest = measure();
    int spare = m_room() - narrowest.x;
    const int missing = oneLine - widest - std::max(spare, 0);
    if (missing > 0 && spare >= 0 && narrowSliders(missing)) {
        narrowest = measure();
        spare = m_room() - narrowest.x;
    }
    // No caption grows past the label column's width by more than the spare room.
    wrapCaptions(spare > 0 ? widest + spare : kWidestLabel);
    alignWrappedRows();
    return measure();
}

namespace {
// The grid items of this row that take no other row, but this one.
template <class Visit> void forRowItems(wxGridBagSizer& grid, wxSizerItem* except, int row, Visit visit) {
    for (wxSizerItem* item : grid.GetChildren()) {
        auto* cell = static_cast<wxGBSizerItem*>(item);
        if (item != except && item->IsShown() && cell->GetPos().GetRow() == row &&
            cell->GetSpan().GetRowspan() == 1)
            visit(item);
    }
}

int rowOf(wxSizerItem* item) {
    return static_cast<wxGBSizerItem*>(item)->GetPos().GetRow();
}
} // namespace

void PanelGrid::alignWrappedRows() {
    for (wxSizerItem* item : GetChildren()) {
        wxStaticText* label = nullptr;
        CaptionText* caption = captionOf(item, &label);
        if (!caption) continue;
        if (caption->m_drop) label->SetMinSize(caption->m_minSize);
        caption->m_drop = 0;
        const bool wrapped = takesLines(label);
        if (caption->m_centred)
            item->SetFlag((item->GetFlag() & ~wxALIGN_CENTER_VERTICAL) |
                          (wrapped ? 0 : wxALIGN_CENTER_VERTICAL));
        if (!wrapped || !item->IsShown()) continue;
        // The caption drops by what centres its first line on the tallest control of the row; its cell
        // keeps room for the drop.
        int controls = 0;
        forRowItems(*this, item, rowOf(item),
                    [&](wxSizerItem* other) { controls = std::max(controls, other->CalcMin().y); });
        const int top = (item->GetFlag() & wxTOP) ? item->GetBorder() : 0;
        caption->m_drop = std::max(0, (controls - label->GetCharHeight()) / 2 - top);
        if (caption->m_drop > 0) label->SetMinSize(wxSize(-1, label->GetBestSize().y + caption->m_drop));
    }
}

void PanelGrid::RepositionChildren(const wxSize& minSize) {
    wxGridBagSizer::RepositionChildren(minSize);
    // Beside a wrapped caption the row's controls sit at its top, level with the caption's first line, not
    // centred on its lines.
    for (wxSizerItem* item : GetChildren()) {
        wxStaticText* label = nullptr;
        CaptionText* caption = captionOf(item, &label);
        if (!caption || !takesLines(label) || !item->IsShown()) continue;
        const int top = item->GetPosition().y;
        forRowItems(*this, item, rowOf(item), [&](wxSizerItem* other) {
            if (other->GetPosition().y > top)
                other->SetDimension(wxPoint(other->GetPosition().x, top), other->GetSize());
        });
        if (caption->m_drop) {
            const wxRect rect = label->GetRect();
            label->SetSize(rect.x, rect.y + caption->m_drop, rect.width, rect.height - caption->m_drop);
        }
    }
}

wxSize PanelGrid::measure() {
    // Only a cell that expands can take its width from the columns it spans.
    std::vector<std::pair<wxGBSizerItem*, SpanningCell*>> cells;
    for (wxSizerItem* item : GetChildren()) {
        auto* cell = dynamic_cast<SpanningCell*>(item->GetSizer());
        if (!cell || !(item->GetFlag() & wxEXPAND)) continue;
        cell->m_askWidth = false;
        cells.emplace_back(static_cast<wxGBSizerItem*>(item), cell);
    }
    if (cells.empty()) return wxGridBagSizer::CalcMin();
    // The columns as the other items make them; a cell that finds room there asks for nothing.
    wxGridBagSizer::CalcMin();
    const wxArrayInt widths = m_colWidths;
    for (const auto& [item, cell] : cells) {
        if (!item->IsShown()) continue;
        int endRow = 0, endColumn = 0;
        item->GetEndPos(endRow, endColumn);
        int room = GetHGap() * (endColumn - item->GetPos().GetCol());
        for (int column = item->GetPos().GetCol(); column <= endColumn && column < int(widths.size());
             ++column)
            room += widths[column];
        cell->m_askWidth = true;
        const int needed = item->CalcMin().x;
        cell->m_askWidth = needed > room;
    }
    return wxGridBagSizer::CalcMin();
}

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
    auto* label = new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), size,
                                   alignRight ? wxALIGN_RIGHT : 0, "staticText");
    label->SetToolTip(wxString(tooltip));
    if (place) {
        const int itemFlags = (centre ? wxALIGN_CENTER : 0) | (alignRight ? wxALIGN_RIGHT : 0) | flags;
        if (size.x < 0) {
            label->SetClientObject(new CaptionText(label->GetLabel(), label->GetMinSize(),
                                                   (itemFlags & wxALIGN_CENTER_VERTICAL) != 0));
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
const bool g_toolkitSizeReaderInstalled = (kt::setDescriptorSizeReader(&readToolkitSize), true);
} // namespace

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
    const long textStyle = size.y > 45 ? wxTE_MULTILINE : (wxTE_RIGHT | wxTE_PROCESS_ENTER);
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

const std::vector<kt::parameter_map_t>& getSubDescriptors(const kt::parameter_map_t& descriptor,
                                                          std::vector<kt::parameter_map_t>& scratch) {
    const kt::ParameterMapVector view = kt::getParameterSubDefinitions(descriptor);
    if (view.isMapVector()) return view;
    if (view.isAnyVector()) {
        scratch.clear();
        for (int i = 0; i < view.size(); ++i) {
            const kt::parameter_map_t& map = view[i];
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
        wxLogNull quiet;
        if (image.LoadFile(path, wxBITMAP_TYPE_ANY)) return wxBitmap(image);
    }
    return wxArtProvider::GetBitmap(stock, wxART_BUTTON);
}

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
