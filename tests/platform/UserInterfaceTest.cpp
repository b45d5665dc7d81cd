// The user-interface library's side of the Windows code's calls into it. The Windows code itself runs
// under Wine (tests/windows), where no build of the library exists; its yield is checked here, on the
// library's Linux port, which yields as its Windows port does.
#include "platform/windows/UserInterface.h"

#include "ConsoleApp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(UserInterfaceYield, ProcessesTheLibrarysPendingEvents) {
    ConsoleApp app;
    ASSERT_TRUE(app.started);
    int processed = 0;
    app->CallAfter([&] { ++processed; });
    win::yieldUserInterface();
    EXPECT_EQ(processed, 1);
    win::yieldUserInterface();
    EXPECT_EQ(processed, 1);
}

TEST(UserInterfaceYield, DoesNothingWithoutAnApplicationObject) {
    ASSERT_EQ(wxAppConsole::GetInstance(), nullptr);
    win::yieldUserInterface();
    win::setUserInterfaceInstance(nullptr);
}

TEST(UserInterfaceYield, AFailingHandlerLeavesTheYieldForTheHooksGuard) {
    ConsoleApp app;
    ASSERT_TRUE(app.started);
    app->CallAfter([] { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(win::yieldUserInterface(), std::runtime_error);

    // The library keeps working after the failure.
    bool processed = false;
    app->CallAfter([&] { processed = true; });
    win::yieldUserInterface();
    EXPECT_TRUE(processed);
}

} // namespace
