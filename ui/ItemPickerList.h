#pragma once
// The item picker's list of labelled pictures: the items flow in rows, each caption centred directly under
// its own picture. It offers the part of the list control's interface that the picker's callers use (an
// image list the caller owns, items inserted with a label and an image) and reports a pick as the list
// control does, with wxEVT_LIST_ITEM_SELECTED; a click picks, and so do the arrow keys and Enter.

#include <wx/scrolwin.h>

#include <vector>

class wxImageList;

namespace limnex {

class ItemPickerList : public wxScrolledCanvas {
public:
    ItemPickerList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, const wxString& name = "listCtrl");

    // The pictures of the items; the list does not own them. Only the normal image list is used.
    void SetImageList(wxImageList* images, int which);
    long InsertItem(long index, const wxString& label, int image = -1);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    wxString GetItemText(long item) const;
    // The whole cell of an item, its picture and its caption, in client coordinates.
    bool GetItemRect(long item, wxRect& rect) const;
    wxRect pictureRect(long item) const;
    // The caption as it is drawn: the label, shortened with an ellipsis only when even the whole width of
    // the list cannot hold it.
    wxRect captionRect(long item) const;

private:
    struct Item {
        wxString label;
        int image;
    };

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    wxSize pictureSize() const;
    // The height of every cell, and the width an item needs for its picture and its whole caption.
    int cellHeight() const;
    int cellWidth(long item) const;
    // The cell of an item in the scrolled area, before scrolling.
    wxRect cell(long item) const;
    // Flows the items into rows as wide as the list, each as wide as its caption needs.
    void arrange();
    // The item in the row above or below whose centre is nearest to the item's.
    long verticalNeighbour(long item, int rows) const;
    void updateVirtualSize();
    wxString shownCaption(long item) const;
    void pick(long item);

    std::vector<Item> m_items;
    std::vector<wxRect> m_cells;
    wxImageList* m_images = nullptr;
    long m_current = -1;
};

} // namespace limnex
