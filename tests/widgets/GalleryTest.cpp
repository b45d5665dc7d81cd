#include "WidgetTest.h"

#include "widgets/OrvColorCtrl.h"
#include "widgets/OrvScrollBar.h"
#include "widgets/gallery/GalleryPage.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <vector>

using OrvaneWidgets::OrvGraphicLayout;

namespace {

// Every window below the given one lies inside its parent's client area, at any depth; what a scrolled
// window holds may lie beyond its view.
void expectInside(wxWindow* parent) {
    if (dynamic_cast<wxScrollHelperBase*>(parent)) return;
    for (wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        EXPECT_TRUE(wxRect(parent->GetClientSize()).Contains(child->GetRect()))
            << child->GetClassInfo()->GetClassName() << " at " << child->GetRect().GetRight() << " in "
            << parent->GetClassInfo()->GetClassName() << " of width " << parent->GetClientSize().GetWidth();
        expectInside(child);
    }
}

std::vector<wxWindow*> scrollBars(wxWindow* parent) {
    std::vector<wxWindow*> found;
    for (wxWindow* child : parent->GetChildren()) {
        if (dynamic_cast<OrvaneWidgets::OrvScrollBar*>(child)) found.push_back(child);
        for (wxWindow* below : scrollBars(child))
            found.push_back(below);
    }
    return found;
}

class GalleryTest : public widgettest::ClockFixture {
protected:
    wxImage show(boost::shared_ptr<OrvGraphicLayout> theme, const std::string& name) {
        auto* page = new gallery::GalleryPage(frame.panel(), theme);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND | wxALL, 8);
        frame.panel()->SetSizer(sizer);
        // The page's margin in the page's own colour.
        if (theme) frame.panel()->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::Background]);
        frame->SetClientSize(page->GetBestSize() + wxSize(16, 16));
        frame.show();
        guitest::settle();
        // Sizes can change once the themed fonts and bitmaps are on the screen; the frame follows them.
        page->InvalidateBestSize();
        frame->SetClientSize(page->GetBestSize() + wxSize(16, 16));
        frame->Layout();
        guitest::settle();
        // Every control is inside the page and the page inside the captured panel: nothing is cut off.
        const wxRect inside(frame.panel()->GetClientSize());
        EXPECT_TRUE(inside.Contains(page->GetRect()))
            << page->GetRect().GetRight() << " > " << inside.GetRight();
        expectInside(page);
        // The scroll bar, laid out after its target, shows a thumb of its own length.
        const std::vector<wxWindow*> bars = scrollBars(page);
        EXPECT_EQ(bars.size(), 1u);
        for (wxWindow* bar : bars) {
            wxRect thumb;
            static_cast<OrvaneWidgets::OrvScrollBar*>(bar)->getThumbRect(thumb);
            EXPECT_GE(thumb.height, 39) << "thumb " << thumb.y << "+" << thumb.height;
            EXPECT_LE(thumb.GetBottom(), bar->GetClientSize().y);
        }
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
    EXPECT_LT(guitest::countPixels(image, wxColour(120, 120, 120)),
              image.GetWidth() * image.GetHeight() / 100)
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
