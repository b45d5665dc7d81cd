/*
 * Exercises the helpers for colours, images, windows, buttons, client data and documentation
 * controls against a real user-interface library. A global environment opens the display and
 * starts the library before the first test, since bitmaps, windows and image files all depend on
 * it. Image tests build small pictures in memory and check single pixels, window tests build small
 * trees under a frame that is never shown, and the image library tests write PNG files to a
 * scratch folder. The documentation provider is one shared instance, so its test empties the
 * callbacks before and after use.
 */
#include "base/ImageLibrary.h"
#include "widgets/ClientData.h"
#include "widgets/DocumentationProvider.h"
#include "widgets/wxHelpers.h"

#include "../base/TestDisplay.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <boost/make_shared.hpp>

#include <unistd.h>

#include <cstdlib>

namespace {

// The user-interface library runs embedded, as in the host: one application object for the whole run.
class WxEnvironment : public ::testing::Environment {
public:
    // Each step needs the one before it: the display, then the application object, which
    // wxEntryStart uses instead of creating its own, then the library and the application's own
    // initialisation. A failed ASSERT returns at once, leaving m_started false, and GoogleTest
    // then runs none of the tests.
    void SetUp() override {
        ASSERT_TRUE(openTestDisplay()) << "no display; run under xvfb-run";
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        // Static storage keeps the argument strings valid after SetUp returns, for as long as the
        // library runs.
        static char name[] = "base_ui_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "the user-interface library did not start";
        m_started = true;
        wxTheApp->CallOnInit();
        // The AddImage tests save and load PNG files, which needs the PNG handler registered here.
        wxInitAllImageHandlers();
    }
    // Cleaning up a library that never started makes GTK fail hard (a trap), hiding why it did not start.
    void TearDown() override {
        if (m_started) wxEntryCleanup();
    }

private:
    // Set only after wxEntryStart succeeded; GoogleTest calls TearDown even when SetUp failed, so
    // this decides whether there is anything to clean up.
    bool m_started = false;
};

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it; the pointer must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// A top-level frame destroyed at the end of the test.
struct Frame {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "test", wxPoint(10, 10), wxSize(400, 300));
    // A top-level window is ended with Destroy, not delete: the library deletes it later, together
    // with its child windows, so the tests never delete the controls they create.
    ~Frame() { frame->Destroy(); }
    wxFrame* operator->() const { return frame; }
    // Lets a Frame be passed directly as the parent of a new control.
    operator wxFrame*() const { return frame; }
};

wxImage rgbaImage(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    image.SetAlpha();
    // The alpha plane holds one byte per pixel, w * h in all, and exists only after the SetAlpha
    // call above; without it GetAlpha returns null.
    memset(image.GetAlpha(), a, static_cast<size_t>(w * h));
    return image;
}

// Interpolation truncates and clamps each channel: half of 255 is 127.5 and gives 127. A factor
// outside 0 to 1 extrapolates first: at -1.0, 10 - 245 clamps to 0 and 200 - 55 gives 145. The
// result is opaque whatever alpha the inputs had, and xorColor likewise inverts 10 to 245 and
// drops the alpha of 3.
TEST(ColourHelpers, InterpolateAndXor) {
    const wxColour c = kt::wx::interpolate(*wxBLACK, *wxWHITE, 0.5);
    EXPECT_EQ(c, wxColour(127, 127, 127, 255));
    EXPECT_EQ(kt::wx::interpolate(wxColour(10, 200, 30), *wxWHITE, 2.0), wxColour(255, 255, 255));
    EXPECT_EQ(kt::wx::interpolate(wxColour(10, 200, 30), *wxWHITE, -1.0), wxColour(0, 145, 0));
    EXPECT_EQ(kt::wx::interpolate(wxColour(1, 2, 3, 7), wxColour(1, 2, 3, 9), 0.3).Alpha(), 255);
    EXPECT_EQ(kt::wx::xorColor(wxColour(255, 0, 10, 3)), wxColour(0, 255, 245, 255));
}

// The tolerance is exclusive. Against white, the first pixel is off by 2, 0 and 1 and is replaced;
// the second is off by 3 in red alone and stays. Replacing a colour leaves the pixel's alpha as it
// was.
TEST(ImageHelpers, ConstantColourMatchesWithinTolerance) {
    wxImage image(3, 1);
    image.SetRGB(0, 0, 253, 255, 254);
    image.SetRGB(1, 0, 252, 255, 255);
    image.SetRGB(2, 0, 255, 255, 255);
    image.SetAlpha();
    image.SetAlpha(0, 0, 17);
    kt::wx::filterImageConstantColor(image, wxColour(1, 2, 3), wxColour(255, 255, 255), 3);
    EXPECT_EQ(image.GetRed(0, 0), 1);
    EXPECT_EQ(image.GetBlue(0, 0), 3);
    EXPECT_EQ(image.GetRed(1, 0), 252);
    EXPECT_EQ(image.GetGreen(2, 0), 2);
    EXPECT_EQ(image.GetAlpha(0, 0), 17);
    // With an invalid source colour there is nothing to match against, so the pixel that missed
    // the tolerance before is recoloured too.
    kt::wx::filterImageConstantColor(image, wxColour(9, 9, 9), wxNullColour, 3);
    EXPECT_EQ(image.GetRed(1, 0), 9);
}

TEST(ImageHelpers, StrokeInsideBlendsByTransparentNeighbours) {
    wxImage image = rgbaImage(5, 5, 0, 0, 0, 255);
    image.SetAlpha(0, 2, 0);
    kt::wx::filterImageStrokeInside(image, wxColour(255, 90, 30), 1);
    // (1, 2) has one transparent neighbour: one third of the way.
    EXPECT_EQ(image.GetRed(1, 2), 85);
    // A third of 90, as the red above is a third of 255.
    EXPECT_EQ(image.GetGreen(1, 2), 30);
    // The centre sees no transparency; corner (4, 4) sees five outside positions: full colour.
    EXPECT_EQ(image.GetRed(2, 2), 0);
    // Three transparent neighbours already give the full colour, so five are capped there.
    // Positions outside the picture count as transparent.
    EXPECT_EQ(image.GetRed(4, 4), 255);
    EXPECT_EQ(image.GetAlpha(1, 2), 255);
    // An image with no alpha channel is left alone: even its border positions bring no stroke to
    // the black centre.
    wxImage opaque(3, 3);
    kt::wx::filterImageStrokeInside(opaque, *wxRED, 1);
    EXPECT_EQ(opaque.GetRed(1, 1), 0);
}

// Flattening mixes each pixel with the background by its alpha and makes the result opaque: alpha
// 255 keeps the pixel, alpha 0 gives the pure background.
TEST(ImageHelpers, AlphaBackgroundFlattens) {
    wxImage image = rgbaImage(2, 1, 100, 150, 200, 255);
    image.SetAlpha(1, 0, 0);
    kt::wx::filterImageAlphaBg(image, wxColour(10, 20, 30), 1.0f, 127);
    EXPECT_EQ(image.GetRed(0, 0), 100);
    EXPECT_EQ(image.GetBlue(0, 0), 200);
    EXPECT_EQ(image.GetRed(1, 0), 10);
    EXPECT_EQ(image.GetBlue(1, 0), 30);
    EXPECT_EQ(image.GetAlpha(1, 0), 255);
    // Contrast 2 stretches each channel around the midpoint 127: 100 becomes 127 - 2 * 27 = 73,
    // 200 would be 273 and clamps to 255, and 127 stays.
    wxImage contrast = rgbaImage(1, 1, 100, 200, 127, 255);
    kt::wx::filterImageAlphaBg(contrast, *wxBLACK, 2.0f, 127);
    EXPECT_EQ(contrast.GetRed(0, 0), 73);
    EXPECT_EQ(contrast.GetGreen(0, 0), 255);
    EXPECT_EQ(contrast.GetBlue(0, 0), 127);
    // Over black, 200 at alpha 128 is 200 * 128 / 255 = 100.4, truncated to 100.
    wxImage half = rgbaImage(1, 1, 200, 200, 200, 128);
    kt::wx::filterImageAlphaBg(half, *wxBLACK, 1.0f, 127);
    EXPECT_EQ(half.GetRed(0, 0), 100);
}

// Size 2 clears the corner pixel and half clears its two edge neighbours, with the same pattern
// mirrored at the other corners.
TEST(ImageHelpers, RoundCorners) {
    wxImage image = rgbaImage(16, 16, 0, 0, 0, 255);
    kt::wx::roundImageCornersAlpha(image, 2, 0);
    EXPECT_EQ(image.GetAlpha(0, 0), 0);
    EXPECT_EQ(image.GetAlpha(1, 0), 128);
    EXPECT_EQ(image.GetAlpha(0, 1), 128);
    EXPECT_EQ(image.GetAlpha(15, 15), 0);
    EXPECT_EQ(image.GetAlpha(14, 15), 128);
    EXPECT_EQ(image.GetAlpha(1, 1), 255);
    // The border of 2 is cleared on all sides, so the rounding moves inwards: the corners of what
    // remains are (2, 2) and 16 - 2 - 1 = 13. Size 1 only half clears that one corner pixel.
    wxImage bordered = rgbaImage(16, 16, 0, 0, 0, 255);
    kt::wx::roundImageCornersAlpha(bordered, 1, 2);
    EXPECT_EQ(bordered.GetAlpha(1, 8), 0);
    EXPECT_EQ(bordered.GetAlpha(8, 14), 0);
    EXPECT_EQ(bordered.GetAlpha(2, 2), 128);
    EXPECT_EQ(bordered.GetAlpha(13, 13), 128);
    EXPECT_EQ(bordered.GetAlpha(3, 2), 255);
    // Three columns are too few for the corner pattern here, so the picture keeps its full alpha.
    wxImage narrow = rgbaImage(3, 16, 0, 0, 0, 255);
    kt::wx::roundImageCornersAlpha(narrow, 2, 0);
    EXPECT_EQ(narrow.GetAlpha(0, 0), 255);
}

// The logical size is the pixel size divided by the bitmap's scale factor, 64 / 2 = 32. An invalid
// bitmap gives a zero size.
TEST(ImageHelpers, LogicalSizeOfScaledBitmaps) {
    const wxBitmap scaled(wxImage(64, 64), -1, 2.0);
    EXPECT_EQ(kt::wx::getLogicalSize(scaled), wxSize(32, 32));
    EXPECT_EQ(kt::wx::getLogicalSize(wxBitmap(wxImage(10, 6))), wxSize(10, 6));
    EXPECT_EQ(kt::wx::getLogicalSize(wxNullBitmap), wxSize(0, 0));
}

// IsThisEnabled reads a window's own flag. IsEnabled would also look at the parents, and would
// report the skipped panel as disabled because its parent is. The exceptions can be given as ids
// or as window pointers, and an exception covers that window alone, not the windows inside it.
TEST(WindowHelpers, EnableRecursiveSkipsListedWindowsButVisitsTheirChildren) {
    Frame frame;
    auto* outer = new wxPanel(frame);
    auto* kept = new wxPanel(outer, 4242);
    auto* sibling = new wxButton(outer, wxID_ANY, "s");
    auto* child = new wxButton(kept, wxID_ANY, "c");
    std::set<int> ids{4242};
    kt::wx::enableRecursive(frame, false, ids);
    EXPECT_TRUE(kept->IsThisEnabled());
    EXPECT_FALSE(sibling->IsThisEnabled());
    EXPECT_FALSE(child->IsThisEnabled());
    EXPECT_FALSE(outer->IsThisEnabled());
    std::set<wxWindow*> windows{sibling};
    kt::wx::enableRecursive(frame, true, windows);
    EXPECT_FALSE(sibling->IsThisEnabled());
    EXPECT_TRUE(child->IsThisEnabled());
    kt::wx::enableRecursive(frame, true);
    EXPECT_TRUE(sibling->IsThisEnabled());

    // With one window disabled, collecting the disabled ones must return exactly that one: neither
    // the frame nor any other descendant may appear. The id overload then collects the enabled
    // ones.
    sibling->Disable();
    std::set<wxWindow*> disabled;
    kt::wx::getEnabledWindowsRecursive(frame, false, disabled);
    EXPECT_EQ(disabled, std::set<wxWindow*>{sibling});
    std::set<int> enabledIds;
    kt::wx::getEnabledWindowsRecursive(frame, true, enabledIds);
    EXPECT_EQ(enabledIds.count(4242), 1u);
    EXPECT_EQ(enabledIds.count(sibling->GetId()), 0u);
}

// The search goes from a sizer into nested sizers and on into the children of the windows they
// hold: deep is in no sizer and is found through inner. Item 0 is the spacer, which holds no
// window.
TEST(WindowHelpers, FindWindowThroughSizersAndChildren) {
    Frame frame;
    auto* panel = new wxPanel(frame);
    auto* inner = new wxPanel(panel);
    auto* deep = new wxButton(inner, wxID_ANY, "d");
    auto* other = new wxButton(frame, wxID_ANY, "o");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nested = new wxBoxSizer(wxHORIZONTAL);
    nested->Add(inner);
    top->AddSpacer(5);
    top->Add(nested);
    panel->SetSizer(top);
    EXPECT_TRUE(kt::wx::findWindow(top, inner));
    EXPECT_TRUE(kt::wx::findWindow(top, deep));
    EXPECT_FALSE(kt::wx::findWindow(top, other));
    EXPECT_FALSE(kt::wx::findWindow(top->GetItem(size_t(0)), inner));
    EXPECT_TRUE(kt::wx::findWindow(static_cast<wxWindow*>(frame), deep));
    EXPECT_FALSE(kt::wx::findWindow(static_cast<wxWindow*>(panel), other));
}

TEST(WindowHelpers, MoveWindowOnScreenPullsItBack) {
    const wxSize display = wxGetDisplaySize();
    // The helper keeps this strip free at the bottom. On a display 1080 high it is 36, so a window
    // 100 high may sit no lower than y = 1080 - 36 - 100 = 944.
    const int margin = display.y / 30;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "m", wxPoint(display.x - 50, 100), wxSize(100, 100),
                                 wxFRAME_NO_TASKBAR | wxBORDER_NONE);
    frame->SetPosition(wxPoint(display.x - 50, 100));
    kt::wx::moveWindowOnScreen(frame);
    // Half the window hung over the right edge; it is moved left just far enough to fit, and its y
    // is untouched.
    EXPECT_EQ(frame->GetScreenPosition().x, display.x - frame->GetSize().x);
    EXPECT_EQ(frame->GetScreenPosition().y, 100);
    const int h = frame->GetSize().y;
    // Exactly on the lower limit the window must stay put; the next step puts it below the limit
    // and expects it back here.
    frame->SetPosition(wxPoint(10, display.y - margin - h));
    kt::wx::moveWindowOnScreen(frame);
    EXPECT_EQ(frame->GetScreenPosition(), wxPoint(10, display.y - margin - h));
    frame->SetPosition(wxPoint(10, display.y - 10));
    kt::wx::moveWindowOnScreen(frame);
    EXPECT_EQ(frame->GetScreenPosition(), wxPoint(10, display.y - margin - h));
    frame->Destroy();
}

TEST(WindowHelpers, GridColumnsShareTheExtraWidth) {
    Frame frame;
    auto* grid = new wxGrid(frame, wxID_ANY);
    grid->CreateGrid(2, 3);
    grid->SetCellValue(0, 0, "a");
    grid->SetCellValue(0, 1, "a much longer text");
    // A target of 10 is narrower than the columns' contents, so this call gives the baseline
    // widths with no extra to share.
    kt::wx::autoWidthGridCols(grid, 10);
    int narrowTotal = 0;
    for (int j = 0; j < 3; ++j)
        narrowTotal += grid->GetColSize(j);
    const int width = narrowTotal + grid->GetRowLabelSize() + 100;
    kt::wx::autoWidthGridCols(grid, width);
    int total = 0;
    for (int j = 0; j < 3; ++j)
        total += grid->GetColSize(j);
    EXPECT_LE(total + grid->GetRowLabelSize(), width);
    // The 100 extra pixels divide into 33 for each of three columns with 1 left over, so a
    // whole-pixel share may fall short of the target by less than one pixel a column, but must
    // never exceed it.
    EXPECT_GE(total + grid->GetRowLabelSize(), width - 3);
    EXPECT_GT(grid->GetColSize(1), grid->GetColSize(0));
}

// The pages need 120 x 60 and 240 x 120. The minimum must hold the larger one, plus the tab strip
// and 5 pixels in height, even though the first page is the one showing.
TEST(WindowHelpers, NotebookMinimumHoldsTheLargestPage) {
    Frame frame;
    auto* book = new wxAuiNotebook(frame, wxID_ANY);
    for (int size : {120, 240}) {
        auto* page = new wxPanel(book);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxPanel(page, wxID_ANY, wxDefaultPosition, wxSize(size, size / 2)));
        page->SetSizer(sizer);
        book->AddPage(page, "p");
    }
    kt::wx::layoutAuiNotebook(book);
    EXPECT_GE(book->GetMinSize().x, 240);
    EXPECT_GE(book->GetMinSize().y, 120 + book->GetTabCtrlHeight() + 5);
}

TEST(ButtonHelpers, ThemedIconsForEveryState) {
    Frame frame;
    auto* button = new wxButton(frame, wxID_ANY, "");
    wxImage icon = rgbaImage(16, 16, 255, 255, 255, 255);
    icon.SetAlpha(8, 8, 0);
    button->SetBitmapLabel(wxBitmap(icon));
    // After the normal colour and the white it replaces come the normal background, then a
    // foreground and background pair each for hover, disabled and pressed. The opaque white pixel
    // at (4, 4) shows the foreground of each state and the transparent one at (8, 8) its
    // background. The corner size of 2 with no border explains the alpha values checked at the
    // end.
    kt::wx::filterBitmapButtonAlpha(button, wxColour(10, 10, 10), *wxWHITE, wxColour(50, 50, 50),
                                    wxColour(200, 0, 0), wxColour(0, 0, 80), wxColour(90, 90, 90),
                                    wxColour(60, 60, 60), wxColour(0, 200, 0), *wxBLUE, 2, 0, 1.0f, 127, 0);
    const wxImage normal = button->GetBitmapLabel().ConvertToImage();
    const wxImage hover = button->GetBitmapCurrent().ConvertToImage();
    const wxImage disabled = button->GetBitmapDisabled().ConvertToImage();
    const wxImage pressed = button->GetBitmapPressed().ConvertToImage();
    EXPECT_EQ(normal.GetRed(4, 4), 10);
    EXPECT_EQ(normal.GetRed(8, 8), 50); // transparent pixel flattened onto the background
    EXPECT_EQ(hover.GetRed(4, 4), 200);
    EXPECT_EQ(hover.GetBlue(8, 8), 80);
    EXPECT_EQ(disabled.GetRed(4, 4), 90);
    EXPECT_EQ(disabled.GetRed(8, 8), 60);
    EXPECT_EQ(pressed.GetGreen(4, 4), 200);
    ASSERT_TRUE(hover.HasAlpha());
    EXPECT_EQ(hover.GetAlpha(0, 0), 0);
    EXPECT_EQ(disabled.GetAlpha(1, 0), 128);
}

TEST(ButtonHelpers, ScaleAndRecolour) {
    Frame frame;
    auto* button = new wxButton(frame, wxID_ANY, "");
    button->SetBitmapLabel(wxBitmap(rgbaImage(16, 8, 255, 255, 255, 255)));
    kt::wx::filterBitmapButtonConstantColor(button, wxColour(1, 2, 3), *wxWHITE);
    EXPECT_EQ(button->GetBitmapLabel().ConvertToImage().GetRed(0, 0), 1);
    kt::wx::scaleBitmapButton(button, 1.5);
    EXPECT_EQ(button->GetBitmapLabel().GetWidth(), 24);
    EXPECT_EQ(button->GetBitmapLabel().GetHeight(), 12);
    // A button without a bitmap passes through both helpers unchanged and does not gain one.
    auto* plain = new wxButton(frame, wxID_ANY, "text");
    kt::wx::filterBitmapButtonConstantColor(plain, *wxRED, *wxWHITE);
    kt::wx::scaleBitmapButton(plain, 2.0);
    EXPECT_FALSE(plain->GetBitmapLabel().IsOk());
}

// Writes flat-coloured PNG files into a scratch folder for the tests that load pictures by path.
class AddImage : public ::testing::Test {
protected:
    // The file name comes from the size alone, so the same size gives the same path. The save is
    // checked with EXPECT because ASSERT returns without a value and cannot be used in a function
    // that returns one.
    wxString png(int w, int h) {
        const std::string p = m_dir + "/" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), 40, 80, 120);
        EXPECT_TRUE(image.SaveFile(p, wxBITMAP_TYPE_PNG));
        return wxString::FromUTF8(p);
    }
    // Members are initialised in the order they are declared, so the folder must stay above m_dir,
    // which is set from it.
    limnex::test::ScratchFolder m_scratch{"limnex-ui"};
    const std::string& m_dir = m_scratch.dir();
};

// A picture 15 pixels wide and a missing file both give -1 and take no place in the library, so
// the first accepted picture gets index 0. With the third argument true, 300 x 200 shrinks to
// powers of two, 256 x 128.
TEST_F(AddImage, SizesAndRepeatedFiles) {
    auto library = boost::make_shared<kt::image::ImageLibrary>(false);
    EXPECT_EQ(kt::wx::addImage(png(15, 300), library, false, false), -1);
    EXPECT_EQ(kt::wx::addImage(wxString::FromUTF8(m_dir + "/missing.png"), library, false, false), -1);
    const wxString p = png(300, 200);
    const int index = kt::wx::addImage(p, library, true, false);
    ASSERT_EQ(index, 0);
    const auto& image = library->getImage(index).first;
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 128);
    EXPECT_EQ(image.format, kt::image::bmp_image::FORMAT_RGB);
    EXPECT_EQ(image.bits[0], 40);
    // Adding the same path again returns the existing index.
    EXPECT_EQ(kt::wx::addImage(p, library, true, false), index);
    // Without powers of two, a side over 1024 is scaled down in proportion: 2048 x 100 is halved
    // to 1024 x 50, while 40 x 20 keeps its size.
    const int big = kt::wx::addImage(png(2048, 100), library, false, false);
    EXPECT_EQ(library->getImage(big).first.width, 1024);
    EXPECT_EQ(library->getImage(big).first.height, 50);
    EXPECT_EQ(library->getImage(kt::wx::addImage(png(40, 20), library, false, false)).first.width, 40);
}

// The raster image's nearest-neighbour resize of RGB pictures matches the user-interface library's.
TEST(RasterImage, RgbResizeMatchesWxNearestNeighbour) {
    const int sw = 7, sh = 5;
    // The pattern repeats only after 256 bytes, since 13 is odd, so all 105 bytes differ and a
    // sample taken from the wrong pixel or channel shows up.
    std::vector<unsigned char> data(sw * sh * 3);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 13);
    kt::image::bmp_image img;
    img.set(kt::image::bmp_image::FORMAT_RGB, kt::image::bmp_image::TYPE_UBYTE, sw, sh, data.data());
    for (const wxSize& size :
         {wxSize(3, 2), wxSize(16, 11), wxSize(7, 9), wxSize(1, 1), wxSize(7, 1), wxSize(7, 5)}) {
        // The last argument marks the data as static: the image borrows the vector's memory and
        // must not free it.
        wxImage wx(sw, sh, data.data(), true);
        const wxImage scaled = wx.Scale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);
        const kt::image::bmp_image resized(img, size.x, size.y);
        EXPECT_EQ(std::vector<unsigned char>(scaled.GetData(), scaled.GetData() + size.x * size.y * 3),
                  resized.bits)
            << size.x << "x" << size.y;
    }
}

// A value keeps the type it was stored with: an integer reads as an empty string through value,
// and text reads as 0 through intValue. Storing again under a key replaces both value and type.
// Numeric keys become their decimal text, and a name with an index joins the two, so "bitmap" and
// 2 give "bitmap2".
TEST(ClientData, KeysValuesAndTypes) {
    kt::wx::ClientData data;
    data.setValue("n", 5);
    EXPECT_EQ(data.value("n"), "");
    EXPECT_EQ(data.intValue("n"), 5);
    data.setValue("n", "text");
    EXPECT_EQ(data.intValue("n"), 0);
    EXPECT_TRUE(data.hasValue("n"));
    EXPECT_EQ(data.value("n"), "text");
    data.setValue(3, "three");
    EXPECT_EQ(data.value("3"), "three");
    data.setValue("bitmap", 2, "b2");
    EXPECT_EQ(data.value("bitmap2"), "b2");
    data.setValue(-1, 7);
    EXPECT_EQ(data.intValue("-1"), 7);
    EXPECT_FALSE(data.hasValue("absent"));
    // Other types can be stored through the map itself: wide text is read back as UTF-8, and a
    // real number is truncated to an integer.
    data.parameters()["wide"] = std::wstring(L"\u00e9t\u00e9");
    EXPECT_EQ(data.value("wide"), "\xc3\xa9t\xc3\xa9");
    data.parameters()["real"] = 2.9;
    EXPECT_EQ(data.intValue("real"), 2);

    const kt::wx::ClientData fromMap(std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}});
    EXPECT_EQ(fromMap.value("b"), "2");
    EXPECT_EQ(kt::wx::ClientData(4, "x").value(4), "x");
    EXPECT_EQ(kt::wx::ClientData("k", 0, "y").value("k0"), "y");
}

TEST(ClientData, OnWindows) {
    Frame frame;
    auto* plain = new wxPanel(frame);
    EXPECT_TRUE(kt::wx::ClientData::setValue(plain, "bind", "opacity"));
    ASSERT_NE(kt::wx::ClientData::getClientData(plain), nullptr);
    EXPECT_EQ(kt::wx::ClientData::getClientData(plain)->value("bind"), "opacity");
    // The second value goes into the object that the first call attached to the window.
    EXPECT_TRUE(kt::wx::ClientData::setValue(plain, "index", 3, 9));
    EXPECT_EQ(kt::wx::ClientData::getClientData(plain)->intValue("index3"), 9);

    // A window holding another kind of client object is refused: setValue returns false and leaves
    // that object and its text intact, since replacing it would destroy data owned by other code.
    auto* foreign = new wxPanel(frame);
    auto* other = new wxStringClientData("mine");
    foreign->SetClientObject(other);
    EXPECT_FALSE(kt::wx::ClientData::setValue(foreign, "bind", "x"));
    EXPECT_EQ(kt::wx::ClientData::getClientData(foreign), nullptr);
    EXPECT_EQ(foreign->GetClientObject(), other);
    EXPECT_EQ(other->GetData(), "mine");
}

TEST(ClientData, BufferCopiesTheBytes) {
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    kt::wx::BufferClientData data(bytes.data(), 1000);
    // Overwriting the source shows that the buffer holds its own bytes. The last one is 999 modulo
    // 256, which is 231.
    bytes.assign(1000, 0);
    EXPECT_EQ(data.getBufferSize(), 1000u);
    EXPECT_EQ(data.getBuffer()[999], static_cast<unsigned char>(999));
    const kt::wx::BufferClientData copy = data;
    // Copies of the object share one buffer, so the addresses are equal, not just the contents.
    EXPECT_EQ(copy.getBuffer(), data.getBuffer());
    EXPECT_EQ(kt::wx::BufferClientData().getBuffer(), nullptr);
    EXPECT_EQ(kt::wx::BufferClientData().getBufferSize(), 0u);
}

// Without callbacks, createWidget returns null and openDocumentation does nothing, but
// addAuiToolBarItem calls the empty function and throws. The callbacks are given in the order
// toolbar item, widget, open.
TEST(DocumentationProvider, CallbacksWireControlsToTopics) {
    auto provider = kt::wx::DocumentationProvider::instance();
    EXPECT_EQ(provider, kt::wx::DocumentationProvider::instance());
    provider->setCallbacks({}, {}, {});
    Frame frame;
    EXPECT_EQ(provider->createWidget(frame, "k"), nullptr);
    provider->openDocumentation("k");
    auto* toolbar = new wxAuiToolBar(frame, wxID_ANY);
    EXPECT_THROW(provider->addAuiToolBarItem(toolbar, "k"), boost::bad_function_call);

    std::vector<std::string> opened;
    provider->setCallbacks(
        {}, [](wxWindow* parent) { return new wxButton(parent, wxID_ANY, "?"); },
        [&opened](const std::string& key) { opened.push_back("first:" + key); });
    wxControl* control = provider->createWidget(frame, "blur");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetParent(), frame.frame);
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->ProcessWindowEvent(click);
    EXPECT_EQ(opened, std::vector<std::string>{"first:blur"});

    // A later open callback is what earlier controls reach.
    auto item = [](wxAuiToolBar* bar) { return bar->AddTool(wxID_HELP, "help", wxBitmap(wxImage(16, 16))); };
    auto widget = [](wxWindow* parent) { return new wxButton(parent, wxID_ANY, "?"); };
    provider->setCallbacks(item, widget,
                           [&opened](const std::string& key) { opened.push_back("second:" + key); });
    // The control was created under the first open callback, yet this click reaches the second:
    // the callback is looked up at the time of the click, not stored with the control.
    control->ProcessWindowEvent(click);
    wxAuiToolBarItem* tool = provider->addAuiToolBarItem(toolbar, "fog");
    ASSERT_NE(tool, nullptr);
    // Toolbar tools report clicks as menu events carrying the tool's id, so the toolbar is the
    // window that receives it.
    wxCommandEvent menu(wxEVT_MENU, tool->GetId());
    toolbar->ProcessWindowEvent(menu);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(opened, (std::vector<std::string>{"first:blur", "second:blur", "second:fog"}));
    // The open callback refers to the local vector, and the provider outlives this test, so it
    // must be dropped before the vector is gone.
    provider->setCallbacks({}, {}, {});
}

} // namespace
