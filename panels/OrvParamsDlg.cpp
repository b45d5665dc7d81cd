/*
 * Two dialogs that edit parameters in an OrvParamsPanel, one sized to fit the panel and one that
 * scrolls it. Their shared base supplies the construction steps, which both constructors run in
 * the same order: createButtonRow(), createPanel(), finishButtons(). The button row comes first
 * because building the panel may hand over a documentation widget that is placed in it. The base's
 * other methods mostly pass calls on to m_panel, which exists only once createPanel() has run.
 * Pressing OK makes the panel sync its parameters before the dialog closes, so the caller can then
 * read them with getParameters().
 */
#include "panels/OrvParamsDlg.h"

#include "params/Descriptors.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvScrollBar.h"
#include "widgets/wxHelpers.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

namespace OrvaneWidgets {

namespace {

// Every descriptor holds "read_only" true; an empty list counts as read-only.
bool allReadOnly(const std::vector<kt::parameter_map_t>& descriptors) {
    for (const kt::parameter_map_t& d : descriptors) {
        bool readOnly = false;
        if (!kt::get_param("read_only", d, readOnly) || !readOnly) return false;
    }
    return true;
}

// The theme's scale cut to a whole number and never below 1: 1.5 and 0.5 both give 1, and no theme
// gives 1 as well.
int wholeRescale(const theme_ptr_t& theme) {
    return theme ? std::max(1, int(theme->contentRescale())) : 1;
}

} // namespace

OrvParamsWindow::OrvParamsWindow(wxWindow* parent, long windowStyle)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Parameters"), wxDefaultPosition, wxDefaultSize,
               windowStyle) {
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    // This spacer is item 0 of the main sizer; OrvParamsDlg relies on that when it inserts its
    // panel at index 1.
    m_mainSizer->Add(0, 10, 0, wxEXPAND, 5);
    SetSizer(m_mainSizer);
}

OrvParamsWindow::~OrvParamsWindow() {
    // The child windows are destroyed later, by the wxWidgets base class, so the button can still
    // be found here.
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Unbind(wxEVT_BUTTON, &OrvParamsWindow::OnOK, this);
}

void OrvParamsWindow::createButtonRow() {
    m_buttonPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxCLIP_CHILDREN, "panel");
    m_buttonRow = new wxBoxSizer(wxHORIZONTAL);
    // Equal stretch on both sides centres the buttons.
    m_buttonRow->AddStretchSpacer(1);
    m_buttons = new wxStdDialogButtonSizer();
    m_buttons->AddButton(new wxButton(m_buttonPanel, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      0, wxDefaultValidator, "button"));
    m_buttons->AddButton(new wxButton(m_buttonPanel, wxID_CANCEL, wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "button"));
    // Realize() puts the buttons in the platform's order and has to follow the AddButton calls.
    m_buttons->Realize();
    m_buttonRow->Add(m_buttons, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    m_buttonRow->AddStretchSpacer(1);
    m_buttonPanel->SetSizer(m_buttonRow);
    m_mainSizer->Add(m_buttonPanel, 0, wxEXPAND, 5);
}

void OrvParamsWindow::createPanel(wxWindow* panelParent, long panelStyle,
                                  const std::vector<kt::parameter_map_t>& descriptors,
                                  const kt::parameter_map_t& parameters, const ParamDescriptorGUIStyle& style,
                                  const wxString& workingFolder, units_ptr_t units, theme_ptr_t theme,
                                  button_callback_t buttonCallback) {
    m_style = style;
    // The theme adjusts the dialog's own copy, and the panel is built from that adjusted style.
    if (theme) theme->init(m_style);
    boost::function<void(wxWindow*)> placer;
    // When all descriptors are read-only, or there are none, the placer stays empty and the button
    // row receives no documentation widget.
    if (!allReadOnly(descriptors)) placer = [this](wxWindow* widget) { placeDocumentationWidget(widget); };
    m_panel = new OrvParamsPanel(panelParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, panelStyle,
                                 "OrvParamsPanel", m_style, buttonCallback, placer);
    setGraphicLayout(theme);
    m_panel->setUnitsManager(units);
    m_panel->m_layoutChangedCallback = [this] { paramsPanelLayoutCallback(); };
    m_panel->m_workingFolder = workingFolder;
    if (m_panel->getControlsCreator()) m_panel->getControlsCreator()->m_workingFolder = workingFolder;
    // Comes last, so that the units manager, the layout callback and the working folder are
    // already set when the panel receives its descriptors.
    m_panel->setDescriptors(descriptors, parameters);
}

void OrvParamsWindow::finishButtons(const std::vector<kt::parameter_map_t>& descriptors, theme_ptr_t theme) {
    if (theme) theme->initControl(m_buttons);
    // With nothing to edit there is nothing to cancel, so only OK remains.
    if (kt::isReadOnly(kt::ParameterMapVector(descriptors)))
        if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->Hide();
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Bind(wxEVT_BUTTON, &OrvParamsWindow::OnOK, this);
}

void OrvParamsWindow::placeDocumentationWidget(wxWindow* widget) {
    if (!m_buttonRow || !widget) return;
    if (m_documentationWidget) {
        // Detach() only takes the old widget out of the row; the window itself has to be destroyed
        // separately.
        m_buttonRow->Detach(m_documentationWidget);
        m_documentationWidget->Destroy();
    }
    m_documentationWidget = widget;
    // A sizer should manage children of its own window, so the widget moves to the button panel
    // first. It is added behind the right-hand spacer and therefore sits at the row's right end.
    if (widget->GetParent() != m_buttonPanel) widget->Reparent(m_buttonPanel);
    m_buttonRow->Add(widget, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2 * m_style.m_border);
}

void OrvParamsWindow::setGraphicLayout(theme_ptr_t theme) {
    if (theme) theme->initControl(static_cast<wxWindow*>(this));
    // The panel is told even when the theme is null.
    if (m_panel) m_panel->setGraphicLayout(theme);
}

void OrvParamsWindow::setParamsChangedCallback(boost::function<void()> callback) {
    m_panel->m_paramsChangedCallback = callback;
}

void OrvParamsWindow::setUnitsManager(units_ptr_t units) {
    m_panel->setUnitsManager(units);
}

void OrvParamsWindow::setParameters(const kt::parameter_map_t& parameters) {
    m_panel->setParameters(parameters);
}

// The result is a reference; a caller that needs the parameters after the dialog is destroyed must
// copy them.
const kt::parameter_map_t& OrvParamsWindow::getParameters() const {
    return m_panel->getParameters(false);
}

const std::vector<kt::parameter_map_t>& OrvParamsWindow::getDescriptors() const {
    return m_panel->getDescriptors();
}

wxWindow* OrvParamsWindow::getParameterMainWidget(const std::vector<std::string>& path) const {
    return m_panel->getParameterMainWidget(path);
}

bool OrvParamsWindow::closeChildWindows() {
    return m_panel->closeChildWindows();
}

void OrvParamsWindow::OnOK(wxCommandEvent& event) {
    // This handler was bound at run time and so runs before wxDialog's own. The sync comes first,
    // and Skip() then lets the dialog close as usual; without it OK would not close the window.
    m_panel->syncParameters();
    event.Skip();
}

OrvParamsDlg::OrvParamsDlg(wxWindow* parent, const std::vector<kt::parameter_map_t>& descriptors,
                           const kt::parameter_map_t& parameters, long windowStyle,
                           const ParamDescriptorGUIStyle& style, const wxString& workingFolder,
                           units_ptr_t units, theme_ptr_t theme, button_callback_t buttonCallback)
    : OrvParamsWindow(parent, windowStyle) {
    createButtonRow();
    createPanel(this, wxTAB_TRAVERSAL | wxCLIP_CHILDREN, descriptors, parameters, style, workingFolder, units,
                theme, buttonCallback);
    // Puts the panel between the top spacer and the button row, which was added earlier. Its
    // proportion of 1 gives it the spare height.
    m_mainSizer->Insert(1, m_panel, 1, wxEXPAND | wxALL, 5);
    finishButtons(descriptors, theme);
    // The row may have gained a documentation widget since it was made, so it is laid out before
    // the dialog is fitted around it.
    m_buttonPanel->Layout();
    Layout();
    m_mainSizer->Fit(this);
    // Centring needs the final size and so follows Fit().
    Centre(wxBOTH);
    Bind(wxEVT_INIT_DIALOG, &OrvParamsDlg::OnInitDialog, this);
}

OrvParamsDlg::~OrvParamsDlg() {
    Unbind(wxEVT_INIT_DIALOG, &OrvParamsDlg::OnInitDialog, this);
}

bool OrvParamsDlg::showParameter(const std::vector<std::string>& path) {
    return m_panel->showParameter(path);
}

bool OrvParamsDlg::selectInputContent(const std::vector<std::string>& path) {
    return m_panel->selectInputContent(path);
}

void OrvParamsDlg::paramsPanelLayoutCallback() {
    // Freezing hides the intermediate states of the resize, and each Freeze() needs its Thaw().
    // The move comes after Fit(), because the new size decides whether the window still lies on
    // the screen.
    Freeze();
    Layout();
    m_mainSizer->Fit(this);
    Refresh();
    kt::wx::moveWindowOnScreen(this);
    Thaw();
}

void OrvParamsDlg::OnInitDialog(wxInitDialogEvent&) {
    const int displayHeight = wxGetDisplaySize().y;
    // Keeps the lowest twentieth of the display free. On a height of 1080 the limit is 1026, so a
    // dialog 700 high at y 400 would end at 1100 and is moved up to y 326.
    const int limit = displayHeight - displayHeight / 20;
    const wxRect r = GetScreenRect();
    // GetBottom() is the last row inside the rectangle, hence the added 1.
    if (r.GetBottom() + 1 > limit) Move(r.x, limit - r.height);
}

OrvParamsScrolledDlg::OrvParamsScrolledDlg(wxWindow* parent,
                                           const std::vector<kt::parameter_map_t>& descriptors,
                                           const kt::parameter_map_t& parameters, long windowStyle,
                                           const ParamDescriptorGUIStyle& style,
                                           const wxString& workingFolder, units_ptr_t units,
                                           theme_ptr_t theme, button_callback_t buttonCallback)
    : OrvParamsWindow(parent, windowStyle) {
    auto* area = new wxBoxSizer(wxVERTICAL);
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    m_scrolled = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                                      "panel");
    m_scrolled->SetScrollRate(5, 5);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    // The panel is later inserted between these two spacers, which centre it vertically when the
    // area is taller than the panel.
    inner->AddStretchSpacer(1);
    inner->AddStretchSpacer(1);
    m_scrolled->SetSizer(inner);
    row1->Add(m_scrolled, 1, wxEXPAND | wxALL, 5);
    // Both bars are given m_scrolled as the window they work with, so it has to exist before them.
    m_verticalBar = new OrvScrollBar(this, OrvScrollBar::Vertical, m_scrolled, true, wxID_ANY,
                                     wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    row1->Add(m_verticalBar, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    area->Add(row1, 1, wxEXPAND, 5);
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    row2->Add(5, 0, 0, wxEXPAND, 5);
    m_horizontalBar = new OrvScrollBar(this, OrvScrollBar::Horizontal, m_scrolled, true, wxID_ANY,
                                       wxDefaultPosition, wxSize(-1, 8), 0, "scrollBar");
    row2->Add(m_horizontalBar, 5, wxALIGN_BOTTOM, 1);
    row2->Add(15, 0, 0, wxEXPAND, 5);
    area->Add(row2, 0, wxEXPAND, 5);
    m_mainSizer->Add(area, 1, wxEXPAND, 5);
    createButtonRow();

    for (OrvScrollBar* bar : {m_verticalBar, m_horizontalBar}) {
        // These colours are set before the theme sees the bar, so the theme can still replace
        // them.
        bar->setColors(wxColour(130, 130, 130), wxColour(150, 150, 150));
        if (theme) theme->initControl(bar);
    }
    // The panel is a child of the scrolled window, not of the dialog, so that it moves with the
    // scrolling.
    createPanel(m_scrolled, wxTAB_TRAVERSAL, descriptors, parameters, style, workingFolder, units, theme,
                buttonCallback);
    const int k = wholeRescale(theme);
    inner->Insert(1, m_panel, 0, wxEXPAND | wxALL, 5 * k);
    finishButtons(descriptors, theme);
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) ok->SetDefault();
    Layout();
    m_mainSizer->Fit(this);
    const wxSize panel = m_panel->GetBestSize();
    // Fitting does not make the scrolled area as large as its content, so the panel's best size is
    // added. At scale 1 the extra width is 40: a panel of 300 with a bar of 8 gives 348. At scale
    // 2 it is 100. The fitted height, which includes the button row, is added to the panel's.
    SetSize(wxSize(panel.x + (10 * k + 30) * k + m_verticalBar->GetSize().x, panel.y + GetSize().y));
    Centre(wxBOTH);
}

OrvParamsScrolledDlg::~OrvParamsScrolledDlg() = default;

bool OrvParamsScrolledDlg::showParameter(const std::vector<std::string>& path) {
    if (path.empty()) return false;
    wxPoint corner(0, 0);
    m_panel->getParameterTopLeft(path, corner);
    // Scroll() counts in scroll units, not pixels: at 5 pixels a unit, a corner at y 123 becomes
    // unit 24, or 120 pixels. A unit of 0 means that direction does not scroll, and the check also
    // avoids dividing by it.
    int ux = 5, uy = 5;
    m_scrolled->GetScrollPixelsPerUnit(&ux, &uy);
    m_scrolled->Scroll(ux > 0 ? corner.x / ux : 0, uy > 0 ? corner.y / uy : 0);
    return m_panel->showParameter(path);
}

// Unlike the fitted dialog, this one keeps its size when the panel's layout changes; the scrolled
// area takes up the difference.
void OrvParamsScrolledDlg::paramsPanelLayoutCallback() {
    Layout();
    kt::wx::moveWindowOnScreen(this);
    Refresh();
}

} // namespace OrvaneWidgets
