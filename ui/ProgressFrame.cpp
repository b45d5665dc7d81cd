#include "ui/ProgressFrame.h"

#include "ui/RenderText.h"
#include "widgets/OrvGauge.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {
// One step of the bar is a tenth of a percent.
constexpr int kGaugeRange = 1000;
} // namespace

using OrvaneWidgets::OrvGauge;
using OrvaneWidgets::OrvStaticBitmap;

AnimationProgressFrameGUI::AnimationProgressFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetSizeHints(wxSize(500, -1), wxDefaultSize);
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    m_gauge = new OrvGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(-1, 24), wxGA_HORIZONTAL,
                           wxDefaultValidator, "gauge");
    box->Add(m_gauge, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 1);
    m_status = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    box->Add(m_status, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 5);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    m_preview = new OrvStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_SIMPLE, "OrvStaticBitmap");
    box->Add(m_preview, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    m_cancel = new wxButton(this, wxID_ANY, limnex::tr("Cancel"));
    box->Add(m_cancel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(box);
    Layout();
    Centre(wxBOTH);
    Bind(wxEVT_CLOSE_WINDOW, &AnimationProgressFrameGUI::OnClose, this);
    m_cancel->Bind(wxEVT_BUTTON, &AnimationProgressFrameGUI::OnStop, this);
}

AnimationProgressFrameGUI::~AnimationProgressFrameGUI() {
    Unbind(wxEVT_CLOSE_WINDOW, &AnimationProgressFrameGUI::OnClose, this);
    m_cancel->Unbind(wxEVT_BUTTON, &AnimationProgressFrameGUI::OnStop, this);
}

AnimationProgressFrame::AnimationProgressFrame(wxWindow* parent, boost::function<void()> stop,
                                               boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout>)
    : AnimationProgressFrameGUI(parent, wxID_ANY, limnex::tr("Animation Progress"), wxDefaultPosition,
                                wxSize(500, -1),
                                wxCAPTION | wxSTAY_ON_TOP | wxCLIP_CHILDREN | wxTAB_TRAVERSAL),
      m_stop(stop) {
    limnex::setToolIcon(this);
    Bind(wxEVT_SHOW, &AnimationProgressFrame::OnShow, this);
    m_gauge->SetBackgroundColour(GetBackgroundColour().ChangeLightness(50));
    m_gauge->setGaugeColor(wxColour(60, 170, 60, 255));
    m_gauge->showPercentage(true);
    m_gauge->SetMinSize(wxSize(-1, m_gauge->GetSize().GetHeight()));
}

void AnimationProgressFrame::updateProgress(float percent, const wxString& text) {
    // The bar caps at its range itself; below zero it would paint nothing useful.
    const int value = int(percent * 10.0f);
    m_gauge->setValue(value < 0 ? 0 : value);
    // Set only when it changes: each set repaints the line, at every tick of a render.
    if (m_status->GetLabelText() != text) m_status->SetLabelText(text);
}

int AnimationProgressFrame::progressValue() const {
    return m_gauge->getValue();
}

void AnimationProgressFrame::updatePreview(wxImage& image, int width, int height) {
    const int scale = int(getIconScale(this));
    wxBitmap bitmap;
    if (image.IsOk() && width > 0 && height > 0) {
        wxImage copy = image.Scale(scale * width, scale * height, wxIMAGE_QUALITY_HIGH);
        copy.SetMask(false);
        bitmap = wxBitmap(copy, -1, double(scale));
    }
    m_preview->setBitmap(bitmap);
    m_preview->SetSize(wxSize(width, height));
    m_preview->SetMinSize(m_preview->GetSize());
    m_preview->SetMaxSize(m_preview->GetSize());
    m_preview->Refresh();
    Layout();
    GetSizer()->Fit(this);
}

bool AnimationProgressFrame::Show(bool show) {
    m_wanted = show;
    return AnimationProgressFrameGUI::Show(show);
}

void AnimationProgressFrame::OnShow(wxShowEvent& event) {
    event.Skip();
    // GTK puts a new window's first show off until the window manager has told it the frame's size, and
    // carries it out even when the window was hidden in that time (a render stopped as it starts): such a
    // late show is taken back, or the window would stay up after its render ended.
    if (event.IsShown() && !m_wanted)
        CallAfter([this] {
            if (!m_wanted && IsShown()) AnimationProgressFrameGUI::Show(false);
        });
}

void AnimationProgressFrame::OnClose(wxCloseEvent&) {
    Show(false);
}

void AnimationProgressFrame::OnStop(wxCommandEvent& event) {
    if (m_stop) m_stop();
    event.Skip();
}

float getIconScale(wxWindow* window) {
    return window && window->GetContentScaleFactor() > 1.5 ? 2.0f : 1.0f;
}
