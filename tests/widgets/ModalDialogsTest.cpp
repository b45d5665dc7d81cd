// The one counting place of the modal dialogs, with real dialogs in their real modal loops: each is
// counted while it is up, the host's windows are off around it, nested dialogs nest, and a dialog that
// another hook answers without showing it is never counted.
#include "widgets/ModalDialogs.h"
#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>

#include <functional>
#include <vector>

namespace {

using OrvaneWidgets::ModalDialogs;

class ModalDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModalDialogs::install([this](bool enable) { hostWindows.push_back(enable); });
    }
    void TearDown() override { ModalDialogs::uninstall(); }

    // Shows the dialog modally; once its loop runs, `inside` is called and the dialog ended.
    int showModal(wxDialog& dialog, const std::function<void()>& inside) {
        wxTheApp->CallAfter([&dialog, inside] {
            // The loop runs once the dialog is on the screen.
            guitest::waitFor([&] { return dialog.IsShownOnScreen(); });
            inside();
            dialog.EndModal(wxID_CANCEL);
        });
        return dialog.ShowModal();
    }

    std::vector<bool> hostWindows;
};

TEST_F(ModalDialogsTest, EachOpenDialogIsCountedAndNestedOnesNest) {
    guitest::TestFrame frame;
    frame.show();
    wxDialog outer(frame, wxID_ANY, "outer");
    int during = -1, nested = -1;
    std::vector<bool> windowsDuring, windowsNested;
    showModal(outer, [&] {
        during = ModalDialogs::open();
        windowsDuring = hostWindows;
        wxDialog inner(&outer, wxID_ANY, "inner");
        showModal(inner, [&] {
            nested = ModalDialogs::open();
            windowsNested = hostWindows;
        });
        EXPECT_EQ(ModalDialogs::open(), 1) << "the inner dialog ended";
    });
    EXPECT_EQ(during, 1);
    EXPECT_EQ(windowsDuring, std::vector<bool>{false});
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(windowsNested, (std::vector<bool>{false, false}));
    EXPECT_EQ(ModalDialogs::open(), 0);
    EXPECT_EQ(hostWindows, (std::vector<bool>{false, false, true, true}));
}

// The toolkit's file dialog passes the hook once for itself and once for the dialog it is.
TEST_F(ModalDialogsTest, ANativeFileDialogIsOneDialog) {
    guitest::TestFrame frame;
    frame.show();
    wxFileDialog dialog(frame, "Select a file");
    int during = -1;
    showModal(dialog, [&] { during = ModalDialogs::open(); });
    EXPECT_EQ(during, 1);
    EXPECT_EQ(hostWindows, (std::vector<bool>{false, true}));
    EXPECT_EQ(ModalDialogs::open(), 0);
}

TEST_F(ModalDialogsTest, ADialogAnsweredBeforeItShowsIsNotCounted) {
    guitest::TestFrame frame;
    frame.show();
    guitest::DialogAnswers answers;
    answers.answer(wxID_OK);
    wxDialog dialog(frame, wxID_ANY, "answered");
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(answers.titles(), std::vector<std::string>{"answered"});
    EXPECT_TRUE(hostWindows.empty());
    EXPECT_EQ(ModalDialogs::open(), 0);
}

// Going away with a dialog still open (the extension's shutdown), it leaves the host's windows on.
TEST_F(ModalDialogsTest, UninstalledWithADialogOpenItTurnsTheHostsWindowsOnAgain) {
    guitest::TestFrame frame;
    frame.show();
    wxDialog dialog(frame, wxID_ANY, "left open");
    showModal(dialog, [&] {
        ModalDialogs::uninstall();
        EXPECT_EQ(hostWindows, (std::vector<bool>{false, true}));
        EXPECT_EQ(ModalDialogs::open(), 0);
        EXPECT_FALSE(ModalDialogs::installed());
    });
    EXPECT_EQ(hostWindows, (std::vector<bool>{false, true})) << "nothing more once it is gone";
}

} // namespace
