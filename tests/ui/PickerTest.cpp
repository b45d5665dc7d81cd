// Picking pictures and styles for a layer: the item selection dialog, the installed styles with their
// thumbnails, the panel's file buttons, and file paths kept relative to the model's folder.
#include "ui/InstalledStyles.h"
#include "ui/ItemPickerList.h"
#include "ui/ItemSelectionDlg.h"
#include "ui/LayerStackFrame.h"

#include "engine/InstalledImages.h"
#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "layers/filters/FilterLayers.h"
#include "layers/filters/LayerBlur.h"
#include "layers/sources/SourceLayers.h"
#include "panels/OrvParamsPanel.h"

#include "../base/PictureBomb.h"
#include "GuiTest.h"
#include "UiTestSupport.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace {

using guitest::pump;

// Layer type numbers that FileButtons::SetUp passes to appendLayer. The tests read file_name from
// the layer of the first type and style_file_name from the layer of the second.
const int kImageFileType = 11;
const int kStyleType = 14;

// A picture file of one colour.
void writePicture(const fs::path& path, wxBitmapType type) {
    wxImage image(40, 30);
    image.SetRGB(wxRect(0, 0, 40, 30), 200, 80, 40);
    // The format follows type and not the file's extension, which is how the tests put PNG data
    // into a file named .style. A failed ASSERT returns from this helper only, so the calling test
    // still runs on without the file.
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), type)) << path;
}

// Gives each test its own tree of extension and temp folders and points the limnex functions at
// it. Tests fill the folders themselves, so a style or picture exists only where a test has
// written it.
class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        wxInitAllImageHandlers();
        m_root = m_scratch.dir();
        fs::create_directories(m_root / "extension" / "styles");
        fs::create_directories(m_root / "extension" / "LayerImageImages");
        fs::create_directories(m_root / "temp");
        // This is set through a free function, not on an object, so the value stays in force after
        // the test; SetUp sets it anew for every test of the fixture. The folders are created
        // first, so they exist by the time anything looks them up.
        limnex::setExtensionFolders(m_root / "extension", m_root / "temp");
    }
    // Drops the lookup a test may have installed. PathsInsideTheModelsFolderBecomeRelative
    // installs a lambda that refers to a local variable, which must not be called once that test
    // has returned.
    void TearDown() override { limnex::setModelFolderLookup({}); }
    fs::path styles() const { return m_root / "extension" / "styles"; }

    limnex::test::ScratchFolder m_scratch{"limnex-ui"};
    fs::path m_root;
};

// Runs the dialog's modal loop while the action, once the dialog is on the screen, does what a user does.
int runModal(limnex::ItemSelectionDlg& dialog, const std::function<void()>& action) {
    // Keeps a broken test from hanging: if the action has not closed the dialog after 10 seconds,
    // the timer ends the loop with wxID_ABORT, which matches neither the wxID_OK nor the
    // wxID_CANCEL the tests expect. The timer is a local, so it stops when the function returns.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_ABORT); });
    guard.StartOnce(10000);
    // CallAfter only queues the action; ShowModal blocks, so the action has to be waiting before
    // the call and is run from inside the modal loop. Capturing by reference works because this
    // function does not return until that loop has ended.
    dialog.CallAfter([&] {
        guitest::waitShown(&dialog);
        action();
    });
    return dialog.ShowModal();
}

TEST_F(Folders, PickingAnItemClosesTheDialogWithItsIndexAndCancelLeavesNone) {
    guitest::TestFrame frame;
    frame.show();
    {
        // The inner block destroys this dialog before the second one is created, so the index
        // checked for Cancel comes from a fresh dialog.
        limnex::ItemSelectionDlg dialog(frame);
        EXPECT_EQ(dialog.GetTitle(), "Select");
        EXPECT_EQ(dialog.GetBackgroundColour(), wxColour(120, 120, 120));
        EXPECT_EQ(dialog.m_listCtrl->GetBackgroundColour(), wxColour(120, 120, 120));
        for (const char* label : {"first", "second", "third"})
            dialog.m_listCtrl->InsertItem(dialog.m_listCtrl->GetItemCount(), label);
        const int result = runModal(dialog, [&] {
            wxRect item;
            // A failed ASSERT leaves just the lambda, not the test. No click follows then, the
            // guard timer ends the dialog, and the check of the result below fails.
            ASSERT_TRUE(dialog.m_listCtrl->GetItemRect(1, item));
            // Clicks the centre of the item's cell. Item 1 is "second", because indexes count from
            // zero.
            guitest::click(dialog.m_listCtrl, item.GetPosition() + wxPoint(item.width / 2, item.height / 2));
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.m_selectedIndex, 1);
    }
    limnex::ItemSelectionDlg empty(frame);
    const int result = runModal(empty, [&] {
        guitest::click(empty.m_cancelButton, wxPoint(5, empty.m_cancelButton->GetSize().y / 2));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // With Cancel the index stays at -1, so a caller can tell no choice from item 0.
    EXPECT_EQ(empty.m_selectedIndex, -1);
}

// Shows the dialog with one item per label, each with a picture of one colour (200, 80, 40) that the
// screenshots look for; false when the dialog does not come up on the screen.
static bool showPictures(limnex::ItemSelectionDlg& dialog, wxImageList& images,
                         const std::vector<std::string>& labels) {
    dialog.m_listCtrl->SetImageList(&images, wxIMAGE_LIST_NORMAL);
    for (size_t i = 0; i < labels.size(); ++i) {
        // The picture has the 96 by 64 size the callers give their image list. One picture is
        // added per item, so picture i belongs to item i and the same number serves for both.
        wxImage picture(96, 64);
        picture.SetRGB(wxRect(0, 0, 96, 64), 200, 80, 40);
        images.Add(wxBitmap(picture));
        dialog.m_listCtrl->InsertItem(long(i), wxString::FromUTF8(labels[i]), int(i));
    }
    dialog.Show();
    if (!guitest::waitShown(&dialog)) return false;
    // Lets drawing finish before the callers take screenshots and read pixels from them.
    guitest::settle();
    return true;
}

// Rows of the picture's colour and of caption text (dark pixels) in one column band of a screenshot.
struct Band {
    // Held by reference, so the screenshot must outlive the Band. The columns left and right are
    // both included in the search and must lie inside the image, since the methods do not check
    // them.
    const wxImage& image;
    int left, right;
    bool picture(int y) const {
        // One sample in the middle column is enough, because each picture is a single flat colour.
        // The match is exact, so a scaled or blended picture would not be found.
        const int x = (left + right) / 2;
        return image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 80 && image.GetBlue(x, y) == 40;
    }
    // A row counts as text as soon as one pixel has all three channels below 70. The dialog's grey
    // of 120 and the picture's red of 200 both lie above that, so neither is taken for a caption.
    bool text(int y) const {
        for (int x = left; x <= right; ++x)
            if (image.GetRed(x, y) < 70 && image.GetGreen(x, y) < 70 && image.GetBlue(x, y) < 70) return true;
        return false;
    }
};

TEST_F(Folders, CaptionsSitUnderTheirOwnPicturesAndItemsFlowInRows) {
    guitest::TestFrame frame;
    frame.show();
    limnex::ItemSelectionDlg dialog(frame);
    wxImageList images(96, 64, false);
    ASSERT_TRUE(showPictures(dialog, images,
                             {"Blueprint Lines", "Charcoal", "Pencil Sketch", "Watercolour Wash", "Ink"}));
    EXPECT_FALSE(guitest::capture(&dialog, "item-picker").empty());

    // The items flow in rows: the second sits beside the first, the third below it.
    wxRect first, second, third;
    ASSERT_TRUE(dialog.m_listCtrl->GetItemRect(0, first));
    ASSERT_TRUE(dialog.m_listCtrl->GetItemRect(1, second));
    ASSERT_TRUE(dialog.m_listCtrl->GetItemRect(2, third));
    EXPECT_EQ(second.y, first.y);
    EXPECT_GT(second.x, first.GetRight());
    EXPECT_EQ(third.x, first.x);
    EXPECT_GT(third.y, first.GetBottom());

    // Down the first column on the screen: picture, caption, next picture. The caption is much nearer its
    // own picture than the next one.
    const wxImage shot = guitest::grab(dialog.m_listCtrl);
    ASSERT_TRUE(shot.IsOk());
    // The item's cell can reach past the visible part of the list; clamping both columns keeps the
    // pixel reads inside the screenshot.
    const Band band{shot, std::max(0, first.x), std::min(shot.GetWidth() - 1, first.GetRight())};
    // One y walks down through all five loops, each stopping at the next edge. Every loop tests
    // the height first, so if a picture or caption is not found, y runs to the bottom, the later
    // loops do nothing, and the ASSERT on nextPicture reports it.
    int y = std::max(0, first.y);
    while (y < shot.GetHeight() && !band.picture(y))
        ++y;
    while (y < shot.GetHeight() && band.picture(y))
        ++y;
    const int pictureEnd = y;
    while (y < shot.GetHeight() && !band.text(y))
        ++y;
    const int captionTop = y;
    while (y < shot.GetHeight() && band.text(y))
        ++y;
    // The first row without dark pixels below the caption, just as pictureEnd is the first row
    // after the picture. The differences below are therefore numbers of empty rows.
    const int captionEnd = y;
    while (y < shot.GetHeight() && !band.picture(y))
        ++y;
    const int nextPicture = y;
    ASSERT_LT(nextPicture, shot.GetHeight()) << "no second row of pictures";
    EXPECT_LE(captionTop - pictureEnd, 6) << "caption " << captionTop - pictureEnd << " px under its picture";
    // The gap above the caption must be smaller than the gap below it; otherwise the caption would
    // seem to belong to the picture in the next row.
    EXPECT_LT(captionTop - pictureEnd, nextPicture - captionEnd);
    dialog.Hide();
}

TEST_F(Folders, TheKeyboardMovesThroughTheItemsAndEnterPicks) {
    guitest::TestFrame frame;
    frame.show();
    limnex::ItemSelectionDlg dialog(frame);
    for (const char* label : {"first", "second", "third"})
        dialog.m_listCtrl->InsertItem(dialog.m_listCtrl->GetItemCount(), label);
    const int result = runModal(dialog, [&] {
        // The simulated keys go to the window with the focus, so the list has to take it first.
        dialog.m_listCtrl->SetFocus();
        // The first arrow marks the first item; an arrow marks, only Enter picks.
        for (int k : {WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_LEFT})
            guitest::key(k);
        EXPECT_TRUE(dialog.IsModal());
        guitest::key(WXK_RETURN);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_selectedIndex, 1);
}

TEST_F(Folders, OnlyStyleFilesInsideTheStylesFolderAreListed) {
    // Of these entries three are listed: z.style, nojpg.style, which needs no preview for this,
    // and alias.style, whose target lies inside the folder. Left out are y.STYLE, since the
    // extension is matched by case, the directory x.style, and the two links that lead outside.
    writePicture(styles() / "z.style", wxBITMAP_TYPE_PNG);
    writePicture(styles() / "y.STYLE", wxBITMAP_TYPE_PNG);
    writePicture(styles() / "nojpg.style", wxBITMAP_TYPE_PNG);
    fs::create_directory(styles() / "x.style");
    fs::create_directories(m_root / "outside");
    writePicture(m_root / "outside" / "out.style", wxBITMAP_TYPE_PNG);
    fs::create_symlink(m_root / "outside" / "out.style", styles() / "out.style");
    fs::create_symlink(m_root / "outside", styles() / "away.style");
    fs::create_symlink(styles() / "z.style", styles() / "alias.style");

    // An entry already in the vector must survive, which shows that the function appends and does
    // not clear.
    std::vector<fs::path> paths{"kept"};
    limnex::getInstalledStylesPaths(paths);
    std::vector<std::string> names;
    for (const fs::path& p : paths)
        names.push_back(p.filename().string());
    // The order in which a folder's entries are read is not fixed, so the names are sorted before
    // the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alias.style", "kept", "nojpg.style", "z.style"}));

    fs::remove_all(styles());
    paths.clear();
    // A missing styles folder is an error here and not an empty list; the style button test below
    // expects the frame to turn it into one reported error.
    EXPECT_THROW(limnex::getInstalledStylesPaths(paths), fs::filesystem_error);
}

TEST_F(Folders, StyleThumbnailsAreMadeOnceFromThePreviewAtThePixelSize) {
    writePicture(styles() / "Pencil.style", wxBITMAP_TYPE_PNG);
    writePicture(styles() / "Pencil.jpg", wxBITMAP_TYPE_JPEG);
    writePicture(styles() / "Bare.style", wxBITMAP_TYPE_PNG);
    const fs::path cache = m_root / "temp" / "Style Thumbnails";

    wxBitmap bitmap;
    // The width and height are logical and are multiplied by the scale: 96 by 64 at 2.0 gives 192
    // by 128 pixels, and at 1.5 it gives 144 by 96. The pixel size is part of the cached file's
    // name, so each scale has its own file.
    ASSERT_TRUE(limnex::getStyleThumbnail(styles() / "Pencil.style", 96, 64, 2.0, bitmap));
    EXPECT_TRUE(fs::exists(cache / "Pencil_192x128.png"));
    EXPECT_EQ(bitmap.GetSize(), wxSize(192, 128));
    // The bitmap carries its scale, so 192 by 128 pixels still take up 96 by 64 in a layout.
    EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(96, 64));
    ASSERT_TRUE(limnex::getStyleThumbnail(styles() / "Pencil.style", 96, 64, 1.5, bitmap));
    EXPECT_TRUE(fs::exists(cache / "Pencil_144x96.png"));

    // Copying a wxBitmap shares its data, and IsSameAs compares that shared data, so the check
    // below notices even a replacement with an equal picture.
    const wxBitmap before = bitmap;
    // Bare.style is itself a readable PNG, but it has no .jpg beside it. The thumbnail comes from
    // the preview alone, so the call fails and caches nothing.
    EXPECT_FALSE(limnex::getStyleThumbnail(styles() / "Bare.style", 96, 64, 1.0, bitmap));
    EXPECT_TRUE(bitmap.IsSameAs(before)) << "a failure leaves the bitmap";
    EXPECT_FALSE(fs::exists(cache / "Bare_96x64.png"));

    // The cached picture is used even once the preview is gone.
    fs::remove(styles() / "Pencil.jpg");
    EXPECT_TRUE(limnex::getStyleThumbnail(styles() / "Pencil.style", 96, 64, 2.0, bitmap));
}

// A preview changed after its thumbnail was cached, and a cached thumbnail that a write cut short left
// unreadable, are each made again from the preview.
TEST_F(Folders, AStaleOrDamagedStyleThumbnailIsMadeAgain) {
    writePicture(styles() / "Pencil.style", wxBITMAP_TYPE_PNG);
    writePicture(styles() / "Pencil.jpg", wxBITMAP_TYPE_JPEG);
    const fs::path thumb = m_root / "temp" / "Style Thumbnails" / "Pencil_48x32.png";
    wxBitmap bitmap;
    ASSERT_TRUE(limnex::getStyleThumbnail(styles() / "Pencil.style", 48, 32, 1.0, bitmap));
    // JPEG is lossy, so the colour is compared with a tolerance of 8 and not exactly.
    EXPECT_NEAR(bitmap.ConvertToImage().GetRed(5, 5), 200, 8);

    wxImage changed(40, 30);
    changed.SetRGB(wxRect(0, 0, 40, 30), 30, 80, 220);
    ASSERT_TRUE(changed.SaveFile(wxString::FromUTF8((styles() / "Pencil.jpg").string()), wxBITMAP_TYPE_JPEG));
    // Dates the preview 10 seconds after the thumbnail. Both files are written within moments of
    // each other, and their real times might not differ enough to tell which is newer.
    fs::last_write_time(styles() / "Pencil.jpg", fs::last_write_time(thumb) + 10);
    ASSERT_TRUE(limnex::getStyleThumbnail(styles() / "Pencil.style", 48, 32, 1.0, bitmap));
    EXPECT_NEAR(bitmap.ConvertToImage().GetRed(5, 5), 30, 8);

    // Empties the cached file and then dates it later than the preview. By its time it looks
    // fresh, so only its unreadable content can cause it to be made again.
    std::ofstream(thumb.string(), std::ios::trunc).flush();
    fs::last_write_time(thumb, fs::last_write_time(styles() / "Pencil.jpg") + 10);
    ASSERT_TRUE(limnex::getStyleThumbnail(styles() / "Pencil.style", 48, 32, 1.0, bitmap));
    EXPECT_EQ(bitmap.GetSize(), wxSize(48, 32));
    EXPECT_GT(fs::file_size(thumb), 0u);
}

// Sets up a LayerStackFrame over a stack of three layers: picture, style and blur. Tests select a
// layer by its id, press a panel button through pick, and compare what the layer, the panel and
// the owner hold afterwards.
class FileButtons : public Folders {
protected:
    // Runs once before the first test of the suite. The layer types have to be registered before
    // SetUp appends layers of those types.
    static void SetUpTestSuite() {
        limnex::LayerInfo::init();
        limnex::registerFilterLayers();
        limnex::registerSourceLayers();
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
    }
    void SetUp() override {
        Folders::SetUp();
        stack = boost::make_shared<limnex::LayerStack>();
        picture = stack->appendLayer(kImageFileType)->getId();
        style = stack->appendLayer(kStyleType)->getId();
        blur = stack->appendLayer(limnex::LayerBlur::kType)->getId();
        // Clears the mark after the layers are appended, so a dirty stack later on is the test's
        // own doing.
        stack->makeDirty(false);
        frame = new limnex::LayerStackFrame(nullptr, &owner);
        frame->setLayerStack(stack);
        frame->Show(true);
        pump();
    }
    void TearDown() override {
        // Destroy may put off deleting a top-level window until events are handled, hence the
        // pump. The owner and the stack are members of the fixture and are still alive at this
        // point.
        frame->Destroy();
        pump();
        Folders::TearDown();
    }
    // Reads from the layer and not from the panel, so tests can tell a stored value from one that
    // is merely shown.
    std::string parameter(int id, const char* key) const {
        std::string value;
        kt::get_param(key, stack->getLayerByID(id)->getParameters(), value);
        return value;
    }
    // Presses the panel's button of a bind; the dialog it opens is answered by picking the labelled item.
    // With a screenshot name the dialog is shown and its picture saved first.
    std::vector<std::string> pick(const std::string& bind, const std::string& label,
                                  const std::string& screenshot = "") {
        std::vector<std::string> labels;
        guitest::DialogAnswers answers;
        answers.answer([&](wxDialog* dialog) {
            auto* items = dynamic_cast<limnex::ItemSelectionDlg*>(dialog);
            // Any other kind of dialog is cancelled, and labels stays empty.
            if (!items) return int(wxID_CANCEL);
            if (!screenshot.empty()) {
                items->Show();
                guitest::waitShown(items);
                EXPECT_FALSE(guitest::capture(items, screenshot).empty());
                items->Hide();
            }
            for (int i = 0; i < items->m_listCtrl->GetItemCount(); ++i) {
                labels.push_back(items->m_listCtrl->GetItemText(i).utf8_string());
                // Sets the index that a click would set. If no item has the label, the index is
                // left alone although the answer is still wxID_OK, so callers should check the
                // returned labels too.
                if (labels.back() == label) items->m_selectedIndex = i;
            }
            return int(wxID_OK);
        });
        frame->layerParamsPanelButtonCallback(bind, nullptr);
        pump();
        // Replaced on every call, so an empty titles after pick means that this press opened no
        // dialog.
        titles = answers.titles();
        return labels;
    }

    uitest::Owner owner{LIMNEX_EXTENSION_DIR};
    boost::shared_ptr<limnex::LayerStack> stack;
    limnex::LayerStackFrame* frame = nullptr;
    int picture = 0, style = 0, blur = 0;
    std::vector<std::string> titles;
};

TEST_F(FileButtons, ThePictureButtonOffersTheInstalledPicturesAndStoresTheChosenName) {
    const fs::path images = m_root / "extension" / "LayerImageImages";
    // The hue wheel picture lies in the same folder but must not be offered, so two labels are
    // expected from three files. Labels drop the extension, while the stored parameter keeps it.
    for (const char* name : {"Paper.png", "Canvas.png", "OrvColorPanelHueWheel.png"})
        writePicture(images / name, wxBITMAP_TYPE_PNG);
    frame->selectLayer(picture);
    std::vector<std::string> labels = pick("file_name", "Canvas");
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Canvas", "Paper"}));
    EXPECT_EQ(titles, std::vector<std::string>{"Default Images"});
    EXPECT_EQ(parameter(picture, "file_name"), "Canvas.png") << "the name only, without its folder";
    EXPECT_TRUE(stack->isDirty());
    EXPECT_EQ(owner.refreshes, 1);
    std::string shown;
    ASSERT_TRUE(kt::get_param("file_name", frame->m_paramsPanel->getParameters(false), shown));
    EXPECT_EQ(shown, "Canvas.png") << "the panel shows the new value";
}

// The toolkit cannot write GIF; a GIF picture is still offered, with its preview, and can be chosen.
TEST_F(FileButtons, AGifPictureIsOfferedWithItsPreview) {
    const fs::path images = m_root / "extension" / "LayerImageImages";
    writePicture(images / "Paper.png", wxBITMAP_TYPE_PNG);
    picturebomb::writeGif((images / "Grain.gif").string(), 40, 30, 1);
    frame->selectLayer(picture);
    std::vector<std::string> labels = pick("file_name", "Grain", "picker_gif");
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Grain", "Paper"}));
    EXPECT_EQ(parameter(picture, "file_name"), "Grain.gif");
}

TEST_F(FileButtons, TheStyleButtonOffersStylesWithAPreviewAndOtherButtonsOpenNothing) {
    writePicture(styles() / "Charcoal.style", wxBITMAP_TYPE_PNG);
    writePicture(styles() / "Charcoal.jpg", wxBITMAP_TYPE_JPEG);
    // A style without a preview is listed by getInstalledStylesPaths, yet the picker leaves it
    // out.
    writePicture(styles() / "Blank.style", wxBITMAP_TYPE_PNG);
    frame->selectLayer(style);
    EXPECT_EQ(pick("style_file_name", "Charcoal"), std::vector<std::string>{"Charcoal"});
    EXPECT_EQ(titles, std::vector<std::string>{"Styles"});
    EXPECT_EQ(parameter(style, "style_file_name"), "Charcoal.style");

    // The picture button of a style layer, and any button of a blur, open no dialog.
    stack->makeDirty(false);
    pick("file_name", "Charcoal");
    EXPECT_TRUE(titles.empty());
    frame->selectLayer(blur);
    pick("style_file_name", "Charcoal");
    EXPECT_TRUE(titles.empty());
    EXPECT_FALSE(stack->isDirty());

    // Without a styles folder the dialog still opens, empty, and the failure is reported.
    fs::remove_all(styles());
    frame->selectLayer(style);
    EXPECT_TRUE(pick("style_file_name", "Charcoal").empty());
    EXPECT_EQ(titles, std::vector<std::string>{"Styles"});
    EXPECT_EQ(owner.errors.size(), 1u);
}

// The pickers over the folders the build installs beside the module: every picture and every style is
// offered, each with its preview.
TEST_F(FileButtons, ThePickersOfferTheInstalledPicturesAndStyles) {
    // Reads the installed pictures and styles but keeps the temp folder in the scratch tree, so
    // cached thumbnails are not written beside the module.
    limnex::setExtensionFolders(LIMNEX_EXTENSION_DIR, m_root / "temp");
    frame->selectLayer(picture);
    std::vector<std::string> labels = pick("file_name", "Watercolour paper", "installed-pictures");
    std::sort(labels.begin(), labels.end());
    // The list is exact: adding or removing an installed picture means changing it here, along
    // with the count of 7 in TheInstalledPicturesShowTheirWholeNames. The styles below are listed
    // in the same way.
    EXPECT_EQ(labels, (std::vector<std::string>{"Canvas", "Kraft paper", "Noise", "Paper", "Sky gradient",
                                                "Vignette", "Watercolour paper"}));
    EXPECT_EQ(parameter(picture, "file_name"), "Watercolour paper.jpg");

    frame->selectLayer(style);
    labels = pick("style_file_name", "Hidden Line", "installed-styles");
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Blueprint Lines", "Clay", "Hidden Line"}));
    EXPECT_EQ(parameter(style, "style_file_name"), "Hidden Line.style");
    EXPECT_TRUE(owner.errors.empty());
}

// Whether the caption of the item shows whole inside its cell.
bool captionWhole(const limnex::ItemPickerList& list, int item) {
    wxRect cell;
    const wxRect caption = list.captionRect(item);
    // Lying inside the cell is not enough, because a shortened caption does so too. Its width must
    // also be at least that of the full text.
    return list.GetItemRect(item, cell) && cell.Contains(caption) &&
           caption.width >= list.GetTextExtent(list.GetItemText(item)).x;
}

TEST_F(FileButtons, TheInstalledPicturesShowTheirWholeNames) {
    limnex::setExtensionFolders(LIMNEX_EXTENSION_DIR, m_root / "temp");
    frame->selectLayer(picture);
    std::vector<std::string> cut;
    int count = 0;
    guitest::DialogAnswers answers;
    // Answers the dialog itself instead of using pick, because the caption rectangles are to be
    // measured while the dialog is on the screen. It returns wxID_CANCEL, as nothing is to be
    // chosen.
    answers.answer([&](wxDialog* dialog) {
        auto* items = dynamic_cast<limnex::ItemSelectionDlg*>(dialog);
        if (!items) return int(wxID_CANCEL);
        items->Show();
        guitest::waitShown(items);
        guitest::settle();
        EXPECT_FALSE(guitest::capture(items, "installed-pictures-names").empty());
        count = items->m_listCtrl->GetItemCount();
        for (int i = 0; i < count; ++i)
            if (!captionWhole(*items->m_listCtrl, i))
                cut.push_back(items->m_listCtrl->GetItemText(i).utf8_string());
        items->Hide();
        return int(wxID_CANCEL);
    });
    frame->layerParamsPanelButtonCallback("file_name", nullptr);
    pump();
    // Without this check, a dialog that never opened or held no items would leave cut empty and
    // let the test pass.
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(cut.empty()) << "cut: " << ::testing::PrintToString(cut);
}

// A name wider than the whole list is shortened to the list's width; the others keep theirs.
TEST_F(Folders, ANameWiderThanTheListIsShortenedToIt) {
    guitest::TestFrame frame;
    frame.show();
    limnex::ItemSelectionDlg dialog(frame);
    wxImageList images(96, 64, false);
    const std::string endless(120, 'w');
    ASSERT_TRUE(showPictures(dialog, images, {"Ink", "Watercolour paper", endless}));
    EXPECT_FALSE(guitest::capture(&dialog, "item-picker-long-names").empty());
    EXPECT_TRUE(captionWhole(*dialog.m_listCtrl, 0));
    EXPECT_TRUE(captionWhole(*dialog.m_listCtrl, 1));
    // The visible area of the list, in the same coordinates as the item rectangles, so Contains
    // shows that the long cell does not run past the edge.
    const wxRect list(wxPoint(0, 0), dialog.m_listCtrl->GetClientSize());
    wxRect cell;
    ASSERT_TRUE(dialog.m_listCtrl->GetItemRect(2, cell));
    EXPECT_TRUE(list.Contains(cell)) << "the cell of the long name " << cell.x << "+" << cell.width;
    EXPECT_TRUE(cell.Contains(dialog.m_listCtrl->captionRect(2)));
    // The caption was just found to lie inside its cell, so what fails here is the width: it is
    // narrower than the full name, which means the name was shortened.
    EXPECT_FALSE(captionWhole(*dialog.m_listCtrl, 2));
    dialog.Hide();
}

TEST_F(FileButtons, PathsInsideTheModelsFolderBecomeRelative) {
    const std::string models = "/work/models";
    limnex::setModelFolderLookup([&](fs::path& folder) {
        folder = models;
        return true;
    });
    // Either kind of slash may follow the folder, and the rest keeps its own slashes. A name that
    // merely begins like the folder, such as modelsX, does not match, and the folder itself stays
    // as it is because nothing would remain of it.
    const struct {
        std::string path, expected;
        bool shortened;
    } cases[] = {
        {"/work/models/pics/a.png", "pics/a.png", true},
        {"/work/models\\pics\\a.png", "pics\\a.png", true},
        {"/work/modelsX/a.png", "/work/modelsX/a.png", false},
        {"/work/models/", "/work/models/", false},
        {"/work/models", "/work/models", false},
        {"/elsewhere/a.png", "/elsewhere/a.png", false},
        {"a.png", "a.png", false},
    };
    for (const auto& c : cases) {
        // A copy, because makePathModelRelative changes its argument in place; when it returns
        // false the path must come back unchanged.
        std::string path = c.path;
        EXPECT_EQ(frame->makePathModelRelative(path), c.shortened) << c.path;
        EXPECT_EQ(path, c.expected);
    }

    // A file chosen in the model's folder shows relative in the panel; the layer takes that form with the
    // panel's next change.
    frame->selectLayer(picture);
    kt::parameter_map_t values = frame->m_paramsPanel->getParameters(false);
    values["file_name"] = std::wstring(L"/work/models/pics/a.png");
    frame->m_paramsPanel->setParameters(values);
    // The first call stores the full path in the layer and puts the short one into the panel. The
    // second call below reads the panel again and so brings "pics/a.png" to the layer.
    frame->layerParamsChangedCallbackFunc();
    std::string shown;
    ASSERT_TRUE(kt::get_param("file_name", frame->m_paramsPanel->getParameters(false), shown));
    EXPECT_EQ(shown, "pics/a.png");
    EXPECT_EQ(parameter(picture, "file_name"), "/work/models/pics/a.png");
    frame->layerParamsChangedCallbackFunc();
    EXPECT_EQ(parameter(picture, "file_name"), "pics/a.png");

    // A lookup that returns false means there is no model folder, so the same path that was
    // shortened above is now refused.
    limnex::setModelFolderLookup([](fs::path&) { return false; });
    std::string path = "/work/models/pics/a.png";
    EXPECT_FALSE(frame->makePathModelRelative(path));
}

} // namespace
