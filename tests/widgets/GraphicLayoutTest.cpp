/*
 * Checks the theme's work on bitmaps, window sizes, controls and tool images. The bitmap tests
 * write flat-coloured files to temporary folders, so that one pixel from the centre tells which
 * file was loaded. The control tests build real windows, apply a theme and compare the resulting
 * colours and sizes with the theme's own table. The list of bitmap folders is static and outlives
 * a single call, so entries are checked relative to its length beforehand.
 */
#include "WidgetTest.h"

#include "widgets/ClientData.h"
#include "widgets/OrvCheckBox.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"
#include "widgets/ParamDescriptorGUIStyle.h"
#include "widgets/ToolImages.h"
#include "widgets/wxHelpers.h"

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/stattext.h>

using OrvaneWidgets::OrvGraphicLayout;

namespace {

wxImage filled(int w, int h, const wxColour& c) {
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), c.Red(), c.Green(), c.Blue());
    return image;
}

// A folder of bitmap files, each a flat colour, for the search and scaling rules.
class BitmapFolder {
public:
    // The temporary folder lives exactly as long as this object, so a test must keep it in scope
    // while it still loads files from it.
    BitmapFolder() {
        m_path = wxFileName::CreateTempFileName("bitmaps");
        // CreateTempFileName() creates a file to reserve the name; it has to go before a folder
        // can take the same name.
        wxRemoveFile(m_path);
        wxFileName::Mkdir(m_path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    ~BitmapFolder() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    // Returns the full path, which findBitmap() and getScaledBitmap() can use without the folder
    // being registered.
    wxString add(const wxString& name, int w, int h, const wxColour& c) {
        const wxString file = m_path + "/" + name;
        filled(w, h, c).SaveFile(file, wxBITMAP_TYPE_PNG);
        return file;
    }
    const wxString& path() const { return m_path; }

private:
    wxString m_path;
};

wxColour centre(const wxBitmap& bitmap) {
    // The middle is computed from the converted image, whose size is in real pixels, and not from
    // the bitmap's logical size.
    const wxImage image = bitmap.ConvertToImage();
    return guitest::pixel(image, image.GetWidth() / 2, image.GetHeight() / 2);
}

class GraphicLayoutTest : public widgettest::ClockFixture {};

TEST_F(GraphicLayoutTest, BitmapFoldersAreSearchedInOrderByFileName) {
    BitmapFolder first, second;
    second.add("c.png", 4, 4, *wxRED);
    first.add("c.png", 4, 4, *wxGREEN);
    const size_t before = OrvGraphicLayout::bitmapFolders().size();
    // The trailing slash is there on purpose: the stored entry is expected without it, so that
    // joining a file name gives a single slash.
    OrvGraphicLayout::addBitmapFolder(first.path() + "/");
    OrvGraphicLayout::addBitmapFolder(second.path());
    ASSERT_EQ(OrvGraphicLayout::bitmapFolders().size(), before + 2);
    EXPECT_EQ(OrvGraphicLayout::bitmapFolders()[before], first.path());
    // A name that exists as it stands is returned as it stands.
    const wxString direct = second.path() + "/c.png";
    EXPECT_EQ(OrvGraphicLayout::findBitmap(direct), direct);
    // Otherwise its file name is looked up in the folders, the first one added winning.
    EXPECT_EQ(OrvGraphicLayout::findBitmap("a/b/c.png"), first.path() + "/c.png");
    // A miss yields an empty string, and loading it then returns false and leaves the bitmap
    // invalid.
    EXPECT_EQ(OrvGraphicLayout::findBitmap("nowhere.png"), "");
    wxBitmap missing;
    EXPECT_FALSE(OrvGraphicLayout::getScaledBitmap(missing, "nowhere.png", 2.0));
    EXPECT_FALSE(missing.IsOk());
}

TEST_F(GraphicLayoutTest, RescalingLooksForTheVariantNamedBySize) {
    BitmapFolder folder;
    struct Case {
        const char* name;
        int side;
        const char* variant; // the file the rule looks for at scale 2
        int nominal;         // the side the name gives
    };
    // A size in the name is doubled: 20x20 becomes 40x40, so the 24-pixel image looks for 40 and
    // not 48. Without one, the image's own side is doubled, 10 to 20. The toolEx variant is joined
    // with a hyphen instead of an underscore.
    const Case cases[] = {
        {"layerVisible_20x20.png", 20, "layerVisible_40x40.png", 20},
        {"odd_20x20.png", 24, "odd_40x40.png", 20}, // the name's size counts, not the image's
        {"a_b.png", 10, "a_b_20x20.png", 10},
        {"toolEx.png", 16, "toolEx-32x32.png", 16},
    };
    for (const Case& c : cases) {
        // The source is red and the variant blue, so the centre pixel shows whether the
        // replacement took place.
        const wxString source = folder.add(c.name, c.side, c.side, *wxRED);
        folder.add(c.variant, 2 * c.nominal, 2 * c.nominal, *wxBLUE);
        wxBitmap bitmap;
        EXPECT_TRUE(OrvGraphicLayout::getScaledBitmap(bitmap, source, 2.0)) << c.name;
        EXPECT_EQ(centre(bitmap), *wxBLUE) << c.name << " should become " << c.variant;
        // Logical pixels, as GTK lays out: the variant keeps the nominal size through its scale factor.
        EXPECT_EQ(bitmap.GetSize(), wxSize(2 * c.nominal, 2 * c.nominal)) << c.name;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0) << c.name;
        EXPECT_EQ(kt::wx::getLogicalSize(bitmap), wxSize(c.nominal, c.nominal)) << c.name;
    }
    // At scale 1 a bitmap of its nominal size is left alone.
    wxBitmap same;
    EXPECT_FALSE(OrvGraphicLayout::getScaledBitmap(same, folder.path() + "/layerVisible_20x20.png", 1.0));
    EXPECT_EQ(same.GetSize(), wxSize(20, 20));
    // Without a variant the bitmap stays as it is, drawn at its own size.
    const wxString lone = folder.add("lone_12x12.png", 12, 12, *wxGREEN);
    wxBitmap kept;
    // True does not mean that a variant was found: here the bitmap comes back unchanged. False is
    // the answer at scale 1, or when the bitmap already has its scaled size.
    EXPECT_TRUE(OrvGraphicLayout::getScaledBitmap(kept, lone, 2.0));
    EXPECT_EQ(kept.GetSize(), wxSize(12, 12));
    EXPECT_DOUBLE_EQ(kept.GetScaleFactor(), 1.0);
    EXPECT_EQ(centre(kept), *wxGREEN);
    // A bitmap with no file name has nothing to look for and is left alone too.
    wxBitmap unnamed(filled(10, 10, *wxRED));
    EXPECT_TRUE(OrvGraphicLayout::rescaleBitmap(unnamed, wxString(), 2.0));
    EXPECT_EQ(unnamed.GetSize(), wxSize(10, 10));
    EXPECT_DOUBLE_EQ(unnamed.GetScaleFactor(), 1.0);
    EXPECT_FALSE(OrvGraphicLayout::rescaleBitmap(unnamed, wxString(), 1.0));
    // Client data names the file a button's bitmap came from.
    kt::wx::ClientData data("original_bitmap_filename", (folder.path() + "/a_b.png").utf8_string());
    wxBitmap fromData(filled(10, 10, *wxRED));
    // This relies on the loop above having written a_b_20x20.png: the red 10x10 bitmap is replaced
    // by that blue file, 20 real pixels at factor 2, which is 10 logical ones.
    EXPECT_TRUE(OrvGraphicLayout::rescaleBitmap(fromData, &data, 2.0));
    EXPECT_EQ(centre(fromData), *wxBLUE);
    EXPECT_EQ(kt::wx::getLogicalSize(fromData), wxSize(10, 10));
    // A bitmap already at its scaled size is not replaced again.
    wxBitmap twice;
    ASSERT_TRUE(OrvGraphicLayout::getScaledBitmap(twice, folder.path() + "/layerVisible_20x20.png", 2.0));
    // The bitmap is already 40 pixels wide, twice the 20 in the name, so there is nothing left to
    // do.
    EXPECT_FALSE(OrvGraphicLayout::rescaleBitmap(twice, "layerVisible_20x20.png", 2.0));
}

TEST_F(GraphicLayoutTest, ResizingByFontUnits) {
    guitest::TestFrame frame(wxSize(300, 200));
    wxWindow* window = frame.get();
    const int f = OrvGraphicLayout::getFontSize(window);
    const int displayHeight = wxDisplay(0u).GetGeometry().height;
    OrvGraphicLayout::resizeFontRelative(wxSize(-1, 30), window, 0);
    // A -1 leaves that side alone, so the width stays 300. The height is 30 font units but stops
    // 100 pixels short of the display: with a unit of 10 on a display 1080 high, min(300, 980)
    // gives 300.
    EXPECT_EQ(window->GetSize(), wxSize(300, std::min(30 * f, displayHeight - 100)));
    window->SetSize(300, 200);
    // Modes 1 and 2 can only be told apart while 2 * f is smaller than the window, hence the tiny
    // request and the size restored just before.
    OrvGraphicLayout::resizeFontRelative(wxSize(2, 2), window, 1);
    EXPECT_EQ(window->GetSize(), wxSize(300, 200)) << "mode 1 never shrinks";
    OrvGraphicLayout::resizeFontRelative(wxSize(2, 2), window, 2);
    EXPECT_EQ(window->GetSize(), wxSize(2 * f, 2 * f)) << "mode 2 shrinks";
    OrvGraphicLayout::resizeFontRelative(wxSize(40, 40), window, 2);
    EXPECT_EQ(window->GetSize(), wxSize(2 * f, 2 * f)) << "mode 2 never grows";
}

// Stands for a window that styles itself: it only records the layout it is handed, so the test can
// check that the walk passed on the very same theme object.
class ThemeUserPanel : public wxPanel, public OrvaneWidgets::OrvThemeUser {
public:
    explicit ThemeUserPanel(wxWindow* parent) : wxPanel(parent) {}
    void setGraphicLayout(boost::shared_ptr<OrvGraphicLayout> layout) override { received = layout; }
    boost::shared_ptr<OrvGraphicLayout> received;
};

TEST_F(GraphicLayoutTest, WalkingAWindowStylesEachChildByKind) {
    guitest::TestFrame frame(wxSize(300, 200));
    auto theme = widgettest::windowTheme(2);
    // A colour no default would produce, so a match can only come from the theme.
    theme->m_colours[OrvGraphicLayout::StaticText] = wxColour(1, 2, 3);
    auto* label = new wxStaticText(frame.panel(), wxID_ANY, "Label");
    auto* button = new wxButton(frame.panel(), wxID_ANY, "Button");
    auto* slider = new OrvaneWidgets::OrvSlider(frame.panel(), wxID_ANY, 0, 0, 10);
    auto* box = new OrvaneWidgets::OrvCheckBox(frame.panel(), wxID_ANY, "Box");
    OrvaneWidgets::OrvTextCtrl* text = nullptr;
    // Returns the surrounding panel and stores the text control inside it through the pointer. The
    // walk must therefore go deeper than the direct children: the holder gets the frame colour and
    // the text the field colour.
    wxPanel* holder = OrvGraphicLayout::createOrvTextCtrlStatic(frame.panel(), &text, 0);
    auto* user = new ThemeUserPanel(frame.panel());
    auto* plain = new wxWindow(frame.panel(), wxID_ANY);

    // The walk styles the children that exist at this moment, so all of them are created first.
    theme->initWindowChildren(frame.panel());
    EXPECT_EQ(label->GetForegroundColour(), wxColour(1, 2, 3));
    EXPECT_EQ(button->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::ButtonBackground]);
    // Logical pixels at any bitmap scale: the toolkit doubles them on a scale-2 screen.
    EXPECT_EQ(slider->getThumbSize(), wxSize(10, 10));
    EXPECT_EQ(slider->getSpinControlSize(), 10);
    EXPECT_EQ(box->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::Background]);
    EXPECT_EQ(holder->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::FieldFrame]);
    EXPECT_EQ(text->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::Field]);
    EXPECT_EQ(user->received, theme);
    EXPECT_EQ(plain->GetBackgroundColour(), theme->m_colours[OrvGraphicLayout::Background]);

    OrvaneWidgets::ParamDescriptorGUIStyle style;
    theme->init(style);
    // The 2 given to windowTheme() above arrives here as the content scale.
    EXPECT_EQ(style.m_contentRescale, 2.0);
}

TEST_F(GraphicLayoutTest, ButtonHoverColoursAllButToggleButtons) {
    guitest::TestFrame frame(wxSize(300, 200));
    auto theme = widgettest::windowTheme();
    auto* button = new wxButton(frame.panel(), wxID_ANY, "Render", wxPoint(10, 10));
    // The cast selects the button overload, the one whose hover behaviour is tested here.
    theme->initControl(static_cast<wxAnyButton*>(button));
    frame.show();
    guitest::mouseMove(button, wxPoint(5, 5));
    // The colour changes when the pointer event is handled, which may be after mouseMove()
    // returns, so the test waits for it.
    EXPECT_TRUE(guitest::waitFor(
        [&] { return button->GetBackgroundColour() == theme->m_colours[OrvGraphicLayout::ButtonHover]; }));
    // A point well away from the button, which starts at (10, 10); leaving it must bring back the
    // normal colour.
    guitest::mouseMove(frame.panel(), wxPoint(250, 150));
    EXPECT_TRUE(guitest::waitFor([&] {
        return button->GetBackgroundColour() == theme->m_colours[OrvGraphicLayout::ButtonBackground];
    }));
}

TEST(ToolImages, RecolourByStateKeepingAlpha) {
    wxImage normal = filled(8, 8, wxColour(10, 10, 10));
    normal.SetRGB(0, 0, 200, 0, 0); // not the key colour: kept
    normal.InitAlpha();
    normal.SetAlpha(3, 3, 77);
    // The copies are taken after the odd pixel and the alpha value are set, so all three images
    // start out identical.
    wxImage hover = normal.Copy(), disabled = normal.Copy();
    // The key colour (12, 11, 10) is slightly off the picture's (10, 10, 10) and must still match.
    // Matching pixels become (100, 100, 100) in the normal image and (1, 2, 3) in the hover image.
    kt::wx::filterToolImagesConstantColor(normal, hover, disabled, wxColour(100, 100, 100),
                                          wxColour(12, 11, 10), wxColour(1, 2, 3), wxNullColour, wxNullColour,
                                          0);
    EXPECT_EQ(guitest::pixel(normal, 4, 4), wxColour(100, 100, 100));
    EXPECT_EQ(guitest::pixel(normal, 0, 0), wxColour(200, 0, 0));
    EXPECT_EQ(guitest::pixel(hover, 4, 4), wxColour(1, 2, 3));
    // Without a disabled colour the whole disabled image takes the colour half-way to white.
    EXPECT_EQ(guitest::pixel(disabled, 0, 0), wxColour(177, 177, 177));
    EXPECT_EQ(normal.GetAlpha(3, 3), 77);
    EXPECT_EQ(disabled.GetAlpha(3, 3), 77);
}

TEST_F(GraphicLayoutTest, ToolBarRecolouringStopsAtTheFirstListedTool) {
    guitest::TestFrame frame(wxSize(300, 100));
    auto theme = widgettest::windowTheme();
    theme->m_colours[OrvGraphicLayout::Tool] = wxColour(0, 200, 0);
    auto* bar = new wxAuiToolBar(frame.panel(), wxID_ANY);
    for (int id = 101; id <= 104; ++id)
        bar->AddTool(id, "tool", wxBitmap(filled(16, 16, wxColour(0, 0, 0))));
    bar->Realize();
    // The set marks where recolouring stops, not which tools to skip: 101 and 102 turn green,
    // while 103 and also the unlisted 104 stay black.
    theme->initControl(bar, std::set<int>{103});
    for (int id = 101; id <= 104; ++id) {
        const wxColour expected = id < 103 ? wxColour(0, 200, 0) : wxColour(0, 0, 0);
        EXPECT_EQ(centre(bar->FindTool(id)->GetBitmapBundle().GetBitmap(wxDefaultSize)), expected)
            << "tool " << id;
    }
}

} // namespace
