#pragma once

#include "render/RenderView.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <wx/frame.h>

class wxShowEvent;

class wxButton;
class wxImage;
class wxStaticText;

namespace OrvaneWidgets {
class OrvGauge;
class OrvGraphicLayout;
class OrvStaticBitmap;
} // namespace OrvaneWidgets

// The generated base of the render progress window: progress bar, what is being done, preview and Cancel,
// top to bottom.
class AnimationProgressFrameGUI : public wxFrame {
public:
    AnimationProgressFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                              const wxSize& size, long style);
    ~AnimationProgressFrameGUI() override;

protected:
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnStop(wxCommandEvent& event) { event.Skip(); }

public:
    OrvaneWidgets::OrvGauge* m_gauge;
    wxStaticText* m_status;
    OrvaneWidgets::OrvStaticBitmap* m_preview;
    wxButton* m_cancel;
};

// The floating window beside a batch or animation render; Cancel reports through the stop callback and
// closing the window only hides it, so the next render shows it again. The theme is taken and kept for
// the window's owner; the window draws its own colours.
class AnimationProgressFrame : public AnimationProgressFrameGUI {
public:
    AnimationProgressFrame(wxWindow* parent, boost::function<void()> stop,
                           boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> layout);

    // The bar at percent, and the text of what is being done under it; whether the text changed.
    bool updateProgress(float percent, const wxString& text);
    void updatePreview(const wxImage& image, int width, int height);
    int progressValue() const;
    bool Show(bool show = true) override;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnStop(wxCommandEvent& event) override;

private:
    void OnShow(wxShowEvent& event);

    boost::function<void()> m_stop;
    bool m_wanted = false;
};

// 2 on displays whose content scale is above 1.5, else 1.
float getIconScale(wxWindow* window);

namespace limnex {

// A renderer's view: its progress window, a child of the parent window, which destroys it, and its dialogs
// as message boxes and the folder dialog.
class ProgressView : public RenderView {
public:
    // The title is translated.
    ProgressView(wxWindow* parent, boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> layout,
                 const char* title);
    ~ProgressView() override;

    void setCancel(std::function<void()> cancel) override { m_cancel = std::move(cancel); }
    void showProgress(const std::string& text, int previewWidth, int previewHeight) override;
    bool progressShown() const override;
    void updateProgress(float percent, const std::string& text) override;
    int progressValue() const override;
    void updatePreview(const wxImage& image, int width, int height) override;
    void hideProgress() override;
    void error(const std::string& text) override;
    void warning(const std::string& text) override;
    bool ask(const std::string& text) override;
    bool chooseFolder(const std::string& message, std::string& folder) override;
    void openFolder(const std::string& folder) override;
    void closing() override { m_closing = true; }

    AnimationProgressFrame* frame() const { return m_frame; }

private:
    AnimationProgressFrame* m_frame;
    std::function<void()> m_cancel;
    // Set when the window goes: an error is shown from the event loop, after the caller returned.
    bool m_closing = false;
};

} // namespace limnex
