// The multi-map control on its notebook page: adding, removing and moving items keep the numbering, call
// the descriptor's callbacks and report the whole map under the multi-map's bind.
#include "panels/MultiMapDescriptorGUI.h"
#include "panels/OrvParamsPanel.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

using namespace OrvaneWidgets;

namespace {

// One item of the multi-map as it is stored: a nested map with the single bind "intensity". The
// fixture gives each item a different value, so a test can tell which contents moved under which
// key.
kt::parameter_map_t item(float intensity) {
    return kt::parameter_map_t{{"intensity", intensity}};
}

// Shows one multi_map descriptor whose items each hold one float, and records the keys passed to
// its three callbacks in call order. The tests click the real buttons, then compare these records
// with the panel's stored map and the list rows.
struct MultiMapFixture : PanelFrameFixture {
    MultiMapFixture() : PanelFrameFixture(wxSize(480, 520), "multi-map") {}
    MultiMapDescriptorGUI* lights = nullptr;
    std::vector<std::string> added, removed, swapped;

    void SetUp() override {
        kt::parameter_map_t intensity;
        intensity["name"] = std::wstring(L"Intensity");
        intensity["bind"] = std::string("intensity");
        intensity["type"] = std::string("float");
        intensity["default"] = 1.0f;
        kt::parameter_map_t light;
        light["name"] = std::wstring(L"Light");
        light["bind"] = std::string("light");
        light["type"] = std::string("parameter_map");
        light["parameter_map"] = std::vector<kt::parameter_map_t>{intensity};
        kt::parameter_map_t d;
        d["name"] = std::wstring(L"Lights");
        d["bind"] = std::string("light");
        d["type"] = std::string("multi_map");
        d["parameter_map"] = std::vector<kt::parameter_map_t>{light};
        d["__add_callback__"] = item_callback_t([this](const std::string& key) { added.push_back(key); });
        d["__remove_callback__"] =
            item_callback_t([this](const std::string& key) { removed.push_back(key); });
        d["__swap_callback__"] = swap_callback_t(
            [this](const std::string& a, const std::string& b) { swapped.push_back(a + "|" + b); });
        kt::parameter_map_t values;
        // The keys leave a gap at 3, so the list position and the number in the key differ: the
        // third row belongs to "light 4". Adding has a free number to find, and the tests can tell
        // titles from keys.
        values["light"] =
            kt::parameter_map_t{{"light 1", item(1)}, {"light 2", item(2)}, {"light 4", item(4)}};
        showPanel({d}, values, 1);
        lights = dynamic_cast<MultiMapDescriptorGUI*>(panel->getControls().at("light").get());
        // Zeroed after the panel is shown, so the tests count just the reports their own actions
        // cause.
        reports = 0;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < lights->m_list->GetItemCount(); ++i)
            out.push_back(lights->m_list->GetItemText(i).ToStdString());
        return out;
    }
    // Casting to a const reference avoids copying the nested map, and throws if the bind holds
    // anything but a parameter map.
    const kt::parameter_map_t& stored() const {
        return boost::any_cast<const kt::parameter_map_t&>(panel->getParameters(false).at("light"));
    }
    float intensity(const std::string& key) const {
        return boost::any_cast<float>(
            boost::any_cast<const kt::parameter_map_t&>(stored().at(key)).at("intensity"));
    }
    std::string bindOfDescriptor(size_t i) const {
        std::string bind;
        kt::get_param("bind", lights->m_subPanel->getDescriptors().at(i), bind);
        return bind;
    }
    // Clicks the middle of the button and then pumps, so events queued by the click are handled
    // before the test looks at the result.
    void press(wxWindow* button) {
        const wxSize size = button->GetSize();
        guitest::click(button, wxPoint(size.x / 2, size.y / 2));
        guitest::pump();
    }
    // Selects by clicking inside the row, 10 pixels from its left edge and at half its height, so
    // m_selected is set by the control's own handling and not by the test.
    void selectInList(int entry) {
        wxRect r;
        lights->m_list->GetItemRect(entry, r);
        guitest::click(lights->m_list, wxPoint(r.x + 10, r.y + r.height / 2));
        guitest::pump();
    }
};

TEST_F(MultiMapFixture, ListsTheItemsByPosition) {
    ASSERT_NE(lights, nullptr);
    ASSERT_NE(lights->m_list, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"Lights 1", "Lights 2", "Lights 3"}));
    guitest::capture(frame.get(), "multi_map");
}

TEST_F(MultiMapFixture, AddTakesTheFirstFreeNumberInItsPlace) {
    press(lights->m_addButton);
    EXPECT_EQ(added, std::vector<std::string>{"light 3"});
    EXPECT_EQ(reports, 1);
    int items = 0;
    // Counts just the keys that start with "light "; rfind with position 0 can match nowhere else.
    // Other keys in the stored map would not disturb the count.
    for (const auto& e : stored())
        items += e.first.rfind("light ", 0) == 0;
    EXPECT_EQ(items, 4);
    EXPECT_EQ(intensity("light 3"), 1.0f) << "the new item has the defaults";
    EXPECT_EQ(intensity("light 4"), 4.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Lights 1", "Lights 2", "Lights 3", "Lights 4"}));
    // Index 2 is the third descriptor: the new item sits between "light 2" and "light 4", not at
    // the end.
    EXPECT_EQ(bindOfDescriptor(2), "light 3") << "placed third";
}

TEST_F(MultiMapFixture, RemoveAndMoveKeepNumberingAndCallBack) {
    selectInList(1);
    EXPECT_EQ(lights->m_selected, 1);
    press(lights->m_upButton);
    EXPECT_EQ(swapped, std::vector<std::string>{"light 1|light 2"}) << "the upper item's key first";
    EXPECT_EQ(intensity("light 1"), 2.0f) << "the contents move, the keys stay";
    EXPECT_EQ(intensity("light 2"), 1.0f);
    EXPECT_EQ(lights->m_selected, 0);
    EXPECT_EQ(reports, 1);

    // Row 2 still has the key "light 4", as the move exchanged the first two items. Removing it
    // leaves rows 0 and 1, so the selection has to fall back from 2 to 1.
    selectInList(2);
    press(lights->m_removeButton);
    EXPECT_EQ(removed, std::vector<std::string>{"light 4"});
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(stored().count("light 4"), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"Lights 1", "Lights 2"}));
    EXPECT_EQ(lights->m_selected, 1) << "the new last item is selected";

    // Row 1 is now the last of two and has no lower neighbour. The size stays at 1 from the
    // earlier move up.
    press(lights->m_downButton);
    EXPECT_EQ(swapped.size(), 1u) << "moving the last item down does nothing";
}

} // namespace
