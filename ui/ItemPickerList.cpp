#include "ui/ItemPickerList.h"

#include "widgets/wxHelpers.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/listbase.h>

#include <algorithm>

namespace limnex {

namespace {
// Room around a picture, and between a picture and its caption.
constexpr int kPad = 6;
constexpr int kCaptionGap = 2;
} // namespace

ItemPickerList::ItemPickerList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               const wxString& name)
    : wxScrolledCanvas(parent, id, pos, size, wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE, name) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ItemPickerList::OnPaint, this);
    Bind(wxEVT_SIZE, &ItemPickerList::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ItemPickerList::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &ItemPickerList::OnKeyDown, this);
}

void ItemPickerList::SetImageList(wxImageList* images, int which) {
    if (which != wxIMAGE_LIST_NORMAL) return;
    m_images = images;
    updateVirtualSize();
}

long ItemPickerList::InsertItem(long index, const wxString& label, int image) {
    const long at = std::clamp(index, 0L, static_cast<long>(m_items.size()));
    m_items.insert(m_items.begin() + at, Item{label, image});
    updateVirtualSize();
    return at;
}

wxString ItemPickerList::GetItemText(long item) const {
    return item >= 0 && item < GetItemCount() ? m_items[size_t(item)].label : wxString();
}

wxSize ItemPickerList::pictureSize() const {
    if (!m_images) return wxSize(0, 0);
    if (m_images->GetImageCount() > 0) return kt::wx::getLogicalSize(m_images->GetBitmap(0));
    return m_images->GetSize();
}

wxSize ItemPickerList::cellSize() const {
    const wxSize picture = pictureSize();
    return wxSize(picture.x + 2 * kPad, kPad + picture.y + kCaptionGap + GetCharHeight() + kPad);
}

int ItemPickerList::columns() const {
    return std::max(1, (GetClientSize().x - kPad) / cellSize().x);
}

wxRect ItemPickerList::cell(long item) const {
    const wxSize c = cellSize();
    const int n = columns();
    // The rows are centred across the window.
    const int left = std::max(0, (GetClientSize().x - n * c.x) / 2);
    return wxRect(left + int(item % n) * c.x, kPad / 2 + int(item / n) * c.y, c.x, c.y);
}

bool ItemPickerList::GetItemRect(long item, wxRect& rect) const {
    if (item < 0 || item >= GetItemCount()) return false;
    rect = cell(item);
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    return true;
}

wxRect ItemPickerList::pictureRect(long item) const {
    wxRect rect;
    if (!GetItemRect(item, rect)) return wxRect();
    return wxRect(rect.GetPosition() + wxPoint(kPad, kPad), pictureSize());
}

wxRect ItemPickerList::captionRect(long item) const {
    const wxRect picture = pictureRect(item);
    if (picture.IsEmpty()) return wxRect();
    const int width = std::min(GetTextExtent(GetItemText(item)).x, cellSize().x - 4);
    return wxRect(picture.x + (picture.width - width) / 2, picture.GetBottom() + 1 + kCaptionGap, width,
                  GetCharHeight());
}

void ItemPickerList::updateVirtualSize() {
    const wxSize c = cellSize();
    const int rows = (GetItemCount() + columns() - 1) / columns();
    SetVirtualSize(wxSize(-1, rows * c.y + kPad));
    SetScrollRate(0, std::max(1, c.y / 4));
    Refresh();
}

void ItemPickerList::OnSize(wxSizeEvent& event) {
    event.Skip();
    updateVirtualSize();
}

void ItemPickerList::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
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
        const wxPoint picture = area.GetPosition() + wxPoint(kPad, kPad);
        const Item& item = m_items[size_t(i)];
        if (m_images && item.image >= 0 && item.image < m_images->GetImageCount())
            dc.DrawBitmap(m_images->GetBitmap(item.image), picture, true);
        const wxString label = wxControl::Ellipsize(item.label, dc, wxELLIPSIZE_END, area.width - 4);
        const int width = dc.GetTextExtent(label).x;
        dc.DrawText(label, picture.x + (pictureSize().x - width) / 2, picture.y + pictureSize().y + kCaptionGap);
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

void ItemPickerList::OnKeyDown(wxKeyEvent& event) {
    const long count = GetItemCount();
    if (count == 0) {
        event.Skip();
        return;
    }
    const long n = columns();
    long next = m_current < 0 ? 0 : m_current;
    switch (event.GetKeyCode()) {
        case WXK_LEFT: next = std::max(0L, next - 1); break;
        case WXK_RIGHT: next = std::min(count - 1, next + (m_current < 0 ? 0 : 1)); break;
        case WXK_UP: next = next - n >= 0 ? next - n : next; break;
        case WXK_DOWN: next = next + n < count ? next + n : next; break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_SPACE:
            if (m_current >= 0) pick(m_current);
            return;
        default: event.Skip(); return;
    }
    m_current = next;
    Refresh();
}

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
