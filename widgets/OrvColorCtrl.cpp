/*
 * Wraps one OrvColorPanel in a floating frame and keeps the shared history of colours. Show does
 * the main work: showing hands the history to the panel, hiding adds the panel's colour to it, and
 * both report the picker to ModalDialogs as an open or closed chooser. Escape and loss of
 * activation both end in Show(false), so each way of closing records the colour.
 */
#include "widgets/OrvColorCtrl.h"

#include "widgets/ModalDialogs.h"
#include "widgets/OrvColorPanel.h"

#include <wx/sizer.h>

#include <cmath>

namespace OrvaneWidgets {

using vec3 = kt::math::vec3<float>;

std::list<vec3> OrvColorCtrl::m_history;

namespace {
constexpr size_t kHistoryLength = 9;

// A component that is not a number counts as different.
bool differs(const vec3& a, const vec3& b) {
    for (int i = 0; i < 3; ++i)
        if (std::isnan(a[i]) || std::isnan(b[i]) || a[i] != b[i]) return true;
    return false;
}
} // namespace

OrvColorCtrl::OrvColorCtrl(wxWindow* parent, boost::shared_ptr<OrvGraphicLayout> theme, bool continuous)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxFRAME_FLOAT_ON_PARENT | wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxWANTS_CHARS, "frame") {
    const std::list<vec3> common{vec3(1, 1, 1), vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0),
                                 vec3(0, 0, 1), vec3(1, 1, 0), vec3(0, 1, 1), vec3(1, 0, 1)};
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_panel = new OrvColorPanel(this, theme, common, m_history, continuous);
    sizer->Add(m_panel, 0, wxEXPAND, 0);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
    Bind(wxEVT_ACTIVATE, &OrvColorCtrl::OnActivate, this);
    // Escape closes it as a click outside does, whichever of its controls has the focus.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            Show(false);
        else
            event.Skip();
    });
}

OrvColorCtrl::~OrvColorCtrl() {
    // The chooser list holds plain addresses; a picker destroyed while shown would otherwise be
    // counted as open for good.
    ModalDialogs::chooserShown(this, false);
}

void OrvColorCtrl::setRGB(const vec3& rgb) {
    m_panel->setRGB(rgb);
}

const vec3& OrvColorCtrl::getRGB() const {
    return m_panel->getRGB();
}

void OrvColorCtrl::setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& field,
                                    const wxColour& secondSlider, const wxColour& firstSlider) {
    m_panel->setGraphicLayout(text, label, field, secondSlider, firstSlider);
}

bool OrvColorCtrl::SetBackgroundColour(const wxColour& colour) {
    // The panel passes the colour on to its own children, which colouring the frame alone would
    // not do.
    m_panel->SetBackgroundColour(colour);
    return wxFrame::SetBackgroundColour(colour);
}

bool OrvColorCtrl::Show(bool show) {
    if (show) {
        m_panel->setHistory(m_history);
    } else {
        const vec3& colour = m_panel->getRGB();
        // Hiding can run twice, as when Escape hides the frame and it then loses activation;
        // comparing with the newest entry keeps the same colour from being added again.
        if (m_history.empty() || differs(m_history.back(), colour)) m_history.push_back(colour);
        // At most one colour was added, so dropping the oldest one is enough: a tenth entry pushes
        // out the first.
        if (m_history.size() > kHistoryLength) m_history.pop_front();
    }
    // The user picks a colour in it as in a dialog: nothing may rebuild the panel under it meanwhile.
    ModalDialogs::chooserShown(this, show);
    return wxFrame::Show(show);
}

wxWindow* OrvColorCtrl::getTopLevelParent(wxWindow* window) {
    // Stops at the first top-level window or, failing that, at the root of the parent chain; a
    // null window gives null.
    while (window) {
        if (window->IsTopLevel() || !window->GetParent()) return window;
        window = window->GetParent();
    }
    return nullptr;
}

void OrvColorCtrl::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) Show(false);
}

} // namespace OrvaneWidgets
