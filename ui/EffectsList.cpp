#include "ui/EffectsList.h"

#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "widgets/wxHelpers.h"

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <boost/shared_ptr.hpp>

namespace limnex {

namespace {

const wxColour kRowColour(160, 160, 160);
const wxColour kSelectedRowColour(140, 180, 220);
// The rows' greys are the list's own, whatever the desktop's colours, so their text colour is too.
const wxColour kRowText(0, 0, 0);
// The least a layer's name keeps of its row: room for its first letters and the ellipsis.
constexpr int kNarrowestName = 40;

} // namespace

EffectsList::EffectsList(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxFULL_REPAINT_ON_RESIZE, "effectsList") {
    SetScrollRate(5, 5);
    SetMinSize(wxSize(390, 200));
    SetSizer(new wxBoxSizer(wxVERTICAL));
    SetBackgroundColour(kRowColour);
    SetForegroundColour(kRowText);
    m_keys = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE,
                          "effectsListKeys");
    m_keys->SetBackgroundColour(kRowColour);
    m_keys->Bind(wxEVT_KEY_DOWN, &EffectsList::OnKeyDown, this);
    m_keys->Bind(wxEVT_SET_FOCUS, &EffectsList::OnKeysFocus, this);
    m_keys->Bind(wxEVT_KILL_FOCUS, &EffectsList::OnKeysFocus, this);
}

void EffectsList::SetFocus() {
    m_keys->SetFocus();
}

void EffectsList::showStack(const LayerStack* stack) {
    GetSizer()->Clear(true);
    m_rows.clear();
    if (stack) {
        std::set<boost::shared_ptr<Layer>> shown;
        for (int i = 0; i < stack->getLayerCount(); ++i) {
            const boost::shared_ptr<Layer> layer = stack->getLayer(i);
            if (!layer || !shown.insert(layer).second) continue;
            appendRow(*layer);
            for (const auto& child : layer->getChildren()) {
                shown.insert(child);
                appendRow(*child);
            }
        }
    }
    FitInside();
    // The mark goes round the rows, or round the list itself while it has none.
    if (m_keysFocused) Refresh();
}

void EffectsList::appendRow(const Layer& layer) {
    // A row drawn whole on each resize keeps the focus mark at its edges.
    auto* row = new kt::wx::ShowingPanel(this, 0x00680000 | wxFULL_REPAINT_ON_RESIZE);
    row->SetBackgroundColour(kRowColour);
    row->SetForegroundColour(kRowText);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* button = new wxBitmapButton(row, wxID_ANY, layer.visible() ? m_icons.visible : m_icons.invisible,
                                      wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    button->SetCanFocus(false);
    sizer->Add(button, 0, wxALL, 3);
    if (layer.getParent()) sizer->Add(15, -1, 0, 0, 0);
    // A long name is cut with an ellipsis to the room the row has: it never widens the rows past the list.
    auto* name = new wxStaticText(row, wxID_ANY, wxString::FromUTF8(layer.getName()), wxDefaultPosition,
                                  wxDefaultSize, wxST_ELLIPSIZE_END);
    name->SetMinSize(wxSize(kNarrowestName, -1));
    sizer->Add(name, 1, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    const wxBitmap& kind = layer.canHaveChildren() ? m_icons.image
                           : layer.isMask()        ? m_icons.mask
                                                   : m_icons.effect;
    auto* icon = new wxStaticBitmap(row, wxID_ANY, kind);
    sizer->Add(icon, 0, wxALL, 3);
    for (wxWindow* w :
         {static_cast<wxWindow*>(row), static_cast<wxWindow*>(name), static_cast<wxWindow*>(icon)})
        w->Bind(wxEVT_LEFT_DOWN, &EffectsList::OnRowLeftDown, this);
    button->Bind(wxEVT_BUTTON, &EffectsList::OnVisibilityButton, this);
    row->Bind(wxEVT_PAINT, &EffectsList::OnRowPaint, this);
    row->SetSizer(sizer);
    GetSizer()->Add(row, 0, wxEXPAND, 0);
    m_rows.push_back(Row{layer.getId(), row, button, name, icon});
}

const EffectsList::Row* EffectsList::findRow(int layerId) const {
    for (const Row& row : m_rows)
        if (row.layerId == layerId) return &row;
    return nullptr;
}

int EffectsList::rowLayerId(const wxObject* window) const {
    for (const Row& row : m_rows)
        if (window == row.panel || window == row.visibilityButton || window == row.name || window == row.icon)
            return row.layerId;
    return -1;
}

void EffectsList::showSelection(const std::set<int>& selection, bool scroll) {
    m_shownSelection = selection;
    for (const Row& entry : m_rows) {
        wxPanel* row = entry.panel;
        const bool selected = selection.count(entry.layerId) != 0;
        row->SetBackgroundColour(selected ? kSelectedRowColour : kRowColour);
        if (selected && scroll) scrollIntoView(*row);
        for (wxWindow* child : row->GetChildren())
            child->SetBackgroundColour(row->GetBackgroundColour());
        row->Refresh();
    }
}

int EffectsList::firstSelectedRow() const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_shownSelection.count(m_rows[i].layerId)) return int(i);
    return -1;
}

void EffectsList::OnKeysFocus(wxFocusEvent& event) {
    event.Skip();
    m_keysFocused = event.GetEventType() == wxEVT_SET_FOCUS;
    refreshMark();
}

void EffectsList::refreshMark() {
    Refresh();
    for (const Row& row : m_rows)
        row.panel->Refresh();
}

// The mark is black as the rows' text is, on the list's own greys.
void EffectsList::OnRowPaint(wxPaintEvent& event) {
    auto* row = static_cast<wxWindow*>(event.GetEventObject());
    wxPaintDC dc(row);
    if (!m_keysFocused) return;
    const int marked = firstSelectedRow();
    if (marked < 0) {
        // Round all the rows: each draws its part of the sides, the first row the top, the last the bottom.
        wxRect around(row->GetClientSize());
        if (row != m_rows.front().panel) {
            around.y -= 1;
            around.height += 1;
        }
        if (row != m_rows.back().panel) around.height += 1;
        kt::wx::drawFocusMark(dc, around, kRowText);
    } else if (row == m_rows[size_t(marked)].panel) {
        kt::wx::drawFocusMark(dc, wxRect(row->GetClientSize()), kRowText);
    }
}

void EffectsList::OnDraw(wxDC& dc) {
    if (m_keysFocused && m_rows.empty())
        kt::wx::drawFocusMark(dc, wxRect(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize()), kRowText);
}

void EffectsList::scrollIntoView(const wxWindow& row) {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY <= 0) return;
    int x = 0, top = 0;
    CalcUnscrolledPosition(row.GetPosition().x, row.GetPosition().y, &x, &top);
    const int bottom = top + row.GetSize().y;
    const int viewTop = GetViewStart().y * unitY;
    const int viewBottom = viewTop + GetClientSize().y;
    // The least scrolling that shows the whole row; a row taller than the list shows its top.
    if (top < viewTop || bottom - top > viewBottom - viewTop)
        Scroll(0, top / unitY);
    else if (bottom > viewBottom)
        Scroll(0, (bottom - (viewBottom - viewTop) + unitY - 1) / unitY);
}

// Selecting rebuilds the window's panel and may rebuild the rows, so it never runs inside the row's own
// handler; a press on the visibility button does not select.
void EffectsList::OnRowLeftDown(wxMouseEvent& event) {
    event.Skip();
    const int id = rowLayerId(event.GetEventObject());
    if (id >= 0 && m_selectionChanged) CallAfter([this, id] { m_selectionChanged(id); });
}

void EffectsList::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_TAB) {
        m_keys->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                           : wxNavigationKeyEvent::IsForward);
        return;
    }
    if (event.HasAnyModifiers() || m_rows.empty()) {
        event.Skip();
        return;
    }
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
        if (m_removeAsked) m_removeAsked();
        return;
    }
    const bool up = key == WXK_UP || key == WXK_NUMPAD_UP;
    if (!up && key != WXK_DOWN && key != WXK_NUMPAD_DOWN) {
        event.Skip();
        return;
    }
    // From the first selected row; with none, Down starts at the top and Up at the bottom.
    const int at = firstSelectedRow();
    const int next = at < 0 ? (up ? int(m_rows.size()) - 1 : 0) : at + (up ? -1 : 1);
    if (next < 0 || next >= int(m_rows.size()) || !m_selectionChanged) return;
    const int id = m_rows[size_t(next)].layerId;
    CallAfter([this, id] { m_selectionChanged(id); });
}

void EffectsList::OnVisibilityButton(wxCommandEvent& event) {
    event.Skip();
    const int id = rowLayerId(event.GetEventObject());
    if (id >= 0 && m_visibilityToggled) m_visibilityToggled(id);
}

} // namespace limnex
