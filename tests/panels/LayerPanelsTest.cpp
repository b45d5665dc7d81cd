// Every layer type on the build shows its panel, built from the layer's own descriptor table, as the
// layer-stack window builds it (themed widgets, the window's style); a value edited in the panel reaches
// the layer's parameter map and changes nothing else there.
#include "panels/BoolDescriptorGUI.h"
#include "panels/NumericDescriptorGUI.h"
#include "panels/OrvParamsPanel.h"

#include "engine/Layer.h"
#include "engine/LayerFactory.h"
#include "engine/LayerInfo.h"
#include "layers/filters/FilterLayers.h"
#include "layers/masks/MaskLayers.h"
#include "layers/sketch/LayerSketch.h"
#include "layers/sources/SourceLayers.h"
#include "params/AnyCompare.h"
#include "widgets/OrvCheckBox.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cctype>
#include <memory>

using namespace OrvaneWidgets;

namespace {

// The layer-stack window's width as it opens at the tests' font: 300 pixels widened to its toolbars and
// option boxes. A layer's panel must fit it, or selecting the layer widens the window (the window test checks
// that on the window itself).
constexpr int kWindowWidth = 345;

std::vector<int> registeredTypes() {
    limnex::registerFilterLayers();
    limnex::registerMaskLayers();
    limnex::registerSketchLayer();
    limnex::registerSourceLayers();
    limnex::LayerInfo::init();
    std::vector<int> types;
    for (int type = limnex::kFirstLayerType; type <= limnex::kLastLayerType; ++type)
        if (limnex::isLayerTypeRegistered(type)) types.push_back(type);
    return types;
}

std::string fileName(int type) {
    std::string name = "layer_" + std::to_string(type) + "_";
    for (char c : limnex::LayerInfo::getLayerInfo(type).title)
        name += std::isalnum((unsigned char)c) ? char(std::tolower(c)) : '_';
    return name;
}

// The first visible numeric control with a range: the value to edit and the text that sets it.
NumericDescriptorGUI* editableNumber(const OrvParamsPanel& panel) {
    for (const kt::parameter_map_t& descriptor : panel.getDescriptors()) {
        std::string bind, type;
        kt::get_param("bind", descriptor, bind);
        kt::get_param("type", descriptor, type);
        if ((type != "float" && type != "int") || !kt::has_param("min", descriptor) ||
            !kt::has_param("max", descriptor))
            continue;
        auto it = panel.getControls().find(bind);
        if (it == panel.getControls().end() || !it->second->isVisible()) continue;
        return dynamic_cast<NumericDescriptorGUI*>(it->second.get());
    }
    return nullptr;
}

bool sameValue(const boost::any& a, const boost::any& b) {
    if (a.type() != b.type()) return false;
    if (a.empty()) return true;
    if (const auto* wide = boost::any_cast<std::wstring>(&a))
        return *wide == boost::any_cast<std::wstring>(b);
    if (const auto* colour = boost::any_cast<kt::math::vec4<float>>(&a)) {
        const auto& other = boost::any_cast<const kt::math::vec4<float>&>(b);
        return colour->x == other.x && colour->y == other.y && colour->z == other.z && colour->w == other.w;
    }
    try {
        return !iface::any_compare(a, b) && !iface::any_compare(b, a);
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> differingKeys(const kt::parameter_map_t& a, const kt::parameter_map_t& b) {
    std::vector<std::string> keys;
    for (const auto& entry : a) {
        auto other = b.find(entry.first);
        if (other == b.end() || !sameValue(entry.second, other->second)) keys.push_back(entry.first);
    }
    for (const auto& entry : b)
        if (!a.count(entry.first)) keys.push_back(entry.first);
    return keys;
}

// The layer's panel filling a frame, as the layer-stack window builds it (themed widgets, the window's
// palette and control style); every change the panel reports goes into the layer, as the window does it.
OrvParamsPanel* showLayerPanel(guitest::TestFrame& frame, const boost::shared_ptr<limnex::Layer>& layer,
                               int& reports) {
    auto* panel = new OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxCLIP_CHILDREN, 15, 0, 0, 2, 5, "OrvParamsPanel",
                                     button_callback_t());
    auto theme = boost::make_shared<OrvGraphicLayout>(true, 1, 1);
    theme->installWindowPalette();
    frame->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::Background]);
    panel->setGraphicLayout(theme);
    panel->m_paramsChangedCallback = [&reports, layer, panel] {
        ++reports;
        layer->setParameters(panel->getParameters(false));
    };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    panel->setDescriptors(layer->getParameterDescriptors(), layer->getParameters());
    frame.show();
    guitest::pump();
    return panel;
}

// The parameter's layer type shown in its panel, in a frame titled after the type.
class LayerPanel : public ThemedControls<::testing::TestWithParam<int>> {
protected:
    void TearDown() override {
        testFrame.reset();
        ThemedControls::TearDown();
    }

    // Creates the layer and shows its panel in a frame of the given width; false when no layer is made.
    bool showPanel(int width) {
        type = GetParam();
        layer = limnex::createRegisteredLayer(type, 1);
        if (!layer) return false;
        testFrame = std::make_unique<guitest::TestFrame>(
            wxSize(width, 640), wxString::FromUTF8(limnex::LayerInfo::getLayerInfo(type).title));
        frame = testFrame->get();
        panel = showLayerPanel(*testFrame, layer, reports);
        return true;
    }

    int type = 0;
    boost::shared_ptr<limnex::Layer> layer;
    int reports = 0;
    std::unique_ptr<guitest::TestFrame> testFrame;
    wxFrame* frame = nullptr;
    OrvParamsPanel* panel = nullptr;
};

TEST_P(LayerPanel, ShowsItsDescriptorsAndEditsOnlyTheEditedValue) {
    ASSERT_TRUE(showPanel(420));

    int shown = 0;
    for (const auto& entry : panel->getControls())
        shown += entry.second->isVisible();
    EXPECT_GE(shown, 2) << "at least the layer's name and visibility";
    EXPECT_TRUE(differingKeys(panel->getParameters(false), layer->getParameters()).empty())
        << "the panel holds the layer's values as they are";
    guitest::capture(frame, fileName(type));

    const kt::parameter_map_t before = layer->getParameters();
    std::string edited;
    if (NumericDescriptorGUI* number = editableNumber(*panel)) {
        EXPECT_NE(dynamic_cast<OrvTextCtrl*>(number->m_textCtrl), nullptr) << "themed widgets";
        float min = 0, max = 0;
        kt::get_param("min", number->m_descriptor, min);
        kt::get_param("max", number->m_descriptor, max);
        std::string numberType;
        kt::get_param("type", number->m_descriptor, numberType);
        double target = min + (max - min) / 3.0;
        if (numberType == "int") target = std::floor(target);
        guitest::setFocus(number->m_textCtrl);
        number->m_textCtrl->SelectAll();
        number->m_textCtrl->WriteText(wxString::Format("%.4f", target));
        guitest::killFocus(number->m_textCtrl);
        guitest::pump();
        edited = number->getBind();
        double stored = 0;
        ASSERT_TRUE(kt::get_param(edited.c_str(), layer->getParameters(), stored));
        EXPECT_NEAR(stored, target, numberType == "int" ? 0.0 : std::max(0.01, std::fabs(target) * 1e-6));
    } else {
        // Layers without a ranged number: the visibility every layer has, by a click on its check box.
        auto* visible = dynamic_cast<BoolDescriptorGUI*>(panel->getControls().at("visible").get());
        ASSERT_NE(visible, nullptr);
        EXPECT_NE(dynamic_cast<OrvCheckBox*>(visible->m_checkBox), nullptr) << "themed widgets";
        const wxSize size = visible->m_checkBox->GetSize();
        guitest::click(visible->m_checkBox, wxPoint(size.x / 2, size.y / 2));
        guitest::pump();
        edited = "visible";
        EXPECT_FALSE(boost::any_cast<bool>(layer->getParameters().at("visible")));
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(differingKeys(before, layer->getParameters()), std::vector<std::string>{edited});
    EXPECT_EQ(layer->getParameters().at(edited).type(), before.at(edited).type())
        << "stored with the type the layer had";
}

TEST_P(LayerPanel, ControlsLieInsideTheLayerStackWindowsWidth) {
    ASSERT_TRUE(showPanel(kWindowWidth));
    frame->SetClientSize(kWindowWidth, 640);
    frame->Layout();
    guitest::pump();
    ASSERT_EQ(panel->GetSize().x, kWindowWidth);
    guitest::capture(frame, "window_width_" + fileName(type));

    EXPECT_LE(panel->GetBestSize().x, kWindowWidth) << "the window would grow to show this panel";
    const wxPoint origin = panel->GetScreenPosition();
    for (wxWindow* window : guitest::shownDescendants(panel)) {
        wxRect rect = window->GetScreenRect();
        rect.Offset(-origin);
        const std::string what = wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                                 window->GetLabel().utf8_string() + "\" at " + std::to_string(rect.x) + "+" +
                                 std::to_string(rect.width);
        EXPECT_GE(rect.GetLeft(), 0) << what;
        EXPECT_LE(rect.GetRight(), kWindowWidth - 1) << what;
        // A slider squeezed below its width loses its end arrows.
        if (dynamic_cast<OrvSlider*>(window)) {
            EXPECT_GE(rect.width, window->GetMinSize().x) << what;
            // It lends the captions beside it at most a third of its width.
            EXPECT_GE(rect.width, 2 * limnex::getParamDescriptorsSliderWidth() / 3) << what;
        }
    }
}

// A unit between a field and its slider (the degree sign of an angle) keeps clear of the slider's arrow.
TEST_P(LayerPanel, UnitsKeepAGapBeforeTheirSlider) {
    ASSERT_TRUE(showPanel(kWindowWidth));
    bool captured = false;
    for (const auto& entry : panel->getControls()) {
        auto* number = dynamic_cast<NumericDescriptorGUI*>(entry.second.get());
        if (!number || !number->m_unitLabel || !number->m_slider || !number->m_unitLabel->IsShown()) continue;
        const wxRect unit = number->m_unitLabel->GetScreenRect(), slider = number->m_slider->GetScreenRect();
        EXPECT_GE(slider.GetLeft() - unit.GetRight() - 1, 4)
            << entry.first << ": \"" << number->m_unitLabel->GetLabel() << "\" next to the slider's arrow";
        if (!captured) captured = !guitest::capture(frame, "unit_" + fileName(type)).empty();
    }
}

// A long caption beside a field takes two lines only when the panel has no room for it on one; then the
// control beside it sits level with its first line.
struct CaptionCase {
    int type;
    const char* caption;
};

void PrintTo(const CaptionCase& c, std::ostream* out) {
    *out << c.type << " \"" << c.caption << '"';
}

class CaptionWrap : public ThemedControls<::testing::TestWithParam<CaptionCase>> {};

TEST_P(CaptionWrap, TakesOneLineWhenThePanelHasRoomAndWrapsWhenNarrow) {
    const CaptionCase c = GetParam();
    boost::shared_ptr<limnex::Layer> layer = limnex::createRegisteredLayer(c.type, 1);
    ASSERT_TRUE(layer);
    guitest::TestFrame frame(wxSize(640, 640), c.caption);
    int reports = 0;
    OrvParamsPanel* panel = showLayerPanel(frame, layer, reports);
    const auto captionAt = [&](int width) -> wxStaticText* {
        frame->SetClientSize(width, 640);
        frame->Layout();
        guitest::pump();
        for (wxWindow* window : guitest::shownDescendants(panel)) {
            auto* label = dynamic_cast<wxStaticText*>(window);
            if (!label) continue;
            wxString text = label->GetLabel();
            text.Replace("\n", " ");
            if (text == c.caption) return label;
        }
        ADD_FAILURE() << "no caption \"" << c.caption << "\" at width " << width;
        return nullptr;
    };
    const auto lines = [](wxStaticText* label) {
        return label ? label->GetSize().y / double(label->GetCharHeight()) : 0.0;
    };
    const std::string name = std::string("caption_") + std::to_string(c.type) + "_" +
                             std::string(c.caption).substr(0, std::string(c.caption).find(' '));
    EXPECT_LT(lines(captionAt(640)), 1.5) << "wrapped beside free room";
    guitest::capture(frame.get(), name + "_wide");
    EXPECT_LT(lines(captionAt(kWindowWidth)), 1.5) << "wrapped in the layer-stack window";
    guitest::capture(frame.get(), name + "_window");
    wxStaticText* wrapped = captionAt(250);
    ASSERT_GT(lines(wrapped), 1.5) << "runs past a narrow panel";
    guitest::capture(frame.get(), name + "_narrow");
    // The control to the right of the caption, on its lines, is centred on its first line.
    const wxRect caption = wrapped->GetScreenRect();
    wxWindow* beside = nullptr;
    for (wxWindow* window : guitest::shownDescendants(panel)) {
        const wxRect r = window->GetScreenRect();
        if (window->GetChildren().empty() && r.x > caption.GetRight() && r.y <= caption.GetBottom() &&
            r.GetBottom() >= caption.y && (!beside || r.x < beside->GetScreenRect().x))
            beside = window;
    }
    ASSERT_NE(beside, nullptr);
    const wxRect control = beside->GetScreenRect();
    EXPECT_NEAR(control.y + control.height / 2.0, caption.y + wrapped->GetCharHeight() / 2.0, 2.0)
        << "the caption's first line at " << caption.y << ", the control at " << control.y << "+"
        << control.height;
}

INSTANTIATE_TEST_SUITE_P(LongCaptions, CaptionWrap,
                         ::testing::Values(CaptionCase{20, "Occlusion distance"},
                                           CaptionCase{20, "Background color"},
                                           CaptionCase{13, "Transition start opacity"}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) {
                             std::string name = std::to_string(info.param.type) + "_";
                             for (const char* c = info.param.caption; *c; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(Registered, LayerPanel, ::testing::ValuesIn(registeredTypes()),
                         [](const ::testing::TestParamInfo<int>& info) { return fileName(info.param); });

} // namespace
