#pragma once
// The layer-stack window's effects list: one row per layer in processing order, each mask indented right
// below the image layer that owns it. A row holds a visibility button, the layer's name and an icon of the
// layer's kind. The list only shows the stack and the selection; what a press asks for is handed to the
// window through two callbacks.

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include <functional>
#include <set>
#include <vector>

class wxBitmapButton;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

namespace limnex {

class Layer;
class LayerStack;

class EffectsList : public wxScrolledWindow {
public:
    // The windows of one layer's row. The user-interface library refuses window ids beyond 16 bits, so
    // rows are found by layer id here rather than by window id.
    struct Row {
        int layerId;
        wxPanel* panel;
        wxBitmapButton* visibilityButton;
        wxStaticText* name;
        wxStaticBitmap* icon;
    };

    explicit EffectsList(wxWindow* parent);

    // The bitmaps of the visibility buttons and of the three kinds of layer.
    struct Icons {
        wxBitmap visible, invisible, image, mask, effect;
    };
    void setIcons(const Icons& icons) { m_icons = icons; }
    // Rebuilds every row from the stack; none without one.
    void showStack(const LayerStack* stack);
    // Colours the rows by the selection; with `scroll` also scrolls the list as little as shows the whole of
    // a selected row.
    void showSelection(const std::set<int>& selection, bool scroll);

    const std::vector<Row>& rows() const { return m_rows; }
    const Row* findRow(int layerId) const;

    // A press on a row asks for its layer to be selected, on a later turn of the event loop, as selecting
    // may rebuild the rows. A visibility button asks for its layer's visibility to be toggled at once; the
    // window rebuilds the rows later.
    std::function<void(int layerId)> m_selectionChanged;
    std::function<void(int layerId)> m_visibilityToggled;
    // Delete asks for the selected layer to be removed.
    std::function<void()> m_removeAsked;

    // The list is one stop of the keyboard: its rows and buttons never take the focus; a small window of
    // its own does, which the toolkit's traversal reaches inside a scrolled window as it reaches fields.
    void SetFocus() override;

private:
    // The list keeps its view when its keys take the focus: the selected row is scrolled in by itself.
    bool ShouldScrollToChildOnFocus(wxWindow* child) override { return child != m_keys; }
    // While the list has the keys, a dotted mark just inside the first selected row shows where they act;
    // with no row selected it goes round all the rows, and round the list itself when it has none.
    void OnDraw(wxDC& dc) override;
    void OnRowPaint(wxPaintEvent& event);
    void OnKeysFocus(wxFocusEvent& event);
    // The index in m_rows of the first selected row; -1 for none.
    int firstSelectedRow() const;
    void refreshMark();
    void appendRow(const Layer& layer);
    void scrollIntoView(const wxWindow& row);
    // The layer id of the row a window belongs to; -1 for none.
    int rowLayerId(const wxObject* window) const;
    void OnRowLeftDown(wxMouseEvent& event);
    void OnVisibilityButton(wxCommandEvent& event);
    // Up and Down select the row above or below the selected one, Delete removes the selected layer.
    void OnKeyDown(wxKeyEvent& event);

    std::vector<Row> m_rows;
    std::set<int> m_shownSelection;
    wxWindow* m_keys = nullptr;
    bool m_keysFocused = false;
    Icons m_icons;
};

} // namespace limnex
