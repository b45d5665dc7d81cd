/*
 * Drives the layer stack window through its event handlers and public calls, then checks that its
 * rows, parameter panel and toolbars agree with the layer stack. Each test starts with a fresh
 * stack of blur, HSV and mask layers and a frame tied to an Owner, which holds the settings and
 * counts redraws, logs, errors and stops. An edit travels from an event to the stack, then to the
 * rebuilt rows, and reaches the Owner as a redraw if automatic updating is on. Layers are tracked
 * by id, because their positions change.
 */
#include "ui/LayerStackFrame.h"

#include "ui/LayerSelectionDlg.h"

#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerHSV.h"
#include "layers/masks/MaskLayers.h"
#include "panels/OrvParamsPanel.h"
#include "widgets/OrvGraphicLayout.h"

#include "GuiTest.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include "widgets/OrvGauge.h"
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace {

using guitest::pump;

constexpr int kMaskRadial = 16;

using Owner = uitest::Owner;

class FrameTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first SetUp(). The layer types are therefore
    // registered before appendLayer() asks for them, and the icon folder is added before a frame
    // is built.
    static void SetUpTestSuite() {
        limnex::LayerInfo::init();
        limnex::registerFilterLayers();
        limnex::registerMaskLayers();
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
    }
    // Appending layers may leave the stack dirty, so the mark is cleared before the frame gets the
    // stack. A dirty stack later in a test then comes from what that test did. The starting order
    // is blur, hsv, mask.
    void SetUp() override {
        stack = boost::make_shared<limnex::LayerStack>();
        blur = stack->appendLayer(limnex::LayerBlur::kType)->getId();
        hsv = stack->appendLayer(limnex::LayerHSV::kType)->getId();
        mask = stack->appendLayer(kMaskRadial)->getId();
        stack->makeDirty(false);
        frame = new limnex::LayerStackFrame(nullptr, &owner);
        frame->setLayerStack(stack);
        frame->Show(true);
        pump();
    }
    // Destroy() on a top-level window only schedules its deletion, so pump() follows while the
    // owner and the stack, both fixture members, are still alive.
    void TearDown() override { frame->Destroy(), pump(); }

    // Reads the ids in the order of the rows. Comparing the result with stackIds() shows in one
    // step that no row is lacking, left over or out of place.
    std::vector<int> rowIds() const {
        std::vector<int> ids;
        for (const auto& row : frame->getRows())
            ids.push_back(row.layerId);
        return ids;
    }
    std::vector<int> stackIds() const {
        std::vector<int> ids;
        for (int i = 0; i < stack->getLayerCount(); ++i)
            ids.push_back(stack->getLayer(i)->getId());
        return ids;
    }
    // Looks the row up again at each call and gives null if the layer has no row. Edits rebuild
    // the rows, so a window pointer obtained before an edit must not be used after it.
    wxWindow* row(int id) const { return frame->findRow(id) ? frame->findRow(id)->panel : nullptr; }
    wxStaticText* nameText(int id) const { return frame->findRow(id) ? frame->findRow(id)->name : nullptr; }
    // Toolbar tools and menu items share one event type in wxWidgets, so this event takes the path
    // of a tool click. It goes straight to the frame and ignores whether the tool is enabled. The
    // pump() lets deferred work finish before the test looks at the result.
    void command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        pump();
    }
    // A real press on a row's child window, through its own event handler.
    void press(wxWindow* window) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(window);
        down.SetId(window->GetId());
        window->GetEventHandler()->ProcessEvent(down);
        pump();
    }
    // An ASSERT in a helper returns from the helper only, and the calling test goes on. The button
    // is not touched after its event, since the handler leads to a rebuild of the rows.
    void clickVisibility(int id) {
        ASSERT_TRUE(frame->findRow(id));
        wxBitmapButton* button = frame->findRow(id)->visibilityButton;
        ASSERT_TRUE(button);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        pump();
    }
    // Asks the frame as the toolkit does when it refreshes a command. A wxUpdateUIEvent starts out
    // disabled, so a true answer means that a handler enabled it.
    bool enabled(int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }

    // The frame keeps working with the address of this object, so it has to outlive the frame.
    Owner owner{LIMNEX_EXTENSION_DIR};
    boost::shared_ptr<limnex::LayerStack> stack;
    limnex::LayerStackFrame* frame = nullptr;
    int blur = 0, hsv = 0, mask = 0;
};

TEST_F(FrameTest, RowsFollowTheStackWithIdsNamesAndSelectionColours) {
    EXPECT_EQ(rowIds(), stackIds());
    wxStaticText* name = nameText(hsv);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetLabel().ToStdString(), stack->getLayerByID(hsv)->getName());
    EXPECT_TRUE(frame->getSelection().empty());
    EXPECT_EQ(frame->m_paramTitle->GetLabel(), "");

    // The press goes to the name text and not to the row's panel, so this also checks that a click
    // on a child window selects the whole row.
    press(name);
    EXPECT_EQ(frame->getSelection(), std::set<int>{hsv});
    EXPECT_EQ(row(hsv)->GetBackgroundColour(), wxColour(140, 180, 220));
    EXPECT_EQ(row(blur)->GetBackgroundColour(), wxColour(160, 160, 160));
    // The title is built from the title of the layer's type, not from the name of the layer, which
    // the user can change.
    EXPECT_EQ(frame->m_paramTitle->GetLabel().ToStdString(),
              limnex::LayerInfo::getLayerInfo(limnex::LayerHSV::kType).title + " properties");
    EXPECT_FALSE(frame->m_paramsPanel->getDescriptors().empty());
    EXPECT_FALSE(stack->isDirty()) << "selecting is not an edit";
}

TEST_F(FrameTest, EmptyStackHasNoRowsAndNothingToEdit) {
    // Only the frame gets the empty stack. The fixture's own pointer still holds the three layers,
    // so the rows are checked for emptiness here and not against stackIds().
    frame->setLayerStack(boost::make_shared<limnex::LayerStack>());
    pump();
    EXPECT_TRUE(rowIds().empty());
    EXPECT_TRUE(enabled(limnex::wxID_addLayer));
    // Adding needs no selection, while removing and moving act on selected layers and have nothing
    // to work on here.
    EXPECT_FALSE(enabled(limnex::wxID_removeLayers));
    EXPECT_FALSE(enabled(limnex::wxID_moveLayerUp));
}

TEST_F(FrameTest, MovingReordersTheStackMarksItDirtyAndRedraws) {
    // hsv starts at index 1, so moving up swaps it with blur at index 0. The selection follows the
    // id and stays on the moved layer.
    frame->selectLayer(hsv);
    command(limnex::wxID_moveLayerUp);
    EXPECT_EQ(stackIds(), (std::vector<int>{hsv, blur, mask}));
    EXPECT_EQ(rowIds(), stackIds());
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.refreshes, 1);
    EXPECT_EQ(frame->getSelection(), std::set<int>{hsv});

    // At the top nothing moves: no dirty mark, no redraw.
    stack->makeDirty(false);
    command(limnex::wxID_moveLayerUp);
    EXPECT_FALSE(stack->isDirty());
    // The counter is never reset, so the 1 is still the redraw of the first move.
    EXPECT_EQ(owner.refreshes, 1);

    command(limnex::wxID_moveLayerDown);
    EXPECT_EQ(stackIds(), (std::vector<int>{blur, hsv, mask}));
}

TEST_F(FrameTest, AddingInsertsAfterTheSelectedLayerOrAppends) {
    frame->selectLayer(blur);
    // blur is at index 0, so the new layer goes in at index 1 and the order becomes blur, new,
    // hsv, mask. The new layer then replaces blur as the selection.
    frame->addLayer(limnex::LayerHSV::kType);
    pump();
    ASSERT_EQ(stack->getLayerCount(), 4);
    const int added = stack->getLayer(1)->getId();
    EXPECT_EQ(frame->getSelection(), std::set<int>{added});
    EXPECT_EQ(rowIds(), stackIds());
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.logs.size(), 1u);
    // rfind() with position 0 can match only at the start of the string, so this tests for a
    // prefix and leaves the rest of the log line open.
    EXPECT_EQ(owner.logs[0].rfind("create_layer:", 0), 0u);

    frame->setLayerStack(stack); // a rebuild keeps the selection
    // Removes the layer just added, which leaves three layers and no selection. The next layer
    // therefore goes to the end, at index 3. Since the layer that was last is a mask, finding a
    // blur there shows that it was appended.
    command(limnex::wxID_removeLayers);
    EXPECT_TRUE(frame->getSelection().empty());
    frame->addLayer(limnex::LayerBlur::kType);
    pump();
    EXPECT_EQ(stack->getLayer(stack->getLayerCount() - 1)->getType(), limnex::LayerBlur::kType);
}

TEST_F(FrameTest, RemovingEmptiesSelectionAndPanel) {
    frame->selectLayer(hsv);
    command(limnex::wxID_removeLayers);
    EXPECT_EQ(stackIds(), (std::vector<int>{blur, mask}));
    EXPECT_EQ(rowIds(), stackIds());
    // The selection does not pass to a neighbour of the removed layer; it becomes empty, and the
    // panel is emptied with it.
    EXPECT_TRUE(frame->getSelection().empty());
    EXPECT_EQ(frame->m_paramTitle->GetLabel(), "");
    EXPECT_TRUE(frame->m_paramsPanel->getDescriptors().empty());
    EXPECT_TRUE(stack->isDirty());
}

TEST_F(FrameTest, VisibilityToggleChangesTheLayerAndOnlyTheSelectedPanel) {
    frame->selectLayer(hsv);
    clickVisibility(blur);
    EXPECT_FALSE(stack->getLayerByID(blur)->visible());
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.refreshes, 1);
    EXPECT_EQ(frame->getSelection(), std::set<int>{hsv});
    // Starts with the opposite of the expected value, so the check passes only if get_param()
    // really writes to it. Before the second reading it holds true and false is expected, which
    // works the same way.
    bool shown = false;
    ASSERT_TRUE(kt::get_param("visible", frame->m_paramsPanel->getParameters(false), shown));
    EXPECT_TRUE(shown) << "the panel shows the selected layer, not the toggled one";

    clickVisibility(hsv);
    EXPECT_FALSE(stack->getLayerByID(hsv)->visible());
    ASSERT_TRUE(kt::get_param("visible", frame->m_paramsPanel->getParameters(false), shown));
    EXPECT_FALSE(shown);
    EXPECT_EQ(rowIds(), stackIds()) << "rows are rebuilt after the toggle";
}

TEST_F(FrameTest, WithoutAutoUpdateEditsMarkDirtyButDoNotRedraw) {
    // The setting is written straight into the owner's map, with no event to the frame. The next
    // line shows that the frame reads the current value from the owner.
    owner.m_settings["auto_update"] = false;
    EXPECT_FALSE(frame->autoUpdate());
    // Moving and toggling are different handlers, and both have to respect the setting. The stack
    // is still marked dirty, so the edits are not lost to a later evaluation.
    frame->selectLayer(blur);
    command(limnex::wxID_moveLayerDown);
    clickVisibility(mask);
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.refreshes, 0);
}

TEST_F(FrameTest, PanelChangesReachTheLayerAndRenameRebuildsTheRow) {
    frame->selectLayer(blur);
    // Unchanged values are not an edit.
    frame->layerParamsChangedCallbackFunc();
    EXPECT_FALSE(stack->isDirty());

    // The full set of values is read and put back with only the name replaced, so the rename is
    // the single difference that the handler can find.
    kt::parameter_map_t values = frame->m_paramsPanel->getParameters(false);
    values["name"] = std::string("Soft");
    frame->m_paramsPanel->setParameters(values);
    frame->layerParamsChangedCallback();
    pump();
    EXPECT_EQ(stack->getLayerByID(blur)->getName(), "Soft");
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.refreshes, 1);
    // Fetched after the pump(), because the rename replaces the row and its text window.
    wxStaticText* name = nameText(blur);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetLabel(), "Soft");
}

TEST_F(FrameTest, EditingIsDisabledWhileRendering) {
    frame->selectLayer(blur);
    EXPECT_TRUE(enabled(limnex::wxID_removeLayers));
    // No processor is set in this test, so the owner's renderers alone are enough to make the
    // frame count as running. Stopping needs a processor, so stoppable() stays false.
    owner.busyRenderers = true;
    EXPECT_TRUE(frame->running());
    for (int id : {limnex::wxID_addLayer, limnex::wxID_removeLayers, limnex::wxID_moveLayerUp,
                   limnex::wxID_moveLayerDown})
        EXPECT_FALSE(enabled(id));
    EXPECT_FALSE(frame->stoppable()) << "no processor";
}

TEST_F(FrameTest, HandlerFailuresAreReportedNotThrown) {
    // The redraw is made to throw. The new order is still in place afterwards, because the move is
    // done before the redraw is asked for and is not rolled back. The failure ends up as one entry
    // in the owner's errors.
    owner.throwOnRefresh = true;
    frame->selectLayer(hsv);
    command(limnex::wxID_moveLayerUp);
    EXPECT_EQ(stackIds(), (std::vector<int>{hsv, blur, mask}));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_NE(owner.errors[0].find("view gone"), std::string::npos);
}

TEST_F(FrameTest, ClosingHidesClosesDialogsAndStopsRenderers) {
    auto* dialog = new wxDialog(frame, wxID_ANY, "child");
    dialog->Show();
    bool closed = false;
    // The handler only notes that the dialog was asked to close; Skip() passes the event on so
    // that the usual close handling still runs.
    dialog->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) { closed = true, e.Skip(); });
    // The frame is hidden and not destroyed by this, which the checks below and the Destroy() in
    // TearDown() depend on.
    frame->Close(false);
    pump();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(owner.stops, 1);
    EXPECT_TRUE(frame->autoUpdate());
    EXPECT_FALSE(frame->fullUpdate());
}

TEST_F(FrameTest, Screenshot) {
    frame->selectLayer(blur);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    guitest::settle();

    const std::string path = guitest::capture(frame, "layer-stack-window");
    ASSERT_FALSE(path.empty());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    // The selected row is painted in the selection colour.
    const wxPoint at = row(blur)->ClientToScreen(wxPoint(row(blur)->GetSize().x - 3, 2)) - origin;
    EXPECT_EQ(wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y)),
              wxColour(140, 180, 220));
}

// Separators are written as -1, so one comparison covers both the order of the tools and their
// grouping.
std::vector<int> toolIds(wxToolBar* toolbar) {
    std::vector<int> ids;
    for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(int(i));
        ids.push_back(tool->IsSeparator() ? -1 : tool->GetId());
    }
    return ids;
}

// Holds the addresses of the ids, not their values. The values are read when a test runs, so it
// does not matter in which order the ids and this table are initialised.
const int* const kAllCommands[] = {
    &limnex::wxID_update,        &limnex::wxID_newProject,   &limnex::wxID_openProject,
    &limnex::wxID_saveProject,   &limnex::wxID_saveImage,    &limnex::wxID_animation,
    &limnex::wxID_batch,         &limnex::wxID_stop,         &limnex::wxID_resolution,
    &limnex::wxID_addLayer,      &limnex::wxID_removeLayers, &limnex::wxID_moveLayerUp,
    &limnex::wxID_moveLayerDown, &limnex::wxID_help};

// Falls back to the effects toolbar without checking that the tool is there, so a caller that
// needs to be sure has to look the tool up.
wxToolBar* toolbarOf(limnex::LayerStackFrame* frame, int id) {
    return frame->m_commandsToolBar->FindById(id) ? frame->m_commandsToolBar : frame->m_effectsToolBar;
}

TEST_F(FrameTest, ToolbarsHoldTheCommandsInOrderAsGreySilhouettes) {
    using namespace limnex;
    EXPECT_EQ(toolIds(frame->m_commandsToolBar),
              (std::vector<int>{wxID_update, -1, wxID_newProject, wxID_openProject, wxID_saveProject,
                                wxID_saveImage, -1, wxID_animation, wxID_batch}));
    EXPECT_EQ(toolIds(frame->m_effectsToolBar),
              (std::vector<int>{wxID_stop, -1, wxID_resolution, wxID_addLayer, wxID_removeLayers,
                                wxID_moveLayerUp, wxID_moveLayerDown, -1, wxID_help}));
    EXPECT_EQ(frame->m_effectsToolBar->GetToolShortHelp(wxID_help), "Open online documentation");
    EXPECT_EQ(frame->m_effectsToolBar->GetToolShortHelp(wxID_moveLayerDown), "Move selected effect down");
    EXPECT_EQ(frame->m_commandsToolBar->GetToolShortHelp(wxID_animation), "Create animation");
    EXPECT_EQ(frame->m_commandsToolBar->GetBackgroundColour(), wxColour(220, 220, 220));

    for (const int* id : kAllCommands) {
        const wxToolBarToolBase* tool = toolbarOf(frame, *id)->FindById(*id);
        ASSERT_TRUE(tool);
        const wxImage normal = tool->GetNormalBitmap().ConvertToImage();
        const wxImage disabled = tool->GetDisabledBitmap().ConvertToImage();
        ASSERT_TRUE(normal.HasAlpha());
        EXPECT_EQ(normal.GetSize(), wxSize(24, 24));
        // A disabled tool is the same grey, fainter, so that it looks disabled on any background.
        ASSERT_TRUE(disabled.HasAlpha());
        int opaque = 0, grey = 0, pale = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                // Fully transparent pixels have no visible colour and are skipped. All others
                // count as part of the icon, even if they are partly transparent.
                if (normal.GetAlpha(x, y) == 0) continue;
                ++opaque;
                grey += guitest::pixel(normal, x, y) == wxColour(100, 100, 100);
                // The disabled icon keeps the colour and has 35 percent of the alpha, rounded to
                // the nearest whole number: 128 gives 44.8 and becomes 45, while 255 gives 89.25
                // and becomes 89.
                pale += guitest::pixel(disabled, x, y) == wxColour(100, 100, 100) &&
                        disabled.GetAlpha(x, y) == int(normal.GetAlpha(x, y) * 0.35 + 0.5);
            }
        // Without a minimum, an empty icon would pass the two comparisons below as 0 equals 0.
        EXPECT_GT(opaque, 20) << "tool " << *id << " has its icon";
        EXPECT_EQ(grey, opaque);
        EXPECT_EQ(pale, opaque);
    }
}

TEST_F(FrameTest, WhileTheProcessorRunsOnlyHelpStaysEnabled) {
    auto processor = boost::make_shared<limnex::LayerProcessor>(stack);
    // The processor is set but has nothing to do yet, so every command is enabled except Stop.
    // After makeDirty() the frame counts as running and this turns round: only Help is left. Stop
    // stays disabled then too, because a dirty processor cannot be stopped.
    frame->setLayerProcessor(processor);
    frame->selectLayer(blur);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (const int* id : kAllCommands)
        EXPECT_EQ(toolbarOf(frame, *id)->GetToolEnabled(*id), *id != limnex::wxID_stop) << *id;
    EXPECT_TRUE(frame->m_autoUpdateCheckBox->IsEnabled());

    processor->makeDirty();
    ASSERT_TRUE(frame->running());
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (const int* id : kAllCommands)
        EXPECT_EQ(toolbarOf(frame, *id)->GetToolEnabled(*id), *id == limnex::wxID_help) << *id;
    for (wxCheckBox* box :
         {frame->m_autoUpdateCheckBox, frame->m_fullUpdateCheckBox, frame->m_purgeStylesCheckBox})
        EXPECT_FALSE(box->IsEnabled());

    // The progress moves the gauge and decides the Stop tool at once.
    frame->m_effectsToolBar->EnableTool(limnex::wxID_stop, true);
    // The Stop tool was enabled by hand just before, and UpdateWindowUI() is not called in
    // between. Its disabled state below can therefore come only from updateProgress().
    frame->updateProgress(40, "Blur");
    EXPECT_EQ(frame->m_gauge->getValue(), 40);
    EXPECT_FALSE(frame->m_effectsToolBar->GetToolEnabled(limnex::wxID_stop))
        << "a dirty processor cannot stop";
    // Values above the range are limited, so 250 shows as 100.
    frame->updateProgress(250, "");
    EXPECT_EQ(frame->m_gauge->getValue(), 100);

    command(limnex::wxID_help);
    EXPECT_EQ(owner.helps, 1);
}

// A run that starts or ends changes the commands at once: a click right after it ends finds them enabled,
// with no idle turn of the toolkit in between.
TEST_F(FrameTest, CommandsFollowARunAsItStartsAndEnds) {
    // Looks at a button and a toolbar tool together, since both have to follow a run. It only
    // reads their state and gives the toolkit no turn, so a change that waited for idle time would
    // show up as a failure.
    const auto usable = [&] {
        return frame->m_presetButton->IsEnabled() &&
               toolbarOf(frame, limnex::wxID_update)->GetToolEnabled(limnex::wxID_update);
    };
    ASSERT_TRUE(usable());
    owner.busyRenderers = true;
    // The owner's flag changes without telling the frame, so refreshCommands() has to be called
    // after each change for the commands to follow.
    frame->refreshCommands();
    EXPECT_FALSE(frame->m_presetButton->IsEnabled());
    EXPECT_FALSE(toolbarOf(frame, limnex::wxID_update)->GetToolEnabled(limnex::wxID_update));
    owner.busyRenderers = false;
    frame->refreshCommands();
    EXPECT_TRUE(usable());

    // The processor's progress does the same for its own runs.
    auto processor = boost::make_shared<limnex::LayerProcessor>(stack);
    frame->setLayerProcessor(processor);
    processor->makeDirty();
    frame->updateProgress(0, "Processing: 0%");
    EXPECT_FALSE(frame->m_presetButton->IsEnabled());
    // The run has to be over before the last progress report, because updateProgress() sets the
    // commands by the state it finds. The ASSERT confirms that state first.
    processor->stop();
    ASSERT_FALSE(frame->running());
    frame->updateProgress(100, "Done");
    EXPECT_TRUE(usable());
}

TEST_F(FrameTest, UpdateMarksTheStackDirtyForcesTheProcessorAndRedraws) {
    auto processor = boost::make_shared<limnex::LayerProcessor>(stack);
    frame->setLayerProcessor(processor);
    // The stack starts out clean, so the dirty mark comes from the command. The stack, the
    // processor and the owner each have to be told for a full redraw, and the command leaves no
    // log entry.
    command(limnex::wxID_update);
    EXPECT_TRUE(stack->isDirty());
    EXPECT_TRUE(processor->m_forceUpdate);
    EXPECT_EQ(owner.refreshes, 1);
    EXPECT_TRUE(owner.logs.empty());
}

TEST_F(FrameTest, OptionBoxesStoreTheirSettingsAndReportChanges) {
    // Simulated mouse clicks go to what is on the screen, so the window has to be shown before the
    // first one.
    ASSERT_TRUE(guitest::waitShown(frame));
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(frame->m_autoUpdateCheckBox->GetValue());
    EXPECT_FALSE(frame->m_fullUpdateCheckBox->GetValue());
    EXPECT_FALSE(frame->m_purgeStylesCheckBox->GetValue());
    auto clickBox = [&](wxCheckBox* box) {
        // Clicks 8 pixels from the left edge at half height, on the box itself and not on its
        // label.
        guitest::click(box, wxPoint(8, box->GetSize().y / 2));
        pump();
    };

    clickBox(frame->m_autoUpdateCheckBox);
    // Starts as true while false is expected, so the value must really come from the stored
    // settings.
    bool value = true;
    ASSERT_TRUE(kt::get_param("auto_update", owner.m_settings, value));
    EXPECT_FALSE(value);
    EXPECT_FALSE(frame->autoUpdate());
    EXPECT_EQ(owner.refreshes, 0) << "switching off evaluates nothing";
    EXPECT_FALSE(stack->isDirty());

    clickBox(frame->m_autoUpdateCheckBox);
    EXPECT_TRUE(frame->autoUpdate());
    EXPECT_EQ(owner.refreshes, 1) << "switching on evaluates at once";
    EXPECT_TRUE(stack->isDirty());

    clickBox(frame->m_fullUpdateCheckBox);
    clickBox(frame->m_purgeStylesCheckBox);
    EXPECT_TRUE(frame->fullUpdate());
    ASSERT_TRUE(kt::get_param("purge_styles", owner.m_settings, value));
    EXPECT_TRUE(value);
    // Compares the whole log, so the four clicks must give exactly four entries in click order,
    // with the new state as 0 or 1 after the colon.
    EXPECT_EQ(owner.logs, (std::vector<std::string>{"set_autoupdate:0", "set_autoupdate:1",
                                                    "set_fullupdate:1", "set_purge_styles:1"}));

    // The boxes show the stored settings, whoever changed them.
    owner.m_settings["full_update"] = false;
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(frame->m_fullUpdateCheckBox->GetValue());
}

TEST_F(FrameTest, AddEffectAsksForTheTypeAndAddsAfterTheSelection) {
    frame->selectLayer(blur);
    guitest::DialogAnswers answers;
    int seenFamilies = 0;
    // The dialog is modal and blocks the command until it is closed, so the answers are queued
    // before the command is sent. The first one takes the place of the user.
    answers.answer([&](wxDialog* dialog) {
        auto* selection = dynamic_cast<limnex::LayerSelectionDlg*>(dialog);
        // For another kind of dialog the answer is to cancel. seenFamilies then stays 0 and the
        // check after the command fails.
        if (!selection) return int(wxID_CANCEL);
        seenFamilies = int(selection->m_familyChoice->GetCount());
        selection->m_familyChoice->SetSelection(2);
        // Setting the selection in code sends no event, so the list of types is refilled by a
        // direct call. Otherwise it would still hold the filters and the added layer would not be
        // a mask.
        selection->updateTypeChoice();
        return int(wxID_OK);
    });
    // Queued for the second Add effect command, further down.
    answers.answer(wxID_CANCEL);
    command(limnex::wxID_addLayer);
    pump();
    EXPECT_EQ(answers.titles(), std::vector<std::string>{"Effect"});
    EXPECT_EQ(seenFamilies, 3);
    ASSERT_EQ(stack->getLayerCount(), 4);
    // blur is selected at index 0, so the new mask is expected right after it, at index 1.
    const boost::shared_ptr<limnex::Layer> added = stack->getLayer(1);
    EXPECT_EQ(limnex::LayerInfo::getLayerInfo(added->getType()).category, limnex::LayerInfo::CategoryMask);
    EXPECT_EQ(frame->getSelection(), std::set<int>{added->getId()});
    EXPECT_EQ(rowIds(), stackIds());

    // Cancelled: nothing is added.
    stack->makeDirty(false);
    command(limnex::wxID_addLayer);
    pump();
    EXPECT_EQ(stack->getLayerCount(), 4);
    EXPECT_FALSE(stack->isDirty());
}

} // namespace
