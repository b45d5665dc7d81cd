#include "panels/PanelGrid.h"

#include "widgets/OrvSlider.h"

#include <wx/slider.h>

#include <algorithm>
#include <utility>

namespace OrvaneWidgets {

namespace {

bool takesLines(const wxStaticText* label) {
    return label->GetLabel().Find('\n') != wxNOT_FOUND;
}

void setMinWidth(wxWindow* window, int width) {
    if (window->GetMinSize().x != width) window->SetMinSize(wxSize(width, window->GetMinSize().y));
}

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

void PanelCaptions::add(wxStaticText* label, bool centred) {
    m_captions.erase(std::remove_if(m_captions.begin(), m_captions.end(),
                                    [](const Caption& caption) { return !caption.label; }),
                     m_captions.end());
    Caption caption;
    caption.label = label;
    caption.text = label->GetLabel();
    caption.minSize = label->GetMinSize();
    caption.centred = centred;
    m_captions.push_back(caption);
}

const PanelCaptions::Caption* PanelCaptions::captionOf(const wxSizerItem* item) const {
    const wxWindow* window = item->GetWindow();
    if (!window) return nullptr;
    for (const Caption& caption : m_captions)
        if (caption.label && caption.label.get() == window) return &caption;
    return nullptr;
}

PanelCaptions::Caption* PanelCaptions::captionOf(const wxSizerItem* item) {
    return const_cast<Caption*>(static_cast<const PanelCaptions*>(this)->captionOf(item));
}

const PanelCaptions::Slider* PanelCaptions::sliderOf(const wxSizerItem* item) {
    wxWindow* window = item->GetWindow();
    if (!window || !(dynamic_cast<OrvSlider*>(window) || dynamic_cast<wxSlider*>(window))) return nullptr;
    for (const Slider& slider : m_sliders)
        if (slider.window && slider.window.get() == window) return &slider;
    if (window->GetMinSize().x <= 0) return nullptr;
    m_sliders.erase(std::remove_if(m_sliders.begin(), m_sliders.end(),
                                   [](const Slider& slider) { return !slider.window; }),
                    m_sliders.end());
    Slider slider;
    slider.window = window;
    slider.width = window->GetMinSize().x;
    m_sliders.push_back(slider);
    return &m_sliders.back();
}

int PanelCaptions::dropOf(const wxSizerItem* item) const {
    const Caption* caption = captionOf(item);
    if (!caption || !takesLines(caption->label.get()) || !item->IsShown()) return -1;
    return caption->drop;
}

void PanelCaptions::fit(wxGridBagSizer& grid, int room) {
    // The narrowest layout wraps captions at the fixed width, every slider at its own width; room the
    // window leaves beside it goes to the label column, so a caption wraps only when the panel cannot show
    // it on one line. Where that room falls short by a little, the sliders lend it.
    const int oneLine = widestOnOneLine(grid);
    narrowSliders(grid, 0);
    const int widest = wrap(grid, kWidestLabel);
    wxSize narrowest = grid.CalcMin();
    int spare = room - narrowest.x;
    const int missing = oneLine - widest - std::max(spare, 0);
    if (missing > 0 && spare >= 0 && narrowSliders(grid, missing)) {
        narrowest = grid.CalcMin();
        spare = room - narrowest.x;
    }
    // No caption grows past the label column's width by more than the spare room.
    wrap(grid, spare > 0 ? widest + spare : kWidestLabel);
    alignWrappedRows(grid);
}

int PanelCaptions::wrap(wxGridBagSizer& grid, int width) {
    int widest = 0;
    for (wxSizerItem* item : grid.GetChildren()) {
        Caption* caption = captionOf(item);
        if (!caption) continue;
        wxStaticText* label = caption->label.get();
        if (caption->width != width) {
            caption->width = width;
            label->SetLabel(caption->text);
            label->Wrap(width);
        }
        if (item->IsShown()) widest = std::max(widest, label->GetBestSize().x);
    }
    return widest;
}

int PanelCaptions::widestOnOneLine(wxGridBagSizer& grid) {
    int widest = 0;
    for (wxSizerItem* item : grid.GetChildren()) {
        Caption* caption = captionOf(item);
        if (!caption || !item->IsShown()) continue;
        if (caption->oneLine == 0) {
            caption->label->SetLabel(caption->text);
            caption->oneLine = caption->label->GetBestSize().x;
            caption->width = -1;
        }
        widest = std::max(widest, caption->oneLine);
    }
    return widest;
}

bool PanelCaptions::narrowSliders(wxGridBagSizer& grid, int by) {
    std::vector<std::pair<wxWindow*, int>> sliders;
    bool fits = by > 0;
    for (wxSizerItem* item : grid.GetChildren()) {
        const Slider* slider = sliderOf(item);
        if (!slider) continue;
        sliders.emplace_back(item->GetWindow(), slider->width);
        if (item->IsShown() && by > slider->width / kSliderShareForCaptions) fits = false;
    }
    for (const auto& [window, width] : sliders)
        setMinWidth(window, fits ? width - by : width);
    return fits && !sliders.empty();
}

void PanelCaptions::alignWrappedRows(wxGridBagSizer& grid) {
    for (wxSizerItem* item : grid.GetChildren()) {
        Caption* caption = captionOf(item);
        if (!caption) continue;
        wxStaticText* label = caption->label.get();
        if (caption->drop) label->SetMinSize(caption->minSize);
        caption->drop = 0;
        const bool wrapped = takesLines(label);
        if (caption->centred)
            item->SetFlag((item->GetFlag() & ~wxALIGN_CENTER_VERTICAL) |
                          (wrapped ? 0 : wxALIGN_CENTER_VERTICAL));
        if (!wrapped || !item->IsShown()) continue;
        // The caption drops by what centres its first line on the tallest control of the row; its cell
        // keeps room for the drop.
        int controls = 0;
        forRowItems(grid, item, rowOf(item),
                    [&](wxSizerItem* other) { controls = std::max(controls, other->CalcMin().y); });
        const int top = (item->GetFlag() & wxTOP) ? item->GetBorder() : 0;
        caption->drop = std::max(0, (controls - label->GetCharHeight()) / 2 - top);
        if (caption->drop > 0) label->SetMinSize(wxSize(-1, label->GetBestSize().y + caption->drop));
    }
}

wxSize PanelGrid::CalcMin() {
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

void PanelGrid::RepositionChildren(const wxSize& minSize) {
    wxGridBagSizer::RepositionChildren(minSize);
    if (!m_captions) return;
    // Beside a wrapped caption the row's controls sit at its top, level with the caption's first line, not
    // centred on its lines.
    for (wxSizerItem* item : GetChildren()) {
        const int drop = m_captions->dropOf(item);
        if (drop < 0) continue;
        const int top = item->GetPosition().y;
        forRowItems(*this, item, rowOf(item), [&](wxSizerItem* other) {
            if (other->GetPosition().y > top)
                other->SetDimension(wxPoint(other->GetPosition().x, top), other->GetSize());
        });
        if (drop) {
            wxWindow* label = item->GetWindow();
            const wxRect rect = label->GetRect();
            label->SetSize(rect.x, rect.y + drop, rect.width, rect.height - drop);
        }
    }
}

} // namespace OrvaneWidgets
