#pragma once
// What the parameter-panel test programs share: a descriptor in one line, typing into a field as the
// user does, the themed controls switched on for a test, and a test frame filled by one panel.
#include "panels/OrvParamsPanel.h"
#include "widgets/OrvGraphicLayout.h"

#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/textctrl.h>

inline kt::parameter_map_t describe(const wchar_t* name, const char* bind, const char* type) {
    kt::parameter_map_t d;
    d["name"] = std::wstring(name);
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    return d;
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
