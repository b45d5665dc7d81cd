/*
 * Shows the presets of a folder as rows of picture and name, in a dialog that behaves like a
 * drop-down list. The base class builds the window; the derived one fills the list in init,
 * dropDownUnder then sizes and places it, and ShowModal starts the clock that the check for
 * outside presses needs. A press on a row stores its index and ends the dialog with wxID_OK, after
 * which getPreset gives the path; a press outside ends it with wxID_CANCEL. Choosing another
 * folder rebuilds the rows while the dialog stays open.
 */
#include "ui/PresetDialog.h"

#include "engine/PictureFile.h"
#include "ui/ProjectFiles.h"
#include "widgets/ClientData.h"
#include "widgets/OrvGauge.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvScrollBar.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace limnex {

namespace {

const wxColour kGrey120(120, 120, 120);

// Halfway to black: grey 120 becomes 60. init and OnMotion derive the row colours from this
// background.
wxColour dialogColour() {
    return kGrey120.ChangeLightness(50);
}

// The folder button's picture; an icon that is missing leaves an empty picture of its size.
wxBitmap folderIcon() {
    // Silences the toolkit's log messages until the function returns, so an icon that fails to
    // load pops up nothing.
    wxLogNull quiet;
    // Found through the registered bitmap folders, whatever the working folder is.
    const wxString path = OrvaneWidgets::OrvGraphicLayout::findBitmap("icons/openProject_24x24.png");
    wxBitmap bitmap;
    if (!path.empty()) bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    if (bitmap.IsOk()) return bitmap;
    wxImage empty(24, 24);
    // SetAlpha needs an alpha channel to exist; InitAlpha makes an opaque one, and the loop then
    // clears every pixel.
    empty.InitAlpha();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            empty.SetAlpha(x, y, 0);
    return wxBitmap(empty);
}

} // namespace

PresetDlgBase::PresetDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* main = new wxBoxSizer(wxVERTICAL);
    m_topLine =
        new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    main->Add(m_topLine, 0, wxEXPAND, 5);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    m_listPanel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL, "panel");
    m_listPanel->SetScrollRate(5, 5);
    // A provisional height: init replaces it with the height of the rows, and dropDownUnder may
    // cut that to fit the screen.
    m_listPanel->SetMinSize(wxSize(-1, 300));
    m_listSizer = new wxBoxSizer(wxVERTICAL);
    m_listPanel->SetSizer(m_listSizer);
    m_listPanel->Layout();
    m_listSizer->Fit(m_listPanel);
    rowSizer->Add(m_listPanel, 1, wxEXPAND, 5);
    m_scrollBar =
        new OrvaneWidgets::OrvScrollBar(this, OrvaneWidgets::OrvScrollBar::Vertical, m_listPanel, true,
                                        wxID_ANY, wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    rowSizer->Add(m_scrollBar, 0, wxEXPAND | wxALL, 1);
    main->Add(rowSizer, 1, wxEXPAND, 5);
    m_bottomLine =
        new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    main->Add(m_bottomLine, 0, wxEXPAND, 1);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_folderButton = new wxBitmapButton(this, wxID_ANY, folderIcon(), wxDefaultPosition, wxDefaultSize,
                                        wxBU_AUTODRAW, wxDefaultValidator, "button");
    m_folderButton->SetToolTip(_("Change preset folder"));
    bottom->Add(m_folderButton, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 3);
    m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "button");
    bottom->Add(m_cancelButton, 1, wxEXPAND | wxALL, 3);
    main->Add(bottom, 0, wxEXPAND, 5);
    SetSizer(main);
    Layout();
    main->Fit(this);
    Centre(wxBOTH);
    m_folderButton->Bind(wxEVT_BUTTON, &PresetDlgBase::OnBrowse, this);
}

PresetDlgBase::~PresetDlgBase() {
    // The button still exists here, since child windows are destroyed later, in the toolkit's base
    // class.
    m_folderButton->Unbind(wxEVT_BUTTON, &PresetDlgBase::OnBrowse, this);
}

PresetDlg::PresetDlg(wxWindow* parent, const fs::path& folder,
                     boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme)
    : PresetDlgBase(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN),
      m_folder(folder), m_theme(std::move(theme)) {
    // Set before init, which reads it back to work out the row colour.
    SetBackgroundColour(dialogColour());
    m_scrollBar->SetBackgroundColour(kGrey120);
    m_scrollBar->setColors(kGrey120.ChangeLightness(180), kGrey120.ChangeLightness(50));
    m_folderButton->SetClientObject(
        new kt::wx::ClientData("original_bitmap_filename", "openProject_24x24.png"));
    if (m_theme) m_theme->initControl(m_folderButton, true);
    Bind(wxEVT_UPDATE_UI, &PresetDlg::OnCheckOutsidePress, this);
    init();
}

double PresetDlg::scale() const {
    return m_theme ? m_theme->contentRescale() : 1.0;
}

wxSize PresetDlg::thumbnailSize(double scale) {
    return wxSize(int(96 * scale), int(64 * scale));
}

// Gives each row a picture of exactly thumbnailSize, 96x64 at scale 1 and 144x96 at 1.5. One that
// already fits is used as it is; others are stretched to it, whatever their proportions.
wxBitmap PresetDlg::thumbnail(const wxImage& picture, double scale) {
    const wxSize size = thumbnailSize(scale);
    wxBitmap bitmap(picture, -1, scale);
    if (bitmap.GetWidth() == size.x && bitmap.GetHeight() == size.y) return bitmap;
    return wxBitmap(picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH), -1, 1.0);
}

void PresetDlg::init() {
    const double s = scale();
    const wxColour normal = GetBackgroundColour().ChangeLightness(140);
    try {
        for (const fs::path& preset : listPresets(m_folder)) {
            wxImage picture;
            const wxSize fit = thumbnailSize(s);
            // Read before anything is added, so a preset that fails here leaves neither a path in
            // m_presets nor half a row.
            if (!readPreviewFile(presetPicture(preset).string(), std::max(fit.x, fit.y), picture))
                throw std::runtime_error("unreadable picture");
            // Counts on from m_presets, which OnBrowse does not empty: after 5 presets in the
            // first folder, the next folder's rows start at 5. An index therefore never stands for
            // two presets, and an old m_highlighted cannot match a new row.
            const int index = int(m_presets.size());
            m_presets.push_back(preset.string());
            auto* panel = new wxPanel(m_listPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxCLIP_CHILDREN, "panel");
            panel->SetBackgroundColour(normal);
            auto* sizer = new wxBoxSizer(wxHORIZONTAL);
            panel->SetSizer(sizer);
            auto* bitmap = new OrvaneWidgets::OrvStaticBitmap(
                panel, wxID_ANY, thumbnail(picture, s), wxDefaultPosition, wxDefaultSize,
                wxBORDER_NONE | wxTAB_TRAVERSAL, "OrvStaticBitmap");
            sizer->Add(bitmap, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 1);
            auto* name = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(preset.stem().string()),
                                          wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE, "staticText");
            sizer->Add(name, 1, wxALIGN_CENTRE_VERTICAL, 0);
            // A mouse event goes to the window under the pointer and is not passed up to the
            // panel, so all three are bound; rowOf finds the row from any of them.
            for (wxWindow* window : {static_cast<wxWindow*>(panel), static_cast<wxWindow*>(bitmap),
                                     static_cast<wxWindow*>(name)}) {
                window->Bind(wxEVT_LEFT_DOWN, &PresetDlg::OnLeftDown, this);
                window->Bind(wxEVT_MOTION, &PresetDlg::OnMotion, this);
            }
            m_rows.push_back(Row{index, panel, bitmap, name});
            panel->Layout();
            sizer->Fit(panel);
            m_listSizer->Add(panel, 0, wxEXPAND | wxALL, 1);
        }
    } catch (const std::exception&) {
        // The rows built so far stay; a preset whose picture cannot be read ends the list.
    }
    // The list is as tall as its rows; the screen's room for it is settled where the dialog opens.
    m_listPanel->SetMinSize(wxSize(-1, m_listSizer->CalcMin().y));
    m_listPanel->FitInside();
    Layout();
    // Gives the dialog its full, uncut height, which dropDownUnder reads through GetSize.
    GetSizer()->Fit(this);
}

void PresetDlg::dropDownUnder(const wxRect& button, int width) {
    m_anchor = button;
    const int display = wxDisplay::GetFromPoint(button.GetPosition());
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const int whole = GetSize().y;
    const int list = m_listPanel->GetMinSize().y;
    // Rows the screen has no room for scroll; one row at least stays in sight.
    const int firstRow = m_rows.empty() ? 0 : m_rows.front().panel->GetSize().y + 2;
    const int least = std::min(whole - list + firstRow, area.height);
    int height = std::min(whole, area.height);
    const int room = area.GetBottom() - button.GetBottom();
    // Take a screen area 1000 high from 0, whole 500, list 440 and firstRow 68, so least is 128.
    // Under a button whose bottom is 850 the room is 149, and that is the height. With the bottom
    // at 950 the room is 49, so the height is 128 and top moves up to 872.
    if (height > room) height = std::max(room, least);
    // Under the button, or moved up as far as the screen needs.
    const int top = std::max(area.y, std::min(button.GetBottom() + 1, area.GetBottom() + 1 - height));
    const int left = std::max(area.x, std::min(button.x, area.GetRight() + 1 - width));
    // The list alone gives up what the dialog lost: at height 128 it shrinks from 440 to 440 - 372
    // = 68, one row, while the lines and buttons keep their size.
    m_listPanel->SetMinSize(wxSize(-1, std::max(0, list - (whole - height))));
    SetSize(wxRect(left, top, width, height));
    Layout();
    m_listPanel->FitInside();
}

int PresetDlg::ShowModal() {
    // Starts the clock for OnCheckOutsidePress, which does nothing before this.
    m_shownTime = OrvaneWidgets::monotonicMicros();
    return wxDialog::ShowModal();
}

// Returns a reference, so "nothing picked" needs a member, m_none, to refer to. The result must
// not be used after the dialog is gone.
const std::string& PresetDlg::getPreset() const {
    if (m_picked >= 0 && size_t(m_picked) < m_presets.size()) return m_presets[size_t(m_picked)];
    return m_none;
}

const PresetDlg::Row* PresetDlg::rowOf(const wxObject* window) const {
    for (const Row& row : m_rows)
        if (window == row.panel || window == row.picture || window == row.name) return &row;
    return nullptr;
}

void PresetDlg::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    const Row* row = rowOf(event.GetEventObject());
    if (row) pick(row->index);
}

void PresetDlg::pick(int index) {
    // Stored before the dialog ends, because the caller reads it once ShowModal returns.
    m_picked = index;
    if (IsModal()) EndModal(wxID_OK);
}

void PresetDlg::OnMotion(wxMouseEvent& event) {
    event.Skip();
    const Row* row = rowOf(event.GetEventObject());
    // Motion within the same row changes nothing; without this test each small move would recolour
    // and repaint the list.
    if (!row || row->index == m_highlighted) return;
    const wxColour normal = GetBackgroundColour().ChangeLightness(140);
    const wxColour highlight = GetBackgroundColour().ChangeLightness(180);
    for (wxWindow* child : m_listPanel->GetChildren())
        if (dynamic_cast<wxPanel*>(child))
            child->SetBackgroundColour(child == row->panel ? highlight : normal);
    m_highlighted = row->index;
    Refresh();
}

// The scroll bar's capture counts because a drag may carry the pointer outside the dialog with the
// button still down.
bool PresetDlg::outsidePressCancels(bool leftDown, long long elapsedMicros, bool scrollBarCaptured,
                                    bool insideDialog) {
    return leftDown && elapsedMicros >= kOutsidePressDelayMicros && !scrollBarCaptured && !insideDialog;
}

// Behaves like a drop-down: a press elsewhere on the screen closes it, but not the press that opened it.
void PresetDlg::OnCheckOutsidePress(wxUpdateUIEvent& event) {
    event.Skip();
    if (m_shownTime == OrvaneWidgets::kNoTime) return;
    // Presses outside the dialog are not delivered to it, so the mouse is polled on each update
    // event.
    const wxMouseState mouse = wxGetMouseState();
    const long long elapsed = OrvaneWidgets::monotonicMicros() - m_shownTime;
    const bool inside = wxRect(GetScreenPosition(), GetSize()).Contains(mouse.GetPosition());
    // The dialog ends after this handler has returned. Several calls can queue up while the button
    // is held; the IsModal test makes the later ones do nothing.
    if (outsidePressCancels(mouse.LeftIsDown(), elapsed, m_scrollBar->HasCapture(), inside))
        CallAfter([this] {
            if (IsModal()) EndModal(wxID_CANCEL);
        });
}

void PresetDlg::OnBrowse(wxCommandEvent& event) {
    event.Skip();
    wxDirDialog dialog(this, wxDirSelectorPromptStr, "", wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize,
                       "wxDirCtrl");
    if (dialog.ShowModal() != wxID_OK) return;
    wxWindowUpdateLocker freeze(this);
    // Read before init, whose Fit may change it.
    const int width = GetSize().x;
    // This destroys the panels, so the pointers to them in m_rows are dropped right after.
    m_listSizer->Clear(true);
    m_rows.clear();
    m_folder = fs::path(std::string(dialog.GetPath().utf8_str()));
    init();
    if (m_anchor.IsEmpty())
        SetSize(width, GetSize().y);
    else
        dropDownUnder(m_anchor, width);
}

} // namespace limnex
