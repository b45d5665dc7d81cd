// The layer selection dialog: families and types from the registry, the description's height, and the
// Add effect command that runs it.
#include "ui/LayerSelectionDlg.h"

#include "engine/LayerInfo.h"

#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

namespace {

// Collects the titles in ascending id order, from 1 to 27. The tests compare this vector with the
// dialog's list by equality, so they check the order of the types as well as their presence. A
// type with an id above 27 would be left out of the expected list.
std::vector<std::string> titlesOfCategory(int category) {
    std::vector<std::string> titles;
    for (int id = 1; id <= 27; ++id)
        if (limnex::LayerInfo::getLayerInfo(id).category == category)
            titles.push_back(limnex::LayerInfo::getLayerInfo(id).title);
    return titles;
}

std::vector<std::string> typeItems(const limnex::LayerSelectionDlg& dialog) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < dialog.m_typeChoice->GetCount(); ++i)
        items.push_back(dialog.m_typeChoice->GetString(i).utf8_string());
    return items;
}

// SetSelection() changes a wxChoice without sending an event, so the choice event is built and
// sent by hand. ProcessEvent() runs the handlers before it returns, and the caller can check the
// dialog at once.
void choose(wxChoice* choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(event);
}

class SelectionDialog : public ::testing::Test {
protected:
    void SetUp() override { limnex::LayerInfo::init(); }
    // The expected height of one description line is the text height in the window's own font plus
    // 5 pixels. With a text height of 15, one line gives 20 and two lines give 40.
    int lineHeight(wxWindow* window) {
        int w = 0, h = 0;
        window->GetTextExtent("X", &w, &h);
        return h + 5;
    }
};

TEST_F(SelectionDialog, OpensOnFiltersWithTheFirstFilterAndItsDescription) {
    guitest::TestFrame frame;
    limnex::LayerSelectionDlg dialog(frame);
    EXPECT_EQ(dialog.GetTitle(), "Effect");
    ASSERT_EQ(dialog.m_familyChoice->GetCount(), 3u);
    EXPECT_EQ(dialog.m_familyChoice->GetString(0), "Filters");
    EXPECT_EQ(dialog.m_familyChoice->GetString(1), "Images");
    EXPECT_EQ(dialog.m_familyChoice->GetString(2), "Masks");
    EXPECT_EQ(dialog.m_familyChoice->GetSelection(), 0);
    const std::vector<std::string> filters = titlesOfCategory(limnex::LayerInfo::CategoryFilter);
    // An empty list would make filters[0] below invalid, so the test stops here in that case.
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(typeItems(dialog), filters);
    EXPECT_EQ(dialog.m_typeChoice->GetSelection(), 0);
    const int first = dialog.getLayerType();
    EXPECT_EQ(limnex::LayerInfo::getLayerInfo(first).title, filters[0]);
    EXPECT_EQ(dialog.m_description->GetLabel().utf8_string(),
              limnex::LayerInfo::getLayerInfo(first).description);
    EXPECT_EQ(dialog.GetBackgroundColour(), wxColour(120, 120, 120));
}

TEST_F(SelectionDialog, ChoosingAFamilyRefillsTheTypesAndTheDescriptionFollowsTheType) {
    guitest::TestFrame frame;
    limnex::LayerSelectionDlg dialog(frame);
    choose(dialog.m_familyChoice, 2);
    EXPECT_EQ(typeItems(dialog), titlesOfCategory(limnex::LayerInfo::CategoryMask));
    EXPECT_EQ(dialog.m_typeChoice->GetSelection(), 0);
    EXPECT_EQ(limnex::LayerInfo::getLayerInfo(dialog.getLayerType()).category,
              limnex::LayerInfo::CategoryMask);

    // "Image mask" breaks its description once: two lines high. Types without a break: one line.
    for (unsigned item = 0; item < dialog.m_typeChoice->GetCount(); ++item) {
        choose(dialog.m_typeChoice, int(item));
        const std::string& description = limnex::LayerInfo::getLayerInfo(dialog.getLayerType()).description;
        EXPECT_EQ(dialog.m_description->GetLabel().utf8_string(), description);
        // The number of lines is the number of breaks plus one: "a\nb" has one break and counts as
        // two.
        const int lines = int(std::count(description.begin(), description.end(), '\n')) + 1;
        EXPECT_EQ(dialog.m_description->GetSize().y, lineHeight(&dialog) * lines) << description;
    }
}

TEST_F(SelectionDialog, AFamilyWithoutTypesSelectsNothingAndGivesTypeZero) {
    // The registry is static and shared with other tests, so a full copy is kept and put back at
    // the end. The checks in between are EXPECTs, which carry on after a failure; a failing ASSERT
    // would return before the restore.
    const auto saved = limnex::LayerInfo::m_layersInfo;
    for (auto it = limnex::LayerInfo::m_layersInfo.begin(); it != limnex::LayerInfo::m_layersInfo.end();)
        it = it->second.category == limnex::LayerInfo::CategoryImage
                 ? limnex::LayerInfo::m_layersInfo.erase(it)
                 : std::next(it);
    {
        // The inner block destroys the dialog and its frame before the registry is restored.
        guitest::TestFrame frame;
        limnex::LayerSelectionDlg dialog(frame);
        const wxString before = dialog.m_description->GetLabel();
        choose(dialog.m_familyChoice, 1);
        EXPECT_EQ(dialog.m_typeChoice->GetCount(), 0u);
        EXPECT_EQ(dialog.getLayerType(), 0);
        EXPECT_EQ(dialog.m_description->GetLabel(), before) << "nothing to describe";
    }
    limnex::LayerInfo::m_layersInfo = saved;
}

} // namespace
