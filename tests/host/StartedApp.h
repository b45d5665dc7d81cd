#pragma once
// The user-interface library started in the test process as the host starts it, under the display that
// scripts/test provides, and cleaned up at the end of the process only when it did start.
#include "../base/TestDisplay.h"
#include "host/EmbeddedApp.h"

#include <gtest/gtest.h>

#include <wx/init.h>

inline bool& embeddedAppStarted() {
    static bool started = false;
    return started;
}

// Cleaning up a library that never started makes GTK fail hard (a trap), hiding why it did not start.
class EmbeddedAppCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        if (embeddedAppStarted()) wxEntryCleanup();
    }
};

inline const auto* const g_embeddedAppCleanup = ::testing::AddGlobalTestEnvironment(new EmbeddedAppCleanup);

inline ::testing::AssertionResult startEmbeddedAppOnce() {
    if (embeddedAppStarted()) return ::testing::AssertionSuccess();
    if (!openTestDisplay()) return ::testing::AssertionFailure() << "no display; run under xvfb-run";
    if (!host::startEmbeddedApp())
        return ::testing::AssertionFailure() << "the user-interface library did not start";
    embeddedAppStarted() = true;
    return ::testing::AssertionSuccess();
}
