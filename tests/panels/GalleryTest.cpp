// The gallery of the parameter-panel controls: one page per control type on the themed widgets, each
// saved as a screenshot (build/screenshots/panels_gallery_tests/<type>.png) for review.
#include "panels/OrvParamsPanel.h"

#include "widgets/OrvGraphicLayout.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <wx/sizer.h>

using namespace OrvaneWidgets;

namespace {

// Shows one parameter control at a time in a themed panel and saves a picture of it. pages() pairs
// each descriptor with a starting value, and the parameterised test builds a new frame, theme and
// panel for each pair, stores the value under the descriptor's bind, and captures the window. A
// page's name serves as test name, window title and screenshot name, so it must be unique and, as
// GoogleTest requires, made of letters, digits and underscores.
typedef std::vector<boost::any> list_t;

// An empty value means that nothing is stored for the bind, so the control starts from its
// descriptor alone.
struct Page {
    std::string name;
    kt::parameter_map_t descriptor;
    boost::any value;
};

// A page is named by its name in test lists, not by its bytes.
void PrintTo(const Page& page, std::ostream* out) {
    *out << page.name;
}

// Descriptors are built from copies of one another, so the order of the edits matters: a change to
// "map" after it has been copied does not reach the copies.
std::vector<Page> pages() {
    kt::parameter_map_t amount = describe(L"Amount", "amount", "float");
    amount["default"] = 0.5f;
    kt::parameter_map_t map = describe(L"Settings", "settings", "parameter_map");
    map["parameter_map"] = std::vector<kt::parameter_map_t>{amount, describe(L"Tint", "tint", "color")};
    // Differs from the in-place page only in its style. Both keep the bind "settings", which
    // cannot clash because each page has a panel to itself.
    kt::parameter_map_t popup = map;
    popup["parameter_map_style"] = std::string("popup");
    kt::parameter_map_t vector = describe(L"Layers", "layers", "parameter_vector");
    // A single descriptor here, describing every item of the list, whereas the parameter map and
    // the multi-map take a vector of descriptors.
    vector["parameter_map"] = map;
    kt::parameter_map_t multi = describe(L"Lights", "lights", "multi_map");
    kt::parameter_map_t light = map;
    light["bind"] = std::string("lights"); // items are stored as "<bind> <number>"
    multi["parameter_map"] = std::vector<kt::parameter_map_t>{light};
    kt::parameter_map_t grid = describe(L"Materials", "materials", "grid");
    kt::parameter_map_t name = describe(L"Material name", "name", "string");
    kt::parameter_map_t weight = describe(L"Weight", "weight", "float");
    // The column binds "name" and "weight" are the keys used in the rows of the grid page's value
    // below.
    grid["grid_cols"] = std::vector<kt::parameter_map_t>{name, weight};
    kt::parameter_map_t plot = describe(L"Curve", "curve", "plot");
    plot["size"] = wxSize(400, 200);
    kt::parameter_map_t chart;
    chart["title"] = std::wstring(L"Falloff");
    // Nested lists of any: a curve holds a list of points, and each point is a list of two floats,
    // so this one falls from (0, 1) to (2, 0.1).
    chart["curves"] = list_t{
        kt::parameter_map_t{{"points", list_t{list_t{0.0f, 1.0f}, list_t{1.0f, 0.4f}, list_t{2.0f, 0.1f}}},
                            {"color", std::string("blue")}}};
    chart["legends"] =
        list_t{kt::parameter_map_t{{"value", std::wstring(L"Light")}, {"color", std::string("blue")}}};
    kt::parameter_map_t gained = describe(L"Light", "light", "gained_color");
    gained["default"] = std::make_pair(kt::math::vec4<float>(1, 0.8f, 0.4f, 1), 1.5f);
    kt::parameter_map_t colour = describe(L"Colour", "colour", "color");
    colour["default"] = kt::math::vec4<float>(0.2f, 0.5f, 0.9f, 1);
    return {
        {"file", describe(L"Picture", "picture", "file"), std::wstring(L"/home/user/paper.png")},
        {"vec2", describe(L"Offset", "offset", "vec2"), kt::math::vec2<float>(0.25f, -1)},
        {"vec3", describe(L"Position", "position", "vec3"), kt::math::vec3<float>(1, 2, 3)},
        {"color", colour, boost::any()},
        {"gained_color", gained, boost::any()},
        {"blackbody", describe(L"Sun", "sun", "blackbody"), std::make_pair(3000.0f, 1.0f)},
        {"parameter_map_in_place", map, boost::any()},
        {"parameter_map_popup", popup, boost::any()},
        {"parameter_vector", vector,
         list_t{kt::parameter_map_t{{"name", std::wstring(L"base")},
                                    {"value", kt::parameter_map_t{{"amount", 0.3f}}}}}},
        {"multi_map", multi,
         kt::parameter_map_t{{"lights 1", kt::parameter_map_t{{"amount", 0.2f}}},
                             {"lights 2", kt::parameter_map_t{{"amount", 0.9f}}}}},
        {"grid", grid,
         std::vector<kt::parameter_map_t>{{{"name", std::wstring(L"Oak")}, {"weight", 0.7f}},
                                          {{"name", std::wstring(L"Steel")}, {"weight", 7.8f}}}},
        {"plot", plot, chart},
    };
}

class Gallery : public ThemedControls<::testing::TestWithParam<Page>> {};

TEST_P(Gallery, Page) {
    const Page& page = GetParam();
    guitest::TestFrame frame(wxSize(520, 360), wxString::FromUTF8(page.name));
    auto theme = boost::make_shared<OrvGraphicLayout>(true, 1, 1);
    theme->installWindowPalette();
    frame->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::Background]);
    // Nested maps and multi-maps on notebook pages, as the layer-stack window shows them.
    const int subPanelMode = page.name == "multi_map" ? 1 : 0;
    // The frame owns the panel as its child window and destroys it at the end of the test.
    auto* panel = new OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxCLIP_CHILDREN, 15, 0, subPanelMode, 2, 5,
                                     "OrvParamsPanel", button_callback_t());
    // Given before setDescriptors() creates the controls.
    panel->setGraphicLayout(theme);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    kt::parameter_map_t values;
    std::string bind;
    kt::get_param("bind", page.descriptor, bind);
    // Skipped for an empty value, so that the map has no entry instead of one holding an empty
    // any.
    if (!page.value.empty()) values[bind] = page.value;
    panel->setDescriptors({page.descriptor}, values);
    frame.show();
    guitest::pump();
    // at() throws if no control was made for the bind, which fails the test as well.
    ASSERT_TRUE(panel->getControls().at(bind)->isVisible());
    EXPECT_FALSE(guitest::capture(frame.get(), page.name).empty());
    if (page.name == "multi_map") {
        auto* sub = panel->getControls().at(bind)->getSubPanel();
        ASSERT_NE(sub, nullptr);
        // The page has one item descriptor but two stored items, "lights 1" and "lights 2", so the
        // sub-panel must have made a descriptor for each item.
        EXPECT_EQ(sub->getDescriptors().size(), 2u);
    }
}

// pages() is evaluated before any test body runs, so it should build plain data only and no
// windows.
INSTANTIATE_TEST_SUITE_P(Controls, Gallery, ::testing::ValuesIn(pages()),
                         [](const ::testing::TestParamInfo<Page>& info) { return info.param.name; });

} // namespace
