#include "ui/ProgressFrame.h"

#include "ui/RenderText.h"
#include "widgets/OrvGauge.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool AnimationProgressFrame::updateProgress(float percent, const wxString& text) {
    // The bar caps at its range itself; below zero it would paint nothing useful.
    const int value = int(percent * 10.0f);
    m_gauge->setValue(value < 0 ? 0 : value);
    // Set only when it changes: each set repaints the line, at every tick of a render.
    if (m_status->GetLabelText() == text) return false;
    m_status->SetLabelText(text);
    return true;
}

int AnimationProgressFrame::progressValue() const {
    return m_gauge->getValue();
}

void AnimationProgressFrame::updatePreview(const wxImage& image, int width, int height) {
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

namespace limnex {

ProgressView::ProgressView(wxWindow* parent, boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> layout,
                           const char* title)
    : m_frame(new AnimationProgressFrame(
          parent,
          [this] {
              if (m_cancel) m_cancel();
          },
          layout)) {
    m_frame->SetTitle(tr(title));
}

ProgressView::~ProgressView() {
    // Without a parent window the frame is ours to close; with one the parent destroys it.
    if (!m_frame->GetParent()) m_frame->Destroy();
}

void ProgressView::showProgress(const std::string& text, int previewWidth, int previewHeight) {
    m_frame->updateProgress(0.0f, wxString::FromUTF8(text.c_str()));
    m_frame->updatePreview(wxImage(), previewWidth, previewHeight);
    m_frame->Show();
}

bool ProgressView::progressShown() const {
    return m_frame->IsShown();
}

void ProgressView::updateProgress(float percent, const std::string& text) {
    // A new text says what comes next (a save that holds the loop): it is drawn now, not after it.
    if (m_frame->updateProgress(percent, wxString::FromUTF8(text.c_str()))) m_frame->Update();
}

int ProgressView::progressValue() const {
    return m_frame->progressValue();
}

void ProgressView::updatePreview(const wxImage& image, int width, int height) {
    m_frame->updatePreview(image, width, height);
}

void ProgressView::hideProgress() {
    m_frame->Show(false);
}

void ProgressView::error(const std::string& text) {
    const wxString message = wxString::FromUTF8(text.c_str());
    if (!m_closing) {
        showMessage(message, "Error", wxOK);
        return;
    }
    if (wxTheApp) wxTheApp->CallAfter([message] { showMessage(message, "Error", wxOK); });
}

void ProgressView::warning(const std::string& text) {
    if (!m_closing) showMessage(wxString::FromUTF8(text.c_str()), "Warning", wxOK);
}

bool ProgressView::ask(const std::string& text) {
    return !m_closing && showMessage(wxString::FromUTF8(text.c_str()), "Warning", wxYES_NO) == wxYES;
}

bool ProgressView::chooseFolder(const std::string& message, std::string& folder) {
    if (m_closing) return false;
    wxDirDialog dialog(nullptr, wxString::FromUTF8(message.c_str()), wxString::FromUTF8(folder.c_str()),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                       "wxDirCtrl");
    if (dialog.ShowModal() != wxID_OK) return false;
    folder = std::string(dialog.GetPath().utf8_str());
    return true;
}

void ProgressView::openFolder(const std::string& path) {
    // An argument vector and no shell: the folder's name cannot change the command. The opener is started
    // from a short-lived child and so belongs to init: no child of ours is left for the host to reap, and
    // the host's own handling of finished children stays as it was.
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        pid_t opener = 0;
        _exit(posix_spawnp(&opener, "xdg-open", nullptr, nullptr, argv, environ) == 0 ? 0 : 1);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

} // namespace limnex
