/*
 * Runs the window that edits a stack of layers and asks for its re-evaluation. The base class
 * builds the controls and binds their events; the derived class adds the theme, toolbars, colours
 * and callbacks. The selected layer ids are the state that the list, the parameter panel and the
 * commands share. An edit changes the stack, marks it dirty, rebuilds the rows where needed and,
 * with auto update on, asks the owner to refresh the viewport. Work that could rebuild the control
 * whose event is being handled is put off to a later turn of the event loop.
 */
#include "ui/LayerStackFrame.h"

#include "ui/InstalledStyles.h"
#include "ui/ItemPickerList.h"
#include "ui/ItemSelectionDlg.h"
#include "ui/LayerSelectionDlg.h"
#include "ui/ProjectFiles.h"

#include "engine/InstalledImages.h"
#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "panels/OrvParamsPanel.h"
#include "panels/ParamDescriptorGUI.h"
#include "params/Equality.h"
#include "params/ParameterMapVector.h"
#include "widgets/OrvGauge.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvScrollBar.h"
#include "widgets/ToolImages.h"
#include "widgets/wxHelpers.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

namespace limnex {

// These ids get their values at run time. The tool tables below hold their addresses, not their
// values, so the tables do not depend on when the ids are assigned.
const int wxID_update = wxNewId();
const int wxID_newProject = wxNewId();
const int wxID_openProject = wxNewId();
const int wxID_saveProject = wxNewId();
const int wxID_saveImage = wxNewId();
const int wxID_animation = wxNewId();
const int wxID_batch = wxNewId();
const int wxID_stop = wxNewId();
const int wxID_resolution = wxNewId();
const int wxID_addLayer = wxNewId();
const int wxID_removeLayers = wxNewId();
const int wxID_moveLayerUp = wxNewId();
const int wxID_moveLayerDown = wxNewId();
const int wxID_help = wxNewId();

namespace {

const int kCloseToolId = 5001;
// The layer types whose file buttons offer the installed pictures and styles.
const int kImageFileType = 11;
const int kStyleType = 14;
const wxColour kWindowColour(120, 120, 120);
// The room the window keeps between its edges and the parameter panel's rows, as the list keeps round
// its rows' buttons and names.
constexpr int kMargin = 3;
const wxColour kHeaderColour(220, 220, 220);
const wxColour kTextColour(0, 0, 0);

// A new image is black; an alpha of 0 for every pixel makes it fully transparent, so only its size
// has an effect.
wxBitmap emptyIcon(int width, int height) {
    wxImage image(width, height);
    image.InitAlpha();
    memset(image.GetAlpha(), 0, size_t(width) * size_t(height));
    return wxBitmap(image);
}

// A missing icon leaves an empty picture of the same size, so rows and tools keep their layout.
wxBitmap loadIcon(const char* name, int width, int height) {
    wxImage image;
    // The path is relative, so the icon is found only while the working directory is the folder
    // that holds "icons". Testing for the file first keeps the toolkit from logging an error about
    // a missing one.
    const wxString path = wxString("icons/") + name;
    if (wxFileExists(path) && image.LoadFile(path, wxBITMAP_TYPE_ANY)) return wxBitmap(image);
    return emptyIcon(width, height);
}

wxBitmap themedIcon(const OrvaneWidgets::OrvGraphicLayout& theme, const char* name, int width, int height) {
    wxBitmap bitmap;
    theme.getScaledBitmap(bitmap, name);
    return bitmap.IsOk() ? bitmap : emptyIcon(width, height);
}

// One place in a toolbar. The tooltip is kept untranslated and goes through the translation when
// the toolbar is created.
struct ToolEntry {
    const int* id;
    const char* icon;
    const char* tooltip;
};

// The tools of the two toolbars, in order; a null id is a separator.
const ToolEntry kCommandTools[] = {
    {&wxID_update, "update_24x24.png", "Update"},
    {nullptr, nullptr, nullptr},
    {&wxID_newProject, "newProject_24x24.png", "New project"},
    {&wxID_openProject, "openProject_24x24.png", "Open project"},
    {&wxID_saveProject, "saveProject_24x24.png", "Save project"},
    {&wxID_saveImage, "saveImage_24x24.png", "Save image"},
    {nullptr, nullptr, nullptr},
    {&wxID_animation, "animation_24x24.png", "Create animation"},
    {&wxID_batch, "batch_24x24.png", "Batch render"},
};
const ToolEntry kEffectTools[] = {
    {&wxID_stop, "stop_24x24.png", "Stop"},
    {nullptr, nullptr, nullptr},
    {&wxID_resolution, "resolution_24x24.png", "Change resolution"},
    {&wxID_addLayer, "ow_vuv_plus_24x24.png", "Add effect"},
    {&wxID_removeLayers, "ow_vuv_minus_24x24.png", "Remove effect"},
    {&wxID_moveLayerUp, "ow_vuv_up_24x24.png", "Move selected effect up"},
    {&wxID_moveLayerDown, "ow_vuv_down_24x24.png", "Move selected effect down"},
    {nullptr, nullptr, nullptr},
    {&wxID_help, "help_24x24.png", "Open online documentation"},
};

// The bitmaps that are replaced by the theme's scaled ones, in order.
const std::pair<const int*, const char*> kThemedIcons[] = {
    {&wxID_update, "update_24x24.png"},
    {&wxID_stop, "stop_24x24.png"},
    {&wxID_newProject, "newProject_24x24.png"},
    {&wxID_openProject, "openProject_24x24.png"},
    {&wxID_saveProject, "saveProject_24x24.png"},
    {&wxID_saveImage, "saveImage_24x24.png"},
    {&wxID_animation, "animation_24x24.png"},
    {&wxID_batch, "batch_24x24.png"},
    {&wxID_resolution, "resolution_24x24.png"},
    {&wxID_addLayer, "ow_vuv_plus_24x24.png"},
    {&wxID_removeLayers, "ow_vuv_minus_24x24.png"},
    {&wxID_moveLayerUp, "ow_vuv_up_24x24.png"},
    {&wxID_moveLayerDown, "ow_vuv_down_24x24.png"},
    {&wxID_help, "help_24x24.png"},
    {&kCloseToolId, "close_16x16.png"},
};

// Adds the tools from begin up to, but not including, end. Realize has to follow the last tool,
// since tools added after it would not show until it is called again.
wxToolBar* createToolBar(wxWindow* parent, long style, const ToolEntry* begin, const ToolEntry* end) {
    auto* toolbar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "toolbar");
    toolbar->SetToolSeparation(10);
    for (const ToolEntry* tool = begin; tool != end; ++tool) {
        if (!tool->id) {
            toolbar->AddSeparator();
            continue;
        }
        toolbar->AddTool(*tool->id, _("tool"), loadIcon(tool->icon, 24, 24), wxNullBitmap, wxITEM_NORMAL,
                         wxGetTranslation(tool->tooltip), "");
    }
    toolbar->Realize();
    return toolbar;
}

// Makes a bordered panel with one centred line of text. The panel is returned and the text control
// handed out through the reference, so that the caller can change the label later; both belong to
// the parent window.
wxPanel* titledPanel(wxWindow* parent, wxStaticText*& text, const wxString& label) {
    auto* panel = new kt::wx::ShowingPanel(parent, wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text = new wxStaticText(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0);
    text->Wrap(-1);
    sizer->Add(text, 0, wxALL | wxALIGN_CENTER, 2);
    panel->SetSizer(sizer);
    panel->Layout();
    sizer->Fit(panel);
    return panel;
}

} // namespace

LayerStackFrameBase::LayerStackFrameBase(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                                         const wxSize& size, long style) {
    // Creates the native window, so it must come before any child control is made.
    wxFrame::Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    // If the toolkit is told to send idle and update events only to windows that ask for them,
    // these flags keep the frame among the receivers. The enabled and checked states of its
    // commands depend on those events.
    SetExtraStyle(wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_titleSizer = new wxBoxSizer(wxHORIZONTAL);
    m_titleToolBar =
        new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL, "toolbar");
    m_titleIcon = new wxStaticBitmap(m_titleToolBar, wxID_ANY, wxNullBitmap);
    m_titleToolBar->AddControl(m_titleIcon, "");
    m_titleToolBar->Realize();
    m_titleSizer->Add(m_titleToolBar, 1, wxEXPAND, 5);
    m_closeToolBar =
        new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL, "toolbar");
    m_closeToolBar->AddTool(kCloseToolId, _("tool"), loadIcon("close_16x16.png", 16, 16), wxNullBitmap,
                            wxITEM_NORMAL, "", "");
    m_closeToolBar->Realize();
    m_titleSizer->Add(m_closeToolBar, 0, wxEXPAND, 5);

    // Stays empty here. initToolbars fills it from the derived constructor, once the theme that
    // supplies the icons exists.
    m_toolbarsSizer = new wxBoxSizer(wxVERTICAL);
    m_presetButton = new wxButton(this, wxID_ANY, _("Preset: none"), wxDefaultPosition, wxDefaultSize, 0);
    m_effectsHeaderPanel = titledPanel(this, m_effectsHeaderText, _("Effects list"));

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_effectsList = new EffectsList(this);
    // The cast is unchecked: EffectsList has to have set a wxBoxSizer as its sizer by the end of
    // its constructor.
    m_effectsListSizer = static_cast<wxBoxSizer*>(m_effectsList->GetSizer());
    listRow->Add(m_effectsList, 1, wxEXPAND, 3);
    m_effectsScrollBar =
        new OrvaneWidgets::OrvScrollBar(this, OrvaneWidgets::OrvScrollBar::Vertical, m_effectsList, true,
                                        wxID_ANY, wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    listRow->Add(m_effectsScrollBar, 0, wxEXPAND | wxALL, 1);

    m_paramTitlePanel = titledPanel(this, m_paramTitle, "");

    auto* paramRow = new wxBoxSizer(wxHORIZONTAL);
    m_paramPanelHost =
        new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL);
    // Only vertical scrolling, in steps of 5 pixels.
    m_paramPanelHost->SetScrollRate(0, 5);
    auto* hostSizer = new wxBoxSizer(wxVERTICAL);
    // This stretching space and its twin after the panel share the spare height, which centres a
    // short panel vertically; for a tall one both shrink to nothing.
    hostSizer->Add(0, 0, 1, wxEXPAND, 5);
    // The button callback is empty for now; the derived constructor sets it together with the
    // change callback.
    m_paramsPanel = new OrvaneWidgets::OrvParamsPanel(
        m_paramPanelHost, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxTAB_TRAVERSAL, 15,
        0, 0, 2, 5, "OrvParamsPanel", OrvaneWidgets::button_callback_t());
    // The widest panels keep the window's margin on both sides, as the narrower ones do.
    hostSizer->Add(m_paramsPanel, 0, wxEXPAND | wxLEFT | wxRIGHT, kMargin);
    hostSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_paramPanelHost->SetSizer(hostSizer);
    m_paramPanelHost->Layout();
    hostSizer->Fit(m_paramPanelHost);
    paramRow->Add(m_paramPanelHost, 1, wxEXPAND, 5);
    m_paramsScrollBar =
        new OrvaneWidgets::OrvScrollBar(this, OrvaneWidgets::OrvScrollBar::Vertical, m_paramPanelHost, true,
                                        wxID_ANY, wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    paramRow->Add(m_paramsScrollBar, 0, wxEXPAND | wxALL, 1);
    // Shown only while the panel has more than the room it is given.
    m_paramsScrollBar->Hide();

    m_gaugePanel =
        new kt::wx::ShowingPanel(this, wxCLIP_CHILDREN | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE);
    auto* gaugeSizer = new wxBoxSizer(wxVERTICAL);
    m_gauge = new OrvaneWidgets::OrvGauge(m_gaugePanel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 14),
                                          wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    gaugeSizer->Add(m_gauge, 0, wxEXPAND | wxALL, 1);
    m_gaugePanel->SetSizer(gaugeSizer);
    // The panels' holder and the options' row take no focus of their own; their controls do.
    m_paramPanelHost->SetCanFocus(false);
    m_gaugePanel->Layout();
    gaugeSizer->Fit(m_gaugePanel);

    m_optionsPanel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    auto* optionsSizer = new wxBoxSizer(wxHORIZONTAL);
    optionsSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_autoUpdateCheckBox = new wxCheckBox(m_optionsPanel, wxID_ANY, _("Auto update"));
    optionsSizer->Add(m_autoUpdateCheckBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_fullUpdateCheckBox = new wxCheckBox(m_optionsPanel, wxID_ANY, _("Full update"));
    optionsSizer->Add(m_fullUpdateCheckBox, 0, wxALL, 5);
    m_purgeStylesCheckBox = new wxCheckBox(m_optionsPanel, wxID_ANY, _("Purge styles"));
    optionsSizer->Add(m_purgeStylesCheckBox, 0, wxALL, 5);
    m_optionsPanel->SetCanFocus(false);
    m_optionsPanel->SetSizer(optionsSizer);
    m_optionsPanel->Layout();
    optionsSizer->Fit(m_optionsPanel);

    // Of these rows only the parameter row has a proportion, so the extra height of a taller
    // window goes to the parameters and the other rows keep their own height.
    mainSizer->Add(m_titleSizer, 0, wxEXPAND, 5);
    mainSizer->Add(m_toolbarsSizer, 0, wxEXPAND, 5);
    mainSizer->Add(m_presetButton, 0, wxEXPAND, 5);
    mainSizer->Add(m_effectsHeaderPanel, 0, wxEXPAND, 5);
    mainSizer->Add(listRow, 0, wxEXPAND, 5);
    mainSizer->Add(m_paramTitlePanel, 0, wxEXPAND, 5);
    mainSizer->Add(paramRow, 1, wxEXPAND, 5);
    mainSizer->Add(m_gaugePanel, 0, wxEXPAND, 5);
    mainSizer->Add(m_optionsPanel, 0, wxEXPAND, 5);
    SetSizer(mainSizer);
    Layout();
    mainSizer->Fit(this);
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &LayerStackFrameBase::OnClose, this);
    Bind(wxEVT_ENTER_WINDOW, &LayerStackFrameBase::OnMouseEnterWindow, this);
    Bind(wxEVT_MENU, &LayerStackFrameBase::OnCloseTool, this, kCloseToolId);
    m_presetButton->Bind(wxEVT_BUTTON, &LayerStackFrameBase::OnPresetButton, this);
    m_presetButton->Bind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnPresetButtonUpdateUI, this);
    m_autoUpdateCheckBox->Bind(wxEVT_CHECKBOX, &LayerStackFrameBase::OnAutoUpdateCheckBox, this);
    m_autoUpdateCheckBox->Bind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnAutoUpdateCheckBoxUpdateUI, this);
    m_fullUpdateCheckBox->Bind(wxEVT_CHECKBOX, &LayerStackFrameBase::OnFullUpdateCheckBox, this);
    m_fullUpdateCheckBox->Bind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnFullUpdateCheckBoxUpdateUI, this);
    m_purgeStylesCheckBox->Bind(wxEVT_CHECKBOX, &LayerStackFrameBase::OnPurgeStylesCheckBox, this);
    m_purgeStylesCheckBox->Bind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnPurgeStylesCheckBoxUpdateUI, this);
}

// Mirrors the binds at the end of the constructor. Unbind finds a handler only by the same event,
// method, object and id, so a Bind added there needs its exact twin here. The child controls still
// exist at this point, as the toolkit destroys them later.
LayerStackFrameBase::~LayerStackFrameBase() {
    Unbind(wxEVT_CLOSE_WINDOW, &LayerStackFrameBase::OnClose, this);
    Unbind(wxEVT_ENTER_WINDOW, &LayerStackFrameBase::OnMouseEnterWindow, this);
    Unbind(wxEVT_MENU, &LayerStackFrameBase::OnCloseTool, this, kCloseToolId);
    m_presetButton->Unbind(wxEVT_BUTTON, &LayerStackFrameBase::OnPresetButton, this);
    m_presetButton->Unbind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnPresetButtonUpdateUI, this);
    m_autoUpdateCheckBox->Unbind(wxEVT_CHECKBOX, &LayerStackFrameBase::OnAutoUpdateCheckBox, this);
    m_autoUpdateCheckBox->Unbind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnAutoUpdateCheckBoxUpdateUI, this);
    m_fullUpdateCheckBox->Unbind(wxEVT_CHECKBOX, &LayerStackFrameBase::OnFullUpdateCheckBox, this);
    m_fullUpdateCheckBox->Unbind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnFullUpdateCheckBoxUpdateUI, this);
    m_purgeStylesCheckBox->Unbind(wxEVT_CHECKBOX, &LayerStackFrameBase::OnPurgeStylesCheckBox, this);
    m_purgeStylesCheckBox->Unbind(wxEVT_UPDATE_UI, &LayerStackFrameBase::OnPurgeStylesCheckBoxUpdateUI, this);
}

// The order of the steps counts. The working directory comes before the icons, the theme before
// the toolbars that take their pictures from it, and the toolbars before the size is measured,
// since they are part of what the window must hold. The colours come after all the controls exist,
// and the callbacks are connected before the owner can hand over a stack.
LayerStackFrame::LayerStackFrame(wxWindow* parent, LayerStackFrameOwner* owner)
    : LayerStackFrameBase(parent, -1, _("Limnex"), wxDefaultPosition, wxSize(-1, -1),
                          wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT |
                              wxFRAME_NO_TASKBAR | wxCLIP_CHILDREN | wxTAB_TRAVERSAL),
      m_owner(owner) {
    // Done first because the icons below are loaded by relative paths.
    enterExtensionFolder();
    kt::wx::focusFirstFieldOfDialogs();
    // Every descriptor control of every parameter panel in the process is drawn by the widget library.
    OrvaneWidgets::ParamDescriptorGUI::m_bUseCustomControls = true;
    m_graphicLayout =
        boost::make_shared<OrvaneWidgets::OrvGraphicLayout>(true, GetContentScaleFactor() > 1.5 ? 2 : 1, 1);
    m_graphicLayout->enableButtonsFGRecolor(true);
    m_graphicLayout->installWindowPalette();
    m_graphicLayout->m_buttonCornerRadius = 0;
    m_paramsPanel->setGraphicLayout(m_graphicLayout);
    initToolbars();

    SetSize(300, 430);
    m_effectsList->SetMinSize(wxSize(290, 200));
    // Wider fonts than the ones the size was chosen for must not squeeze the option boxes; the parameter
    // panels get as much room as the window's rows need, inside the margins.
    wxSize size = GetSize();
    // IncTo raises each dimension on its own and lowers none. If the rows need a client width of
    // 310, the 3-pixel margins make it 316, and the window grows only if it is narrower than that
    // plus its borders.
    size.IncTo(ClientToWindowSize(GetSizer()->CalcMin() + wxSize(2 * kMargin, 0)));
    SetSize(size);
    // Wherever the window sets a background it sets the text colour too: the desktop's colours, dark or
    // light, never meet the window's greys.
    SetBackgroundColour(kWindowColour);
    SetForegroundColour(kTextColour);
    for (wxWindow* holder :
         {static_cast<wxWindow*>(m_paramPanelHost), static_cast<wxWindow*>(m_paramsPanel)}) {
        holder->SetBackgroundColour(kWindowColour);
        holder->SetForegroundColour(kTextColour);
    }
    const wxColour listGrey(120, 120, 120);
    m_effectsScrollBar->SetBackgroundColour(GetBackgroundColour());
    m_effectsScrollBar->setColors(listGrey.ChangeLightness(180), listGrey.ChangeLightness(50));
    m_paramsScrollBar->SetBackgroundColour(GetBackgroundColour());
    m_paramsScrollBar->setColors(listGrey.ChangeLightness(180), listGrey.ChangeLightness(50));
    for (wxPanel* panel : {m_effectsHeaderPanel, m_paramTitlePanel, m_optionsPanel, m_gaugePanel}) {
        panel->SetBackgroundColour(kHeaderColour);
        panel->SetForegroundColour(kTextColour);
        // The children already exist when their panel gets its colour, so each is given the text
        // colour directly instead of relying on inheritance.
        for (wxWindow* child : panel->GetChildren())
            child->SetForegroundColour(kTextColour);
    }
    m_gauge->SetBackgroundColour(m_gaugePanel->GetBackgroundColour());
    m_gauge->setGaugeColor(wxColour(60, 120, 60));

    // The callbacks below hold the frame's plain pointer. The list and the panel are descendants
    // of the frame and are destroyed with it, so they cannot call it after it is gone.
    m_effectsList->m_selectionChanged = [this](int id) { selectLayer(id); };
    m_effectsList->m_visibilityToggled = [this](int id) { OnModifyLayerVisibility(id); };
    // Delete in the list does what the Remove tool does, when the tool is enabled.
    m_effectsList->m_removeAsked = [this] {
        // The key press does not pass through the toolbar, so the tool's state has to be asked
        // here; otherwise Delete would still work while the tool is disabled.
        if (!m_effectsToolBar->GetToolEnabled(wxID_removeLayers)) return;
        // Sending the tool's own command gives the key and the tool one handler, bound in
        // initToolbars.
        wxCommandEvent remove(wxEVT_MENU, wxID_removeLayers);
        remove.SetEventObject(m_effectsToolBar);
        ProcessWindowEvent(remove);
    };
    m_paramsPanel->m_paramsChangedCallback = [this] { layerParamsChangedCallback(); };
    m_paramsPanel->setButtonCallback(
        [this](const std::string& bind, OrvaneWidgets::ParamDescriptorGUI* control) {
            layerParamsPanelButtonCallback(bind, control);
        });

    wxImage productIcon;
    if (wxFileExists("icons/toolEx.png") && productIcon.LoadFile("icons/toolEx.png", wxBITMAP_TYPE_PNG)) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(productIcon));
        SetIcon(icon);
        const double scale = m_graphicLayout->contentRescale();
        // At scale 2 the picture is made 32 x 32 pixels and labelled with that scale, so it still
        // takes 16 x 16 logical pixels in the title bar.
        const int side = static_cast<int>(16 * scale);
        m_titleIcon->SetBitmap(wxBitmap(productIcon.Scale(side, side, wxIMAGE_QUALITY_NORMAL), -1, scale));
        // The toolbar was laid out around a control without a picture, so it has to be laid out
        // again at the new size.
        m_titleToolBar->Realize();
    }

    setPresetLabel("");
    Move(100, 100);
    Update();
    Refresh();
}

LayerStackFrame::~LayerStackFrame() = default;

// Creates the two command toolbars, replaces their pictures with the theme's, recolours them and
// binds the commands. The theme and m_toolbarsSizer must exist before the call. It is meant to run
// once: a second call would add two more toolbars and bind each command twice.
void LayerStackFrame::initToolbars() {
    m_commandsToolBar = createToolBar(this, wxTB_HORIZONTAL | wxCLIP_CHILDREN, std::begin(kCommandTools),
                                      std::end(kCommandTools));
    m_toolbarsSizer->Add(m_commandsToolBar, 0, wxEXPAND, 5);
    m_effectsToolBar = createToolBar(this, wxTB_HORIZONTAL, std::begin(kEffectTools), std::end(kEffectTools));
    m_toolbarsSizer->Add(m_effectsToolBar, 0, wxEXPAND, 5);

    for (const auto& [id, name] : kThemedIcons) {
        wxBitmap bitmap;
        m_graphicLayout->getScaledBitmap(bitmap, name);
        // A tool the theme has no picture for keeps the icon it was created with.
        if (!bitmap.IsOk()) continue;
        for (wxToolBar* toolbar : {m_commandsToolBar, m_effectsToolBar, m_titleToolBar, m_closeToolBar}) {
            // An id sits in one toolbar only, so the search goes on past the toolbars without it
            // and stops at the first that has it.
            if (!toolbar->FindById(*id)) continue;
            toolbar->SetToolNormalBitmap(*id, bitmap);
            toolbar->SetToolDisabledBitmap(*id, bitmap.ConvertToDisabled(255));
            break;
        }
    }
    m_visibleBitmap = themedIcon(*m_graphicLayout, "layerVisible_20x20.png", 20, 20);
    m_invisibleBitmap = themedIcon(*m_graphicLayout, "layerInvisible_20x20.png", 20, 20);
    m_effectsList->setIcons({m_visibleBitmap, m_invisibleBitmap,
                             themedIcon(*m_graphicLayout, "image_20x20.png", 20, 20),
                             themedIcon(*m_graphicLayout, "mask_20x8.png", 20, 8),
                             themedIcon(*m_graphicLayout, "effect_20x20.png", 20, 20)});

    // Flat grey silhouettes that keep each icon's own transparency; disabled tools the same, fainter. The
    // desktop's theme draws the toolbars whatever colour they are given, so a dark theme gets light icons.
    const wxColour toolbarColour(220, 220, 220);
    const wxColour iconColour = wxSystemSettings::GetAppearance().IsUsingDarkBackground()
                                    ? wxColour(200, 200, 200)
                                    : wxColour(100, 100, 100);
    // Has to follow the loop that sets the theme's pictures, which would otherwise put uncoloured
    // ones over these. Realize comes last so that the toolbar takes up the changed bitmaps.
    for (wxToolBar* toolbar : {m_commandsToolBar, m_effectsToolBar}) {
        kt::wx::filterToolsConstantColor(toolbar, iconColour, wxColour(), wxColour(), wxColour(), wxColour(),
                                         0, {});
        kt::wx::fadeDisabledTools(toolbar, 0.35);
        toolbar->SetBackgroundColour(toolbarColour);
        toolbar->Realize();
    }
    m_titleToolBar->SetBackgroundColour(toolbarColour);
    m_titleToolBar->Realize();
    m_closeToolBar->SetBackgroundColour(toolbarColour);
    m_closeToolBar->SetToolBitmapSize(wxSize(14, 14));
    m_closeToolBar->Realize();

    using Frame = LayerStackFrame;
    // Each row joins a tool id to the method that runs it and the method that sets its enabled
    // state. A tool added to the tables above needs a row here too, or clicking it does nothing.
    const std::tuple<int, void (Frame::*)(wxCommandEvent&), void (Frame::*)(wxUpdateUIEvent&)> commands[] = {
        {wxID_update, &Frame::OnUpdate, &Frame::OnUpdateUpdateUI},
        {wxID_newProject, &Frame::OnNewProject, &Frame::OnNewProjectUpdateUI},
        {wxID_openProject, &Frame::OnOpenProject, &Frame::OnOpenProjectUpdateUI},
        {wxID_saveProject, &Frame::OnSaveProject, &Frame::OnSaveProjectUpdateUI},
        {wxID_saveImage, &Frame::OnSaveImage, &Frame::OnSaveImageUpdateUI},
        {wxID_animation, &Frame::OnAnimation, &Frame::OnAnimationUpdateUI},
        {wxID_batch, &Frame::OnBatch, &Frame::OnBatchUpdateUI},
        {wxID_stop, &Frame::OnStop, &Frame::OnStopUpdateUI},
        {wxID_resolution, &Frame::OnResolution, &Frame::OnResolutionUpdateUI},
        {wxID_addLayer, &Frame::OnAddLayer, &Frame::OnAddLayerUpdateUI},
        {wxID_removeLayers, &Frame::OnRemoveLayers, &Frame::OnRemoveLayersUpdateUI},
        {wxID_moveLayerUp, &Frame::OnMoveLayerUp, &Frame::OnMoveLayerUpUpdateUI},
        {wxID_moveLayerDown, &Frame::OnMoveLayerDown, &Frame::OnMoveLayerDownUpdateUI},
        {wxID_help, &Frame::OnHelp, &Frame::OnHelpUpdateUI},
    };
    for (const auto& [id, handler, twin] : commands) {
        // A toolbar click arrives as a menu event carrying the tool's id and travels up to the
        // frame, so one bind here serves either toolbar.
        Bind(wxEVT_MENU, handler, this, id);
        Bind(wxEVT_UPDATE_UI, twin, this, id);
    }
}

// Asks for a new evaluation whatever the auto update option says. Full update also drops the
// stack's cache and the processor's images, so that no earlier result is reused. The dirty mark
// and the force flag are set before the viewport is refreshed, because that refresh is what should
// find them. Without a stack nothing happens; without a processor the stack is still marked.
void LayerStackFrame::updateNow() {
    if (!m_layerStack) return;
    m_layerStack->makeDirty(true);
    if (fullUpdate()) {
        m_layerStack->clearCache();
        if (m_layerProcessor) m_layerProcessor->clearImages();
    }
    if (m_layerProcessor) m_layerProcessor->setForceUpdate();
    if (m_owner) m_owner->refreshViewport();
}

void LayerStackFrame::OnUpdate(wxCommandEvent& event) {
    guarded("Update", [&] { updateNow(); });
    event.Skip();
}

void LayerStackFrame::OnUpdateUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!running());
}

void LayerStackFrame::OnStop(wxCommandEvent& event) {
    guarded("Stop", [&] {
        if (m_layerProcessor) m_layerProcessor->stop();
    });
    event.Skip();
}

void LayerStackFrame::OnStopUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(stoppable());
}

void LayerStackFrame::OnHelp(wxCommandEvent& event) {
    guarded("Help", [&] {
        if (m_owner) m_owner->openHelp();
    });
    event.Skip();
}

// Sets no state of its own, so a running evaluation does not disable the help tool as it does most
// of the others.
void LayerStackFrame::OnHelpUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
}

// Writes an option to the owner's settings and logs it as "1" or "0". The check boxes keep no
// state that counts: their update handlers read the settings back. Without an owner nothing is
// stored, and a clicked box returns to its default at the next update.
void LayerStackFrame::storeOption(const char* key, const char* event, bool value) {
    if (!m_owner) return;
    kt::set_param<bool>(key, m_owner->settings(), value);
    m_owner->webLog(event, value ? "1" : "0");
}

void LayerStackFrame::OnAutoUpdateCheckBox(wxCommandEvent& event) {
    guarded("Auto update", [&] {
        const bool checked = event.IsChecked();
        // Switching automatic update back on re-evaluates at once.
        if (checked) updateNow();
        storeOption("auto_update", "set_autoupdate", checked);
    });
    event.Skip();
}

void LayerStackFrame::OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) {
    // The box follows the stored setting rather than the last click, so a change made to the
    // settings elsewhere shows here as well.
    event.Check(autoUpdate());
    event.Enable(!running());
}

void LayerStackFrame::OnFullUpdateCheckBox(wxCommandEvent& event) {
    guarded("Full update", [&] { storeOption("full_update", "set_fullupdate", event.IsChecked()); });
    event.Skip();
}

void LayerStackFrame::OnFullUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) {
    event.Check(fullUpdate());
    event.Enable(!running());
}

void LayerStackFrame::OnPurgeStylesCheckBox(wxCommandEvent& event) {
    guarded("Purge styles", [&] { storeOption("purge_styles", "set_purge_styles", event.IsChecked()); });
    event.Skip();
}

void LayerStackFrame::OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event) {
    // Without an owner the box shows this value, unchecked.
    bool purge = false;
    if (m_owner) kt::get_param("purge_styles", m_owner->settings(), purge);
    event.Check(purge);
    event.Enable(!running());
}

// The working directory belongs to the whole process and other code may change it, so this is
// called again before work that may read icons, not just once at the start. Without an owner, or
// with an empty folder name, the directory stays as it is.
void LayerStackFrame::enterExtensionFolder() const {
    if (!m_owner) return;
    const std::string folder = m_owner->extensionFolder();
    if (!folder.empty()) wxSetWorkingDirectory(wxString::FromUTF8(folder));
}

void LayerStackFrame::setLayerStack(boost::shared_ptr<LayerStack> stack) {
    // The default preset is only for the first stack the window receives, and only when it is empty: a
    // model whose stored data held layers keeps them, a model whose stored data could not be read stays
    // empty, and a stack emptied later stays empty.
    const bool first = !m_layerStack;
    // Comes after first is read, because from here on the member no longer tells whether a stack
    // was there before. A null stack is accepted: the row list is then given a null pointer and
    // the commands that edit layers return early.
    m_layerStack = std::move(stack);
    const bool refused = m_owner && m_owner->storedStackRefused();
    if (first && m_layerStack && m_layerStack->getLayerCount() == 0 && !refused) loadDefaultPreset();
    generateControls();
}

void LayerStackFrame::setLayerProcessor(boost::shared_ptr<LayerProcessor> processor) {
    // May be null: the methods that use the processor test for it, and the commands then work on
    // the stack alone.
    m_layerProcessor = std::move(processor);
}

// Before showing, the panel is filled again from the selected layer, whose values may have changed
// while the window was hidden. Before hiding, the open dialogs are closed by force; the loop walks
// a copy of the child list, since a closing dialog may drop out of the real one.
bool LayerStackFrame::Show(bool show) {
    if (show) {
        if (m_selection.size() == 1) updateSelectedLayerControls();
    } else {
        // No dialog of the window stays open without it.
        const wxWindowList children = GetChildren();
        // dynamic_cast, not wxDynamicCast: the macro casts a window that is no dialog before it checks.
        for (wxWindow* child : children)
            if (auto* dialog = dynamic_cast<wxDialog*>(child)) dialog->Close(true);
    }
    Update();
    return wxFrame::Show(show);
}

void LayerStackFrame::updateProgress(int percent, const std::string&) {
    // A negative percentage is shown as an empty gauge: -1 becomes 0.
    m_gauge->setValue(std::max(0, percent));
    // Set directly, since the update event that normally does it waits for idle time, which may
    // not come while an evaluation reports its progress. Update at the end paints the result at
    // once for the same reason.
    m_effectsToolBar->EnableTool(wxID_stop, stoppable());
    refreshCommands();
    Update();
}

void LayerStackFrame::refreshCommands() {
    // A click that follows the status's "Done" must find the commands enabled, not wait for an idle turn.
    const bool held = running();
    // Progress reports can be frequent and a recursive update visits every child window, so it
    // runs only when the state flips. A run that sends fifty reports while it stays active costs
    // one update when it starts and one after it ends.
    if (held == m_commandsHeld) return;
    m_commandsHeld = held;
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

bool LayerStackFrame::autoUpdate() const {
    // Without an owner the window updates automatically; full update below starts from false
    // instead.
    bool value = true;
    if (m_owner) kt::get_param("auto_update", m_owner->settings(), value);
    return value;
}

bool LayerStackFrame::fullUpdate() const {
    bool value = false;
    if (m_owner) kt::get_param("full_update", m_owner->settings(), value);
    return value;
}

// True while either the layer processor or one of the owner's renderers is at work. The commands
// that edit the stack are disabled for that time.
bool LayerStackFrame::running() const {
    if (m_layerProcessor && m_layerProcessor->running()) return true;
    return m_owner && m_owner->renderersRunning();
}

// Not simply the same as running: the processor must say it can be stopped, and the owner must
// exist and report its renderers idle. While a batch or an animation renders, the commands are
// therefore disabled and so is Stop.
bool LayerStackFrame::stoppable() const {
    if (!m_layerProcessor || !m_layerProcessor->stoppable()) return false;
    return m_owner && m_owner->renderersIdle();
}

void LayerStackFrame::OnCloseTool(wxCommandEvent& event) {
    // Sends the close event, so the tool and the window's own close command both end in OnClose.
    Close(false);
    event.Skip();
}

// Closing only hides the window and cancels a batch or animation render; the processor keeps its state.
void LayerStackFrame::OnClose(wxCloseEvent&) {
    // Show also closes the dialogs that are open. The event is neither skipped nor answered with
    // Destroy: the toolkit's default handler would destroy the frame, and it could not be shown
    // again.
    Show(false);
    if (m_owner) m_owner->stopRenderers();
}

// Only asks for the refresh; it does not mark the stack. Callers call makeDirty first, so with
// auto update off the change waits in the stack until the next update.
void LayerStackFrame::redrawWhenAutoUpdating() {
    if (autoUpdate() && m_owner) m_owner->refreshViewport();
}

// Rebuilds the rows from the stack and then marks the selection again, because the rows are made
// anew. The list is not scrolled here; callers that want the selected row in view call
// updateSelection with true afterwards.
void LayerStackFrame::generateControls() {
    enterExtensionFolder();
    m_effectsList->showStack(m_layerStack.get());
    updateSelection(false);
    Layout();
    Refresh();
}

void LayerStackFrame::updateSelection(bool scroll) {
    m_effectsList->showSelection(m_selection, scroll);
}

void LayerStackFrame::selectLayer(int id) {
    // An id the stack does not know is ignored, and the selection and the panel keep what they
    // had.
    if (!m_layerStack || !m_layerStack->getLayerByID(id)) return;
    // The list has the focus, so that the keys go on from the selected row.
    m_effectsList->SetFocus();
    // Replaces the whole selection, so selecting here always leaves exactly one id.
    m_selection = {id};
    updateSelection(true);
    updateSelectedLayerControls();
}

// Null unless exactly one layer is selected and a stack is present, and also when the stack no
// longer has that id. Callers treat null as having nothing to edit.
boost::shared_ptr<Layer> LayerStackFrame::getSelectedLayer() const {
    if (m_selection.size() != 1 || !m_layerStack) return {};
    return m_layerStack->getLayerByID(*m_selection.begin());
}

// With one layer selected, its id tells insertLayer where the new layer goes; otherwise the new
// layer is appended with -1 as the second argument. When no layer comes back, the selection and
// the dirty mark stay as they were.
void LayerStackFrame::addLayer(int type) {
    guarded("Add effect", [&] {
        if (!m_layerStack) return;
        const boost::shared_ptr<Layer> layer = m_selection.size() == 1
                                                   ? m_layerStack->insertLayer(type, *m_selection.begin())
                                                   : m_layerStack->appendLayer(type, -1);
        if (!layer) return;
        m_layerStack->makeDirty(true);
        m_selection = {layer->getId()};
        if (m_owner) m_owner->webLog("create_layer", layer->getName());
        // The rows are rebuilt on a later turn, when OnAddLayer has returned and its dialog is
        // gone.
        CallAfter(&LayerStackFrame::layerAddedFunc);
    });
}

// The rows come first, since the new layer has none until then. The panel comes next, and only
// after it the scroll to the new row: updateSelectedLayerControls puts the old scroll position
// back and would undo an earlier one.
void LayerStackFrame::layerAddedFunc() {
    guarded("Add effect", [&] {
        generateControls();
        updateSelectedLayerControls();
        updateSelection(true);
        Layout();
        redrawWhenAutoUpdating();
    });
}

void LayerStackFrame::OnAddLayer(wxCommandEvent& event) {
    event.Skip();
    guarded("Add effect", [&] {
        LayerSelectionDlg dialog(this);
        OrvaneWidgets::OrvGraphicLayout::resizeFontRelative(wxSize(25, -1), &dialog, 0);
        // The font change can alter the dialog's size, so it is centred again afterwards.
        dialog.Centre(wxBOTH);
        // The dialog is still alive here, so its chosen type can be read after the modal loop has
        // ended.
        if (dialog.ShowModal() == wxID_OK) addLayer(dialog.getLayerType());
    });
}

void LayerStackFrame::OnAddLayerUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!running());
}

void LayerStackFrame::OnRemoveLayersUpdateUI(wxUpdateUIEvent& event) {
    // Removing and moving need exactly one selected layer, and no evaluation or render at work on
    // the stack.
    event.Enable(m_selection.size() == 1 && !running());
}

void LayerStackFrame::OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(m_selection.size() == 1 && !running());
}

void LayerStackFrame::OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(m_selection.size() == 1 && !running());
}

void LayerStackFrame::OnRemoveLayers(wxCommandEvent&) {
    guarded("Remove effect", [&] {
        if (!m_layerStack) return;
        while (!m_selection.empty()) {
            const int id = *m_selection.begin();
            // The id leaves the selection before the layer is erased, so the loop ends whatever
            // eraseLayer does with it. With the selection empty, updateSelectedLayerControls below
            // clears the panel and lets the window shrink.
            m_selection.erase(m_selection.begin());
            m_layerStack->eraseLayer(id);
            m_layerStack->makeDirty(true);
        }
        generateControls();
        updateSelectedLayerControls();
        Layout();
        redrawWhenAutoUpdating();
    });
}

// Both directions share one path. A move that reports false changes nothing, so no row is rebuilt
// and no evaluation is asked for. The selection holds an id, not a position, so it stays with the
// layer; the second updateSelection scrolls to the layer's new row.
void LayerStackFrame::moveSelectedLayer(bool up) {
    guarded(up ? "Move up" : "Move down", [&] {
        if (!m_layerStack || m_selection.size() != 1) return;
        const int id = *m_selection.begin();
        if (!(up ? m_layerStack->moveLayerUp(id) : m_layerStack->moveLayerDown(id))) return;
        m_layerStack->makeDirty(true);
        generateControls();
        updateSelection(true);
        redrawWhenAutoUpdating();
    });
}

void LayerStackFrame::OnMoveLayerUp(wxCommandEvent& event) {
    event.Skip();
    moveSelectedLayer(true);
}

void LayerStackFrame::OnMoveLayerDown(wxCommandEvent& event) {
    event.Skip();
    moveSelectedLayer(false);
}

void LayerStackFrame::OnModifyLayerVisibility(int id) {
    guarded("Layer visibility", [&] {
        if (!m_layerStack) return;
        const boost::shared_ptr<Layer> layer = m_layerStack->getLayerByID(id);
        if (!layer) return;
        // Works on a copy of the full parameter set with one flag turned over, because the stack
        // takes the parameters of a layer as a whole.
        kt::parameter_map_t parameters = layer->getParameters();
        parameters["visible"] = !layer->visible();
        m_layerStack->setLayerParameters(id, parameters);
        // The panel has to learn the new flag if it shows this layer. Its next change writes all
        // its values back to the layer, and an old flag among them would undo the click.
        if (m_selection.size() == 1 && *m_selection.begin() == id) m_paramsPanel->setParameters(parameters);
        m_layerStack->makeDirty(true);
        // The click comes from a row that the rebuild may replace, so the rebuild waits until its
        // handler has returned.
        CallAfter(&LayerStackFrame::generateControls);
        redrawWhenAutoUpdating();
    });
}

// Fills the parameter panel and its title from the selected layer, or empties both when there is
// none, and fits the window to the result. The list's scroll position is taken before the window
// is resized and set again afterwards, so that choosing a layer does not make the rows jump.
void LayerStackFrame::updateSelectedLayerControls() {
    guarded("Layer properties", [&] {
        const boost::shared_ptr<Layer> layer = getSelectedLayer();
        enterExtensionFolder();
        const wxPoint viewStart = m_effectsList->GetViewStart();
        if (layer) {
            m_paramsPanel->setDescriptors(layer->getParameterDescriptors(), layer->getParameters());
            m_paramTitle->SetLabel(wxString::FromUTF8(LayerInfo::getLayerInfo(layer->getType()).title) + " " +
                                   _("properties"));
            // With a layer the window may grow but never shrinks.
            fitToScreen(false);
        } else {
            m_paramsPanel->setDescriptors({}, kt::parameter_map_t());
            m_paramTitle->SetLabel("");
            fitToScreen(true);
        }
        m_effectsList->Scroll(viewStart);
        Update();
        Refresh();
    });
}

// Sizes the window so that the parameter panel fits, within the work area of its screen. With 1000
// pixels of area, a panel of 900 and other rows of 400, the whole would be 1300; it is cut to
// 1000, which is less than the whole, so the panel scrolls and its bar is shown. With mayShrink
// false, a window of 700 that needs only 500 stays at 700.
void LayerStackFrame::fitToScreen(bool mayShrink) {
    const int display = wxDisplay::GetFromWindow(this);
    // A window that lies on no display is measured against the first one.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    // The window's size with the panel given this height, the panel keeping its whole width.
    const wxSize panel = m_paramPanelHost->GetSizer()->CalcMin();
    const auto sizeWith = [&](int panelHeight) {
        m_paramPanelHost->SetMinSize(wxSize(panel.x, panelHeight));
        return ClientToWindowSize(GetSizer()->CalcMin());
    };
    // Hidden before measuring: a hidden bar takes no room in the sizer, so the first size is the
    // one needed without scrolling.
    m_paramsScrollBar->Hide();
    const wxSize whole = sizeWith(panel.y);
    wxSize size = whole;
    if (!mayShrink) size.IncTo(GetSize());
    size.DecTo(area.GetSize());
    // A panel taller than the room left scrolls, with its bar beside it.
    const bool scrolls = size.y < whole.y;
    m_paramsScrollBar->Show(scrolls);
    // Measured again with the bar in its final state, so the width includes it when it is shown.
    // This call also leaves the holder's minimum height at 0, which allows the layout to give a
    // scrolling panel less than its full height.
    size.IncTo(sizeWith(0));
    // Moved back inside the area as far as it needs, never above its top.
    wxPoint position = GetPosition();
    // GetRight is the last pixel inside, hence the 1. In an area 1920 wide from 0, a window 400
    // wide at 1700 moves to 1520. If the window is wider than the area, the outer max keeps its
    // left edge in view.
    position.x = std::max(area.x, std::min(position.x, area.GetRight() + 1 - size.x));
    position.y = std::max(area.y, std::min(position.y, area.GetBottom() + 1 - size.y));
    SetSize(wxRect(position, size));
    Layout();
    // The scrolled size has to be recomputed after the layout and before the bar reads it.
    m_paramPanelHost->FitInside();
    m_paramsScrollBar->updateScroll();
}

// The panel's controls may be rebuilt by the change, so it is applied on a later turn of the event loop.
void LayerStackFrame::layerParamsChangedCallback() {
    CallAfter(&LayerStackFrame::layerParamsChangedCallbackFunc);
}

// Carries the panel's values over to the selected layer. The layer is looked up anew, because the
// selection may have changed since the call was queued. The window is frozen for the whole method,
// so that rebuilding the panel, the rows and the window's size shows as one step.
void LayerStackFrame::layerParamsChangedCallbackFunc() {
    wxWindowUpdateLocker freeze(this);
    guarded("Layer properties", [&] {
        const boost::shared_ptr<Layer> layer = getSelectedLayer();
        if (!layer) return;
        const kt::parameter_map_t& panelValues = m_paramsPanel->getParameters(false);
        // Several changes in one turn queue several calls. Those that find the layer already
        // holding the panel's values end here, without a rebuild or a new evaluation.
        if (kt::equal(layer->getParameters(), panelValues,
                      kt::ParameterMapVector(layer->getParameterDescriptors()), false))
            return;
        // These three are taken before the new values are stored; afterwards the layer would be
        // compared with itself and no difference would be found.
        const bool wasVisible = layer->visible();
        const std::string oldName = layer->getName();
        const bool newDescriptors = layer->requireNewDescriptors(panelValues);
        // The paths are shortened in this copy, so the values read from the panel are not changed
        // while they are in use.
        kt::parameter_map_t copy = panelValues;
        m_layerStack->setLayerParameters(layer->getId(), copy);
        // File paths inside the model's folder are kept relative to it, so the model can move with its
        // pictures; the layer takes the relative form with the panel's next change.
        const std::vector<kt::parameter_map_t> descriptors = layer->getParameterDescriptors();
        bool shortened = false;
        for (const kt::parameter_map_t& descriptor : descriptors) {
            std::string type, bind, path;
            // Only file parameters with a bound name are considered. A missing value, or a path
            // that is not made relative, is left as it is.
            if (!kt::get_param("type", descriptor, type) || type != "file" ||
                !kt::get_param("bind", descriptor, bind))
                continue;
            if (!kt::get_param(bind.c_str(), copy, path) || !makePathModelRelative(path)) continue;
            // The value keeps the string type it had: a wide string is written back as a wide
            // string, so code that reads it by type still finds it.
            if (copy[bind].type() == typeid(std::wstring))
                copy[bind] = wxString::FromUTF8(path).ToStdWstring();
            else
                copy[bind] = path;
            shortened = true;
        }
        if (newDescriptors) {
            // Takes the shortened paths along with the new descriptors, so the other branch is not
            // needed in this case.
            m_paramsPanel->setDescriptors(descriptors, copy);
            fitToScreen(true);
        } else if (shortened) {
            m_paramsPanel->setParameters(copy);
        }
        // fixHierarchy stands first because it must run every time, and a later place could be
        // skipped by the short circuit. The rows are rebuilt only for a change they show: the
        // hierarchy, the visibility or the name.
        if (m_layerStack->fixHierarchy() || layer->visible() != wasVisible || layer->getName() != oldName)
            generateControls();
        // With auto update off the values are already stored but the stack is not marked here;
        // updateNow marks it when the user asks for an update.
        if (autoUpdate()) {
            m_layerStack->makeDirty(true);
            if (m_owner) m_owner->refreshViewport();
        }
    });
}

// Without a model folder there is nothing to be relative to: the result is false and the path is
// not touched. The folder is passed with forward slashes on every platform.
bool LayerStackFrame::makePathModelRelative(std::string& path) const {
    boost::filesystem::path folder;
    if (!getModelFolder(folder)) return false;
    return makePathRelativeTo(folder.generic_string(), path);
}

// Offers the installed pictures or styles when the button of a matching parameter is pressed. The
// layer's type and the parameter's name together choose the title, the source of the paths and the
// thumbnail maker; any other button does nothing. The chosen name is then stored in the layer and
// the panel is refreshed.
void LayerStackFrame::layerParamsPanelButtonCallback(const std::string& bind,
                                                     OrvaneWidgets::ParamDescriptorGUI*) {
    guarded("Choose a file", [&] {
        const boost::shared_ptr<Layer> layer = getSelectedLayer();
        if (!layer) return;
        using Files = std::function<void(std::vector<boost::filesystem::path>&)>;
        using Thumbnail = std::function<bool(const boost::filesystem::path&, int, int, double, wxBitmap&)>;
        const char* title = nullptr;
        Files files;
        Thumbnail thumbnail;
        if (layer->getType() == kImageFileType && bind == "file_name") {
            title = "Default Images";
            files = getInstalledImagesPaths;
            thumbnail = [](const boost::filesystem::path& p, int w, int h, double s, wxBitmap& b) {
                return getImageThumbnail(p, w, h, s, b);
            };
        } else if (layer->getType() == kStyleType && bind == "style_file_name") {
            title = "Styles";
            files = getInstalledStylesPaths;
            thumbnail = getStyleThumbnail;
        } else {
            return;
        }

        const double scale = m_graphicLayout->contentRescale();
        // The image list outlives the dialog that shows it. Its size is in the toolkit's logical pixels, as
        // the thumbnails made at the scale are: 96 x 64 of them hold 96 x 64 times the scale of the screen's.
        wxImageList images(96, 64, false);
        ItemSelectionDlg dialog(this);
        dialog.SetTitle(wxGetTranslation(title));
        OrvaneWidgets::OrvGraphicLayout::resizeFontRelative(30, &dialog, 0);
        // Beside the window at the pointer's height, kept inside the work area of the pointer's screen.
        dialog.SetSize(kt::wx::insideWorkArea(
            wxPoint(GetPosition().x, wxGetMousePosition().y - dialog.GetSize().y / 2), dialog.GetSize()));
        dialog.m_listCtrl->SetImageList(&images, wxIMAGE_LIST_NORMAL);

        std::vector<boost::filesystem::path> paths;
        try {
            files(paths);
        } catch (const boost::filesystem::filesystem_error& e) {
            // A missing folder offers nothing; the dialog can only be cancelled.
            if (m_owner) m_owner->reportError(std::string("Choose a file: ") + e.what());
        }
        // Maps a place in the list to a place in paths, which differ once a file is skipped. If
        // the second of four files has no thumbnail, list places 0, 1 and 2 stand for paths 0, 2
        // and 3.
        std::map<long, size_t> positions;
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string stem = paths[i].stem().string();
            if (stem == "OrvColorPanelHueWheel") continue;
            wxBitmap bitmap;
            // A file without a thumbnail is not offered at all, rather than shown as an empty
            // cell.
            if (!thumbnail(paths[i], 96, 64, scale, bitmap)) continue;
            images.Add(bitmap);
            // The picture and the item are added in pairs, so the count before the insertion is
            // both the item's place and the number of its picture. Skipping a file must happen
            // before either is added.
            const long k = dialog.m_listCtrl->GetItemCount();
            positions[k] = i;
            dialog.m_listCtrl->InsertItem(k, wxString::FromUTF8(stem), static_cast<int>(k));
        }

        // Both are tested, so that a confirmed dialog without a picked item changes nothing
        // either.
        if (dialog.ShowModal() != wxID_OK || dialog.m_selectedIndex == -1) return;
        const auto chosen = positions.find(dialog.m_selectedIndex);
        if (chosen == positions.end()) return;
        kt::parameter_map_t parameters = layer->getParameters();
        // Only the file name is stored, without its folder, so the parameter does not depend on
        // where the extension is installed.
        parameters[bind] = paths[chosen->second].filename().string();
        m_layerStack->setLayerParameters(layer->getId(), parameters);
        // The pressed button belongs to the panel that this call fills again, so it waits until
        // the button's own callback has returned.
        CallAfter(&LayerStackFrame::updateSelectedLayerControls);
        m_layerStack->makeDirty(true);
        redrawWhenAutoUpdating();
    });
}

} // namespace limnex
