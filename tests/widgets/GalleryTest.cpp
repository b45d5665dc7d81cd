#include "WidgetTest.h"

#include "widgets/OrvColorCtrl.h"
#include "widgets/gallery/GalleryPage.h"

#include <wx/sizer.h>

using OrvaneWidgets::OrvGraphicLayout;

namespace {

class GalleryTest : public widgettest::ClockFixture {
protected:
    wxImage show(boost::shared_ptr<OrvGraphicLayout> theme, const std::string& name) {
        auto* page = new gallery::GalleryPage(frame.panel(), theme);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND | wxALL, 8);
        frame.panel()->SetSizer(sizer);
        frame->SetClientSize(page->GetBestSize() + wxSize(16, 16));
        frame.show();
        guitest::settle(std::chrono::milliseconds(200));
        EXPECT_FALSE(guitest::capture(frame.panel(), name).empty());
        return guitest::grab(page);
    }
    guitest::TestFrame frame{wxSize(800, 900), "Widget gallery"};
};

TEST_F(GalleryTest, ThemedAtScaleOne) {
    auto theme = gallery::galleryTheme(1);
    const wxImage image = show(theme, "gallery_themed_scale1");
    ASSERT_TRUE(image.IsOk());
    // Mostly the theme's window background.
    EXPECT_GT(guitest::countPixels(image, theme->m_colours[OrvGraphicLayout::Background]),
              image.GetWidth() * image.GetHeight() / 3);
}

TEST_F(GalleryTest, ThemedAtScaleTwo) {
    auto theme = gallery::galleryTheme(2);
    const wxImage image = show(theme, "gallery_themed_scale2");
    ASSERT_TRUE(image.IsOk());
    EXPECT_GT(guitest::countPixels(image, theme->m_colours[OrvGraphicLayout::Background]),
              image.GetWidth() * image.GetHeight() / 3);
}

TEST_F(GalleryTest, Plain) {
    const wxImage image = show(nullptr, "gallery_plain");
    ASSERT_TRUE(image.IsOk());
    EXPECT_LT(guitest::countPixels(image, wxColour(120, 120, 120)), image.GetWidth() * image.GetHeight() / 100)
        << "no theme background without a theme";
}

TEST_F(GalleryTest, ColourControlAtBothScales) {
    for (int scale : {1, 2}) {
        auto theme = gallery::galleryTheme(scale);
        auto* control = new OrvaneWidgets::OrvColorCtrl(frame.get(), theme, true);
        theme->initControl(control);
        control->setRGB({0.9f, 0.4f, 0.1f});
        control->Move(40, 40);
        control->Show(true);
        ASSERT_TRUE(guitest::waitShown(control));
        EXPECT_FALSE(guitest::capture(control, "gallery_colorctrl_scale" + std::to_string(scale)).empty());
        control->Show(false);
        control->Destroy();
        guitest::pump();
    }
    OrvaneWidgets::OrvColorCtrl::m_history.clear();
}

} // namespace
