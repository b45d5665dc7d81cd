// The widget gallery: every control of the library, themed and plain, at bitmap scale 1 and 2, one page
// each. Run it from the build folder: build/widgets/gallery/limnex_widget_gallery
#include "widgets/OrvGraphicLayout.h"
#include "widgets/gallery/GalleryPage.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>

namespace {

class GalleryApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
        OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/Images");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Widget gallery", wxDefaultPosition);
        auto* pages = new wxNotebook(frame, wxID_ANY);
        pages->AddPage(new gallery::GalleryPage(pages, gallery::galleryTheme(1)), "Themed, scale 1");
        pages->AddPage(new gallery::GalleryPage(pages, gallery::galleryTheme(2)), "Themed, scale 2");
        pages->AddPage(new gallery::GalleryPage(pages, nullptr), "Plain");
        // The window takes the size of its largest page, the one at scale 2, so no page is cut off.
        frame->SetClientSize(pages->GetBestSize());
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(GalleryApp);
