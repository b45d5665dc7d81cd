// The preset and resolution dialogs on their own, the file-name rules behind the window's commands, and
// the pop-up slider with its text field.
#include "UiTestSupport.h"

#include "ui/CustomCaretTextCtrl.h"
#include "ui/PresetDialog.h"
#include "ui/ProjectFiles.h"
#include "ui/ResolutionDialog.h"
#include "ui/SliderCtrl.h"
#include "widgets/OrvClock.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"

#include "GuiTest.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <cmath>
#include <fstream>
#include <set>

namespace fs = boost::filesystem;
using guitest::pump;

namespace {

// Tests that open the dialog on this folder depend on its contents: the press test needs at least
// three presets there whose pictures can be read.
const fs::path kPresets = fs::path(LIMNEX_EXTENSION_DIR) / "presets";

// Creates the file or cuts an old one down to a single byte. The temporary stream is closed at the
// end of the statement, so the file is complete on disk when the function returns.
void touch(const fs::path& file) {
    std::ofstream(file.string()) << "x";
}

// Saving needs the PNG handler that the fixture registers for the suite. A failed ASSERT here
// leaves just this helper: the test is marked as failed but goes on running.
void picture(const fs::path& file, int width, int height) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 120, 40);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
}

// Gives the dialog tests a scratch folder and the image handlers, and clears the host view
// afterwards. gtest builds a new fixture object for each test, so a test can fill its folder
// freely.
class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Image handlers are registered for the whole process, so they are added just when no PNG
        // handler is there yet, whichever suite runs first.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        // As the extension does at start-up, before any window exists.
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
    }
    void SetUp() override { folder = m_scratch.dir(); }
    // The host view is global state that outlives a test. Clearing it keeps the viewport size set
    // by one resolution test from reaching the next test.
    void TearDown() override { limnex::setHostView(nullptr); }
    limnex::test::ScratchFolder m_scratch{"ui-dialogs"};
    fs::path folder;
};

// The path is edited in place and the result tells whether it was shortened. A path equal to the
// folder stays whole, since nothing would remain of it, and an empty folder shortens nothing.
// Slash and backslash match each other in the comparison, but the remainder keeps its own:
// "C:\m\tex\wood.png" under "C:/m" becomes "tex\wood.png".
TEST(ProjectFiles, PathsInsideTheModelFolderBecomeRelative) {
    struct Case {
        const char* folder;
        const char* path;
        bool shortened;
        const char* result;
    };
    const Case cases[] = {
        {"/m", "/m/tex/wood.png", true, "tex/wood.png"},
        {"/m", "/m", false, "/m"},
        {"/m", "/m/", false, "/m/"},
        {"/m", "/n/x.png", false, "/n/x.png"},
        {"/m", "/mx/y.png", false, "/mx/y.png"}, // a sibling sharing the folder's first letters
        {"C:/m", "C:\\m\\tex\\wood.png", true, "tex\\wood.png"},
        {"/", "/a/b.png", true, "a/b.png"},
        {"", "/m/a.png", false, "/m/a.png"},
        {"/m/n", "/m/n/a/b/c.png", true, "a/b/c.png"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, because the call writes to its second argument.
        std::string path = c.path;
        EXPECT_EQ(limnex::makePathRelativeTo(c.folder, path), c.shortened) << c.folder << " " << c.path;
        EXPECT_EQ(path, c.result) << c.folder << " " << c.path;
    }
}

// The separator is passed in, so the rules of both platforms can be checked on either one. A path
// that already uses the wanted separator comes back unchanged.
TEST(ProjectFiles, RememberedFoldersTakeThePlatformsSeparators) {
    EXPECT_EQ(limnex::withSeparators("C:/Users/a/b", '\\'), "C:\\Users\\a\\b");
    EXPECT_EQ(limnex::withSeparators("a\\b", '/'), "a/b");
    EXPECT_EQ(limnex::withSeparators("/x/y", '/'), "/x/y");
}

// The list in the third argument decides which endings count as an extension, without regard to
// case. ".v2" is not in it, so "/a/house.v2" becomes "/a/house.v2.lmx", while "/a/house.LMX" is
// kept. A trailing dot is used for the new extension instead of being doubled, and a dot in a
// folder name does not count.
TEST(ProjectFiles, ATypedNameGetsTheChosenTypesExtensionUnlessItHasOneOfItsOwn) {
    struct Case {
        const char* typed;
        const char* extension;
        const char* completed;
    };
    const Case cases[] = {{"/a/house", "lmx", "/a/house.lmx"},     {"/a/house.lmx", "lmx", "/a/house.lmx"},
                          {"/a/house.LMX", "lmx", "/a/house.LMX"}, {"/a/house.v2", "lmx", "/a/house.v2.lmx"},
                          {"/a/house.", "lmx", "/a/house.lmx"},    {"/a.b/house", "lmx", "/a.b/house.lmx"}};
    for (const Case& c : cases)
        EXPECT_EQ(limnex::withTypeExtension(c.typed, c.extension, {"lmx"}), c.completed) << c.typed;
    // An ending of another known image type wins over the chosen one: "s.JPG" stays as it is
    // although "png" was asked for. "gif" is not among the known endings, so it is treated as part
    // of the name.
    for (const char* kept : {"s.bmp", "s.JPG", "s.jpeg", "s.png", "s.Tif", "s.tiff"})
        EXPECT_EQ(limnex::withTypeExtension(kept, "png", limnex::imageNameExtensions()), kept);
    EXPECT_EQ(limnex::withTypeExtension("s.gif", "png", limnex::imageNameExtensions()), "s.gif.png");
}

TEST(ProjectFiles, ImageTypesAndTheirFilters) {
    EXPECT_EQ(limnex::imageWildcard("files"), "BMP files (*.bmp)|*.bmp|JPG files (*.jpg)|*.jpg|PNG files "
                                              "(*.png)|*.png|TIFF files (*.tiff)|*.tiff");
    // The index is a position in the wildcard string above, so the two must keep the same order:
    // bmp first, tiff fourth. The match is exact, and "PNG" and "jpeg" give -1 even though both
    // are accepted as endings of a typed name.
    EXPECT_EQ(limnex::imageFilterIndex("bmp"), 0);
    EXPECT_EQ(limnex::imageFilterIndex("tiff"), 3);
    EXPECT_EQ(limnex::imageFilterIndex("PNG"), -1);
    EXPECT_EQ(limnex::imageFilterIndex("jpeg"), -1);
    EXPECT_EQ(limnex::imageFilterIndex(""), -1);
}

// A preset is listed when it is a regular file, ends in lower-case ".lmx" and has a ".png" of the
// same stem beside it. The order compares character codes, so "B" comes before "a".
TEST_F(Dialogs, PresetsAreListedInPathOrderWithTheirPicturesOnly) {
    for (const char* name : {"a", "B", "f"}) {
        touch(folder / (std::string(name) + ".lmx"));
        picture(folder / (std::string(name) + ".png"), 96, 64);
    }
    // This one has a picture, so the upper-case extension is the sole reason for its absence from
    // the list.
    touch(folder / "c.LMX");
    picture(folder / "c.png", 96, 64);
    touch(folder / "d.lmx"); // no picture
    // A folder with a preset's name and a matching picture, to show that the name alone is not
    // enough.
    fs::create_directories(folder / "e.lmx");
    picture(folder / "e.png", 96, 64);
    const std::vector<fs::path> expected{folder / "B.lmx", folder / "a.lmx", folder / "f.lmx"};
    EXPECT_EQ(limnex::listPresets(folder), expected);
    // A folder that does not exist, or a path that is a file, gives an empty list and no
    // exception.
    EXPECT_TRUE(limnex::listPresets(folder / "missing").empty());
    EXPECT_TRUE(limnex::listPresets(folder / "a.lmx").empty());

    guitest::TestFrame parent;
    parent.show();
    // Created on the heap because Destroy() deletes it. For a top-level window the deletion is
    // deferred, so the pump() at the end lets it happen while the parent still exists.
    auto* dialog = new limnex::PresetDlg(parent, folder, nullptr);
    ASSERT_EQ(dialog->presets().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog->presets()[i], expected[i].string());
        // After the first fill a row's index equals its position. That no longer holds once the
        // folder is changed, as the folder test further down shows.
        EXPECT_EQ(dialog->rows()[i].index, int(i));
        EXPECT_EQ(static_cast<wxStaticText*>(dialog->rows()[i].name)->GetLabel(),
                  expected[i].stem().string());
    }
    EXPECT_EQ(dialog->getPreset(), "");
    dialog->Destroy();
    pump();
}

TEST_F(Dialogs, APictureThatCannotBeReadEndsTheList) {
    for (const char* name : {"a", "b", "c"}) {
        touch(folder / (std::string(name) + ".lmx"));
        picture(folder / (std::string(name) + ".png"), 96, 64);
    }
    // The picture of "b" was valid a moment ago and is now text. "c" is still complete, so its
    // absence below shows that the list stops at the bad picture and does not skip it.
    std::ofstream((folder / "b.png").string()) << "not a picture";
    guitest::TestFrame parent;
    limnex::PresetDlg dialog(parent, folder, nullptr);
    EXPECT_EQ(dialog.presets(), std::vector<std::string>{(folder / "a.lmx").string()});
    EXPECT_EQ(dialog.rows().size(), 1u);
}

TEST_F(Dialogs, APressOnARowPicksItsPresetAndMotionHighlightsIt) {
    guitest::TestFrame parent;
    parent.show();
    auto theme = boost::make_shared<OrvaneWidgets::OrvGraphicLayout>(true, 1, 1);
    theme->installWindowPalette();
    limnex::PresetDlg dialog(parent, kPresets, theme);
    ASSERT_GE(dialog.rows().size(), 3u);
    // Mouse events do not travel up to parent windows by themselves, so sending the event straight
    // to a picture or a name shows that those child windows react to it and not just the row's
    // panel.
    auto motion = [&](wxWindow* window) {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    };
    motion(dialog.rows()[1].picture);
    EXPECT_EQ(dialog.highlighted(), 1);
    EXPECT_EQ(dialog.rows()[1].panel->GetBackgroundColour(), wxColour(216, 216, 216));
    EXPECT_EQ(dialog.rows()[0].panel->GetBackgroundColour(), wxColour(138, 138, 138));
    // Moving to the next row must also put the previous one back to the plain grey, so both panels
    // are checked. This time the name is used, where the first motion used the picture.
    motion(dialog.rows()[2].name);
    EXPECT_EQ(dialog.highlighted(), 2);
    EXPECT_EQ(dialog.rows()[2].panel->GetBackgroundColour(), wxColour(216, 216, 216));
    EXPECT_EQ(dialog.rows()[1].panel->GetBackgroundColour(), wxColour(138, 138, 138));
    EXPECT_EQ(dialog.GetBackgroundColour(), wxColour(60, 60, 60));
    // As wide as the layer-stack window, as the preset command opens it.
    dialog.SetSize(300, dialog.GetSize().y);
    dialog.Show();
    guitest::waitShown(&dialog);
    guitest::settle();
    guitest::capture(&dialog, "preset-dialog");
    // The folder button shows its icon, whatever the working folder: a missing one leaves a flat square.
    const wxImage button = guitest::grab(dialog.m_folderButton);
    std::set<unsigned long> colours;
    // Just the middle 16 by 16 pixels are read, which keeps the button's edge out of the count.
    // Each colour is packed into one number so that the set counts distinct colours.
    for (int y = button.GetHeight() / 2 - 8; y < button.GetHeight() / 2 + 8; ++y)
        for (int x = button.GetWidth() / 2 - 8; x < button.GetWidth() / 2 + 8; ++x)
            colours.insert((unsigned long)(button.GetRed(x, y)) << 16 | button.GetGreen(x, y) << 8 |
                           button.GetBlue(x, y));
    EXPECT_GE(colours.size(), 4u) << "the folder button shows its icon";
    // The dialog was shown without a modal loop for the picture above. It is hidden first so that
    // ShowModal below starts from a closed dialog.
    dialog.Hide();

    // A real press inside the modal loop, on the name of the second row.
    wxWindow* name = dialog.rows()[1].name;
    // Queued before ShowModal, because that call does not return until the dialog is closed. The
    // modal loop then runs the queued press.
    dialog.CallAfter([&] {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(name);
        name->GetEventHandler()->ProcessEvent(down);
    });
    // Without this guard a press that picks nothing would leave the test in the modal loop for
    // good. After ten seconds it ends the loop with wxID_ABORT, which fails the comparison with
    // wxID_OK. The IsModal() test is needed because EndModal must not be called outside a modal
    // loop.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
    });
    guard.StartOnce(10000);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.getPreset(), dialog.presets()[1]);
}

TEST_F(Dialogs, APressOutsideClosesItAfter300MillisecondsOnTheWidgetsClock) {
    // The widgets' monotonic clock stands still while real time passes, as the wall clock may be set back
    // while the dialog is open: the guard follows the widgets' clock only.
    guitest::ManualClock clock;
    // Set before the dialog is created, so its start time and the time of a later press are read
    // from the same clock.
    OrvaneWidgets::setMonotonicClock(clock.source());
    guitest::TestFrame parent(wxSize(700, 500));
    parent.show();
    limnex::PresetDlg dialog(parent, kPresets, nullptr);
    // The dialog begins 380 pixels to the right of the frame's left edge, which leaves the point
    // (40, 40) of the frame uncovered for the presses.
    dialog.SetSize(parent->GetScreenPosition().x + 380, parent->GetScreenPosition().y + 20, 300, 400);
    const wxPoint outside(40, 40);
    bool openAfterEarlyPress = false;
    dialog.CallAfter([&] {
        guitest::waitShown(&dialog);
        // A failed ASSERT leaves just the lambda, not the test. The dialog then stays open until
        // the guard timer ends it.
        ASSERT_FALSE(dialog.GetScreenRect().Contains(parent->ClientToScreen(outside)));
        // More than 300 ms of real time pass while the manual clock stays at its start, so a
        // dialog that measured real time would close on the first press.
        wxMilliSleep(400);
        guitest::click(parent, outside);
        guitest::settle();
        // Stored here and checked after ShowModal returns. Otherwise a dialog closed too early
        // would look the same as one closed by the second press, since both give wxID_CANCEL.
        openAfterEarlyPress = dialog.IsModal();
        guitest::capture(&dialog, "preset-dialog-after-early-press");
        // Now 350 ms have passed on the widgets' clock, which is beyond the limit, so the same
        // press at the same point closes the dialog.
        clock.advance(std::chrono::milliseconds(350));
        guitest::click(parent, outside);
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
    });
    guard.StartOnce(10000);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(openAfterEarlyPress) << "closed by a press within 300 ms on the widgets' clock";
    // The clock source is global and `clock` is local to this test, so the source has to be
    // replaced before the test ends.
    OrvaneWidgets::setMonotonicClock({});
}

// The elapsed time is in microseconds and the limit is strict: 300000 does not cancel, 301000
// does. The button must also be down, the mouse not captured and the press outside the dialog. The
// last three rows each break one of these conditions at 350000, a time that would otherwise
// cancel.
TEST(PresetDialog, APressOutsideClosesItOnlyAfter300Milliseconds) {
    struct Case {
        bool down;
        long long elapsed;
        bool captured;
        bool inside;
        bool cancels;
    };
    const Case cases[] = {{true, 200000, false, false, false},  {true, 350000, false, false, true},
                          {true, 300000, false, false, false},  {true, 301000, false, false, true},
                          {false, 350000, false, false, false}, {true, 350000, true, false, false},
                          {true, 350000, false, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(limnex::PresetDlg::outsidePressCancels(c.down, c.elapsed, c.captured, c.inside), c.cancels)
            << c.elapsed << c.down << c.captured << c.inside;
}

// The thumbnail covers 96 by 64 units whatever the shape of the picture, so 200 by 100 is squeezed
// to 96 by 64. At scale 2 the bitmap has 192 by 128 pixels. A picture that already has that size
// gives a bitmap with scale factor 2, while one enlarged from 96 by 64 keeps factor 1.
TEST(PresetDialog, ThumbnailsTakeTheirSizeFromTheContentScale) {
    struct Case {
        int width, height;
        double scale;
        int pixelsX, pixelsY;
        double bitmapScale;
    };
    const Case cases[] = {{96, 64, 1.0, 96, 64, 1.0},
                          {200, 100, 1.0, 96, 64, 1.0},
                          {192, 128, 2.0, 192, 128, 2.0},
                          {96, 64, 2.0, 192, 128, 1.0}};
    for (const Case& c : cases) {
        const wxBitmap bitmap = limnex::PresetDlg::thumbnail(wxImage(c.width, c.height), c.scale);
        EXPECT_EQ(bitmap.GetWidth(), c.pixelsX) << c.width << " at " << c.scale;
        EXPECT_EQ(bitmap.GetHeight(), c.pixelsY);
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), c.bitmapScale);
    }
}

TEST_F(Dialogs, ChangingThePresetFolderRebuildsTheRowsAndKeepsTheWidth) {
    for (const char* name : {"x", "y"}) {
        touch(folder / (std::string(name) + ".lmx"));
        picture(folder / (std::string(name) + ".png"), 96, 64);
    }
    guitest::TestFrame parent;
    parent.show();
    limnex::PresetDlg dialog(parent, kPresets, nullptr);
    dialog.SetSize(333, dialog.GetSize().y);
    // Taken before the folder changes, because the new rows are numbered from this count onwards.
    const size_t installed = dialog.presets().size();
    guitest::DialogAnswers answers;
    // The answer has to be in place before the button is pressed, since the chooser runs its own
    // modal loop inside that event. The reference cast throws if some other dialog turns up.
    answers.answer([&](wxDialog* chooser) {
        // The toolkit's folder dialog tells the folder it was shown with only after it was shown.
        dynamic_cast<wxDirDialog&>(*chooser).wxDirDialogBase::SetPath(wxString::FromUTF8(folder.string()));
        return int(wxID_OK);
    });
    wxCommandEvent browse(wxEVT_BUTTON, dialog.m_folderButton->GetId());
    browse.SetEventObject(dialog.m_folderButton);
    dialog.m_folderButton->GetEventHandler()->ProcessEvent(browse);
    pump();
    EXPECT_EQ(dialog.getPresetPath(), folder);
    EXPECT_EQ(dialog.GetSize().x, 333);
    ASSERT_EQ(dialog.rows().size(), 2u);
    // The rows start again at position 0 but their indices go on: with 5 installed presets the new
    // rows have 5 and 6. Therefore pick() is given the row's index and not its position in rows().
    EXPECT_EQ(dialog.rows()[0].index, int(installed)) << "new rows continue the list";
    dialog.pick(dialog.rows()[0].index);
    EXPECT_EQ(dialog.getPreset(), (folder / "x.lmx").string());
}

// The conversions cut the fraction off and do not round: for a viewport of 1366 by 768, a height
// of 1000 gives 1000 * 1366 / 768 = 1778.6, so 1778, and a width of 1000 gives 562.2, so 562.
TEST(Resolution, Arithmetic) {
    struct Aspect {
        int viewportWidth, viewportHeight, typed;
        int height; // for a typed width
        int width;  // for a typed height
    };
    const Aspect aspects[] = {{1000, 500, 800, 400, 1600},
                              {1000, 500, 300, 150, 600},
                              {1366, 768, 1000, 562, 1778},
                              {1366, 768, 500, 281, 889},
                              {1920, 1080, 64, 36, 113}};
    for (const Aspect& a : aspects) {
        int other = 0;
        ASSERT_TRUE(limnex::resolution::heightForWidth(a.typed, a.viewportWidth, a.viewportHeight, other));
        EXPECT_EQ(other, a.height) << a.viewportWidth << "x" << a.viewportHeight << " width " << a.typed;
        ASSERT_TRUE(limnex::resolution::widthForHeight(a.typed, a.viewportWidth, a.viewportHeight, other));
        EXPECT_EQ(other, a.width) << a.viewportWidth << "x" << a.viewportHeight << " height " << a.typed;
    }
    // A viewport side of 0 is refused even where it is not the divisor: a height of 0 would simply
    // turn a width of 100 into a height of 0. On refusal the output argument keeps its old value,
    // here 7.
    int unchanged = 7;
    EXPECT_FALSE(limnex::resolution::heightForWidth(100, 1000, 0, unchanged));
    EXPECT_FALSE(limnex::resolution::widthForHeight(100, 0, 500, unchanged));
    EXPECT_EQ(unchanged, 7);

    struct Range {
        int width, height;
        bool inside;
    };
    // Both sides must lie between 64 and 16000, with the limits included.
    const Range ranges[] = {{64, 64, true},      {16000, 16000, true}, {63, 100, false}, {100, 63, false},
                            {16001, 100, false}, {100, 16001, false},  {0, 0, false},    {1920, 1080, true}};
    for (const Range& r : ranges)
        EXPECT_EQ(limnex::resolution::inRange(r.width, r.height), r.inside) << r.width << "x" << r.height;

    struct Text {
        const char* text;
        bool positive;
        int leading;
    };
    // parsePositive wants the entire text to be one number above zero, while leadingInteger takes
    // what it can from the start: "12ab" is refused by the first and read as 12 by the second. A
    // number that is too large is refused as well, and its leading value stops at the largest int.
    // A plus sign is accepted.
    const Text texts[] = {{"800", true, 800},
                          {"0", false, 0},
                          {"-5", false, -5},
                          {"12ab", false, 12},
                          {"abc", false, 0},
                          {"", false, 0},
                          {"99999999999", false, 2147483647},
                          {"+64", true, 64}};
    for (const Text& t : texts) {
        int value = 0;
        EXPECT_EQ(limnex::resolution::parsePositive(t.text, value), t.positive) << t.text;
        EXPECT_EQ(limnex::resolution::leadingInteger(t.text), t.leading) << t.text;
    }

    // Megapixels: 1 to 5 select their item (5 is "Unlimited"), everything else "Unlimited", stored as 0.
    struct Megapixels {
        int stored, item, storedBack;
    };
    // Items count from 0, so a stored 3 selects item 2. The way there and back changes some
    // values: 5, 7 and -1 all select item 4 and come back as 0.
    const Megapixels units[] = {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {4, 3, 4},
                                {5, 4, 0}, {0, 4, 0}, {7, 4, 0}, {-1, 4, 0}};
    for (const Megapixels& m : units) {
        EXPECT_EQ(limnex::resolution::maxChoiceItem(m.stored), m.item) << m.stored;
        EXPECT_EQ(limnex::resolution::maxChoiceValue(limnex::resolution::maxChoiceItem(m.stored)),
                  m.storedBack);
    }
}

TEST_F(Dialogs, TheResolutionDialogFollowsTheViewportsAspectRatio) {
    // A viewport of 1000 by 500 makes the width twice the height, so the expected numbers below
    // can be worked out by hand. The view is set before the dialog is constructed, because the
    // height is already adjusted to it by then.
    auto view = boost::make_shared<uitest::View>(1000, 500);
    limnex::setHostView(view);
    guitest::TestFrame parent;
    parent.show();

    kt::parameter_map_t stored;
    stored["resolution_x"] = 2000;
    stored["resolution_y"] = 2000;
    stored["resolution_use_viewport"] = false;
    stored["max_viewport_resolution"] = 3;
    // A key the dialog has no field for. It must still be there in the parameters handed back.
    stored["other"] = std::string("kept");
    limnex::ResolutionDlg dialog(parent, stored);
    EXPECT_EQ(dialog.m_width->GetValue(), "2000");
    EXPECT_EQ(dialog.m_height->GetValue(), "1000") << "the height is recomputed when the dialog opens";
    EXPECT_EQ(dialog.m_maxViewportResolution->GetSelection(), 2);
    EXPECT_FALSE(dialog.m_constrainProportions->IsShown());
    // SetValue sends a text event, as typing does, so the other field is recomputed at once: 800 *
    // 500 / 1000 = 400. Further down a height of 300 gives a width of 600, and "abc" leaves the
    // height at 300.
    dialog.m_width->SetValue("800");
    EXPECT_EQ(dialog.m_height->GetValue(), "400");
    dialog.m_height->SetValue("300");
    EXPECT_EQ(dialog.m_width->GetValue(), "600");
    dialog.m_width->SetValue("abc");
    EXPECT_EQ(dialog.m_height->GetValue(), "300");

    dialog.Show();
    guitest::waitShown(&dialog);
    guitest::settle();
    EXPECT_TRUE(dialog.m_width->IsEnabled());
    EXPECT_FALSE(dialog.m_maxViewportResolution->IsEnabled());
    guitest::capture(&dialog, "resolution-dialog");

    kt::parameter_map_t edited = dialog.getParameters();
    int x = 0, y = 0, megapixels = 0;
    // Both start as the opposite of what is expected, so a key missing from the edited map makes
    // the checks below fail.
    bool useViewport = true, constrain = false;
    std::string other;
    kt::get_param("resolution_x", edited, x);
    kt::get_param("resolution_y", edited, y);
    kt::get_param("max_viewport_resolution", edited, megapixels);
    kt::get_param("resolution_use_viewport", edited, useViewport);
    kt::get_param("resolution_constrain_proportions", edited, constrain);
    kt::get_param("other", edited, other);
    EXPECT_EQ(x, 0) << "a field that holds no number counts as 0";
    EXPECT_EQ(y, 300);
    EXPECT_EQ(megapixels, 3);
    EXPECT_FALSE(useViewport);
    EXPECT_TRUE(constrain) << "the hidden box keeps its default";
    EXPECT_EQ(other, "kept");

    // Setting a check box from code sends no event, so the event a user's click would cause is
    // sent by hand after it. SetInt carries the ticked state, and the second event leaves it at
    // its default of 0.
    dialog.m_useViewport->SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, dialog.m_useViewport->GetId());
    checked.SetInt(1);
    checked.SetEventObject(dialog.m_useViewport);
    dialog.m_useViewport->GetEventHandler()->ProcessEvent(checked);
    // Sends the update events now instead of waiting for idle time, so that the enabled states can
    // be checked on the next lines.
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dialog.m_width->IsEnabled());
    EXPECT_TRUE(dialog.m_maxViewportResolution->IsEnabled());
    dialog.m_useViewport->SetValue(false);
    wxCommandEvent unchecked(wxEVT_CHECKBOX, dialog.m_useViewport->GetId());
    unchecked.SetEventObject(dialog.m_useViewport);
    dialog.m_useViewport->GetEventHandler()->ProcessEvent(unchecked);
    EXPECT_EQ(dialog.m_width->GetValue(), "1000") << "a fixed size starts from the viewport";
    EXPECT_EQ(dialog.m_height->GetValue(), "500");
    // `megapixels` still holds 3 from the earlier read, so the 0 checked below really comes from
    // the map. The selection sends no event either, which means getParameters takes it from the
    // control when called.
    dialog.m_maxViewportResolution->SetSelection(4);
    kt::get_param("max_viewport_resolution", dialog.getParameters(), megapixels);
    EXPECT_EQ(megapixels, 0);
    dialog.Hide();
}

// Typed keys: a field that does not hold a whole number is marked at once, and OK refuses it with the reason
// and leaves the dialog open; a whole number clears the mark and OK closes the dialog.
TEST_F(Dialogs, TheResolutionDialogMarksAFieldThatIsNotAWholeNumberAndOkRefusesIt) {
    limnex::setHostView(boost::make_shared<uitest::View>(1000, 500));
    guitest::TestFrame parent;
    parent.show();
    kt::parameter_map_t stored;
    stored["resolution_x"] = 800;
    stored["resolution_y"] = 400;
    stored["resolution_use_viewport"] = false;
    limnex::ResolutionDlg dialog(parent, stored);
    dialog.Show();
    dialog.Raise();
    guitest::waitShown(&dialog);
    // The typed keys go to whichever window has the focus, so the dialog must be visible and
    // active before the first one is sent.
    guitest::activate(&dialog);
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    struct Case {
        const char* typed;
        bool whole;
        const char* shot;
    };
    // The accepted text must come last, because OK then closes the dialog and no further row could
    // type into it. A leading space or a minus sign is enough to be refused.
    const Case cases[] = {{"400abc", false, "resolution-dialog-marked-width"},
                          {" 400", false, nullptr},
                          {"-400", false, nullptr},
                          {"400", true, "resolution-dialog-whole-width"}};
    for (const Case& c : cases) {
        // Select the field's text with a click and Ctrl+A, then type over it.
        const wxSize size = dialog.m_width->GetSize();
        guitest::click(dialog.m_width, wxPoint(size.x / 2, size.y / 2));
        guitest::setFocus(dialog.m_width);
        guitest::key('A', wxMOD_CONTROL);
        guitest::typeText(c.typed);
        guitest::pump();
        ASSERT_EQ(dialog.m_width->GetValue(), c.typed) << "the keys reached the field";
        // The mark as it is on the screen: the field reddened (the theme blends the colour), or not at all.
        // The toolkit repaints a restyled field on a later turn, so the screen is read until it settles.
        int reddened = 0, area = 0;
        guitest::waitFor([&] {
            const wxImage field = guitest::grab(dialog.m_width);
            area = field.GetWidth() * field.GetHeight();
            reddened = 0;
            // A pixel counts when it is bright and its red exceeds its green by more than 12, so
            // white and grey ones are left out. A marked field must have more than a third of its
            // area reddened, which leaves room for the text and the border, and an unmarked one
            // must have none.
            for (int y = 0; y < field.GetHeight(); ++y)
                for (int x = 0; x < field.GetWidth(); ++x)
                    reddened += field.GetRed(x, y) > 200 && field.GetRed(x, y) - field.GetGreen(x, y) > 12;
            return c.whole ? reddened == 0 : reddened > area / 3;
        });
        EXPECT_EQ(reddened > area / 3, !c.whole) << c.typed << ": " << reddened;
        if (c.whole) {
            EXPECT_EQ(reddened, 0);
        }
        // The tooltip follows the mark: it has text while the field is marked and is empty once
        // the number is whole.
        EXPECT_EQ(dialog.m_width->GetToolTipText().empty(), c.whole) << c.typed;
        if (c.shot) guitest::capture(&dialog, c.shot);

        // A new object for each row, so titles() lists just the boxes of this press. It is set up
        // before the press because the message box opens inside the event.
        guitest::DialogAnswers answers;
        std::string text;
        answers.answer([&text](wxDialog* box) {
            text = std::string(dynamic_cast<wxMessageDialog&>(*box).GetMessage().utf8_str());
            return int(wxID_OK);
        });
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        ASSERT_NE(ok, nullptr);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(press);
        guitest::pump();
        if (c.whole) {
            EXPECT_TRUE(answers.titles().empty());
            EXPECT_FALSE(dialog.IsShown()) << "OK took the size";
        } else {
            EXPECT_EQ(answers.titles(), std::vector<std::string>{"Error"}) << c.typed;
            // The message quotes the text exactly as typed, with the leading space of " 400".
            EXPECT_EQ(text, "The width \"" + std::string(c.typed) + "\" is not a whole number of pixels.");
            EXPECT_TRUE(dialog.IsShown()) << c.typed << ": the dialog stays for a correction";
        }
    }
}

// With an empty map the dialog takes 1366 by 768 from the view, ticks the viewport box and selects
// item 1, which stands for 2 megapixels. Nothing here needs the dialog to be shown.
TEST_F(Dialogs, WithoutAStoredSizeTheDialogShowsAndStoresTheViewport) {
    limnex::setHostView(boost::make_shared<uitest::View>(1366, 768));
    guitest::TestFrame parent;
    limnex::ResolutionDlg dialog(parent, kt::parameter_map_t());
    EXPECT_EQ(dialog.m_width->GetValue(), "1366");
    EXPECT_EQ(dialog.m_height->GetValue(), "768");
    EXPECT_TRUE(dialog.m_useViewport->GetValue());
    EXPECT_EQ(dialog.m_maxViewportResolution->GetSelection(), 1);
    int x = 0;
    // The map passed in had no such key, so a true result means that the dialog added it.
    EXPECT_TRUE(kt::get_param("resolution_x", dialog.getParameters(), x));
    EXPECT_EQ(x, 1366);
    // The fields still follow each other while the viewport box is ticked.
    dialog.m_width->SetValue("1000");
    EXPECT_EQ(dialog.m_height->GetValue(), "562");
    dialog.m_height->SetValue("500");
    EXPECT_EQ(dialog.m_width->GetValue(), "889");
}

// The number of decimals falls as the value grows: four for 0.05, three for 0.5 and 5, two for 50,
// one for 500. It stops at six for tiny values. Exactly 0 and 1 have a short form of their own,
// and 250000 switches to an exponent while -250000 does not.
TEST(SliderControl, FloatFormat) {
    struct Case {
        float value;
        const char* format;
    };
    const Case cases[] = {{0.0f, "%2.1f"},  {1.0f, "%2.1f"},     {0.5f, "%.3f"},      {5.0f, "%.3f"},
                          {50.0f, "%.2f"},  {500.0f, "%.1f"},    {5000.0f, "%.1f"},   {0.05f, "%.4f"},
                          {1e-12f, "%.6f"}, {250000.0f, "%.1e"}, {-250000.0f, "%.1f"}};
    for (const Case& c : cases)
        EXPECT_EQ(float_format(c.value), c.format) << c.value;
}

// Positions run from 0 to 255. On the "linear" scale 5 out of 0 to 10 lies at 127.5, which is cut
// to 127. On "log" the fourth argument works as a power: position 128 is 0.50196 of the way, and
// its fifth power times 100 is 3.187. The inverse leads back to 128.
TEST(SliderControl, SliderPositionsAndValues) {
    EXPECT_FLOAT_EQ(SliderCtrl::valueAt(255, 0, 10, 5, "linear"), 10.0f);
    EXPECT_FLOAT_EQ(SliderCtrl::valueAt(0, 2, 10, 5, "linear"), 2.0f);
    EXPECT_EQ(int(255 * SliderCtrl::fractionOf(5.0f, 0, 10, 5, "linear")), 127);
    const float log = SliderCtrl::valueAt(128, 0, 100, 5, "log");
    EXPECT_NEAR(log, 3.187f, 0.001f);
    EXPECT_EQ(int(255 * SliderCtrl::fractionOf(log, 0, 100, 5, "log")), 128);
    EXPECT_FLOAT_EQ(SliderCtrl::valueAt(0, 1, 100, 5, "log"), 1.0f);
    // An unknown scale name is no error on either side: one function answers with NaN, the other
    // with 0.
    EXPECT_TRUE(std::isnan(SliderCtrl::valueAt(100, 0, 10, 5, "other")));
    EXPECT_EQ(SliderCtrl::fractionOf(5.0f, 0, 10, 5, "other"), 0.0);
}

// A slider over 0 to 100 whose callback records what it reports, in order. Tests compare `calls`
// as well as the value, since a change that is shown need not be one that is reported.
class Slider : public ::testing::Test {
protected:
    void SetUp() override {
        frame.show();
        slider = new SliderCtrl(frame, "Size", 150, 0.0f, 100.0f, "linear",
                                [this](const float& v) { calls.push_back(v); });
        // Stopped so that the timer cannot fire in the middle of a test that pumps events.
        slider->hideTimer()->Stop();
    }
    void TearDown() override {
        // The deletion is deferred for a top-level window, so events are pumped while the frame, a
        // member of this fixture, is still alive.
        slider->Destroy();
        pump();
    }
    void enter(const wxString& text) {
        // ChangeValue sends no text event, so the Enter event below is the sole signal the control
        // receives.
        slider->text()->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT_ENTER, slider->text()->GetId());
        event.SetEventObject(slider->text());
        slider->text()->GetEventHandler()->ProcessEvent(event);
    }
    guitest::TestFrame frame;
    SliderCtrl* slider = nullptr;
    std::vector<float> calls;
};

TEST_F(Slider, TypedNumbersAreClampedAndReportedOnce) {
    // 150 is cut to the upper limit of 100, and the callback, the text and the slider position all
    // show the limited value.
    enter("150");
    EXPECT_FLOAT_EQ(slider->value(), 100.0f);
    EXPECT_EQ(calls, std::vector<float>{100.0f});
    EXPECT_EQ(slider->text()->GetValue(), "100.0");
    EXPECT_EQ(slider->slider()->getValue(), 255);
    enter("100");
    EXPECT_EQ(calls.size(), 1u) << "the same value is not reported again";
    enter("abc");
    EXPECT_FLOAT_EQ(slider->value(), 100.0f);
    EXPECT_EQ(slider->text()->GetValue(), "100.0") << "the value is shown again";
    enter("2.5");
    EXPECT_EQ(slider->text()->GetValue(), "2.500");
    // Leaving the field takes over its text just as Enter does, with the same limits: -3 becomes 0
    // and is reported.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, slider->text()->GetId());
    lost.SetEventObject(slider->text());
    slider->text()->ChangeValue("-3");
    slider->text()->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(calls, (std::vector<float>{100.0f, 2.5f, 0.0f}));
}

TEST_F(Slider, TheSliderMovesTheValueAndSetValueReportsNothing) {
    // The position is cut from 127.5 to 127, but the text shows 50.00. A value read back from
    // position 127 would be about 49.8, so it is kept as it was given.
    slider->set_value(50.0f);
    EXPECT_EQ(slider->slider()->getValue(), 127);
    EXPECT_EQ(slider->text()->GetValue(), "50.00");
    EXPECT_TRUE(calls.empty());
    slider->slider()->setValue(255);
    // The position alone is not what the test relies on: the scroll event is sent by hand, and
    // together they lead to a single report of 100.
    wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, slider->slider()->GetId(), 255);
    scroll.SetEventObject(slider->slider());
    slider->slider()->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_FLOAT_EQ(slider->value(), 100.0f);
    EXPECT_EQ(calls, std::vector<float>{100.0f});
    // Reports the current value even though it has not changed, unlike entering the same number a
    // second time.
    slider->postValueChanged();
    EXPECT_EQ(calls.size(), 2u);

    slider->Move(frame->GetScreenPosition() + wxPoint(20, 20));
    slider->Show();
    guitest::waitShown(slider);
    guitest::settle();
    guitest::capture(slider, "slider-control");
    // Built by hand with the active flag false, so the check does not depend on another window
    // really taking the focus.
    wxActivateEvent deactivated(wxEVT_ACTIVATE, false, slider->GetId());
    deactivated.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(deactivated);
    EXPECT_FALSE(slider->IsShown()) << "it hides once it is no longer active";
}

// `text` is the sum of `head` and `tail`, the widths on the two sides of the caret. Left aligned,
// x is origin + head + 1, so 2 + 10 + 1 = 13. Right aligned, it is origin + width - tail - 2, so 3
// + 80 - 14 - 2 = 67. Centred, it is half the free space plus the head, so 56 / 2 + 10 = 38, and
// 55 / 2 is cut to 27.
TEST(CaretControl, CaretPositionByAlignment) {
    struct Case {
        long style;
        int origin, width, head, tail, text, x;
    };
    const Case cases[] = {{0, 0, 80, 0, 0, 0, 1},
                          {wxTE_RIGHT, 0, 80, 0, 0, 0, 78},
                          {wxTE_RIGHT, 3, 80, 10, 14, 24, 67},
                          {wxTE_CENTRE, 0, 80, 10, 14, 24, 38},
                          {wxTE_CENTRE, 0, 80, 0, 25, 25, 27},
                          {0, 2, 80, 10, 14, 24, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(OrvaneWidgets::caretX(c.style, c.origin, c.width, c.head, c.tail, c.text), c.x) << c.style;
}

TEST(CaretControl, PaintsItsBackgroundAndAWhiteCaretOnlyWhenFocusedWithoutSelection) {
    guitest::TestFrame frame;
    frame.show();
    auto* text =
        new CustomCaretTextCtrl(frame.panel(), wxID_ANY, "", wxPoint(10, 10), wxSize(80, -1),
                                wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    text->SetBackgroundColour(wxColour(40, 40, 40));
    // The colour is given back with alpha 0, and wxColour compares alpha too, so the fourth number
    // is needed here.
    EXPECT_EQ(text->GetBackgroundColour(), wxColour(40, 40, 40, 0));
    const wxSize size = text->GetClientSize();
    auto paint = [&](bool focused) {
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        // The bitmap is filled with red first, so a spot the control fails to paint shows up as
        // red and cannot be taken for its background.
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        text->paint(dc, focused);
        // The bitmap must be released from the device context before it is read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage focused = paint(true);
    EXPECT_EQ(guitest::pixel(focused, 5, size.y - 2), wxColour(40, 40, 40));
    EXPECT_EQ(guitest::pixel(focused, size.x - 2, 4), *wxWHITE)
        << "the caret is 2 pixels left of the right edge";
    // The count over the entire picture equals the count in one column of pixels, so the caret is
    // one pixel wide and nothing else is white.
    EXPECT_EQ(guitest::countPixels(focused, *wxWHITE),
              guitest::countPixels(focused, wxRect(size.x - 2, 0, 1, size.y), *wxWHITE));
    const wxImage unfocused = paint(false);
    EXPECT_EQ(guitest::countPixels(unfocused, *wxWHITE), 0);
    // Unlike the earlier pictures this one has text, with its first two characters selected. The
    // control is painted as focused, so the selection is what holds the caret back.
    text->ChangeValue("12.5");
    text->SetSelection(0, 2);
    EXPECT_EQ(guitest::countPixels(paint(true), *wxWHITE), 0) << "no caret over a selection";
}

} // namespace
