/*
 * Calls the loader's entry function against a simulated Win32 and checks which module it starts,
 * which DLL search folder that module sees, and what a user is told when the start fails. A test
 * places the loader at a path, installs the module and its libraries beside it or leaves some out,
 * and then calls the entry. The outcome is read from entryCalls, the recorded message boxes and
 * the search folder left behind. All of this is global, so SetUp() clears it, and tests with
 * several cases call SetUp() again for each one.
 */
#include "hostsim/win32/Simulation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

extern "C" void Init_LimnexExLoader_2019_win_x64_3_1_1();

namespace {

const std::wstring kFolder = L"C:\\Users\\Anné\\AppData\\Roaming\\SketchUp\\SketchUp 2019\\Plugins\\Limnex";
const std::vector<std::wstring> kVideoLibraries = {L"avcodec-58.dll", L"avformat-58.dll", L"avutil-56.dll",
                                                   L"swscale-5.dll"};
// The export looked up in the module: "Init_" followed by the module's file name without its
// ending.
const char* const kEntry = "Init_LimnexEx_2019_win_x64_3_1_1";

// The DLL search folder each call of the module's entry saw.
std::vector<std::optional<std::wstring>> entryCalls;
// Records the folder during the call, because the loader puts the earlier search folder back
// before it returns and a later look would miss it.
void moduleEntry() {
    entryCalls.push_back(win32sim::dllDirectory());
}

// Joined with a forward slash, unlike the paths in install(), because the error message quotes the
// path in this form and is compared character by character.
std::wstring modulePath(const std::wstring& folder) {
    return folder + L"/LimnexEx_2019_win_x64_3_1_1.so";
}

class WindowsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32sim::reset();
        entryCalls.clear();
        placeLoader(kFolder);
    }

    static void placeLoader(const std::wstring& folder) {
        // Ties the address of the loader's own function to a file path, which is how the loader
        // comes to find the folder it lies in.
        win32sim::placeModule(reinterpret_cast<const void*>(&Init_LimnexExLoader_2019_win_x64_3_1_1),
                              folder + L"\\LimnexExLoader_2019_win_x64_3_1_1.so");
    }
    // The module with its entry and its imports, in the folder given; the video libraries in its "x64".
    static void install(const std::wstring& folder, bool withEntry = true, bool withLibraries = true) {
        // Without the entry the module still loads, but its export table is empty. Without the
        // libraries its imports cannot be resolved, so the load itself fails.
        std::map<std::string, FARPROC> exports;
        if (withEntry) exports[kEntry] = reinterpret_cast<FARPROC>(&moduleEntry);
        win32sim::addModuleFile(folder + L"\\LimnexEx_2019_win_x64_3_1_1.so", exports, kVideoLibraries);
        if (withLibraries)
            for (const std::wstring& library : kVideoLibraries)
                win32sim::addModuleFile(folder + L"\\x64\\" + library);
    }
    static void expectOneError(const std::wstring& text) {
        // A failed ASSERT leaves just this helper, which is enough to keep the next line from
        // reading a box that does not exist.
        ASSERT_EQ(win32sim::messageBoxes().size(), 1u);
        const win32sim::MessageBox& box = win32sim::messageBoxes()[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, L"Error");
        EXPECT_EQ(box.type, UINT(MB_OK));
        EXPECT_EQ(box.owner, nullptr);
    }
};

TEST_F(WindowsLoaderTest, StartsTheModuleWithItsLibraryFolderAsTheSearchFolder) {
    install(kFolder);
    Init_LimnexExLoader_2019_win_x64_3_1_1();

    ASSERT_EQ(entryCalls.size(), 1u);
    EXPECT_EQ(entryCalls[0], kFolder + L"/x64");
    EXPECT_TRUE(win32sim::messageBoxes().empty());
    EXPECT_EQ(win32sim::dllDirectory(), std::nullopt) << "the default search order is back";
}

// The three flags say what is present; each case takes away one thing and expects the message for
// it.
struct FailureCase {
    const char* name;
    bool module;
    bool entry;
    bool libraries;
    std::wstring message;
};

TEST_F(WindowsLoaderTest, ExplainsEachFailedStartInAMessageBox) {
    // With all video libraries absent, the message names avcodec-58.dll, the first in the module's
    // import list.
    const std::vector<FailureCase> cases = {
        {"module missing", false, true, true,
         L"Failed to load the extension, dll not loaded(126): " + modulePath(kFolder)},
        {"library folder missing", true, true, false,
         L"Failed to load the extension, dll not found: avcodec-58.dll\n"
         L"Please make sure you have the latest Windows updates installed"},
        {"entry missing", true, false, true,
         L"Failed to init extension, please make sure you have the latest version installed."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so a fresh start is made by hand; otherwise the
        // boxes would pile up and expectOneError() would fail from the second case on.
        SetUp();
        if (c.module) install(kFolder, c.entry, c.libraries);
        Init_LimnexExLoader_2019_win_x64_3_1_1();
        expectOneError(c.message);
        EXPECT_TRUE(entryCalls.empty());
        EXPECT_EQ(win32sim::dllDirectory(), std::nullopt);
    }
}

TEST_F(WindowsLoaderTest, ShowsNothingWithoutTheSystemsFailureData) {
    // Nothing is installed, so the load fails as in the case "module missing", but here without a
    // message. The search folder still has to be restored.
    win32sim::setFailureDataExported(false);
    Init_LimnexExLoader_2019_win_x64_3_1_1();
    EXPECT_TRUE(win32sim::messageBoxes().empty());
    EXPECT_EQ(win32sim::dllDirectory(), std::nullopt);
}

TEST_F(WindowsLoaderTest, GivesTheHostItsSearchFolderBack) {
    // The 1200-character folder exceeds a 260-character path buffer, so saving it in one of that
    // size would bring back a shortened folder.
    const std::vector<std::wstring> before = {L"D:\\Host\\bin", L"", std::wstring(1200, L'd')};
    for (const std::wstring& folder : before) {
        // Success and failure leave the loader by different ways, and both have to restore the
        // folder.
        for (bool installed : {true, false}) {
            SCOPED_TRACE(std::to_string(folder.size()) + (installed ? " started" : " failed"));
            SetUp();
            if (installed) install(kFolder);
            // Has to follow SetUp(), whose reset would wipe the folder again.
            SetDllDirectoryW(folder.c_str());
            // An empty folder reads back as none set, so it comes back as the default order.
            std::optional<std::wstring> expected;
            if (!folder.empty()) expected = folder;

            Init_LimnexExLoader_2019_win_x64_3_1_1();
            EXPECT_EQ(win32sim::dllDirectory(), expected);
            EXPECT_EQ(entryCalls.size(), installed ? 1u : 0u);
        }
    }
}

TEST_F(WindowsLoaderTest, APathTooLongForTheNameBufferIsNotFound) {
    // The 260-character buffer cuts the loader's own path inside the second folder name.
    std::wstring first = L"C:\\" + std::wstring(150, L'a');
    // The first folder has 153 characters, so a cut at 260 falls among the b's. Taking off
    // everything after the last backslash then leaves the first folder, which holds no module.
    std::wstring folder = first + L"\\" + std::wstring(150, L'b') + L"\\Limnex";
    placeLoader(folder);
    // The module is complete at its real place, so the failure comes from the shortened path
    // alone.
    install(folder);

    Init_LimnexExLoader_2019_win_x64_3_1_1();
    expectOneError(L"Failed to load the extension, dll not loaded(126): " + modulePath(first));
    EXPECT_TRUE(entryCalls.empty());
}

TEST_F(WindowsLoaderTest, EveryStartFindsItsFolderAnew) {
    // Fails because nothing is installed in kFolder yet. The second start succeeds from another
    // folder, which it could not do if the first had kept its path.
    Init_LimnexExLoader_2019_win_x64_3_1_1();
    ASSERT_EQ(win32sim::messageBoxes().size(), 1u);

    const std::wstring moved = L"E:\\Portable\\Limnex";
    placeLoader(moved);
    install(moved);
    Init_LimnexExLoader_2019_win_x64_3_1_1();
    ASSERT_EQ(entryCalls.size(), 1u);
    EXPECT_EQ(entryCalls[0], moved + L"/x64");
}

} // namespace
