#pragma once
// What the parameter-panel test programs share: a descriptor in one line, typing into a field as the
// user does, the themed controls switched on for a test, and a test frame filled by one panel.
#include "panels/OrvParamsPanel.h"
#include "widgets/ModalDialogs.h"
#include "widgets/OrvGraphicLayout.h"

#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>
#include <vector>

inline kt::parameter_map_t describe(const wchar_t* name, const char* bind, const char* type) {
    kt::parameter_map_t d;
    d["name"] = std::wstring(name);
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    return d;
}

// What the one counting place of the modal dialogs saw of the dialog that `open` shows by a real event:
// the count and the host-window calls while it was on the screen (it is then cancelled), and the calls
// once it ended.
struct CountedDialog {
    int countWhileUp = -1;
    std::vector<bool> whileUp, after;
};

// Notes the dialog that comes up and lets it show: the toolkit's file dialog is not among its top-level
// windows.
struct DialogSeen : wxModalDialogHook {
    wxDialog* dialog = nullptr;
    int Enter(wxDialog* shown) override {
        if (!dialog) dialog = shown;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

inline CountedDialog countDialog(const std::function<void()>& open) {
    CountedDialog seen;
    std::vector<bool> calls;
    OrvaneWidgets::ModalDialogs::install([&calls](bool enable) { calls.push_back(enable); });
    DialogSeen up;
    up.Register();
    // A timer fires inside the dialog's own loop, whenever the dialog comes up.
    wxTimer timer;
    bool ended = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!up.dialog || !up.dialog->IsShown()) return;
        timer.Stop();
        seen.countWhileUp = OrvaneWidgets::ModalDialogs::open();
        seen.whileUp = calls;
        up.dialog->EndModal(wxID_CANCEL);
        ended = true;
    });
    timer.Start(20);
    open();
    guitest::waitFor([&] { return ended; });
    timer.Stop();
    guitest::pump();
    up.Unregister();
    seen.after = calls;
    OrvaneWidgets::ModalDialogs::uninstall();
    return seen;
}

// Types into a field and leaves it, as the user does; the control takes the text in on the focus loss.
inline void typeAndLeave(wxTextCtrl* text, const wxString& typed) {
    guitest::setFocus(text);
    text->SelectAll();
    text->WriteText(typed);
    guitest::killFocus(text);
    guitest::pump();
}

// The owner-drawn controls for the test's duration, with the extension's icons folder registered once.
template <class Base> struct ThemedControls : Base {
    void SetUp() override {
        static const bool registered =
            (OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons"), true);
        (void)registered;
        OrvaneWidgets::ParamDescriptorGUI::m_bUseCustomControls = true;
    }
    void TearDown() override { OrvaneWidgets::ParamDescriptorGUI::m_bUseCustomControls = false; }
};

// A test frame filled by one parameter panel, as an owner window holds it: the panel follows the frame's
// size, counts the changes it reports and lays the frame out again when its controls are rebuilt.
struct PanelFrameFixture : ::testing::Test {
    PanelFrameFixture(const wxSize& size, const wxString& title) : frame(size, title) {}

    guitest::TestFrame frame;
    OrvaneWidgets::OrvParamsPanel* panel = nullptr;
    int reports = 0;

    // subPanelMode: how the panel shows nested maps by default (0 in place, 1 tabbed, 2 pop-up).
    void showPanel(const std::vector<kt::parameter_map_t>& descriptors, const kt::parameter_map_t& values,
                   int subPanelMode = 0) {
        panel = new OrvaneWidgets::OrvParamsPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                  wxTAB_TRAVERSAL | wxCLIP_CHILDREN, 15, 0, subPanelMode, 2,
                                                  5, "OrvParamsPanel", OrvaneWidgets::button_callback_t());
        panel->m_paramsChangedCallback = [this] { ++reports; };
        panel->m_layoutChangedCallback = [this] { frame->Layout(); };
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        panel->setDescriptors(descriptors, values);
        frame.show();
        guitest::pump();
    }
};
