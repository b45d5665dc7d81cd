/*
 * Checks the Windows side of host::platform in a simulated Win32: finding the module's folder,
 * handing its instance to the library, the life of the idle hook, and control of the host's
 * windows. The calls follow the order of a real run, beforeUserInterface(), afterUserInterface(),
 * then beforeUserInterfaceExit(), though a test makes just those it needs.
 */
#include "host/Platform.h"

#include "hostsim/win32/Simulation.h"
#include "platform/windows/HostWindows.h"

#include "ConsoleApp.h"

#include <gtest/gtest.h>

namespace {

const wchar_t kModulePath[] =
    L"C:\\Users\\Anné\\AppData\\Roaming\\SketchUp\\Plugins\\Limnex\\LimnexEx_2019_win_x64_3_1_1.so";

// Does nothing; its address stands for this program's code when SetUp() gives that code a module
// path.
void anyCodeOfThisProgram() {}

class WindowsStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32sim::reset();
        win32sim::placeModule(reinterpret_cast<const void*>(&anyCodeOfThisProgram), kModulePath);
    }
    // Removes the idle hook even if a test stopped early. It also runs when no hook was installed
    // or when the test has already shut down, so the call has to tolerate both.
    void TearDown() override { host::platform::beforeUserInterfaceExit(); }
};

TEST_F(WindowsStartupTest, FindsTheModuleFolderFromItsOwnCode) {
    EXPECT_EQ(host::platform::moduleFolder(),
              u8"C:\\Users\\Anné\\AppData\\Roaming\\SketchUp\\Plugins\\Limnex");

    // Drops the path placed in SetUp(), so the lookup of the module's file name finds nothing.
    win32sim::reset();
    EXPECT_EQ(host::platform::moduleFolder(), "") << "a module without a file name gives no folder";
}

TEST_F(WindowsStartupTest, GivesTheLibraryTheModulesOwnInstance) {
    ASSERT_EQ(win32sim::wxInstance(), nullptr);
    host::platform::beforeUserInterface();
    // The handle's value is unknown to the test, so it is judged by the file path it leads to.
    WCHAR name[260] = {};
    ASSERT_GT(GetModuleFileNameW(win32sim::wxInstance(), name, 260), 0u);
    EXPECT_EQ(std::wstring(name), kModulePath);
}

TEST_F(WindowsStartupTest, TheIdleHookLivesFromStartUpToShutdown) {
    ConsoleApp app;
    ASSERT_TRUE(app.started);
    host::platform::afterUserInterface();
    EXPECT_EQ(win32sim::hookCount(WH_FOREGROUNDIDLE), 1u);

    int processed = 0;
    wxTheApp->CallAfter([&] { ++processed; });
    win32sim::goIdle();
    EXPECT_EQ(processed, 1);

    host::platform::beforeUserInterfaceExit();
    EXPECT_EQ(win32sim::hookCount(WH_FOREGROUNDIDLE), 0u);
    // Queued but not run: the count stays at 1 because the idle call no longer triggers a yield.
    wxTheApp->CallAfter([&] { ++processed; });
    win32sim::goIdle();
    EXPECT_EQ(processed, 1) << "no hook call reaches the library after shutdown";
}

TEST_F(WindowsStartupTest, ControlsTheHostsWindowsAndNamesThePlatform) {
    HWND host = win32sim::addWindow(L"House.skp - SketchUp");
    host::platform::WindowControl control = host::platform::hostWindowControl();
    ASSERT_NE(control, nullptr);
    // The argument is the state wanted: false disables the windows, true enables them.
    control(false);
    EXPECT_FALSE(win32sim::isWindowEnabled(host));
    control(true);
    EXPECT_TRUE(win32sim::isWindowEnabled(host));

    EXPECT_STREQ(host::platform::telemetryName(), "Win");
}

} // namespace
