#pragma once
// The grid of a parameter panel and the panel's captions in it. The panel runs its captions' `fit` on its
// size events and after its controls change: a caption wraps only when the panel has no room for it on one
// line, and where the room falls short by a little the sliders lend it part of their width. A wrapped
// caption sits at its cell's top, its first line level with the controls of its row.

#include "panels/ParamDescriptorGUI.h"

#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <vector>

namespace OrvaneWidgets {

// A slider gives at most this share of its width (1/N) so that the captions beside it keep to one line.
constexpr int kSliderShareForCaptions = 3;

class PanelCaptions {
public:
    // A label placed in the grid that may wrap; `centred` when it is centred on its row on one line.
    void add(wxStaticText* label, bool centred);
    // Wraps the captions and sizes the sliders of `grid` for a grid at most `room` pixels wide (0: the
    // narrowest layout), then sets how far each wrapped caption drops.
    void fit(wxGridBagSizer& grid, int room);
    // How far the wrapped caption of this grid item sits below its cell's top; negative for any other item.
    int dropOf(const wxSizerItem* item) const;

private:
    struct Caption {
        wxWeakRef<wxStaticText> label;
        // The caption's own text, wrapped again at each new width.
        wxString text;
        wxSize minSize;
        bool centred = false;
        int width = kWidestLabel;
        // The caption's width on one line, measured the first time it is needed.
        int oneLine = 0;
        int drop = 0;
    };
    struct Slider {
        wxWeakRef<wxWindow> window;
        // The slider's own width, lent in part to the captions and taken back.
        int width = 0;
    };

    const Caption* captionOf(const wxSizerItem* item) const;
    Caption* captionOf(const wxSizerItem* item);
    // The slider of a grid item with its own width; null for anything else.
    const Slider* sliderOf(const wxSizerItem* item);
    // Wraps every caption at this width; returns the widest shown caption's width.
    int wrap(wxGridBagSizer& grid, int width);
    // The width the widest shown caption needs on one line.
    int widestOnOneLine(wxGridBagSizer& grid);
    // Narrows every slider by this much, when none loses more than it can spare; false leaves them whole.
    bool narrowSliders(wxGridBagSizer& grid, int by);
    // Sets a wrapped caption's row to the top of its cell, the caption's first line level with the controls.
    void alignWrappedRows(wxGridBagSizer& grid);

    std::vector<Caption> m_captions;
    std::vector<Slider> m_sliders;
};

// The grid of a parameter panel: settles its spanning cells before it measures, and places the rows of
// the wrapped captions of `m_captions`. An empty column (the unit column of a row without a unit) keeps a
// small gap between a field and its slider.
class PanelGrid : public wxGridBagSizer {
public:
    PanelGrid() : wxGridBagSizer(0, 0) { SetEmptyCellSize(wxSize(4, GetEmptyCellSize().y)); }
    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;
    // The panel's captions; labels placed in the grid join them.
    PanelCaptions* m_captions = nullptr;
};

} // namespace OrvaneWidgets
