#include "ui/LayerStackFrame.h"

#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerHSV.h"
#include "layers/masks/MaskLayers.h"
#include "panels/OrvParamsPanel.h"

#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <boost/make_shared.hpp>

#include <stdexcept>


namespace {

using guitest::pump;

constexpr int kMaskRadial = 16;

// Records what the window asks of its model object.
struct Owner : limnex::LayerStackFrameOwner {
    kt::parameter_map_t m_settings;
    int refreshes = 0;
    bool busyRenderers = false;
    bool throwOnRefresh = false;
    int stops = 0;
    std::vector<std::string> errors, logs;
    const kt::parameter_map_t& settings() const override { return m_settings; }
    void refreshViewport() override {
        if (throwOnRefresh) throw std::runtime_error("view gone");
        ++refreshes;
    }
    void enableHostWindows(bool) override {}
    void webLog(const std::string& type, const std::string& params) override { logs.push_back(type + ":" + params); }
    std::string extensionFolder() const override { return {}; }
    bool renderersRunning() const override { return busyRenderers; }
    bool renderersIdle() const override { return !busyRenderers; }
    void stopRenderers() override { ++stops; }
    void reportError(const std::string& message) override { errors.push_back(message); }
};

class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        limnex::LayerInfo::init();
        limnex::registerFilterLayers();
        limnex::registerMaskLayers();
    }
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
    void TearDown() override { frame->Destroy(), pump(); }

    std::vector<int> rowIds() const {
        std::vector<int> ids;
        for (const auto& row : frame->getRows()) ids.push_back(row.layerId);
        return ids;
    }
    std::vector<int> stackIds() const {
        std::vector<int> ids;
        for (int i = 0; i < stack->getLayerCount(); ++i) ids.push_back(stack->getLayer(i)->getId());
        return ids;
    }
    wxWindow* row(int id) const { return frame->findRow(id) ? frame->findRow(id)->panel : nullptr; }
    wxStaticText* nameText(int id) const { return frame->findRow(id) ? frame->findRow(id)->name : nullptr; }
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
    void clickVisibility(int id) {
        ASSERT_TRUE(frame->findRow(id));
        wxBitmapButton* button = frame->findRow(id)->visibilityButton;
        ASSERT_TRUE(button);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        pump();
    }
    bool enabled(int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }

    Owner owner;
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

    press(name);
    EXPECT_EQ(frame->getSelection(), std::set<int>{hsv});
    EXPECT_EQ(row(hsv)->GetBackgroundColour(), wxColour(140, 180, 220));
    EXPECT_EQ(row(blur)->GetBackgroundColour(), wxColour(160, 160, 160));
    EXPECT_EQ(frame->m_paramTitle->GetLabel().ToStdString(),
              limnex::LayerInfo::getLayerInfo(limnex::LayerHSV::kType).title + " properties");
    EXPECT_FALSE(frame->m_paramsPanel->getDescriptors().empty());
    EXPECT_FALSE(stack->isDirty()) << "selecting is not an edit";
}

TEST_F(FrameTest, EmptyStackHasNoRowsAndNothingToEdit) {
    frame->setLayerStack(boost::make_shared<limnex::LayerStack>());
    pump();
    EXPECT_TRUE(rowIds().empty());
    EXPECT_TRUE(enabled(limnex::wxID_addLayer));
    EXPECT_FALSE(enabled(limnex::wxID_removeLayers));
    EXPECT_FALSE(enabled(limnex::wxID_moveLayerUp));
}

TEST_F(FrameTest, MovingReordersTheStackMarksItDirtyAndRedraws) {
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
    EXPECT_EQ(owner.refreshes, 1);

    command(limnex::wxID_moveLayerDown);
    EXPECT_EQ(stackIds(), (std::vector<int>{blur, hsv, mask}));
}

TEST_F(FrameTest, AddingInsertsAfterTheSelectedLayerOrAppends) {
    frame->selectLayer(blur);
    frame->addLayer(limnex::LayerHSV::kType);
    pump();
    ASSERT_EQ(stack->getLayerCount(), 4);
    const int added = stack->getLayer(1)->getId();
    EXPECT_EQ(frame->getSelection(), std::set<int>{added});
    EXPECT_EQ(rowIds(), stackIds());
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.logs.size(), 1u);
    EXPECT_EQ(owner.logs[0].rfind("create_layer:", 0), 0u);

    frame->setLayerStack(stack); // a rebuild keeps the selection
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
    owner.m_settings["auto_update"] = false;
    EXPECT_FALSE(frame->autoUpdate());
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

    kt::parameter_map_t values = frame->m_paramsPanel->getParameters(false);
    values["name"] = std::string("Soft");
    frame->m_paramsPanel->setParameters(values);
    frame->layerParamsChangedCallback();
    pump();
    EXPECT_EQ(stack->getLayerByID(blur)->getName(), "Soft");
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.refreshes, 1);
    wxStaticText* name = nameText(blur);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetLabel(), "Soft");
}

TEST_F(FrameTest, EditingIsDisabledWhileRendering) {
    frame->selectLayer(blur);
    EXPECT_TRUE(enabled(limnex::wxID_removeLayers));
    owner.busyRenderers = true;
    EXPECT_TRUE(frame->running());
    for (int id : {limnex::wxID_addLayer, limnex::wxID_removeLayers, limnex::wxID_moveLayerUp,
                   limnex::wxID_moveLayerDown})
        EXPECT_FALSE(enabled(id));
    EXPECT_FALSE(frame->stoppable()) << "no processor";
}

TEST_F(FrameTest, HandlerFailuresAreReportedNotThrown) {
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
    dialog->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) { closed = true, e.Skip(); });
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

} // namespace
