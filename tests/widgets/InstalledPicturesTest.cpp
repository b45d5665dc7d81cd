// The colour pop-up's pictures are installed with the extension. A program of its own: the rings are
// loaded once per process, and this test starts from a process that has not loaded them yet.
#include "WidgetTest.h"

#include "widgets/OrvColorCtrl.h"
#include "widgets/OrvColorPanel.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

using OrvaneWidgets::OrvColorCtrl;
using OrvaneWidgets::OrvGraphicLayout;

namespace {

class InstalledPictures : public widgettest::ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        m_root = wxFileName::CreateTempFileName("installed");
        wxRemoveFile(m_root);
        // A working folder with rings of its own, flat grey: the pop-up must never take them.
        wxFileName::Mkdir(m_root + "/work/Images", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(m_root + "/empty", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        for (int side : {150, 300}) {
            wxImage grey(side, side);
            grey.SetRGB(wxRect(0, 0, side, side), 128, 128, 128);
            grey.SaveFile(m_root +
                              wxString::Format("/work/Images/OrvColorPanelHueWheel_%dx%d.png", side, side),
                          wxBITMAP_TYPE_PNG);
        }
        m_cwd = wxGetCwd();
        wxSetWorkingDirectory(m_root + "/work");
    }
    void TearDown() override {
        wxSetWorkingDirectory(m_cwd);
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
        OrvColorCtrl::m_history.clear();
        ClockFixture::TearDown();
    }
    // A pop-up opened as a colour swatch opens it; its ring shown on the screen.
    wxImage openPopup(const std::string& screenshot) {
        auto* popup = new OrvColorCtrl(frame.get(), theme, true);
        theme->initControl(popup);
        popup->setRGB({1, 0, 0});
        popup->Move(40, 40);
        popup->Show(true);
        EXPECT_TRUE(guitest::waitShown(popup));
        guitest::settle();
        guitest::capture(popup, screenshot);
        // Without a ring the wheel has no room at all: a single black pixel stands for nothing drawn.
        wxWindow* wheel = popup->getPanel()->wheel();
        const wxSize size = wheel->GetSize();
        const wxImage image = size.x > 0 && size.y > 0 ? guitest::grab(wheel) : wxImage(1, 1);
        popup->Show(false);
        popup->Destroy();
        guitest::pump();
        return image;
    }

    guitest::TestFrame frame{wxSize(300, 200)};
    boost::shared_ptr<OrvGraphicLayout> theme = widgettest::windowTheme();
    wxString m_root, m_cwd;
};

TEST_F(InstalledPictures, TheColourPopUpFindsItsRingInTheExtensionFolderAndRetriesAFailedLoad) {
    frame.show();
    // An extension folder without the pictures: no ring, and none from the working folder either.
    OrvGraphicLayout::setExtensionFolder(m_root + "/empty");
    const wxImage missing = openPopup("colorpopup_no_pictures");
    EXPECT_EQ(widgettest::ringPixels(missing), 0);
    EXPECT_EQ(guitest::countPixels(missing, wxColour(128, 128, 128)), 0) << "a ring from the working folder";
    // Once the pictures are there, the next pop-up loads them: the failure was not kept.
    OrvGraphicLayout::setExtensionFolder(LIMNEX_EXTENSION_DIR);
    const wxImage found = openPopup("colorpopup_ring");
    ASSERT_TRUE(found.IsOk());
    EXPECT_GT(widgettest::ringPixels(found), 200);
}

} // namespace
