/*
 * Builds a progress window with a gauge, a preview picture and a Cancel button stacked in one
 * column, and keeps it up to date. The base class creates the controls and connects their events,
 * while the derived class sets gauge values, swaps pictures and passes Cancel on to a callback.
 * Closing only hides the window, so the same object can be shown again.
 */
#include "render/ProgressFrame.h"

#include "render/BatchRenderer.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>

#include <cmath>

namespace {
// Tenths of a percent: a full bar is 100.0 * 10.
constexpr int kGaugeRange = 1000;
}

AnimationProgressFrameGUI::AnimationProgressFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetSizeHints(wxSize(500, -1), wxDefaultSize);
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    m_gauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(-1, 24), wxGA_HORIZONTAL,
                          wxDefaultValidator, "gauge");
    box->Add(m_gauge, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 1);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    m_preview = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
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
    // The arguments must match those given to Bind, or nothing is disconnected. The button still
    // exists here, as child windows are destroyed later, by the base destructors.
    Unbind(wxEVT_CLOSE_WINDOW, &AnimationProgressFrameGUI::OnClose, this);
    m_cancel->Unbind(wxEVT_BUTTON, &AnimationProgressFrameGUI::OnStop, this);
}

AnimationProgressFrame::AnimationProgressFrame(wxWindow* parent, boost::function<void()> stop)
    : AnimationProgressFrameGUI(parent, wxID_ANY, limnex::tr("Animation Progress"), wxDefaultPosition,
                                wxSize(500, -1),
                                wxCAPTION | wxSTAY_ON_TOP | wxCLIP_CHILDREN | wxTAB_TRAVERSAL),
      m_stop(stop) {
    {
        // The working folder is the extension's; an icon that is not there leaves the default.
        wxLogNull quiet;
        wxIcon icon;
        if (icon.LoadFile("icons/toolEx.png", wxBITMAP_TYPE_PNG)) SetIcon(icon);
    }
    m_gauge->SetMinSize(wxSize(-1, m_gauge->GetSize().GetHeight()));
}

void AnimationProgressFrame::updateProgress(float percent, const wxString&) {
    // The cast drops the remainder and the next line clamps: 45.67 gives 456, 120 gives 1000, and
    // -3 gives 0.
    const int value = int(percent * 10.0f);
    m_gauge->SetValue(value < 0 ? 0 : value > kGaugeRange ? kGaugeRange : value);
}

int AnimationProgressFrame::progressValue() const {
    return m_gauge->GetValue();
}

void AnimationProgressFrame::updatePreview(wxImage& image, int width, int height) {
    const int scale = int(getIconScale(this));
    wxBitmap bitmap;
    if (image.IsOk() && width > 0 && height > 0) {
        // Scale returns a new image, so the caller's stays unchanged. With scale 2, a 300 x 200
        // preview gets 600 x 400 pixels, and the bitmap's scale factor brings it back to 300 x 200
        // on screen.
        wxImage copy = image.Scale(scale * width, scale * height, wxIMAGE_QUALITY_HIGH);
        copy.SetMask(false);
        bitmap = wxBitmap(copy, -1, double(scale));
    }
    // Without a usable image or size this is a null bitmap, which clears the old picture.
    m_preview->SetBitmap(bitmap);
    m_preview->SetSize(wxSize(width, height));
    // Equal minimum and maximum sizes stop the sizer from changing the preview, so Fit wraps the
    // frame around exactly this size.
    m_preview->SetMinSize(m_preview->GetSize());
    m_preview->SetMaxSize(m_preview->GetSize());
    m_preview->Refresh();
    Layout();
    GetSizer()->Fit(this);
}

void AnimationProgressFrame::OnClose(wxCloseEvent&) {
    // The event is not skipped, so the default handler, which would destroy the frame, does not
    // run.
    Show(false);
}

void AnimationProgressFrame::OnStop(wxCommandEvent& event) {
    // Calling an empty boost::function throws, hence the test.
    if (m_stop) m_stop();
    event.Skip();
}

float getIconScale(wxWindow* window) {
    // A null window or a factor of exactly 1.5 gives 1; only whole scales are returned.
    return window && window->GetContentScaleFactor() > 1.5 ? 2.0f : 1.0f;
}
