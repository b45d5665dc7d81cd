#pragma once
// One page of the gallery: every control of the library, with the theme applied or plain, at the theme's
// bitmap scale. The gallery program shows the pages; the widget tests take their screenshots.
#include <boost/shared_ptr.hpp>

#include <wx/panel.h>

namespace OrvaneWidgets {
class OrvGraphicLayout;
}

namespace gallery {

class GalleryPage : public wxPanel {
public:
    // A null theme leaves every control with its own defaults.
    GalleryPage(wxWindow* parent, boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme);
};

// The theme of the layer-stack window at the given bitmap scale, with scroll-bar colours of its own.
boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> galleryTheme(int scale);

} // namespace gallery
