// Screenshots of the layer-stack window with the installed default preset loaded, and of the panel of one
// layer of each family; kept under the build's screenshots folder for people to look at.
#include "ui/LayerStackFrame.h"

#include "engine/Layer.h"
#include "engine/LayerFactory.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/masks/MaskLayers.h"
#include "layers/sketch/LayerSketch.h"
#include "layers/sources/SourceLayers.h"
#include "panels/OrvParamsPanel.h"

#include "GuiTest.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <boost/make_shared.hpp>

#include <fstream>

namespace {

using guitest::pump;

class Screenshots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        limnex::LayerInfo::init();
        limnex::registerFilterLayers();
        limnex::registerMaskLayers();
        limnex::registerSketchLayer();
        limnex::registerSourceLayers();
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        pump();
    }
    void show(boost::shared_ptr<limnex::LayerStack> stack) {
        this->stack = stack;
        frame = new limnex::LayerStackFrame(nullptr, &owner);
        frame->setLayerStack(stack);
        frame->Show(true);
        ASSERT_TRUE(guitest::waitShown(frame));
    }
    std::string shot(const std::string& name) {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        guitest::settle();
        return guitest::capture(frame, name);
    }

    uitest::Owner owner{LIMNEX_EXTENSION_DIR};
    boost::shared_ptr<limnex::LayerStack> stack;
    limnex::LayerStackFrame* frame = nullptr;
};

TEST_F(Screenshots, TheDefaultPresetAndOneLayerOfEachFamily) {
    auto preset = boost::make_shared<limnex::LayerStack>();
    std::ifstream file(LIMNEX_EXTENSION_DIR "/presets/Pencil 1.lmx", std::ios::binary);
    ASSERT_TRUE(file) << "the installed presets are built with the extension";
    ASSERT_TRUE(preset->load(file)) << preset->getLoadError();
    ASSERT_GT(preset->getLayerCount(), 0);
    show(preset);
    // Every layer has its row, named as the layer says.
    ASSERT_EQ(int(frame->getRows().size()), preset->getLayerCount());
    for (int i = 0; i < preset->getLayerCount(); ++i) {
        const auto* row = frame->findRow(preset->getLayer(i)->getId());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name->GetLabel().utf8_string(), preset->getLayer(i)->getName());
    }
    frame->selectLayer(preset->getLayer(0)->getId());
    EXPECT_FALSE(shot("pencil-1").empty());
    frame->Destroy();
    pump();
    frame = nullptr;

    // One layer of each family: a filter, a mask under an image layer, the sketch and an image source.
    auto families = boost::make_shared<limnex::LayerStack>();
    const int colour = families->appendLayer(15)->getId();
    const int mask = families->appendLayer(16)->getId();
    const int blur = families->appendLayer(5)->getId();
    const int sketch = families->appendLayer(25)->getId();
    show(families);
    for (const auto& [id, name] : {std::pair<int, const char*>{blur, "panel-filter"},
                                   {mask, "panel-mask"},
                                   {sketch, "panel-sketch"},
                                   {colour, "panel-image"}}) {
        frame->selectLayer(id);
        pump();
        EXPECT_FALSE(frame->m_paramsPanel->getDescriptors().empty()) << name;
        EXPECT_FALSE(shot(name).empty());
    }
}

// The window opens at the width its own rows need; selecting a layer of any type keeps it there, with every
// control of the panel inside it.
TEST_F(Screenshots, EveryLayerTypesPanelFitsTheWindowAsItOpens) {
    auto all = boost::make_shared<limnex::LayerStack>();
    std::vector<int> ids;
    for (int type = limnex::kFirstLayerType; type <= limnex::kLastLayerType; ++type)
        if (limnex::isLayerTypeRegistered(type)) ids.push_back(all->appendLayer(type)->getId());
    show(all);
    const int width = frame->GetSize().x;
    for (int id : ids) {
        frame->selectLayer(id);
        pump();
        const int type = all->getLayerByID(id)->getType();
        const std::string title = limnex::LayerInfo::getLayerInfo(type).title;
        EXPECT_EQ(frame->GetSize().x, width) << title << ": the window grew to show its panel";
        const int right = frame->GetClientSize().x;
        const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
        for (wxWindow* window : guitest::shownDescendants(frame->m_paramsPanel)) {
            wxRect rect = window->GetScreenRect();
            rect.Offset(-origin);
            EXPECT_GE(rect.GetLeft(), 0) << title;
            EXPECT_LE(rect.GetRight(), right - 1) << title << ": a control runs past the window's edge";
        }
        guitest::capture(frame, "window-" + std::to_string(type));
    }
}

} // namespace
