/*
 * Builds a page that shows the widget library's controls with sample values, so that themed and
 * plain looks can be compared. The constructor creates the controls and puts them into a grid of
 * captions and controls, then styles the finished tree if a theme was given, and lays the page out
 * last. The theme is used twice: its rescale factor sizes some controls while they are built, and
 * its palette colours them afterwards. galleryTheme prepares such a theme for a bitmap scale.
 */
#include "widgets/gallery/GalleryPage.h"

#include "widgets/OrvCheckBox.h"
#include "widgets/OrvColorPanel.h"
#include "widgets/OrvComboBox.h"
#include "widgets/OrvFlexGrid.h"
#include "widgets/OrvGauge.h"
#include "widgets/OrvGraphicLayout.h"
#include "widgets/OrvScrollBar.h"
#include "widgets/OrvSlider.h"
#include "widgets/OrvTextCtrl.h"

#include <boost/make_shared.hpp>

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <list>

namespace gallery {

using OrvaneWidgets::OrvGraphicLayout;

boost::shared_ptr<OrvGraphicLayout> galleryTheme(int scale) {
    auto theme = boost::make_shared<OrvGraphicLayout>(true, scale, 1);
    theme->installWindowPalette();
    theme->m_buttonCornerRadius = 0;
    // The palette is installed first, so these three entries replace whatever it put there.
    theme->m_colours[OrvGraphicLayout::StaticText] = wxColour(20, 20, 20);
    theme->m_colours[OrvGraphicLayout::ScrollThumb] = wxColour(60, 60, 60);
    theme->m_colours[OrvGraphicLayout::ScrollTrack] = wxColour(90, 90, 90);
    return theme;
}

GalleryPage::GalleryPage(wxWindow* parent, boost::shared_ptr<OrvGraphicLayout> theme)
    : wxPanel(parent, wxID_ANY) {
    // Without a theme the factor is 1 and the sliders are 28 high; a factor of 2 makes them 56.
    const double scale = theme ? theme->contentRescale() : 1.0;
    auto* grid = new wxFlexGridSizer(2, 6, 12);
    grid->AddGrowableCol(1);
    // Adds a caption and a control together, which fills one row of the two-column grid; adding
    // only one of them would shift all later rows. Flags of 0 keep a control at its own size
    // instead of stretching it over the growable column.
    auto row = [&](const char* name, wxWindow* control, int flags = wxEXPAND) {
        grid->Add(new wxStaticText(this, wxID_ANY, name), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, flags);
    };

    auto* sliders = new wxPanel(this);
    auto* sliderSizer = new wxBoxSizer(wxVERTICAL);
    // The index is both the thumb type and the source of the start value: 20, 40, 60 and 80.
    for (int type = 0; type < 4; ++type) {
        auto* slider =
            new OrvaneWidgets::OrvSlider(sliders, wxID_ANY, 20 + 20 * type, 0, 100, wxDefaultPosition,
                                         wxSize(220, static_cast<int>(28 * scale)));
        slider->setThumbType(static_cast<OrvaneWidgets::OrvSlider::ThumbType>(type));
        if (type == 3) slider->setLabel("Opacity");
        if (type >= 2) slider->setSpinStep(5);
        sliderSizer->Add(slider, 0, wxEXPAND);
    }
    sliders->SetSizer(sliderSizer);
    row("Slider", sliders);

    auto* boxes = new wxPanel(this);
    auto* boxSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* on = new OrvaneWidgets::OrvCheckBox(boxes, wxID_ANY, "Checked");
    on->setValue(true);
    auto* off = new OrvaneWidgets::OrvCheckBox(boxes, wxID_ANY, "Unchecked");
    auto* disabled = new OrvaneWidgets::OrvCheckBox(boxes, wxID_ANY, "Disabled");
    disabled->setValue(true);
    disabled->Enable(false);
    for (auto* box : {on, off, disabled})
        boxSizer->Add(box, 0, wxRIGHT, 12);
    boxes->SetSizer(boxSizer);
    row("Check box", boxes);

    OrvaneWidgets::OrvTextCtrl* text = nullptr;
    // The call returns the holder panel and hands the inner control back through text. The holder
    // goes into the grid, while the value is set on the inner control.
    wxPanel* holder = OrvGraphicLayout::createOrvTextCtrlStatic(this, &text, 0, wxSize(160, -1));
    text->ChangeValue("0.75");
    row("Text control", holder, 0);

    wxArrayString choices;
    for (const char* c : {"Linear", "Radial", "Angle", "Diamond"})
        choices.Add(c);
    auto* combo = new OrvaneWidgets::OrvComboBox(this, wxID_ANY, wxDefaultPosition, wxSize(160, -1), choices);
    combo->SetSelection(1);
    row("Combo box", combo, 0);

    auto* gauge = new OrvaneWidgets::OrvGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(220, 18));
    gauge->showPercentage(true);
    gauge->setValue(42);
    row("Gauge", gauge);

    wxBitmap picture;
    OrvGraphicLayout::getScaledBitmap(picture, "ow_ocb_ComboBoxArrow_16x16.png", scale);
    row("Static bitmap", new OrvaneWidgets::OrvStaticBitmap(this, wxID_ANY, picture), 0);

    auto* scrolling = new wxPanel(this);
    auto* target = new wxScrolledWindow(scrolling, wxID_ANY, wxDefaultPosition, wxSize(200, 80));
    target->SetScrollRate(0, 10);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    // Twelve lines need more than the 80 pixels of height, so there is something to scroll.
    // FitInside takes the scrollable size from the sizer, so the sizer must be set before it.
    for (int i = 1; i <= 12; ++i)
        lines->Add(new wxStaticText(target, wxID_ANY, wxString::Format("Scrolled line %d", i)));
    target->SetSizer(lines);
    target->FitInside();
    // The bar receives the window it belongs to, so the target has to exist first.
    auto* bar = new OrvaneWidgets::OrvScrollBar(scrolling, OrvaneWidgets::OrvScrollBar::Vertical, target,
                                                true, wxID_ANY, wxDefaultPosition, wxSize(10, 80));
    auto* scrollSizer = new wxBoxSizer(wxHORIZONTAL);
    scrollSizer->Add(target, 1, wxEXPAND);
    scrollSizer->Add(bar, 0, wxEXPAND | wxLEFT, 2);
    scrolling->SetSizer(scrollSizer);
    row("Scroll bar", scrolling);

    auto* table = new OrvaneWidgets::OrvFlexGrid(this, wxID_ANY);
    table->CreateGrid(2, 3);
    table->SetRowLabelSize(0);
    const char* cells[2][3] = {{"0.0", "Near", "0.25"}, {"1.0", "Far away", "1.00"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            table->SetCellValue(r, c, cells[r][c]);
    table->SetMinSize(wxSize(260, 80));
    row("Flex grid", table);

    const std::list<kt::math::vec3<float>> common{{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                  {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    const std::list<kt::math::vec3<float>> history{{0.8f, 0.6f, 0.2f}, {0.2f, 0.5f, 0.8f}};
    auto* colour = new OrvaneWidgets::OrvColorPanel(this, theme, common, history, false);
    colour->setRGB({0.2f, 0.5f, 0.8f});
    row("Colour panel", colour, 0);

    SetSizer(grid);
    // Styling waits until the controls exist, because it goes through the windows already created.
    if (theme) {
        theme->initControl(static_cast<wxWindow*>(this));
        theme->initWindowChildren(this);
        // The sliders and check boxes are children of these inner panels, not of the page, so
        // their panels are passed on separately.
        for (wxWindow* container : {sliders, boxes})
            theme->initWindowChildren(container);
        theme->initControl(bar);
        // The colour panel takes its colours through its own setters, here from the same theme
        // entries.
        colour->SetBackgroundColour(theme->m_colours[OrvGraphicLayout::Background]);
        colour->setGraphicLayout(
            theme->m_colours[OrvGraphicLayout::Foreground], theme->m_colours[OrvGraphicLayout::StaticText],
            theme->m_colours[OrvGraphicLayout::FieldFrame], theme->m_colours[OrvGraphicLayout::SliderTrack],
            theme->m_colours[OrvGraphicLayout::SliderThumb]);
    }
    // Comes last, so that the positions follow from the controls as styled.
    Layout();
}

} // namespace gallery
