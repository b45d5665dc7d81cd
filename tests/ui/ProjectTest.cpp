// The window's project, preset, image and resolution commands, driven through their command events with
// the file, message and preset dialogs answered by a dialog hook.
#include "UiTestSupport.h"

#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "engine/InstalledImages.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "layers/filters/LayerInvert.h"
#include "resources/presets/PresetBook.h"
#include "ui/PresetDialog.h"
#include "ui/ProjectFiles.h"
#include "ui/ResolutionDialog.h"
#include "widgets/OrvGraphicLayout.h"

#include "GuiTest.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using guitest::pump;
using limnex::LayerStack;

namespace {

// The path is fixed at compile time through a macro. The fixture gives it to each owner as its
// folder, and the shipped presets and icons are read from below it; files made by a test go into
// the scratch folder instead.
const fs::path kExtension = LIMNEX_EXTENSION_DIR;
const fs::path kPresets = kExtension / "presets";
// The toolkit's file dialogs have no title; the hook sees them as this.
const char* const kFileDialog = "";

// Reads in binary so that no byte is translated. A file that can't be opened gives an empty
// string, not an error, so a comparison with non-empty content also proves that the file exists.
// Don't call it on a FIFO: opening one for reading waits for a writer.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is closed on return, so a chmod, a load or a size
// comparison straight after the call sees the complete content.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file.string(), std::ios::binary);
    out << bytes;
}

// Turns a stack into the bytes its own save writes, so two stacks can be compared as a whole. The
// tests take it before a command and again after it: equal strings mean that nothing that is saved
// has changed.
std::string streamOf(const LayerStack& stack) {
    std::ostringstream out;
    stack.save(out);
    return out.str();
}

// Lists names without their folder, subfolders included. Comparing the whole list, not just
// looking for one name, is what exposes a leftover temporary file. The folder has to exist,
// because the iterator throws otherwise.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is read in no defined order, so the names are sorted before they are compared
    // with a literal list. The order is by byte value, which puts capitals first: "house.LMX"
    // comes before "house.lmx".
    std::sort(names.begin(), names.end());
    return names;
}

// Answers a file dialog with a path and, when given, a filter.
guitest::DialogAnswers::Answer choose(const fs::path& path, int filter = -1) {
    // Path and filter are captured by value because the answer runs later, inside a command, when
    // the caller's temporary path is gone. A dialog of another kind, or a file dialog with another
    // prompt, gets wxID_ABORT, so the command doesn't go on with a wrong dialog.
    return [path, filter](wxDialog* dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files || files->GetMessage() != "Select a file") return int(wxID_ABORT);
        files->SetPath(wxString::FromUTF8(path.string()));
        // With -1 the filter the dialog opened with stays selected, which is how the project tests
        // use it. The image tests pass an index into the image wildcard: 0 is BMP, 1 JPG, 2 PNG
        // and 3 TIFF.
        if (filter >= 0) files->SetFilterIndex(filter);
        return int(wxID_OK);
    };
}

// Notes the message box's text and answers it.
guitest::DialogAnswers::Answer message(std::string& text, int answer = wxID_OK) {
    // The string is captured by reference, so it must outlive the answer's use. It is written only
    // when the dialog really is a message dialog; otherwise it keeps its old value, and the
    // caller's check of the text fails.
    return [&text, answer](wxDialog* dialog) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            text = std::string(box->GetMessage().utf8_str());
        return answer;
    };
}

// Gives each test its own owner, view, stack, processor, window and scratch folder. A test queues
// dialog answers, sends a command to the window, then looks at the effects in the stack, in the
// owner's settings and logs, and on disk. Since the window is handed an empty stack, each test
// starts with the preset Pencil 1 loaded.
class ProjectTest : public ::testing::Test {
protected:
    // Runs once for the suite, because these registrations are shared by the process and not owned
    // by a window. Layer types must be known before a stack can be loaded from a preset. The JPEG
    // lookup skips the handler set-up when the image handlers are already there.
    static void SetUpTestSuite() {
        limnex::LayerInfo::init();
        limnex::presets::registerPresetLayers();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxInitAllImageHandlers();
        // As the extension does at start-up, before any window exists.
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(wxString::FromUTF8((kExtension / "icons").string()));
    }
    // The order matters. The owner's folder is set before the window exists, since the default
    // preset is loaded from it, and the view is in place before the stack arrives. setLayerStack
    // is the call that fills the empty stack with Pencil 1.
    void SetUp() override {
        owner.folder = kExtension.string();
        folder = m_scratch.dir();
        limnex::setHostView(view);
        frame = new limnex::LayerStackFrame(nullptr, &owner);
        frame->setLayerProcessor(processor);
        frame->setLayerStack(stack);
        frame->Show(true);
        pump();
    }
    // wxWidgets defers the deletion of a top-level window, so the events are pumped while the
    // owner and the view it uses still exist. The host view and the model folder lookup are
    // global; clearing them keeps one test's values out of the next.
    void TearDown() override {
        frame->Destroy();
        pump();
        limnex::setHostView(nullptr);
        limnex::setModelFolderLookup(nullptr);
        chmod(folder.string().c_str(), 0755);
    }
    // ProcessEvent runs the handler before it returns, including any modal dialog the handler
    // opens. The answers therefore have to be queued before this call. The pump afterwards lets
    // events that the command posted take effect before the checks.
    void command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        pump();
    }
    // The event starts at the button itself, as a real click does. Being a command event, it
    // travels up to the parent windows if the button doesn't handle it, so the window's handler is
    // reached along the usual route.
    void pressPresetButton() {
        wxCommandEvent event(wxEVT_BUTTON, frame->m_presetButton->GetId());
        event.SetEventObject(frame->m_presetButton);
        frame->m_presetButton->GetEventHandler()->ProcessEvent(event);
        pump();
    }
    std::string label() const { return std::string(frame->m_presetButton->GetLabel().utf8_str()); }
    // Runs the processor over the view until its picture is complete.
    void renderPicture() {
        // The picture comes from a separate stack holding one invert layer, so the preset in the
        // window's own stack is neither rendered nor changed. Set the view's width and height
        // before calling this, because the callers expect the picture to have that size.
        auto source = boost::make_shared<LayerStack>();
        source->appendLayer(limnex::LayerInvert::kType);
        picturer = boost::make_shared<limnex::LayerProcessor>(source);
        ASSERT_TRUE(picturer->updateGLResolution());
        picturer->start(kt::parameter_map_t());
        // The work is done in steps. The limit of 100 turns a render that never finishes into a
        // failed check below, not a test that hangs.
        for (int i = 0; i < 100 && picturer->getState() != limnex::LayerProcessor::Done; ++i)
            picturer->doWork();
        ASSERT_EQ(picturer->getState(), limnex::LayerProcessor::Done);
        ASSERT_TRUE(picturer->getImage());
        frame->setLayerProcessor(picturer);
    }

    // Declaration order counts here: the processor is built from the stack, so the stack must be
    // declared first. The owner comes first of all and is thus destroyed last.
    uitest::Owner owner;
    boost::shared_ptr<uitest::View> view = boost::make_shared<uitest::View>(1000, 500);
    boost::shared_ptr<LayerStack> stack = boost::make_shared<LayerStack>();
    boost::shared_ptr<limnex::LayerProcessor> processor = boost::make_shared<limnex::LayerProcessor>(stack);
    boost::shared_ptr<limnex::LayerProcessor> picturer;
    // A plain pointer, because wxWidgets deletes the window itself after Destroy; a smart pointer
    // would delete it a second time.
    limnex::LayerStackFrame* frame = nullptr;
    limnex::test::ScratchFolder m_scratch{"ui-project"};
    fs::path folder;
};

// Builds the expected stack by loading the preset file directly and compares it with what the
// window put into the fixture's stack. Comparing the streams covers the layers and the parameters
// together, and the row count shows that the window was rebuilt to match.
TEST_F(ProjectTest, AFreshModelGetsPencil1OnceAndTheLabelSaysSo) {
    LayerStack installed;
    std::ifstream in((kPresets / "Pencil 1.lmx").string(), std::ios::binary);
    // Without these two checks a preset that is missing or empty could make the comparison below
    // meaningless.
    ASSERT_TRUE(installed.load(in));
    ASSERT_GT(installed.getLayerCount(), 0);
    kt::parameter_map_t parameters = installed.getParameters();
    // The window's copy of the preset doesn't keep this parameter, so the reference has to lose it
    // too before the streams can be equal. The check after the comparison states the same rule on
    // its own.
    parameters.erase("animation_file_name");
    installed.setParameters(parameters);
    EXPECT_EQ(streamOf(*stack), streamOf(installed));
    EXPECT_FALSE(kt::has_param("animation_file_name", stack->getParameters()));
    EXPECT_EQ(label(), "Change preset (Current: Pencil 1)");
    EXPECT_EQ(int(frame->getRows().size()), stack->getLayerCount());
    for (const auto& row : frame->getRows()) {
        EXPECT_TRUE(uitest::showsSomething(row.visibilityButton->GetBitmap())) << row.layerId;
        EXPECT_TRUE(uitest::showsSomething(row.icon->GetBitmap())) << row.layerId;
    }
    // The capture needs a window that is on screen and fully painted, so it waits for the window,
    // asks for a repaint and lets that settle first.
    guitest::waitShown(frame);
    frame->Refresh();
    guitest::settle();
    guitest::capture(frame, "window-with-pencil-1");

    // The next stack the window receives is left as it is, even empty.
    auto emptied = boost::make_shared<LayerStack>();
    // The stack is empty just like the first one, so only the fact that this window has had a
    // stack before can keep the preset away. Filling it again would undo a user's deliberate
    // removal of all layers.
    frame->setLayerStack(emptied);
    EXPECT_EQ(emptied->getLayerCount(), 0);
}

// A model whose stored stack could not be read keeps an empty stack: a preset in its place would be
// rendered, and saved, as if it were the model's own work.
TEST_F(ProjectTest, AModelWhoseStoredStackWasRefusedGetsNoDefaultPreset) {
    // The fixture's window already has its preset, so a second owner and window are needed. The
    // refusal is set before the stack is handed over, as that call is where the preset would be
    // loaded. The label names no current preset because none was applied.
    uitest::Owner refusing;
    refusing.folder = kExtension.string();
    refusing.refusedStack = true;
    auto fresh = boost::make_shared<LayerStack>();
    auto* window = new limnex::LayerStackFrame(nullptr, &refusing);
    window->setLayerStack(fresh);
    EXPECT_EQ(fresh->getLayerCount(), 0);
    EXPECT_EQ(std::string(window->m_presetButton->GetLabel().utf8_str()), "Change preset");
    window->Destroy();
    pump();
}

TEST_F(ProjectTest, TheRememberedDefaultPresetReplacesPencil1WhenItExists) {
    // Both rounds store a path and a name for the default preset. In the first the path is a
    // shipped file and its layers are expected. In the second it is "gone.lmx", which no one
    // creates in the scratch folder, so the layers expected are those of Pencil 1.
    for (const bool exists : {true, false}) {
        uitest::Owner other;
        other.folder = kExtension.string();
        other.m_settings["default_preset"] =
            (exists ? kPresets / "Watercolour.lmx" : folder / "gone.lmx").string();
        other.m_settings["default_preset_name"] = std::string("Watercolour");
        auto fresh = boost::make_shared<LayerStack>();
        auto* window = new limnex::LayerStackFrame(nullptr, &other);
        window->setLayerStack(fresh);
        LayerStack expected;
        std::ifstream in((kPresets / (exists ? "Watercolour.lmx" : "Pencil 1.lmx")).string(),
                         std::ios::binary);
        ASSERT_TRUE(expected.load(in));
        EXPECT_EQ(fresh->getLayerCount(), expected.getLayerCount()) << exists;
        EXPECT_EQ(std::string(window->m_presetButton->GetLabel().utf8_str()),
                  "Change preset (Current: Watercolour)");
        window->Destroy();
        pump();
    }
}

// Follows one stack through save, new and open with a single set of dialog answers, so the title
// list at the end covers all three commands in order. The snapshot taken first is compared with
// the file and later with the reopened stack, which checks writing and reading separately.
TEST_F(ProjectTest, SaveNewOpenReproducesTheStackStreamByteForByte) {
    const std::string before = streamOf(*stack);
    const fs::path project = folder / "house.lmx";
    guitest::DialogAnswers answers;
    answers.answer(choose(project));
    command(limnex::wxID_saveProject);
    EXPECT_EQ(bytesOf(project), before);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"house.lmx"}) << "no temporary file is left";
    EXPECT_EQ(owner.text("default_folder_project"), folder.string());

    // A recognisable value is put straight into the global parameters, past the window, to show
    // that New removes the layers but not these settings.
    stack->m_globalParameters["resolution_x"] = 1234;
    answers.answer(wxID_YES);
    command(limnex::wxID_newProject);
    EXPECT_EQ(stack->getLayerCount(), 0);
    EXPECT_TRUE(frame->getRows().empty());
    EXPECT_EQ(label(), "Change preset");
    int kept = 0;
    EXPECT_TRUE(kt::get_param("resolution_x", stack->getParameters(), kept) && kept == 1234)
        << "the project's settings stay";
    // Takes the test's own value out again. The comparison after opening then doesn't depend on
    // what opening does with a setting that the file lacks.
    stack->m_globalParameters.erase("resolution_x");

    answers.answer(choose(project));
    command(limnex::wxID_openProject);
    EXPECT_EQ(streamOf(*stack), before);
    EXPECT_EQ(int(frame->getRows().size()), stack->getLayerCount());
    // The middle title is the question New asks before it empties the stack. New leaves no log
    // entry, so the log holds just the save and the load, each with the file name and no folder.
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Warning", kFileDialog}));
    EXPECT_EQ(owner.logs, (std::vector<std::string>{"project_save:house.lmx", "project_load:house.lmx"}));
}

// Declines each of the three project commands in turn. A cancelled dialog doesn't store the folder
// either, unlike a save or load that was confirmed and then failed, where the chosen folder is
// remembered.
TEST_F(ProjectTest, NewProjectAnsweredNoAndCancelledDialogsChangeNothing) {
    const std::string before = streamOf(*stack);
    guitest::DialogAnswers answers;
    answers.answer(wxID_NO);
    command(limnex::wxID_newProject);
    answers.answer(wxID_CANCEL);
    command(limnex::wxID_openProject);
    answers.answer(wxID_CANCEL);
    command(limnex::wxID_saveProject);
    EXPECT_EQ(streamOf(*stack), before);
    EXPECT_EQ(label(), "Change preset (Current: Pencil 1)");
    EXPECT_FALSE(kt::has_param("default_folder_project", owner.m_settings));
    EXPECT_TRUE(owner.logs.empty());
}

// A refused project names the file and says why in the user's words, under a title that says it is a
// project; the stack and the preset button's label stay as they were.
TEST_F(ProjectTest, ADamagedProjectShowsErrorAndLeavesTheStackAsItWas) {
    const std::string good = bytesOf(kPresets / "Watercolour.lmx");
    // The damage below touches the bytes at index 0 and 7 and cuts the file in half, so the
    // original must be long enough for each of these to make sense.
    ASSERT_GT(good.size(), 16u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const char* const damaged = "The file is damaged or is not a Limnex project.";
    // XOR is used because it is sure to change the byte whatever it held: 0x00 becomes 0xFF in the
    // first copy, and only one bit flips in the second. Everything else in both copies stays
    // valid, so each refusal has a single cause.
    std::string newer = good, hugeCount = good;
    newer[0] = char(newer[0] ^ 0xFF);         // a version no reader knows
    hugeCount[7] = char(hugeCount[7] ^ 0x40); // the global map claims far more entries than follow
    // Each entry is written under a name ending in ".lmx", including the PNG picture, so the
    // content alone decides. The empty file and the unknown version have reasons of their own; the
    // other three share the general one.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), damaged},
        {"version", newer, "It was saved by a newer version of Limnex; update Limnex to open it."},
        {"count", hugeCount, damaged},
        {"empty", "", "The file is empty."},
        {"picture", bytesOf(kPresets / "Watercolour.png"), damaged}};
    const std::string labelBefore = label();
    ASSERT_EQ(labelBefore, "Change preset (Current: Pencil 1)");
    for (const Case& c : cases) {
        const std::string before = streamOf(*stack);
        const fs::path file = folder / (std::string(c.name) + ".lmx");
        writeBytes(file, c.bytes);
        // A new set of answers in each round starts the title list afresh, so the check sees only
        // this round's two dialogs.
        guitest::DialogAnswers answers;
        std::string text;
        answers.answer(choose(file));
        answers.answer(message(text));
        command(limnex::wxID_openProject);
        EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Error"})) << c.name;
        EXPECT_EQ(text, "Limnex: unable to load project.\n" + file.string() + "\n" + c.reason);
        EXPECT_EQ(label(), labelBefore) << c.name;
        EXPECT_EQ(streamOf(*stack), before) << c.name;
        EXPECT_EQ(int(frame->getRows().size()), stack->getLayerCount()) << c.name;
        EXPECT_EQ(bytesOf(file), c.bytes) << "the file is only read";
    }
    // One log entry for each refused file: five cases, five errors. The message box shows the
    // reworded reason and not the reader's text.
    EXPECT_EQ(owner.errors.size(), std::size(cases)) << "the reader's own words go to the log";
    frame->Refresh();
    guitest::settle();
    guitest::capture(frame, "window-after-refused-project");
}

// The chosen path lies in a folder that doesn't exist, so the write can't even begin. The listing
// then shows that the folder wasn't created on the way and that no temporary file was put beside
// the file already there.
TEST_F(ProjectTest, AProjectThatCannotBeWrittenIsReportedAndTheOldFileStays) {
    const fs::path project = folder / "kept.lmx";
    writeBytes(project, "old project");
    guitest::DialogAnswers answers;
    std::string text;
    answers.answer(choose(folder / "missing" / "new.lmx"));
    answers.answer(message(text));
    command(limnex::wxID_saveProject);
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Error"}));
    // rfind with position 0 can match only at the very start, so this reads as "starts with". The
    // rest of the text is left open here because the reason depends on the system.
    EXPECT_EQ(text.rfind("Unable to save the project.", 0), 0u) << text;
    EXPECT_TRUE(owner.logs.empty()) << "no save is reported as done";
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"kept.lmx"});
    // The folder is remembered once the dialog is confirmed, before it is known whether the write
    // succeeds.
    EXPECT_EQ(owner.text("default_folder_project"), (folder / "missing").string());
}

// A name longer than the file system keeps is refused with that reason, and nothing is left behind.
TEST_F(ProjectTest, AProjectNameTooLongForTheFileSystemSaysSo) {
    // 270 letters and the 4 characters of ".lmx" make 274 bytes, above the 255 that common Linux
    // file systems allow for one name. The name already ends in ".lmx", so nothing is added to it
    // and the message can quote exactly 274.
    const fs::path project = folder / (std::string(270, 'p') + ".lmx");
    ASSERT_EQ(project.filename().string().size(), 274u);
    guitest::DialogAnswers answers;
    std::string text;
    answers.answer(choose(project));
    answers.answer(message(text));
    command(limnex::wxID_saveProject);
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Error"}));
    EXPECT_EQ(text,
              "Unable to save the project.\nThe file name is too long: 274 bytes, where the folder takes at "
              "most 255.\n" +
                  project.string());
    EXPECT_TRUE(entriesOf(folder).empty());
}

TEST_F(ProjectTest, AProjectFileThatCannotBeOpenedIsReported) {
    const fs::path locked = folder / "locked.lmx";
    writeBytes(locked, bytesOf(kPresets / "Watercolour.lmx"));
    // Mode 0 takes away read permission even from the file's owner. The content is a valid preset,
    // so permission is the only thing that can stop it from loading.
    chmod(locked.string().c_str(), 0);
    struct Case {
        fs::path file;
        const char* reason;
    };
    std::vector<Case> cases{{folder, "It is a folder, not a file."},
                            {folder / "nowhere.lmx", "The file does not exist."}};
    // The superuser reads through permissions.
    if (geteuid() != 0)
        cases.push_back({locked, "The file cannot be read; you may not have permission to read it."});
    const std::string before = streamOf(*stack);
    for (const Case& c : cases) {
        guitest::DialogAnswers answers;
        std::string text;
        answers.answer(choose(c.file));
        answers.answer(message(text));
        command(limnex::wxID_openProject);
        EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Error"}));
        EXPECT_EQ(text, "Limnex: unable to load project.\n" + c.file.string() + "\n" + c.reason);
        EXPECT_EQ(streamOf(*stack), before);
        EXPECT_EQ(label(), "Change preset (Current: Pencil 1)");
    }
    // Holds for the last attempt, whichever case that was: both "nowhere.lmx" and "locked.lmx" lie
    // directly in the scratch folder.
    EXPECT_EQ(owner.text("default_folder_project"), folder.string());
}

TEST_F(ProjectTest, PickingAPresetLoadsItAndRemembersIt) {
    // Two settings that a preset must not leave behind. They are put in directly so that the
    // checks below can show them gone after the load.
    stack->m_globalParameters["resolution_use_viewport"] = false;
    stack->m_globalParameters["max_viewport_resolution"] = 3;
    guitest::DialogAnswers answers;
    std::vector<std::string> listed;
    // The answer acts as the user inside the open dialog: it copies the list for the checks that
    // follow and picks the preset by its name without extension. Looking it up keeps the test
    // independent of how many presets are shipped and of their order.
    answers.answer([&](wxDialog* dialog) {
        auto* presets = dynamic_cast<limnex::PresetDlg*>(dialog);
        if (!presets) return int(wxID_ABORT);
        listed = presets->presets();
        for (size_t i = 0; i < listed.size(); ++i)
            if (fs::path(listed[i]).stem() == "Watercolour") presets->pick(int(i));
        return int(wxID_OK);
    });
    pressPresetButton();
    ASSERT_FALSE(listed.empty());
    // No presets folder was stored, so the dialog shows the shipped one. Picking a preset there
    // doesn't store that folder, which the check on "presets_path" confirms further down.
    EXPECT_EQ(fs::path(listed.front()).parent_path(), kPresets);
    EXPECT_EQ(label(), "Change preset (Current: Watercolour)");
    EXPECT_EQ(owner.text("default_preset"), (kPresets / "Watercolour.lmx").string());
    EXPECT_EQ(owner.text("default_preset_name"), "Watercolour");
    EXPECT_FALSE(kt::has_param("presets_path", owner.m_settings));
    EXPECT_FALSE(kt::has_param("resolution_use_viewport", stack->getParameters()));
    EXPECT_FALSE(kt::has_param("max_viewport_resolution", stack->getParameters()));
    EXPECT_EQ(owner.logs, std::vector<std::string>{"preset_load:Watercolour.lmx"});
    LayerStack expected;
    std::ifstream in((kPresets / "Watercolour.lmx").string(), std::ios::binary);
    ASSERT_TRUE(expected.load(in));
    EXPECT_EQ(stack->getLayerCount(), expected.getLayerCount());
}

TEST_F(ProjectTest, ADamagedPresetIsReportedAndNotRemembered) {
    // Makes a presets folder with one entry, so index 0 is certain to be the broken one. The
    // preset is cut to its first 40 bytes, and the picture gets the same stem, as in the shipped
    // folder. Storing the path in the settings is what makes the dialog open there.
    const fs::path presets = folder / "presets";
    fs::create_directories(presets);
    writeBytes(presets / "Broken.lmx", bytesOf(kPresets / "Pen 1.lmx").substr(0, 40));
    fs::copy_file(kPresets / "Pen 1.png", presets / "Broken.png");
    owner.m_settings["presets_path"] = presets.string();
    const std::string before = streamOf(*stack);
    guitest::DialogAnswers answers;
    answers.answer([&](wxDialog* dialog) {
        // Casting to a reference throws when another dialog turns up, so the test can't quietly
        // pick from the wrong one.
        dynamic_cast<limnex::PresetDlg&>(*dialog).pick(0);
        return int(wxID_OK);
    });
    std::string text;
    answers.answer(message(text));
    pressPresetButton();
    // Only the last title is compared, as the one before it belongs to the preset dialog and isn't
    // the subject here.
    EXPECT_EQ(answers.titles().back(), "Error");
    EXPECT_EQ(text, "Limnex: unable to load preset.\n" + (presets / "Broken.lmx").string() +
                        "\nThe file is damaged or is not a Limnex preset.");
    EXPECT_EQ(streamOf(*stack), before);
    EXPECT_EQ(label(), "Change preset (Current: Pencil 1)") << "the preset in use is still the one named";
    EXPECT_FALSE(kt::has_param("default_preset", owner.m_settings));
    EXPECT_TRUE(owner.logs.empty());
}

TEST_F(ProjectTest, CancellingThePresetDialogAfterChangingItsFolderKeepsOnlyTheFolder) {
    const fs::path other = folder / "mine";
    fs::create_directories(other);
    guitest::DialogAnswers answers;
    // The two dialogs are nested. This answer presses the folder button, which opens the folder
    // dialog, and that takes the second answer before this one returns. The answers are queued in
    // the order the dialogs open, not the order they close.
    answers.answer([&](wxDialog* dialog) {
        auto& presets = dynamic_cast<limnex::PresetDlg&>(*dialog);
        wxCommandEvent browse(wxEVT_BUTTON, presets.m_folderButton->GetId());
        browse.SetEventObject(presets.m_folderButton);
        presets.m_folderButton->GetEventHandler()->ProcessEvent(browse);
        return int(wxID_CANCEL);
    });
    // Naming the base class in the call goes past the toolkit's own override and sets the stored
    // path directly, so the chosen folder is known without a real selection on screen.
    answers.answer([&](wxDialog* dialog) {
        // The toolkit's folder dialog tells the folder it was shown with only after it was shown.
        dynamic_cast<wxDirDialog&>(*dialog).wxDirDialogBase::SetPath(wxString::FromUTF8(other.string()));
        return int(wxID_OK);
    });
    pressPresetButton();
    EXPECT_EQ(owner.text("presets_path"), other.string());
    EXPECT_FALSE(kt::has_param("default_preset", owner.m_settings));
    EXPECT_EQ(label(), "Change preset (Current: Pencil 1)");
}

TEST_F(ProjectTest, TheCommandsWaitWhileAnythingRuns) {
    for (int id : {limnex::wxID_newProject, limnex::wxID_openProject, limnex::wxID_saveProject,
                   limnex::wxID_saveImage, limnex::wxID_resolution}) {
        // The processor is stopped first, so the owner's flag is the only thing that differs
        // between the two halves. Each command is asked twice: once with renderers busy, once
        // without.
        processor->stop();
        owner.busyRenderers = true;
        wxUpdateUIEvent busy(id);
        frame->GetEventHandler()->ProcessEvent(busy);
        EXPECT_FALSE(busy.GetEnabled()) << id;
        owner.busyRenderers = false;
        // A new update event counts as not enabled until a handler enables it. The busy half alone
        // would therefore pass with no handler at all; this half proves that one answers for the
        // command.
        wxUpdateUIEvent idle(id);
        frame->GetEventHandler()->ProcessEvent(idle);
        EXPECT_TRUE(idle.GetEnabled()) << id;
    }
}

TEST_F(ProjectTest, RemembersFoldersAndShortensPathsInsideTheModelFolder) {
    frame->setDefaultFolder("image", "/x/y");
    EXPECT_EQ(owner.text("default_folder_image"), "/x/y");
    // A stored folder may hold backslashes. They become forward slashes when it is read: "a\\b\\c"
    // in the source is a\b\c in the setting and comes back as a/b/c.
    owner.m_settings["default_folder_project"] = std::string("a\\b\\c");
    wxString remembered;
    frame->getDefaultFolder("project", remembered);
    EXPECT_EQ(remembered, "a/b/c");
    // The same variable is passed again on purpose: it still holds "a/b/c", so an empty result
    // shows that a kind with no stored folder clears it and doesn't leave the old value.
    frame->getDefaultFolder("other", remembered);
    EXPECT_EQ(remembered, "");

    std::string path = "/m/tex/wood.png";
    EXPECT_FALSE(frame->makePathModelRelative(path)) << "a model never saved has no folder";
    // The lookup stands for a saved model in "/m". It is global, which is why TearDown resets it.
    // With it, "/m/tex/wood.png" loses "/m/" and becomes "tex/wood.png".
    limnex::setModelFolderLookup([](fs::path& out) {
        out = "/m";
        return true;
    });
    EXPECT_TRUE(frame->makePathModelRelative(path));
    EXPECT_EQ(path, "tex/wood.png");
    // Starts with the characters "/m" but lies in another folder. A plain prefix test would accept
    // it and cut the path wrongly, so the match has to end at a separator. On refusal the path is
    // left as it was.
    path = "/mx/y.png";
    EXPECT_FALSE(frame->makePathModelRelative(path));
    EXPECT_EQ(path, "/mx/y.png");
}

TEST_F(ProjectTest, TheSavedPictureIsTheProcessorsImageUpright) {
    view->width = 120;
    view->height = 80;
    renderPicture();
    const limnex::Image& image = *picturer->getImage();
    // A subfolder is used so that the remembered image folder can be told apart from the scratch
    // folder itself.
    const fs::path shot = folder / "x" / "shot.png";
    fs::create_directories(shot.parent_path());
    guitest::DialogAnswers answers;
    answers.answer(choose(shot, 2));
    command(limnex::wxID_saveImage);
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(shot.string()), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(saved.GetWidth(), image.width);
    ASSERT_EQ(saved.GetHeight(), image.height);
    int differences = 0;
    // The two buffers differ in row order and in pixel size: wxImage packs three bytes per pixel,
    // while the image uses its own channel count. For 120 x 80 with four channels, the byte for x
    // 1, y 0, c 2 is 5 in the saved data and (79 * 120 + 1) * 4 + 2 = 37926 in the image.
    // Differences are counted, so a mismatch gives one failure and not thousands.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The image's first row is the bottom of the picture.
                const unsigned char expected =
                    image.data[(size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) *
                                   size_t(image.channels) +
                               size_t(c)];
                differences +=
                    saved.GetData()[(size_t(y) * size_t(image.width) + size_t(x)) * 3 + size_t(c)] !=
                    expected;
            }
    EXPECT_EQ(differences, 0);
    // A picture with equal top and bottom rows could pass the comparison even if it were saved
    // upside down.
    EXPECT_NE(saved.GetGreen(0, 0), saved.GetGreen(0, image.height - 1))
        << "the rows differ, so a flip would show";
    EXPECT_EQ(owner.logs, std::vector<std::string>{"image_save:shot.png"});
    EXPECT_EQ(owner.text("default_image_extension"), "png");
    EXPECT_EQ(owner.text("default_folder_image"), shot.parent_path().string());
}

TEST_F(ProjectTest, JpegBmpAndTiffOpenInAnotherReaderAtTheProcessorsSize) {
    view->width = 150;
    view->height = 70;
    renderPicture();
    const char* const names[] = {"shot.bmp", "shot.jpg", "shot.tiff"};
    const char* const formats[] = {"BMP", "JPEG", "TIFF"};
    for (int i = 0; i < 3; ++i) {
        const fs::path file = folder / names[i];
        guitest::DialogAnswers answers;
        // The names skip PNG, which sits at index 2 of the filters, so the loop's 0, 1, 2 become
        // 0, 1, 3.
        answers.answer(choose(file, i == 2 ? 3 : i));
        command(limnex::wxID_saveImage);
        ASSERT_TRUE(fs::exists(file)) << names[i];
        // An outside program reads the file, so an error shared by this program's writer and
        // reader can't hide. Its error output is joined to the normal output and appears in the
        // failure text. This variable hides the fixture's method of the same name from here to the
        // end of the loop, so the save has to come first.
        const std::string command = "identify -format '%w %h %m' '" + file.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        // The buffer starts zeroed and the read leaves the last byte alone, so it is always a
        // terminated string when the check prints it.
        char buffer[256] = {};
        const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        // ImageMagick names the BMP version it found (BMP3).
        EXPECT_EQ(std::string(buffer, n).rfind(std::string("150 70 ") + formats[i], 0), 0u) << buffer;
    }
    EXPECT_EQ(owner.text("default_image_extension"), "tiff");
}

TEST_F(ProjectTest, SavingIntoAnUnwritableFolderIsReportedAndLeavesNoFile) {
    view->width = 64;
    view->height = 64;
    renderPicture();
    // The kernel refuses new files in this folder even to the superuser, so at least one target
    // fails for every user.
    std::vector<fs::path> targets{"/proc/self/shot.png"};
    const fs::path locked = folder / "locked";
    fs::create_directories(locked);
    chmod(locked.string().c_str(), 0555);
    // The superuser writes through folder permissions; there only the kernel's own folder refuses.
    if (geteuid() != 0) targets.push_back(locked / "shot.png");
    for (const fs::path& target : targets) {
        // Taken for each target before its save, because /proc/self already has entries of its own
        // and the folder can't be expected to be empty.
        const std::vector<std::string> before = entriesOf(target.parent_path());
        guitest::DialogAnswers answers;
        std::string text;
        answers.answer(choose(target, 2));
        answers.answer(message(text));
        command(limnex::wxID_saveImage);
        EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Error"})) << target;
        EXPECT_EQ(text.rfind("Unable to save image.", 0), 0u) << text;
        EXPECT_EQ(entriesOf(target.parent_path()), before) << target;
        EXPECT_TRUE(owner.logs.empty());
        EXPECT_EQ(owner.text("default_folder_image"), target.parent_path().string());
    }
}

// A name typed without an image extension takes the chosen filter's; one with an image extension of its own
// keeps it, whatever its case.
TEST_F(ProjectTest, ANameWithoutAnExtensionTakesTheChosenFiltersExtension) {
    view->width = 90;
    view->height = 60;
    renderPicture();
    struct Case {
        const char* typed;
        int filter;
        const char* saved;
        const char* format;
    };
    // In "plan.v2" the part after the dot is no image extension, so ".png" is added and nothing is
    // cut off. "trailing." already ends in a dot and gets only "bmp". "kept.PNG" is typed with the
    // JPG filter chosen, yet its own extension decides both the name and the format.
    const Case cases[] = {{"shot", 1, "shot.jpg", "JPEG"},      {"shot", 3, "shot.tiff", "TIFF"},
                          {"plan.v2", 2, "plan.v2.png", "PNG"}, {"trailing.", 0, "trailing.bmp", "BMP"},
                          {"kept.PNG", 1, "kept.PNG", "PNG"},   {"other.jpeg", 2, "other.jpeg", "JPEG"}};
    for (const Case& c : cases) {
        guitest::DialogAnswers answers;
        answers.answer(choose(folder / c.typed, c.filter));
        command(limnex::wxID_saveImage);
        EXPECT_EQ(answers.titles(), std::vector<std::string>{kFileDialog}) << c.typed << ": no error";
        const fs::path file = folder / c.saved;
        ASSERT_TRUE(fs::exists(file)) << c.saved;
        const std::string command = "identify -format '%w %h %m' '" + file.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[256] = {};
        const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        EXPECT_EQ(std::string(buffer, n).rfind(std::string("90 60 ") + c.format, 0), 0u) << c.saved << buffer;
        EXPECT_EQ(owner.logs.back(), std::string("image_save:") + c.saved);
    }
    // Six cases, six files: no file was also written under the name as typed, such as "shot" or
    // "plan.v2".
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"kept.PNG", "other.jpeg", "plan.v2.png",
                                                           "shot.jpg", "shot.tiff", "trailing.bmp"}));
}

// The dialog asked about replacing only the name as typed; a completed name that exists is asked about.
TEST_F(ProjectTest, AProjectNameWithoutItsExtensionGetsLmxAndAnExistingFileIsAskedAbout) {
    const std::string before = streamOf(*stack);
    guitest::DialogAnswers answers;
    answers.answer(choose(folder / "house"));
    command(limnex::wxID_saveProject);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"house.lmx"});
    EXPECT_EQ(bytesOf(folder / "house.lmx"), before);
    EXPECT_EQ(owner.logs, std::vector<std::string>{"project_save:house.lmx"});

    // The extension is recognised whatever its case, so nothing is added. The result is a second
    // file beside "house.lmx", which needs a file system that tells upper from lower case.
    answers.answer(choose(folder / "house.LMX"));
    command(limnex::wxID_saveProject);
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"house.LMX", "house.lmx"})) << "its own case kept";

    // Different content is put in place first, so that afterwards the bytes tell whether the file
    // was kept or replaced.
    writeBytes(folder / "house.lmx", "older work");
    std::string question;
    // No file is called "house", so the file dialog had nothing to ask. Only after ".lmx" is added
    // does the name meet an existing file, and that is when the window's own question appears.
    answers.answer(choose(folder / "house"));
    answers.answer(message(question, wxID_NO));
    command(limnex::wxID_saveProject);
    EXPECT_EQ(question, (folder / "house.lmx").string() + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(bytesOf(folder / "house.lmx"), "older work") << "No keeps the file";

    answers.answer(choose(folder / "house"));
    answers.answer(wxID_YES);
    command(limnex::wxID_saveProject);
    EXPECT_EQ(bytesOf(folder / "house.lmx"), before);
    // Four saves: the first two meet no existing file and show one dialog each, the last two add
    // the question.
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, kFileDialog, kFileDialog, "Warning",
                                                          kFileDialog, "Warning"}));
}

// Saving over a file: a read-only one is reported and kept, a private one is replaced and stays private,
// and a FIFO is refused and stays.
TEST_F(ProjectTest, SavingOverAFileKeepsItsPermissionsAndRefusesReadOnlyFilesAndPipes) {
    view->width = 64;
    view->height = 64;
    renderPicture();
    struct Case {
        int command;
        const char* name;
        int filter;
        const char* failure;
    };
    // The same three situations are run for a project and for an image, so both kinds of save
    // follow one set of rules. Only the command, the filter and the first line of the message
    // differ.
    for (const Case& c : {Case{limnex::wxID_saveProject, "kept.lmx", -1, "Unable to save the project."},
                          Case{limnex::wxID_saveImage, "kept.png", 2, "Unable to save image."}}) {
        const fs::path target = folder / c.name;
        const std::string path = target.string();
        struct stat status;
        // Queues an answer for a message box in any case. If the save succeeds it stays unused,
        // and the returned titles show whether a box appeared; its text is then printed with the
        // failure.
        auto save = [&](std::string& text) {
            guitest::DialogAnswers answers;
            answers.answer(choose(target, c.filter));
            answers.answer(message(text));
            command(c.command);
            return answers.titles();
        };
        std::string text;
        writeBytes(target, "old");
        chmod(path.c_str(), 0444);
        EXPECT_EQ(save(text), (std::vector<std::string>{kFileDialog, "Error"})) << c.name;
        EXPECT_EQ(text, std::string(c.failure) + "\ncannot replace " + path + ": the file is read-only");
        EXPECT_EQ(bytesOf(target), "old");
        ASSERT_EQ(0, ::stat(path.c_str(), &status));
        // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
        EXPECT_EQ(status.st_mode & 07777, 0444u);

        // Mode 0600 differs from what a newly created file usually gets, so a replacement that
        // didn't copy the old permissions would show here by making a private file readable to
        // others.
        chmod(path.c_str(), 0600);
        text.clear();
        EXPECT_EQ(save(text), (std::vector<std::string>{kFileDialog})) << c.name << ": " << text;
        EXPECT_NE(bytesOf(target), "old");
        ASSERT_EQ(0, ::stat(path.c_str(), &status));
        EXPECT_EQ(status.st_mode & 07777, 0600u) << c.name;

        fs::remove(target);
        // Opening a FIFO for writing normally waits until someone reads from it, so a save that
        // simply opened it could hang. The refusal must therefore come from looking at the file
        // type beforehand.
        ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
        EXPECT_EQ(save(text), (std::vector<std::string>{kFileDialog, "Error"})) << c.name;
        EXPECT_EQ(text, std::string(c.failure) + "\ncannot replace " + path + ": it is not a regular file");
        // lstat looks at the name itself, so a link left in its place wouldn't pass for the FIFO.
        ASSERT_EQ(0, ::lstat(path.c_str(), &status));
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << c.name;
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{c.name}) << "a temporary file stayed";
        // The next round expects the folder to hold its own file and nothing else.
        fs::remove(target);
    }
}

TEST_F(ProjectTest, TheSaveDialogOpensWithTheRememberedTypeAndFolder) {
    struct Case {
        const char* stored;
        int filter;
    };
    // The stored extension must match a filter's exactly. "PNG" differs in case and "jpeg" isn't
    // the "jpg" of the filter, so both fall back to the first filter, BMP.
    const Case cases[] = {{"png", 2}, {"tiff", 3}, {"PNG", 0}, {"jpeg", 0}, {"", 0}};
    for (const Case& c : cases) {
        owner.m_settings["default_image_extension"] = std::string(c.stored);
        owner.m_settings["default_folder_image"] = folder.string();
        guitest::DialogAnswers answers;
        // Starts at a value no case expects, so the check fails if the dialog never opens and the
        // answer never runs.
        int filter = -1;
        wxString wildcard, directory;
        answers.answer([&](wxDialog* dialog) {
            auto& files = dynamic_cast<wxFileDialog&>(*dialog);
            filter = files.GetFilterIndex();
            wildcard = files.GetWildcard();
            directory = files.GetDirectory();
            return int(wxID_CANCEL);
        });
        command(limnex::wxID_saveImage);
        EXPECT_EQ(filter, c.filter) << c.stored;
        EXPECT_EQ(directory, wxString::FromUTF8(folder.string()));
        EXPECT_EQ(wildcard, "BMP files (*.bmp)|*.bmp|JPG files (*.jpg)|*.jpg|PNG files (*.png)|*.png|"
                            "TIFF files (*.tiff)|*.tiff");
        EXPECT_EQ(owner.text("default_image_extension"), c.stored) << "cancel changes nothing";
    }
}

TEST_F(ProjectTest, TheResolutionCommandChecksTheRangeAndStoresTheSize) {
    // A square view, so that the height the dialog derives equals the width typed.
    view->width = 1000;
    view->height = 1000;
    struct Case {
        const char* width;
        bool accepted;
        int height;
    };
    // 64 and 16000 are the limits, in either field.
    const Case cases[] = {{"1920", true, 1920},   {"63", false, 63},       {"64", true, 64},
                          {"16000", true, 16000}, {"16001", false, 16001}, {"200", false, 200}};
    for (const Case& c : cases) {
        const std::string before = streamOf(*stack);
        owner.logs.clear();
        const int refreshes = owner.refreshes;
        guitest::DialogAnswers answers;
        answers.answer([&](wxDialog* dialog) {
            auto& resolution = dynamic_cast<limnex::ResolutionDlg&>(*dialog);
            // With the view's size in use the typed numbers wouldn't count, so this is switched
            // off before the fields are filled.
            resolution.m_useViewport->SetValue(false);
            resolution.m_width->SetValue(c.width);
            // ChangeValue sends no text event, unlike SetValue in the line before. The dialog
            // therefore doesn't derive a new width from this height, and 200 x 16001 reaches the
            // check as it stands.
            if (std::string(c.width) == "200") resolution.m_height->ChangeValue("16001");
            return int(wxID_OK);
        });
        // Meant for the error box. In accepted rounds no second dialog opens and this answer stays
        // unused.
        answers.answer(wxID_OK);
        command(limnex::wxID_resolution);
        if (c.accepted) {
            int x = 0, y = 0;
            kt::get_param("resolution_x", stack->getParameters(), x);
            kt::get_param("resolution_y", stack->getParameters(), y);
            EXPECT_EQ(x, std::stoi(c.width));
            EXPECT_EQ(y, c.height) << c.width;
            EXPECT_TRUE(stack->isDirty());
            EXPECT_EQ(owner.refreshes, refreshes + 1);
            EXPECT_EQ(owner.logs, std::vector<std::string>{"set_resolution:" + std::string(c.width) + "x" +
                                                           std::to_string(c.height)});
            EXPECT_EQ(answers.titles(), std::vector<std::string>{"Resolution"});
        } else {
            EXPECT_EQ(answers.titles(), (std::vector<std::string>{"Resolution", "Error"})) << c.width;
            EXPECT_EQ(streamOf(*stack), before) << c.width;
            EXPECT_TRUE(owner.logs.empty());
        }
    }
    // The dialog is confirmed without touching a field, so the missing redraw comes from this
    // setting and not from a refused size.
    owner.m_settings["auto_update"] = false;
    const int refreshes = owner.refreshes;
    guitest::DialogAnswers answers;
    answers.answer(wxID_OK);
    command(limnex::wxID_resolution);
    EXPECT_EQ(owner.refreshes, refreshes) << "without auto update the view is not redrawn";
    answers.answer(wxID_CANCEL);
    // Taken after the confirmed run, so the comparison covers the cancelled dialog alone.
    const std::string before = streamOf(*stack);
    command(limnex::wxID_resolution);
    EXPECT_EQ(streamOf(*stack), before);
}

// A refused size says which side fails and why: the side typed, the side that follows from it through the
// view's proportions, or a field that holds no whole number.
TEST_F(ProjectTest, ARefusedResolutionSaysWhichSideAndWhy) {
    view->width = 1000;
    view->height = 750;
    const std::string range = "Resolution must be between 64 and 16000.\n";
    struct Case {
        const char* field;
        const char* typed;
        std::string text;
    };
    // The view is 4:3. A width of 64 is allowed but gives a height of 64 * 750 / 1000 = 48; a
    // height of 12001 gives a width of about 16001.3, shown as 16001. When the typed side itself
    // is out of range, it is the one named: 63 would also give too small a height, yet only the
    // width is mentioned.
    const Case cases[] = {
        {"width", "64",
         range +
             "The height would be 48 pixels: it follows from the width of 64 pixels and the proportions of "
             "the view (1000 x 750)."},
        {"width", "63", range + "The width, 63 pixels, is outside this range."},
        {"width", "99999999999", range + "The width, 99999999999 pixels, is outside this range."},
        {"height", "20000", range + "The height, 20000 pixels, is outside this range."},
        {"height", "12001",
         range + "The width would be 16001 pixels: it follows from the height of 12001 pixels and the "
                 "proportions "
                 "of the view (1000 x 750)."},
        {"width", "400abc", "The width \"400abc\" is not a whole number of pixels."},
        {"width", " 400", "The width \" 400\" is not a whole number of pixels."},
        {"height", "3e2", "The height \"3e2\" is not a whole number of pixels."},
        {"width", "", "The width \"\" is not a whole number of pixels."},
    };
    for (const Case& c : cases) {
        const std::string before = streamOf(*stack);
        guitest::DialogAnswers answers;
        std::string text;
        // Fills just one of the two fields and lets the text event derive the other, as typing
        // does. The field is chosen by name so that the same steps serve both directions.
        answers.answer([&](wxDialog* dialog) {
            auto& resolution = dynamic_cast<limnex::ResolutionDlg&>(*dialog);
            resolution.m_useViewport->SetValue(false);
            (std::string(c.field) == "width" ? resolution.m_width : resolution.m_height)->SetValue(c.typed);
            return int(wxID_OK);
        });
        answers.answer(message(text));
        command(limnex::wxID_resolution);
        EXPECT_EQ(answers.titles(), (std::vector<std::string>{"Resolution", "Error"})) << c.typed;
        // The whole text is compared, so 99999999999, which doesn't fit in 32 bits, must come back
        // digit for digit, and " 400" must keep its leading space inside the quotes.
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(streamOf(*stack), before) << c.typed;
    }
}

// Save image writes what the render API and the renderers would write for the same picture, with the busy
// cursor and the status text up while it does.
TEST_F(ProjectTest, SaveImageWritesTheRenderApisBytesAndShowsThatItIsSaving) {
    view->width = 120;
    view->height = 80;
    renderPicture();
    const limnex::Image& image = *picturer->getImage();
    const fs::path reference = folder / "reference.png", shot = folder / "shot.png";
    std::string error;
    // The reference is written directly from the same image, without the window. Any step the
    // command added on its own, such as another size or other compression settings, would change
    // the bytes.
    ASSERT_TRUE(limnex::writeImageFile(image, image.width, image.height, reference.string(), error)) << error;
    guitest::DialogAnswers answers;
    answers.answer(choose(shot, 2));
    command(limnex::wxID_saveImage);
    EXPECT_EQ(answers.titles(), std::vector<std::string>{kFileDialog});
    const std::string saved = bytesOf(shot), written = bytesOf(reference);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes; EXPECT_EQ would print
    // both binary files.
    EXPECT_TRUE(saved == written) << "Save image wrote " << saved.size() << " bytes, the writer "
                                  << written.size();
    const std::vector<std::pair<std::string, bool>> statuses{{"Saving image " + shot.string(), true},
                                                             {"Done", true}};
    EXPECT_EQ(owner.statuses, statuses);
    // The busy state is a counter of begin and end calls, so false here means that each begin had
    // its end.
    EXPECT_FALSE(wxIsBusy());
}

// A disk that fills while the picture is written (a per-file size limit): the message names the file the
// user chose and the reason, and nothing is left in the folder.
TEST_F(ProjectTest, ASaveImageOnAFullDiskNamesTheChosenFile) {
    view->width = 120;
    view->height = 80;
    renderPicture();
    const fs::path shot = folder / "shot.png";
    guitest::DialogAnswers answers;
    std::string text;
    answers.answer(choose(shot, 2));
    answers.answer(message(text));
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    // Passing the size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an ordinary error instead, the one whose text is "File too
    // large".
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // 100 bytes is less than this picture needs, so writing starts and then fails. Only the soft
    // limit is lowered: the hard limit stays, and an ordinary user may raise the soft one again
    // afterwards.
    limited.rlim_cur = 100;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    command(limnex::wxID_saveImage);
    // Both settings apply to the whole process, so they are put back before any check runs; output
    // that the test program writes to a file would otherwise meet the same limit.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(answers.titles(), (std::vector<std::string>{kFileDialog, "Error"}));
    // The message gives the path the user picked, not the name of a temporary file the writer may
    // have been filling when the limit was reached.
    EXPECT_EQ(text, "Unable to save image.\ncannot write " + shot.string() + ": File too large");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
}

} // namespace
