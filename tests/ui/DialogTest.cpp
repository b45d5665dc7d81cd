// The animation and batch dialogs in a plain GUI program: what they show for the stored settings, what they
// write back under their keys, their presets and the file dialog, each modal loop answered by a hook.
#include "GuiTest.h"

#include "render/AnimationRenderer.h"
#include "tests/ScratchFolder.h"
#include "ui/AnimationDialog.h"
#include "ui/BatchDialog.h"
#include "ui/RenderDialogHost.h"
#include "widgets/OrvGraphicLayout.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace fs = boost::filesystem;

namespace {

using Size = sml::mat<int, 2, 1>;

// Supplies what the dialogs ask of their surroundings: the size of the view, the scene names and
// the user's folder. Tests may change the scenes before they build a dialog.
struct FakeHost : limnex::RenderDialogHost {
    bool viewportSize(int& width, int& height) const override {
        width = viewWidth;
        height = viewHeight;
        return true;
    }
    std::vector<std::string> sceneNames() const override { return scenes; }
    std::string userFolder() const override { return user; }

    // An odd size that equals none of the presets used here, so 812 by 604 in a result shows that
    // it came from the view.
    int viewWidth = 812, viewHeight = 604;
    // The last name is not ASCII, so it shows whether scene names pass through the controls as
    // UTF-8.
    std::vector<std::string> scenes{"Front", "Top", "Garden", "Île"};
    // Used for the default video file name and never opened, so the folder need not exist.
    std::string user = "/home/someone/LimnexEx";
};

// The dialogs load their images relative to the extension folder, which the window command makes the
// working folder; the whole program runs there.
class ExtensionFolder : public ::testing::Environment {
public:
    void SetUp() override {
        wxSetWorkingDirectory(LIMNEX_EXTENSION_DIR);
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
    }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may do so.
const auto* const g_folder = ::testing::AddGlobalTestEnvironment(new ExtensionFolder);

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.dir();
        // "renders" is the one subfolder made here. The case with a missing folder relies on
        // "gone" not being there.
        fs::create_directories(m_folder / "renders");
    }

    // Tells the dialog which key each field is stored under. The names are matched by position, so
    // their order matters. Binding comes before reading parameters or showing the dialog, and it
    // already mends the extension of the stored file name and a mode outside the table.
    void bindAnimation(AnimationDialog& dialog) {
        dialog.setParmBinds("animation_resolution", "animation_quality", "animation_frame_rate",
                            "animation_bitrate", "animation_start_scene", "animation_end_scene",
                            "animation_file_name");
    }
    // The dialog as it is on the screen, saved as an artefact, while its modal loop is answered.
    static void shoot(wxDialog* dialog, const std::string& name) {
        // The dialog is shown without a modal loop of its own, because the hook that calls this is
        // already answering one. It is hidden again so that the hook can return its answer.
        dialog->Show();
        guitest::waitShown(dialog);
        EXPECT_FALSE(guitest::capture(dialog, name).empty());
        dialog->Hide();
    }
    template <class T> static T value(const kt::parameter_map_t& map, const char* key) {
        // A missing key or a wrong type fails the test but does not stop it; the caller then gets
        // a value-initialised result, such as 0 or an empty string.
        T out{};
        EXPECT_TRUE(kt::get_param(key, map, out)) << key;
        return out;
    }

    FakeHost m_host;
    limnex::test::ScratchFolder m_scratch{"limnex-dialogs"};
    fs::path m_folder;
};

TEST_F(Dialogs, AnimationShowsTheStoredSettingsAndWritesTheEditsBack) {
    kt::parameter_map_t stored;
    stored["animation_file_name"] = (m_folder / "renders" / "clip.avi").string();
    stored["animation_frame_rate"] = 30;
    // The mode is stored as a row of the bit-rate table, not as a rate: 1 is "Single images".
    stored["animation_bitrate"] = 1;
    stored["animation_start_scene"] = 1;
    stored["animation_end_scene"] = 2;
    AnimationDialog dialog(nullptr, stored, nullptr, m_host);
    bindAnimation(dialog);
    // The extension has changed from ".avi" to ".mp4" through the binding alone, before the dialog
    // is shown.
    EXPECT_EQ(value<std::string>(dialog.getParameters(), "animation_file_name"),
              (m_folder / "renders" / "clip.mp4").string());

    // Answers are taken in the order they are added. The first serves the dialog itself and the
    // second the message box that appears when it closes.
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog* shown) {
        EXPECT_EQ(shown, &dialog);
        EXPECT_EQ(dialog.GetTitle(), "Render Animation");
        EXPECT_EQ(dialog.m_frameRateCombo->GetValue(), "30");
        EXPECT_EQ(dialog.m_frameRateCombo->GetCount(), 3u);
        EXPECT_EQ(dialog.m_modeChoice->GetStringSelection(), "Single images");
        EXPECT_EQ(dialog.m_startSceneChoice->GetCount(), 4u);
        EXPECT_EQ(dialog.m_startSceneChoice->GetStringSelection(), "Top");
        EXPECT_EQ(dialog.m_endSceneChoice->GetStringSelection(), "Garden");
        EXPECT_EQ(dialog.m_endSceneChoice->GetString(3), wxString::FromUTF8("Île"));
        EXPECT_EQ(dialog.m_fileText->GetValue().utf8_string(), (m_folder / "renders" / "clip.mp4").string());
        // Without presets the size and quality rows stay hidden.
        EXPECT_FALSE(dialog.m_rows.m_resolutionLabel->IsShown());
        EXPECT_FALSE(dialog.m_rows.m_viewportButton->IsShown());
        EXPECT_FALSE(dialog.m_rows.m_qualityChoice->IsShown());
        EXPECT_TRUE(dialog.m_browseButton->GetBitmapLabel().IsOk());
        shoot(&dialog, "animation-dialog");

        // SetSelection and ChangeValue send no events in wxWidgets, so these edits reach the map
        // only if the dialog reads its controls when it closes.
        dialog.m_frameRateCombo->SetSelection(0);
        dialog.m_modeChoice->SetSelection(0);
        dialog.m_startSceneChoice->SetSelection(0);
        dialog.m_endSceneChoice->SetSelection(3);
        dialog.m_fileText->ChangeValue(wxString::FromUTF8((m_folder / "renders" / "walk.avi").string()));
        return wxID_OK;
    });
    // The ".avi" typed becomes ".mp4", and the user is told.
    std::string told;
    answers.answer([&](wxDialog* shown) {
        if (wxMessageDialog* message = dynamic_cast<wxMessageDialog*>(shown))
            told = message->GetMessage().utf8_string();
        return wxID_OK;
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(told, "Videos are saved as MP4 files. The video will be saved as\n" +
                        (m_folder / "renders" / "walk.mp4").string());
    const kt::parameter_map_t& written = dialog.getParameters();
    // The frame rate is stored as the number shown, whereas the mode and the scenes are stored as
    // indices.
    EXPECT_EQ(value<int>(written, "animation_frame_rate"), 15);
    EXPECT_EQ(value<int>(written, "animation_bitrate"), 0);
    EXPECT_EQ(value<int>(written, "animation_start_scene"), 0);
    EXPECT_EQ(value<int>(written, "animation_end_scene"), 3);
    EXPECT_EQ(value<std::string>(written, "animation_file_name"),
              (m_folder / "renders" / "walk.mp4").string());
    // The map lacked a size: it gains the view's, though its row is hidden; no quality preset is chosen.
    const Size size = value<Size>(written, "animation_resolution");
    EXPECT_EQ(size[0], 812);
    EXPECT_EQ(size[1], 604);
    EXPECT_EQ(value<int>(written, "animation_quality"), -1);
    // The titles prove that exactly one message followed the dialog.
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{"Render Animation", "Information"}));
}

TEST_F(Dialogs, AnimationMendsWhatItCannotShow) {
    // One row holds the stored values, the texts the dialog should show for them and the values it
    // should write back. The texts differ from the scene indices because the choices show names.
    struct Case {
        const char* what;
        int rate, start, end;
        std::vector<std::string> scenes;
        std::string file; // relative to the test folder; "" for none
        std::string shownRate, shownStart, shownEnd;
        int storedStart, storedEnd;
        bool defaultFile;
    };
    // A rate that is not offered becomes 15. An end equal to the start moves one on, so 1 and 1
    // become 1 and 2. An index outside the list goes to the nearer end, so 7 becomes 2 and -4
    // becomes 0. A single scene is both start and end, and with no scenes both are -1.
    const std::vector<Case> cases = {
        {"a rate not offered", 24, 0, 1, {"A", "B", "C"}, "renders/a.mp4", "15", "A", "B", 0, 1, false},
        {"end equal to start", 25, 1, 1, {"A", "B", "C"}, "renders/a.mp4", "25", "B", "C", 1, 2, false},
        {"end out of range", 25, 0, 7, {"A", "B", "C"}, "renders/a.mp4", "25", "A", "C", 0, 2, false},
        {"start out of range", 25, -4, 1, {"A", "B", "C"}, "renders/a.mp4", "25", "A", "B", 0, 1, false},
        {"one scene", 25, 0, 0, {"A"}, "renders/a.mp4", "25", "A", "A", 0, 0, false},
        {"no scenes", 25, 0, 1, {}, "renders/a.mp4", "25", "", "", -1, -1, false},
        {"no file name", 25, 0, 1, {"A", "B"}, "", "25", "A", "B", 0, 1, true},
        {"a missing folder", 25, 0, 1, {"A", "B"}, "gone/a.mp4", "25", "A", "B", 0, 1, true},
        {"no folder part", 25, 0, 1, {"A", "B"}, "NOFOLDER", "25", "A", "B", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scenes are set before the dialog is built for this case.
        m_host.scenes = c.scenes;
        kt::parameter_map_t stored;
        stored["animation_frame_rate"] = c.rate;
        stored["animation_start_scene"] = c.start;
        stored["animation_end_scene"] = c.end;
        // "NOFOLDER" is a marker of this table, needed because other names are joined to the test
        // folder. It stores a bare "a.mp4", while an empty entry stores no key at all.
        if (c.file == "NOFOLDER")
            stored["animation_file_name"] = std::string("a.mp4");
        else if (!c.file.empty())
            stored["animation_file_name"] = (m_folder / c.file).string();
        AnimationDialog dialog(nullptr, stored, nullptr, m_host);
        bindAnimation(dialog);
        guitest::DialogAnswers answers;
        // One answer is enough, since the file names already end in ".mp4" and no message follows.
        answers.answer([&](wxDialog*) {
            EXPECT_EQ(dialog.m_frameRateCombo->GetValue(), c.shownRate);
            EXPECT_EQ(dialog.m_startSceneChoice->GetStringSelection(), c.shownStart);
            EXPECT_EQ(dialog.m_endSceneChoice->GetStringSelection(), c.shownEnd);
            return wxID_OK;
        });
        dialog.ShowModal();
        const kt::parameter_map_t& written = dialog.getParameters();
        EXPECT_EQ(value<int>(written, "animation_frame_rate"), std::stoi(c.shownRate));
        EXPECT_EQ(value<int>(written, "animation_start_scene"), c.storedStart);
        EXPECT_EQ(value<int>(written, "animation_end_scene"), c.storedEnd);
        // A file whose folder is missing or not given is replaced by "video.mp4" in the user's
        // folder.
        EXPECT_EQ(value<std::string>(written, "animation_file_name"),
                  c.defaultFile ? m_host.user + "/video.mp4" : (m_folder / c.file).string());
    }
}

TEST_F(Dialogs, AnimationFileNamesEndInMp4AndModesStayInTheTable) {
    // Only the last extension is replaced, and a dot in a folder name does not count: "a.b/c"
    // gains ".mp4" and "x.tar.gz" becomes "x.tar.mp4". Capitals become small letters, and an empty
    // name stays empty.
    const struct {
        std::string stored, fixed;
    } names[] = {
        {"renders/clip.avi", "renders/clip.mp4"},
        {"renders/clip", "renders/clip.mp4"},
        {"a.b/c", "a.b/c.mp4"},
        {"x.tar.gz", "x.tar.mp4"},
        {"film.MP4", "film.mp4"},
        {"", ""},
    };
    for (const auto& name : names) {
        kt::parameter_map_t stored;
        stored["animation_file_name"] = name.stored;
        // The dialog is never shown here, so these are the effects of binding alone. The folder is
        // not checked at this point, which is why relative names keep theirs.
        AnimationDialog dialog(nullptr, stored, nullptr, m_host);
        bindAnimation(dialog);
        EXPECT_EQ(value<std::string>(dialog.getParameters(), "animation_file_name"), name.fixed)
            << name.stored;
    }
    // A file name stored as wide text is read too.
    {
        kt::parameter_map_t stored;
        stored["animation_file_name"] = std::wstring(L"renders/été.mov");
        AnimationDialog dialog(nullptr, stored, nullptr, m_host);
        bindAnimation(dialog);
        // The wide text has become a narrow UTF-8 string, with the accents kept.
        EXPECT_EQ(value<std::string>(dialog.getParameters(), "animation_file_name"), "renders/été.mp4");
    }
    const struct {
        boost::any stored;
        int fixed;
    } modes[] = {{2, 0}, {-3, 0}, {1, 1}, {0, 0}, {boost::any(), 0}, {std::string("1"), 0}};
    for (const auto& mode : modes) {
        kt::parameter_map_t stored;
        // An empty value stands for a missing key, so nothing is stored for it.
        if (!mode.stored.empty()) stored["animation_bitrate"] = mode.stored;
        AnimationDialog dialog(nullptr, stored, nullptr, m_host);
        bindAnimation(dialog);
        EXPECT_EQ(value<int>(dialog.getParameters(), "animation_bitrate"), mode.fixed);
    }
}

TEST_F(Dialogs, TheModesAreTheRenderersBitRates) {
    const std::vector<AnimationDialog::Bitrate>& table = AnimationDialog::getBitrates();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].label, "Video");
    EXPECT_EQ(table[0].bitrate, 350000);
    EXPECT_EQ(table[1].label, "Single images");
    EXPECT_EQ(table[1].bitrate, 0);
    // The addresses are compared, not the contents: dialog and renderer must use the very same
    // table, because the stored mode is an index into it.
    EXPECT_EQ(&limnex::animation_renderer_t::getBitrates(), &table);
    EXPECT_EQ(AnimationDialog::getDefaultVideoFilename(), "video.mp4");

    AnimationDialog dialog(nullptr, kt::parameter_map_t(), nullptr, m_host);
    bindAnimation(dialog);
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog*) {
        EXPECT_EQ(dialog.m_modeChoice->GetCount(), 2u);
        EXPECT_EQ(dialog.m_modeChoice->GetString(0), "Video");
        EXPECT_EQ(dialog.m_modeChoice->GetString(1), "Single images");
        EXPECT_EQ(dialog.m_modeChoice->GetSelection(), 0);
        dialog.m_modeChoice->SetSelection(1);
        return wxID_CANCEL;
    });
    // Cancel still writes the fields back; the caller is the one who discards them.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // The map was empty at the start, so this 1 can only come from the selection made before the
    // cancel.
    EXPECT_EQ(value<int>(dialog.getParameters(), "animation_bitrate"), 1);
}

TEST_F(Dialogs, PresetsChooseTheSizeOrLetItBeTyped) {
    kt::parameter_map_t stored;
    Size hd;
    hd[0] = 1280;
    hd[1] = 720;
    stored["animation_resolution"] = hd;
    stored["animation_quality"] = 1;
    AnimationDialog dialog(nullptr, stored, nullptr, m_host);
    bindAnimation(dialog);
    // Presets are added after binding and before the dialog is shown. A preset of 0 by 0 stands
    // for no size of its own; it lets the user type one.
    dialog.addResolution("HD", 1280, 720);
    dialog.addResolution("Full HD", 1920, 1080);
    dialog.addResolution("Custom", 0, 0);
    dialog.addQuality("Draft", 0.5f);
    dialog.addQuality("Model", 1.0f);

    // Selecting in code sends no event, so the one a user would cause is built by hand.
    // ProcessWindowEvent runs the handler before it returns, and the lines after a call can check
    // the result at once.
    auto choose = [&](int index) {
        dialog.m_rows.m_resolutionChoice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, dialog.m_rows.m_resolutionChoice->GetId());
        event.SetEventObject(dialog.m_rows.m_resolutionChoice);
        event.SetInt(index);
        dialog.m_rows.m_resolutionChoice->ProcessWindowEvent(event);
    };
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog*) {
        limnex::PresetRows& rows = dialog.m_rows;
        // A stored size equal to a preset's selects it and hides the typed size.
        EXPECT_TRUE(rows.m_resolutionLabel->IsShown());
        EXPECT_EQ(rows.m_resolutionChoice->GetCount(), 3u);
        // The stored 1280 by 720 matches the first preset.
        EXPECT_EQ(rows.m_resolutionChoice->GetSelection(), 0);
        EXPECT_FALSE(rows.m_widthText->IsShown());
        EXPECT_FALSE(rows.m_viewportButton->IsShown());
        // The last quality preset is shown as "From model".
        EXPECT_EQ(rows.m_qualityChoice->GetCount(), 2u);
        EXPECT_EQ(rows.m_qualityChoice->GetString(0), "Draft");
        // The label given as "Model" is replaced because the preset is the last one; the earlier
        // one keeps its own.
        EXPECT_EQ(rows.m_qualityChoice->GetString(1), "From model");
        EXPECT_EQ(rows.m_qualityChoice->GetSelection(), 1);

        choose(1);
        // A chosen size is in the map straight away, without waiting for the dialog to close.
        EXPECT_EQ(value<Size>(dialog.getParameters(), "animation_resolution")[0], 1920);
        EXPECT_FALSE(rows.m_widthText->IsShown());

        // The custom entry keeps the size and shows the fields; a typed size is kept.
        choose(2);
        EXPECT_EQ(rows.m_resolutionChoice->GetSelection(), 2);
        EXPECT_TRUE(rows.m_widthText->IsShown());
        EXPECT_TRUE(rows.m_viewportButton->IsShown());
        // The field starts from the Full HD width chosen just before.
        EXPECT_EQ(rows.m_widthText->GetValue(), "1920");
        shoot(&dialog, "animation-dialog-presets");
        rows.m_widthText->ChangeValue("1000");
        rows.m_heightText->ChangeValue("500");
        // Choosing the custom entry again reads the typed fields into the map. 1000 by 500 is no
        // preset's size, so the fields stay in view.
        choose(2);
        EXPECT_EQ(value<Size>(dialog.getParameters(), "animation_resolution")[0], 1000);
        EXPECT_TRUE(rows.m_widthText->IsShown());

        // The button takes the view's size, pressed for real.
        dialog.Show();
        guitest::waitShown(&dialog);
        // A real click needs a window on the screen, so the dialog is shown for it and hidden
        // afterwards.
        guitest::click(rows.m_viewportButton, wxPoint(5, 5));
        EXPECT_EQ(rows.m_widthText->GetValue(), "812");
        EXPECT_EQ(rows.m_heightText->GetValue(), "604");
        dialog.Hide();
        // This leaves a width that cannot be read when the dialog closes, with the view's 812 by
        // 604 as the last good size.
        rows.m_widthText->ChangeValue("wide");
        rows.m_qualityChoice->SetSelection(0);
        return wxID_OK;
    });
    dialog.ShowModal();
    // A field that is no whole number leaves the stored size as it was.
    const Size size = value<Size>(dialog.getParameters(), "animation_resolution");
    EXPECT_EQ(size[0], 812);
    EXPECT_EQ(size[1], 604);
    EXPECT_EQ(value<int>(dialog.getParameters(), "animation_quality"), 0);
}

TEST_F(Dialogs, OneQualityPresetIsShownAsFromModel) {
    AnimationDialog dialog(nullptr, kt::parameter_map_t(), nullptr, m_host);
    bindAnimation(dialog);
    dialog.addQuality("Only", 1.0f);
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog*) {
        EXPECT_EQ(dialog.m_rows.m_qualityChoice->GetCount(), 1u);
        EXPECT_EQ(dialog.m_rows.m_qualityChoice->GetString(0), "From model");
        // The map holds no quality, so no preset is selected even though one is offered.
        EXPECT_EQ(dialog.m_rows.m_qualityChoice->GetSelection(), wxNOT_FOUND);
        return wxID_CANCEL;
    });
    dialog.ShowModal();
    // The dialog has closed without a message box.
    EXPECT_EQ(answers.titles().size(), 1u);
}

TEST_F(Dialogs, BrowseOffersTheFileBesideTheStoredOne) {
    kt::parameter_map_t stored;
    stored["animation_file_name"] = (m_folder / "renders" / "clip.mp4").string();
    AnimationDialog dialog(nullptr, stored, nullptr, m_host);
    bindAnimation(dialog);
    // Another extension than ".mp4", to show when it is mended: it stays in the field after
    // browsing and changes when the dialog closes.
    const std::string chosen = (m_folder / "renders" / "chosen.mov").string();
    guitest::DialogAnswers answers;
    // Runs the button's handler directly. The handler opens the file dialog, so the call returns
    // only once a later answer has closed it.
    auto press = [&] {
        wxCommandEvent event(wxEVT_BUTTON, dialog.m_browseButton->GetId());
        event.SetEventObject(dialog.m_browseButton);
        dialog.m_browseButton->ProcessWindowEvent(event);
    };
    // Both file dialogs open inside this answer, so the two answers added below are used while
    // this one is still running.
    answers.answer([&](wxDialog*) {
        // A cancelled file dialog changes nothing.
        press();
        EXPECT_EQ(dialog.m_fileText->GetValue().utf8_string(), (m_folder / "renders" / "clip.mp4").string());
        press();
        EXPECT_EQ(value<std::string>(dialog.getParameters(), "animation_file_name"), chosen);
        EXPECT_EQ(dialog.m_fileText->GetValue().utf8_string(), chosen);
        return wxID_OK;
    });
    answers.answer([&](wxDialog* shown) {
        auto* files = dynamic_cast<wxFileDialog*>(shown);
        EXPECT_TRUE(files);
        // GoogleTest's ASSERT macros need a function that returns nothing, so a lambda with a
        // result has to leave by hand before it uses the null pointer.
        if (!files) return wxID_CANCEL;
        EXPECT_EQ(files->GetMessage(), "Select a file");
        EXPECT_EQ(files->GetWildcard(), "MP4 video files (*.mp4)|*.mp4");
        // The file dialog opens in the folder of the stored file.
        EXPECT_EQ(files->GetDirectory().utf8_string(), (m_folder / "renders").string());
        EXPECT_TRUE(files->HasFlag(wxFD_SAVE));
        EXPECT_FALSE(files->HasFlag(wxFD_OVERWRITE_PROMPT));
        return wxID_CANCEL;
    });
    answers.answer([&](wxDialog* shown) {
        static_cast<wxFileDialog*>(shown)->SetPath(wxString::FromUTF8(chosen));
        // The toolkit's chooser takes the path on a later turn of its loop.
        guitest::waitFor([&] { return !static_cast<wxFileDialog*>(shown)->GetPath().empty(); });
        return wxID_OK;
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The extension is mended when the dialog closes, and the user told so.
    EXPECT_EQ(value<std::string>(dialog.getParameters(), "animation_file_name"),
              (m_folder / "renders" / "chosen.mp4").string());
    // The animation dialog, two file dialogs and the message about the new extension make four.
    ASSERT_EQ(answers.titles().size(), 4u);
    EXPECT_EQ(answers.titles().back(), "Information");
}

// ---------------------------------------------------------------------------------------------------------

class Batch : public Dialogs {
protected:
    // The batch dialog has three keys, again matched by position. The chosen scenes have none,
    // because they stay out of the map.
    void bindBatch(BatchDialog& dialog) {
        dialog.setParmBinds("batch_resolution", "batch_quality", "batch_image_type");
    }
};

TEST_F(Batch, TheSelectionShownIsTheOneGiven) {
    kt::parameter_map_t stored;
    stored["batch_image_type"] = 3;
    // The scene names and the selected rows are passed in directly, so this dialog does not take
    // its list from the host.
    BatchDialog dialog(nullptr, stored, m_host.scenes, {0, 2}, m_host);
    bindBatch(dialog);
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog*) {
        EXPECT_EQ(dialog.GetTitle(), "Batch Rendering");
        EXPECT_EQ(dialog.m_sceneList->GetItemCount(), 4u);
        EXPECT_EQ(dialog.m_sceneList->GetColumn(0)->GetTitle(), "Scenes");
        EXPECT_EQ(dialog.m_sceneList->GetTextValue(3, 0), wxString::FromUTF8("Île"));
        EXPECT_EQ(dialog.m_imageTypeChoice->GetCount(), 4u);
        // The image type is stored as an index, and 3 is the last of the four entries.
        EXPECT_EQ(dialog.m_imageTypeChoice->GetStringSelection(), "TIFF (.tiff)");
        EXPECT_FALSE(dialog.m_rows.m_resolutionLabel->IsShown());
        shoot(&dialog, "batch-dialog");
        return wxID_OK;
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.selectedPages(), (std::vector<int>{0, 2}));
    EXPECT_EQ(value<int>(dialog.getParameters(), "batch_image_type"), 3);
    // As in the animation dialog, a map without a size gains the view's, and a quality that was
    // not chosen is written as -1.
    const Size size = value<Size>(dialog.getParameters(), "batch_resolution");
    EXPECT_EQ(size[0], 812);
    EXPECT_EQ(size[1], 604);
    EXPECT_EQ(value<int>(dialog.getParameters(), "batch_quality"), -1);
    // The dialog keeps the selection out of the map: the caller stores it.
    EXPECT_FALSE(kt::has_param("batch_scenes", dialog.getParameters()));
}

TEST_F(Batch, ScenesAreChosenByClickingTheirRows) {
    // Four scenes give rows 0 to 3, so -1 and 7 lie just outside on either side and must be passed
    // over.
    BatchDialog dialog(nullptr, kt::parameter_map_t(), m_host.scenes, {-1, 7}, m_host);
    bindBatch(dialog);
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog*) {
        // Indices that name no row select nothing.
        EXPECT_TRUE(dialog.selectedPages().empty());
        dialog.Show();
        guitest::waitShown(&dialog);
        wxDataViewListCtrl* list = dialog.m_sceneList;
        // The row has a place on the screen only after the dialog has been shown, so its rectangle
        // is fetched here and checked before the click.
        const wxRect row = list->GetItemRect(list->RowToItem(1));
        EXPECT_FALSE(row.IsEmpty());
        // The click goes to the inner window of the list, which holds the rows. It lands ten
        // pixels in from the left, halfway down the row.
        guitest::click(list->GetMainWindow(), row.GetPosition() + wxPoint(10, row.height / 2));
        EXPECT_EQ(dialog.selectedPages(), std::vector<int>{1});
        guitest::capture(&dialog, "batch-dialog-chosen");
        dialog.Hide();
        dialog.m_imageTypeChoice->SetSelection(1);
        return wxID_OK;
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The selection can still be read after the dialog has closed.
    EXPECT_EQ(dialog.selectedPages(), std::vector<int>{1});
    EXPECT_EQ(value<int>(dialog.getParameters(), "batch_image_type"), 1);
}

TEST_F(Batch, AnImageTypeItDoesNotKnowShowsTheFirst) {
    // A missing type, an index below or above the four entries and a text all show the first
    // entry. The index 2 is kept, which shows that valid values are not reset.
    const struct {
        boost::any stored;
        const char* shown;
        int written;
    } types[] = {{boost::any(), "Bitmap (.bmp)", 0},
                 {2, "PNG (.png)", 2},
                 {9, "Bitmap (.bmp)", 0},
                 {-1, "Bitmap (.bmp)", 0},
                 {std::string("x"), "Bitmap (.bmp)", 0}};
    for (const auto& type : types) {
        kt::parameter_map_t stored;
        if (!type.stored.empty()) stored["batch_image_type"] = type.stored;
        // No scenes and no selection are accepted as well, and the selection read back below is
        // then empty.
        BatchDialog dialog(nullptr, stored, {}, {}, m_host);
        bindBatch(dialog);
        guitest::DialogAnswers answers;
        answers.answer([&](wxDialog*) {
            EXPECT_EQ(dialog.m_imageTypeChoice->GetStringSelection(), type.shown);
            return wxID_CANCEL;
        });
        // Cancel writes the fields back as well.
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        // An unknown type is not merely shown as the first entry: 0 also replaces it in the map,
        // even though the dialog was cancelled.
        EXPECT_EQ(value<int>(dialog.getParameters(), "batch_image_type"), type.written);
        EXPECT_TRUE(dialog.selectedPages().empty());
    }
}

} // namespace
