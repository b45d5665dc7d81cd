// The toolbar helpers of the layer-stack window: recolouring the tools and rebuilding a toolbar.
#include "widgets/ToolImages.h"

#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace {

// An opaque square of one colour with a transparent border of one pixel.
wxBitmap square(const wxColour& colour) {
    wxImage image(8, 8);
    // A new wxImage has no alpha channel, and SetAlpha needs one to write to.
    image.InitAlpha();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            // The conditional takes the whole || chain as its test, so (0, 0) gets alpha 0 and (3,
            // 3), the inner pixel the tests sample, gets 255.
            image.SetAlpha(x, y, x == 0 || y == 0 || x == 7 || y == 7 ? 0 : 255);
        }
    return wxBitmap(image);
}

wxImage imageOf(const wxBitmap& bitmap) {
    return bitmap.ConvertToImage();
}

// The two filter calls build on each other: the first must leave out tool 12, or it would already
// be grey and no longer match white in the second.
TEST(ToolBarHelpers, RecolouringKeepsAlphaFillsDisabledImagesAndSkipsExcludedTools) {
    guitest::TestFrame frame;
    // The parent panel owns the toolbar and deletes it, so the test does not.
    auto* toolbar = new wxToolBar(frame.panel(), wxID_ANY);
    toolbar->AddTool(11, "a", square(wxColour(250, 10, 10)), square(wxColour(0, 200, 0)), wxITEM_NORMAL, "A");
    toolbar->AddSeparator();
    toolbar->AddTool(12, "b", square(wxColour(255, 255, 254)), wxNullBitmap, wxITEM_NORMAL, "B");
    toolbar->AddTool(13, "c", square(wxColour(5, 5, 5)), wxNullBitmap, wxITEM_NORMAL, "C");
    toolbar->Realize();

    // No source colour is given here, so tool 11 changes although its red matches nothing named in
    // the call.
    kt::wx::filterToolsConstantColor(toolbar, wxColour(100, 100, 100), wxColour(), wxColour(), wxColour(),
                                     wxColour(), 0, {12, 13});
    const wxImage a = imageOf(toolbar->FindById(11)->GetNormalBitmap());
    EXPECT_EQ(guitest::pixel(a, 3, 3), wxColour(100, 100, 100));
    EXPECT_EQ(a.GetAlpha(3, 3), 255);
    EXPECT_EQ(a.GetAlpha(0, 0), 0) << "alpha is kept";
    // The expected grey lies halfway from 100 to 255, 177.5 cut to 177, so nothing of the green
    // passed to AddTool remains.
    EXPECT_EQ(guitest::pixel(imageOf(toolbar->FindById(11)->GetDisabledBitmap()), 3, 3),
              wxColour(177, 177, 177));
    EXPECT_EQ(guitest::pixel(imageOf(toolbar->FindById(13)->GetNormalBitmap()), 3, 3), wxColour(5, 5, 5));

    // With a source colour only the matching pixels change: 255,255,254 is within 3 of white.
    kt::wx::filterToolsConstantColor(toolbar, wxColour(1, 2, 3), wxColour(255, 255, 255), wxColour(),
                                     wxColour(), wxColour(), 0, {});
    EXPECT_EQ(guitest::pixel(imageOf(toolbar->FindById(12)->GetNormalBitmap()), 3, 3), wxColour(1, 2, 3));
    // Tool 13 is no longer excluded, but 5 is 250 away from 255 in each channel, so it does not
    // match.
    EXPECT_EQ(guitest::pixel(imageOf(toolbar->FindById(13)->GetNormalBitmap()), 3, 3), wxColour(5, 5, 5));
    EXPECT_FALSE(toolbar->FindById(12)->GetDisabledBitmap().IsOk()) << "no disabled image is made up";
}

TEST(ToolBarHelpers, ReinsertingKeepsOnlyBitmapToolsInOrderWithTheirProperties) {
    guitest::TestFrame frame;
    auto* toolbar = new wxToolBar(frame.panel(), wxID_ANY);
    toolbar->AddTool(21, "first", square(*wxRED), wxNullBitmap, wxITEM_NORMAL, "First tip", "long help");
    toolbar->AddSeparator();
    toolbar->AddControl(new wxStaticText(toolbar, wxID_ANY, "text"));
    toolbar->AddTool(22, "second", square(*wxBLUE), square(*wxGREEN), wxITEM_CHECK, "Second tip");
    toolbar->Realize();

    // Four entries go in (tool, separator, control, tool) and two are expected back.
    kt::wx::reinsertTools(toolbar);
    toolbar->Realize();
    // An assertion that ends the test, because the pointers fetched for positions 0 and 1 are
    // dereferenced below.
    ASSERT_EQ(toolbar->GetToolsCount(), 2u);
    const wxToolBarToolBase* first = toolbar->GetToolByPos(0);
    const wxToolBarToolBase* second = toolbar->GetToolByPos(1);
    EXPECT_EQ(first->GetId(), 21);
    EXPECT_EQ(first->GetLabel(), "first");
    EXPECT_EQ(first->GetShortHelp(), "First tip");
    EXPECT_EQ(first->GetLongHelp(), "") << "long help is not kept";
    EXPECT_EQ(first->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(second->GetId(), 22);
    EXPECT_EQ(second->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(second->GetShortHelp(), "Second tip");
    // Different colours for the normal and disabled images would reveal a swap of the two.
    EXPECT_EQ(guitest::pixel(imageOf(second->GetNormalBitmap()), 3, 3), wxColour(*wxBLUE));
    EXPECT_EQ(guitest::pixel(imageOf(second->GetDisabledBitmap()), 3, 3), wxColour(*wxGREEN));
}

} // namespace
