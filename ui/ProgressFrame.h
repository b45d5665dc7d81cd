#pragma once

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

    // The bar at percent, and the text of what is being done under it.
    void updateProgress(float percent, const wxString& text);
    void updatePreview(wxImage& image, int width, int height);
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
