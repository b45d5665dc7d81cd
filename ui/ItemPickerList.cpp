/*
 * Lays out, draws and lets the user pick labelled pictures in a vertically scrolling canvas.
 * Inserting an item, setting the image list or resizing recomputes one rectangle per item in
 * unscrolled coordinates. Painting and key navigation use those rectangles directly, while mouse
 * hits and the public rectangle queries shift them by the scroll position. A click or a confirming
 * key ends in one method that marks the item as current and sends the selection event.
 */
#include "ui/ItemPickerList.h"

#include "widgets/wxHelpers.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listbase.h>

#include <algorithm>
#include <cstdlib>

namespace limnex {

namespace {
// Room around a picture, and between a picture and its caption.
constexpr int kPad = 6;
constexpr int kCaptionGap = 2;
} // namespace

ItemPickerList::ItemPickerList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               const wxString& name)
    : wxScrolledCanvas(parent, id, pos, size, wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE, name) {
    // The buffered paint DC needs this style: OnPaint clears the whole background itself, so the
    // system must not erase it first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ItemPickerList::OnPaint, this);
    Bind(wxEVT_SIZE, &ItemPickerList::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ItemPickerList::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &ItemPickerList::OnKeyDown, this);
}

void ItemPickerList::SetImageList(wxImageList* images, int which) {
    if (which != wxIMAGE_LIST_NORMAL) return;
    m_images = images;
    // Cells take their size from the first picture, so a new image list moves every cell. A
    // picture added to the list afterwards is measured at the next insertion or resize.
    updateVirtualSize();
}

long ItemPickerList::InsertItem(long index, const wxString& label, int image) {
    // An index outside the list is moved to its nearest end: with three items, 10 inserts at 3 and
    // -1 at 0. The place really used is returned.
    const long at = std::clamp(index, 0L, static_cast<long>(m_items.size()));
    m_items.insert(m_items.begin() + at, Item{label, image});
    updateVirtualSize();
    return at;
}

wxString ItemPickerList::GetItemText(long item) const {
    return item >= 0 && item < GetItemCount() ? m_items[size_t(item)].label : wxString();
}

// The first picture stands for all of them. An image list that is still empty gives its nominal
// size, and no image list gives no picture room at all.
wxSize ItemPickerList::pictureSize() const {
    if (!m_images) return wxSize(0, 0);
    if (m_images->GetImageCount() > 0) return kt::wx::getLogicalSize(m_images->GetBitmap(0));
    return m_images->GetSize();
}

int ItemPickerList::cellHeight() const {
    return kPad + pictureSize().y + kCaptionGap + GetCharHeight() + kPad;
}

int ItemPickerList::cellWidth(long item) const {
    const int caption = GetTextExtent(GetItemText(item)).x + 4;
    // The 4 added to the caption is taken off again when captions are shortened, so a caption
    // loses text only when the cell hits the cap. A 96-wide picture with a 120-wide caption needs
    // 124 + 12 = 136.
    return std::min(std::max(pictureSize().x, caption) + 2 * kPad, std::max(1, GetClientSize().x - kPad));
}

// Fills rows from left to right. In a client width of 300 the room is 294, so cells of 108 go two
// to a row (a third would reach 324); with 216 as the widest row, every cell then moves right by
// 42.
void ItemPickerList::arrange() {
    const int room = GetClientSize().x - kPad;
    const int height = cellHeight();
    m_cells.assign(m_items.size(), wxRect());
    int widest = 0, top = kPad / 2;
    for (size_t first = 0; first < m_items.size();) {
        // As many items as the row has room for, one at least.
        int left = 0;
        size_t i = first;
        do {
            m_cells[i] = wxRect(left, top, cellWidth(long(i)), height);
            left += m_cells[i].width;
        } while (++i < m_items.size() && left + cellWidth(long(i)) <= room);
        widest = std::max(widest, left);
        top += height;
        first = i;
    }
    // The rows start under each other, centred together across the window.
    const int indent = std::max(0, (GetClientSize().x - widest) / 2);
    for (wxRect& c : m_cells)
        c.x += indent;
}

wxRect ItemPickerList::cell(long item) const {
    return item >= 0 && size_t(item) < m_cells.size() ? m_cells[size_t(item)] : wxRect();
}

bool ItemPickerList::GetItemRect(long item, wxRect& rect) const {
    if (item < 0 || item >= GetItemCount()) return false;
    rect = cell(item);
    // Cells are kept unscrolled; this turns the position into client coordinates, the ones mouse
    // events use.
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    return true;
}

wxRect ItemPickerList::pictureRect(long item) const {
    wxRect rect;
    if (!GetItemRect(item, rect)) return wxRect();
    return wxRect(rect.GetPosition() + wxPoint((rect.width - pictureSize().x) / 2, kPad), pictureSize());
}

wxRect ItemPickerList::captionRect(long item) const {
    wxRect rect;
    if (!GetItemRect(item, rect)) return wxRect();
    const wxRect picture = pictureRect(item);
    const int width = GetTextExtent(shownCaption(item)).x;
    return wxRect(rect.x + (rect.width - width) / 2, picture.GetBottom() + 1 + kCaptionGap, width,
                  GetCharHeight());
}

wxString ItemPickerList::shownCaption(long item) const {
    wxClientDC dc(const_cast<ItemPickerList*>(this));
    dc.SetFont(GetFont());
    return wxControl::Ellipsize(GetItemText(item), dc, wxELLIPSIZE_END, cell(item).width - 4);
}

void ItemPickerList::updateVirtualSize() {
    arrange();
    const int bottom = m_cells.empty() ? 0 : m_cells.back().GetBottom() + 1;
    SetVirtualSize(wxSize(-1, bottom + kPad));
    // The horizontal rate of 0 leaves only vertical scrolling. A step is a quarter of a cell, and
    // at least 1 so that the rate never becomes zero.
    SetScrollRate(0, std::max(1, cellHeight() / 4));
    Refresh();
}

void ItemPickerList::OnSize(wxSizeEvent& event) {
    event.Skip();
    updateVirtualSize();
}

void ItemPickerList::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so the unscrolled cells can be drawn as they are.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    for (long i = 0; i < GetItemCount(); ++i) {
        const wxRect area = cell(i);
        if (i == m_current) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(GetBackgroundColour().ChangeLightness(130)));
            dc.DrawRectangle(area);
        }
        const wxPoint picture = area.GetPosition() + wxPoint((area.width - pictureSize().x) / 2, kPad);
        const Item& item = m_items[size_t(i)];
        // An item with image -1, or an index the image list does not have, is drawn with its
        // caption alone.
        if (m_images && item.image >= 0 && item.image < m_images->GetImageCount())
            dc.DrawBitmap(m_images->GetBitmap(item.image), picture, true);
        const wxString label = wxControl::Ellipsize(item.label, dc, wxELLIPSIZE_END, area.width - 4);
        const int width = dc.GetTextExtent(label).x;
        dc.DrawText(label, area.x + (area.width - width) / 2, picture.y + pictureSize().y + kCaptionGap);
    }
}

void ItemPickerList::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    SetFocus();
    for (long i = 0; i < GetItemCount(); ++i) {
        wxRect rect;
        if (GetItemRect(i, rect) && rect.Contains(event.GetPosition())) {
            pick(i);
            return;
        }
    }
}

// Cells share one height, so the wanted row lies exactly that many heights away. Among its cells
// the nearest centre wins, the leftmost on a tie; with no such row the item itself comes back and
// the highlight stays.
long ItemPickerList::verticalNeighbour(long item, int rows) const {
    const wxRect from = cell(item);
    const int row = from.y + rows * from.height;
    long best = item;
    int distance = 0;
    for (long i = 0; i < GetItemCount(); ++i) {
        const wxRect c = cell(i);
        if (c.y != row) continue;
        const int d = std::abs(c.x + c.width / 2 - (from.x + from.width / 2));
        if (best == item || d < distance) best = i, distance = d;
    }
    return best;
}

void ItemPickerList::OnKeyDown(wxKeyEvent& event) {
    const long count = GetItemCount();
    if (count == 0) {
        event.Skip();
        return;
    }
    long next = m_current < 0 ? 0 : m_current;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        next = std::max(0L, next - 1);
        break;
    case WXK_RIGHT:
        // With nothing current, next is already 0, so the first press of Right lands on the first
        // item instead of skipping it.
        next = std::min(count - 1, next + (m_current < 0 ? 0 : 1));
        break;
    case WXK_UP:
        next = verticalNeighbour(next, -1);
        break;
    case WXK_DOWN:
        next = verticalNeighbour(next, 1);
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        if (m_current >= 0) pick(m_current);
        return;
    default:
        event.Skip();
        return;
    }
    // The arrows only move the highlight; the selection event waits for a confirming key or a
    // click.
    m_current = next;
    Refresh();
}

// The current item is set before the event goes out, because the handler runs inside this call and
// may close the window that holds the list. Picking the current item again sends the event again.
void ItemPickerList::pick(long item) {
    m_current = item;
    Refresh();
    wxListEvent picked(wxEVT_LIST_ITEM_SELECTED, GetId());
    picked.SetEventObject(this);
    picked.SetIndex(item);
    picked.m_item.SetId(item);
    picked.m_item.SetText(GetItemText(item));
    ProcessWindowEvent(picked);
}

} // namespace limnex
