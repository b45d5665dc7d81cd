/*
 * Implements a text field with an arrow button and the pop-up list that serves it. The combo owns
 * the items and the selected index; on each opening, showList sizes and places the pop-up, hands
 * it copies of the strings, shows it and gives it the focus. A press on a row goes back through
 * the pop-up's parent, which it casts to the combo: the selection is set at once, and
 * wxEVT_COMBOBOX is queued for later. Both sides share the time of the last Show call, which keeps
 * a single click from closing and reopening the list.
 */
#include "widgets/OrvComboBox.h"

#include "widgets/ClientData.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvTextCtrl.h"
#include "widgets/wxHelpers.h"

#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace OrvaneWidgets {

namespace {
// A press on the arrow while the list is open closes the list; the click that follows must not reopen it.
constexpr std::int64_t kReopenDelay = 100000;
// Presses outside the list right after it opened belong to the click that opened it.
constexpr std::int64_t kOutsidePressDelay = 301000;
const char* const kArrowFile = "ow_ocb_ComboBoxArrow_16x16.png";

// Window rectangle in screen coordinates, so it can be tested directly against wxGetMousePosition.
wxRect screenRect(const wxWindow* window) {
    return wxRect(window->GetScreenPosition(), window->GetSize());
}
} // namespace

OrvComboPopup::OrvComboPopup(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_NONE) {
    SetName("dialog");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_NONE,
                            wxDefaultValidator, "listCtrl");
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    Fit();
    Bind(wxEVT_ACTIVATE, &OrvComboPopup::OnActivate, this);
    Bind(wxEVT_KILL_FOCUS, &OrvComboPopup::OnKillFocus, this);
    m_list->Bind(wxEVT_UPDATE_UI, &OrvComboPopup::OnUpdateUI, this);
    // The generic list view takes its input in an inner window, which hands mouse and key events on to the
    // list; pointer and focus changes are seen on both.
    m_list->Bind(wxEVT_LEFT_DOWN, &OrvComboPopup::OnLeftDown, this);
    m_list->Bind(wxEVT_KEY_DOWN, &OrvComboPopup::OnKeyDown, this);
    std::vector<wxWindow*> inputs{m_list};
    for (wxWindow* child : m_list->GetChildren())
        inputs.push_back(child);
    for (wxWindow* input : inputs) {
        input->Bind(wxEVT_LEAVE_WINDOW, &OrvComboPopup::OnLeaveWindow, this);
        input->Bind(wxEVT_KILL_FOCUS, &OrvComboPopup::OnKillFocus, this);
    }
}

OrvComboPopup::~OrvComboPopup() = default;

// Row i of the list is string i; getItemSelection and SetSelection rely on that match. The column
// is inserted again because ClearAll removes columns as well as rows. A selected value of -1
// matches no row, so none is coloured. The pop-up must already have its width and position, since
// both are read here.
void OrvComboPopup::setStrings(const std::vector<wxString>& strings, int selected) {
    m_list->ClearAll();
    m_list->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, m_list->GetSize().x);
    for (size_t i = 0; i < strings.size(); ++i) {
        const long index = m_list->InsertItem(m_list->GetItemCount(), strings[i]);
        if (static_cast<int>(i) == selected && m_selectionColour.IsOk())
            m_list->SetItemBackgroundColour(index, m_selectionColour);
    }
    int height = 0;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        wxRect rect;
        if (m_list->GetItemRect(i, rect)) height += rect.height;
    }
    const wxRect display = wxDisplay(0u).GetGeometry();
    wxSize size = GetSize();
    // A long list is cut to half the display's height and widened for a scroll bar. With a display
    // 1080 high, 40 rows of 20 need 800, so the list gets 540.
    if (height > display.height / 2) {
        height = display.height / 2;
        size.x += wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    }
    // Keeps the lower edge at least 50 pixels above the display's bottom. On a display 1080 high,
    // a list of 300 at y 900 would end at 1200, past 1030, so it moves up to y 730.
    const wxPoint position = GetPosition();
    if (position.y + height > display.height - 50) Move(position.x, display.height - height - 50);
    m_list->SetSize(size.x, height);
    m_list->SetColumnWidth(0, size.x);
    SetSize(size.x + 2, height + 2);
}

// The base class is called by name because this class's own SetBackgroundColour colours the list,
// not the pop-up window behind it.
void OrvComboPopup::SetBorderColour(const wxColour& colour) {
    wxPopupWindow::SetBackgroundColour(colour);
}

bool OrvComboPopup::SetBackgroundColour(const wxColour& colour) {
    m_list->SetBackgroundColour(colour);
    return true;
}

bool OrvComboPopup::SetForegroundColour(const wxColour& colour) {
    m_list->SetForegroundColour(colour);
    m_list->SetTextColour(colour);
    return true;
}

// Only stores the colour; rows take it when setStrings next fills the list.
bool OrvComboPopup::setSelectionColor(const wxColour& colour) {
    m_selectionColour = colour;
    return true;
}

// Stamps the time on showing and on hiding alike: the combo's debounced needs the moment of
// closing, OnUpdateUI the moment of opening.
bool OrvComboPopup::Show(bool show) {
    m_lastShowTime = monotonicMicros();
    if (!show)
        if (auto* combo = dynamic_cast<OrvComboBox*>(GetParent())) combo->Refresh();
    return wxPopupWindow::Show(show);
}

// The test matters: Show(false) on a hidden list would renew the time stamp, and the combo would
// then ignore the next press for kReopenDelay.
void OrvComboPopup::close() {
    if (IsShown()) Show(false);
}

// Takes a point in list coordinates and relies on all rows being as high as the first. Scrolling
// moves the first row above zero: with it at y -40 and rows of 20, a point at y 30 gives 70 / 20,
// row 3. The result is -1 for an empty list, above the first row or below the last. The x
// coordinate is not looked at, so callers must check it.
int OrvComboPopup::getItemSelection(const wxPoint& point) const {
    const int count = m_list->GetItemCount();
    if (count == 0) return -1;
    wxRect first;
    m_list->GetItemRect(0, first);
    if (first.height <= 0 || point.y < first.y) return -1;
    const int i = (point.y - first.y) / first.height;
    return i < count ? i : -1;
}

// Works from the pointer's present position, not from an event, so OnUpdateUI can call it too. A
// press on a row chooses it and closes the list, one elsewhere inside the pop-up leaves it open,
// and one outside closes it. While the list holds the mouse capture, nothing is chosen or closed.
void OrvComboPopup::leftDownFunc() {
    const wxPoint p = m_list->ScreenToClient(wxGetMousePosition());
    const int i = getItemSelection(p);
    const bool captured = m_list->HasCapture();
    if (i != -1 && wxRect(m_list->GetClientSize()).Contains(p) && !captured) {
        if (auto* combo = dynamic_cast<OrvComboBox*>(GetParent())) {
            // The selection is set before the event is queued, so a handler that asks the combo
            // already gets the new choice.
            combo->SetSelection(i);
            auto* chosen = new wxCommandEvent(wxEVT_COMBOBOX, combo->GetId());
            chosen->SetEventObject(combo);
            chosen->SetInt(i);
            chosen->ShouldPropagate();
            combo->GetEventHandler()->QueueEvent(chosen);
        }
        // Runs immediately, while the list is still shown and before the queued event is handled.
        // It is also called when the parent is not an OrvComboBox.
        if (m_selectCallback) m_selectCallback(i);
        close();
        return;
    }
    if (screenRect(this).Contains(wxGetMousePosition())) return;
    if (!captured) close();
}

void OrvComboPopup::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) close();
}

void OrvComboPopup::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    leftDownFunc();
}

// Polls the pointer on update events to do two jobs: select the row under it, and notice presses
// outside the pop-up, which the list's own mouse handler does not report.
void OrvComboPopup::OnUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    if (!IsShown()) return;
    const int count = m_list->GetItemCount();
    const wxPoint mouse = wxGetMousePosition();
    const int y = mouse.y - m_list->GetScreenPosition().y;
    wxRect first;
    if (count > 0 && m_list->GetItemRect(0, first) && first.height > 0 && y >= first.y) {
        const int i = (y - first.y) / first.height;
        if (i < count && !m_list->IsSelected(i)) m_list->Select(i);
    }
    if (screenRect(this).Contains(mouse)) return;
    // Only a change from up to down counts as a press, so a button held since before is ignored.
    // The state is stored even when the delay has not yet passed; holding that same press longer
    // therefore does not close the list.
    const bool up = !wxGetMouseState().LeftIsDown();
    if (m_buttonWasUp && !up && elapsedAtLeast(m_lastShowTime, monotonicMicros(), kOutsidePressDelay))
        CallAfter(&OrvComboPopup::leftDownFunc);
    m_buttonWasUp = up;
}

void OrvComboPopup::OnKeyDown(wxKeyEvent& event) {
    event.Skip();
    if (event.GetKeyCode() == WXK_ESCAPE) close();
}

// Until the pointer has first left one of the list's windows, the focus loss stops here and is not
// passed on to further handlers.
void OrvComboPopup::OnKillFocus(wxFocusEvent& event) {
    if (m_pointerLeft) event.Skip();
}

void OrvComboPopup::OnLeaveWindow(wxMouseEvent& event) {
    event.Skip();
    m_pointerLeft = true;
}

OrvComboBox::OrvComboBox(wxWindow* parent, bool readOnly, wxWindowID id, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    init(readOnly);
}

// This form is always read-only. The choices go straight into m_items so the width is measured
// once, not once per choice.
OrvComboBox::OrvComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         const wxArrayString& choices, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    init(true);
    for (const wxString& choice : choices)
        m_items.push_back(Item{choice, nullptr, {}});
    updateMinSize();
}

OrvComboBox::~OrvComboBox() = default;

void OrvComboBox::init(bool readOnly) {
    m_inner = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN, "panel");
    auto* innerSizer = new wxBoxSizer(wxHORIZONTAL);
    m_text = new OrvTextCtrl(m_inner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER | wxBORDER_NONE | (readOnly ? wxTE_READONLY : 0),
                             wxDefaultValidator, "text");
    // The one-pixel margin leaves the inner panel visible around the field; its background colour,
    // set in setGraphicLayout, is the border.
    innerSizer->Add(m_text, 1, wxEXPAND | wxALL, 1);
    m_inner->SetSizer(innerSizer);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_inner, 1, wxEXPAND, 0);
    const wxString path = OrvGraphicLayout::findBitmap(wxString("icons/") + kArrowFile);
    wxBitmap arrow = path.empty() ? wxBitmap() : wxBitmap(path, wxBITMAP_TYPE_ANY);
    // Without the icon file the button still needs a bitmap to be a bitmap button.
    if (!arrow.IsOk()) arrow = wxBitmap(16, 16, 32);
    m_arrow = new wxBitmapButton(this, wxID_ANY, arrow, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                 wxDefaultValidator, "button");
    m_arrow->SetClientObject(new kt::wx::ClientData("original_bitmap_filename", kArrowFile));
    m_arrow->SetMaxSize(wxSize(16, 16));
    sizer->Add(m_arrow, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 2);
    SetSizer(sizer);
    Layout();
    // The combo must be the parent: the pop-up finds it through GetParent to set the selection and
    // send the event.
    m_popup = new OrvComboPopup(this);

    // A read-only field opens the list when pressed. An editable one leaves presses to the text
    // control and instead passes Enter and focus loss on in the combo's name.
    if (readOnly) {
        m_text->Bind(wxEVT_SET_FOCUS, &OrvComboBox::OnSetFocus, this);
        m_text->Bind(wxEVT_LEFT_DOWN, &OrvComboBox::OnLeftDown, this);
    } else {
        m_text->Bind(wxEVT_TEXT_ENTER, &OrvComboBox::OnTextEnter, this);
        m_text->Bind(wxEVT_KILL_FOCUS, &OrvComboBox::OnKillFocus, this);
    }
    m_arrow->Bind(wxEVT_BUTTON, &OrvComboBox::OnShowList, this);
}

void OrvComboBox::Append(const wxString& text) {
    m_items.push_back(Item{text, nullptr, {}});
    updateMinSize();
}

// The pointer is only stored; the caller keeps ownership of what it points to.
void OrvComboBox::Append(const wxString& text, void* data) {
    m_items.push_back(Item{text, data, {}});
    updateMinSize();
}

// Takes ownership: the object is deleted when the last copy of its item goes, so the caller must
// not delete it.
void OrvComboBox::Append(const wxString& text, wxClientData* object) {
    m_items.push_back(Item{text, nullptr, boost::shared_ptr<wxClientData>(object)});
    updateMinSize();
}

void OrvComboBox::Delete(unsigned int index) {
    if (index >= m_items.size()) return;
    m_items.erase(m_items.begin() + index);
    // The selection keeps naming the same item; deleting the selected item leaves none selected.
    if (m_selection == static_cast<int>(index)) {
        m_selection = -1;
        m_text->ChangeValue(wxString());
    } else if (m_selection > static_cast<int>(index)) {
        // With item 3 selected, deleting item 1 makes the selection 2, and the field's text stays
        // right without being touched.
        --m_selection;
    }
    updateMinSize();
}

void OrvComboBox::Clear() {
    m_items.clear();
    m_selection = -1;
    updateMinSize();
    m_text->ChangeValue(wxString());
}

wxString OrvComboBox::GetString(unsigned int index) const {
    return index < m_items.size() ? m_items[index].text : wxString();
}

void OrvComboBox::SetString(unsigned int index, const wxString& text) {
    if (index >= m_items.size()) return;
    m_items[index].text = text;
    updateMinSize();
}

// The index is stored unchecked; one out of range, such as -1, shows an empty field. No
// wxEVT_COMBOBOX is sent from here, only for a choice made in the list.
void OrvComboBox::SetSelection(int n) {
    m_selection = n;
    m_text->SetValue(n >= 0 && n < static_cast<int>(m_items.size()) ? m_items[n].text : wxString());
}

// The index only decides whether there is a selection; the text comes from the field, so in an
// editable combo it includes what the user typed.
wxString OrvComboBox::GetStringSelection() const {
    return m_selection >= 0 && m_selection < static_cast<int>(m_items.size()) ? m_text->GetValue()
                                                                              : wxString();
}

void* OrvComboBox::GetClientData(unsigned int index) const {
    return index < m_items.size() ? m_items[index].data : nullptr;
}

void OrvComboBox::SetClientData(unsigned int index, void* data) {
    if (index < m_items.size()) m_items[index].data = data;
}

wxClientData* OrvComboBox::GetClientObject(unsigned int index) const {
    return index < m_items.size() ? m_items[index].object.get() : nullptr;
}

// For a valid index the item takes ownership of the new object and lets go of its former one.
void OrvComboBox::SetClientObject(unsigned int index, wxClientData* object) {
    if (index < m_items.size()) m_items[index].object.reset(object);
}

void OrvComboBox::closePopup() {
    if (m_popup) m_popup->close();
}

// Remembers the caller's size as the lower bound for updateMinSize, which calls the base class
// directly so that its computed width never overwrites this bound.
void OrvComboBox::SetMinSize(const wxSize& size) {
    wxPanel::SetMinSize(size);
    m_minSize = size;
}

void OrvComboBox::SetMaxSize(const wxSize& size) {
    wxPanel::SetMaxSize(size);
    updateMinSize();
}

// The width is that of the widest entry plus padding, at least m_minSize and at most the maximum
// width, where -1 means no limit. The arrow is added after the cap: with a minimum of 80, a font
// size of 10 and a widest text of 120, w is 140; a maximum of 100 cuts it to 100, and a 16 pixel
// arrow makes the combo ask for 116.
void OrvComboBox::updateMinSize() {
    int w = m_minSize.x;
    const int pad = 2 * OrvGraphicLayout::getFontSize(this);
    for (const Item& item : m_items)
        w = std::max(w, GetTextExtent(item.text).x + pad);
    if (GetMaxSize().x != -1) w = std::min(w, GetMaxSize().x);
    m_text->SetMinSize(wxSize(w, m_minSize.y));
    wxPanel::SetMinSize(wxSize(w + m_arrow->GetSize().x, m_minSize.y));
}

bool OrvComboBox::SetForegroundColour(const wxColour& colour) {
    m_text->SetForegroundColour(colour);
    m_arrow->SetForegroundColour(colour);
    m_popup->SetForegroundColour(colour);
    return wxPanel::SetForegroundColour(colour);
}

// Alpha is forced to 255, so the panel's background is opaque whatever colour is passed.
bool OrvComboBox::SetBackgroundColour(const wxColour& colour) {
    return wxPanel::SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue(), 255));
}

void OrvComboBox::setGraphicLayout(const wxColour& background, const wxColour& border, const wxColour& hover,
                                   const wxColour& selection) {
    m_text->SetBackgroundColour(background);
    m_arrow->SetBackgroundColour(background);
    m_popup->SetBackgroundColour(background.ChangeLightness(110));
    m_inner->SetBackgroundColour(border);

    // The arrow's bitmap grows to the combo's height, its content centred, so the button fills the row.
    const wxBitmap bitmap = m_arrow->GetBitmapLabel();
    const double s = bitmap.GetScaleFactor();
    const int l = static_cast<int>(bitmap.GetHeight() / s);
    const int T = std::max(GetSize().y, GetMinSize().y);
    // l and T are in logical pixels, the image in physical ones, hence the factor s. For a 16
    // pixel arrow and T of 24, scale 1 gives a height of 24 and an offset of 4; scale 2 gives 48
    // and 8. A bitmap already as high as T is left alone.
    if (bitmap.IsOk() && l < T) {
        wxImage image = bitmap.ConvertToImage();
        if (!image.HasAlpha()) image.InitAlpha();
        image.Resize(wxSize(image.GetWidth(), static_cast<int>(T * s)),
                     wxPoint(0, static_cast<int>((T - l) / 2.0 * s)), -1, -1, -1);
        m_arrow->SetBitmapLabel(wxBitmap(image, -1, s));
        m_arrow->SetBitmapPosition(wxLEFT);
        m_arrow->SetMinSize(wxSize(-1, T));
    }
    // The arrow's foreground and background are read as they are now, so SetForegroundColour has
    // to come before this method for its colour to be used here.
    kt::wx::filterBitmapButtonAlpha(m_arrow, m_arrow->GetForegroundColour(), wxNullColour,
                                    m_arrow->GetBackgroundColour(), hover, m_arrow->GetBackgroundColour(),
                                    wxNullColour, m_arrow->GetBackgroundColour(), wxNullColour, border, 1, 0,
                                    1.0f, 127, 1);
    m_popup->SetBorderColour(border);
    m_popup->setSelectionColor(selection);
}

// True for kReopenDelay after the list was last shown or hidden.
bool OrvComboBox::debounced() const {
    return !elapsedAtLeast(m_popup->getLastShowTime(), monotonicMicros(), kReopenDelay);
}

void OrvComboBox::OnSetFocus(wxFocusEvent&) {}

// The press is not skipped, so the text field does not act on it. The blank event only serves to
// reuse OnShowList.
void OrvComboBox::OnLeftDown(wxMouseEvent&) {
    if (debounced()) return;
    wxCommandEvent event;
    OnShowList(event);
}

// The list is opened or closed through CallAfter, once the current mouse or button event has been
// dealt with.
void OrvComboBox::OnShowList(wxCommandEvent& event) {
    if (debounced()) return;
    CallAfter(&OrvComboBox::showList);
    event.Skip();
}

// Sends a copy carrying the combo's id and object, so that handlers bound to the combo see it as
// the source. The queue takes ownership of the copy.
void OrvComboBox::OnTextEnter(wxCommandEvent& event) {
    auto* copy = static_cast<wxCommandEvent*>(event.Clone());
    copy->SetEventObject(this);
    copy->SetId(GetId());
    GetEventHandler()->QueueEvent(copy);
}

void OrvComboBox::OnKillFocus(wxFocusEvent& event) {
    auto* copy = static_cast<wxFocusEvent*>(event.Clone());
    copy->SetEventObject(this);
    copy->SetId(GetId());
    GetEventHandler()->QueueEvent(copy);
    // Unlike Enter, the original goes on as well, because the text control needs focus events for
    // its own handling.
    event.Skip();
}

// Acts as a toggle: a list that is open is closed instead. An empty combo opens nothing.
void OrvComboBox::showList() {
    if (m_items.empty()) return;
    if (m_popup->IsShown()) {
        m_popup->close();
        return;
    }
    // Size and position come before setStrings, which widens the list from this width and shifts
    // it up from this position if it would reach too low.
    m_popup->SetSize(m_text->GetSize().x + m_arrow->GetSize().x + 4, m_popup->GetSize().y);
    m_popup->Move(GetScreenPosition() + wxPoint(0, GetSize().y));
    std::vector<wxString> strings;
    for (const Item& item : m_items)
        strings.push_back(item.text);
    m_popup->setStrings(strings, m_selection);
    m_popup->Show(true);
    // With the focus on the list, key presses reach OnKeyDown, so Escape can close it.
    m_popup->getList()->SetFocus();
}

} // namespace OrvaneWidgets
