#pragma once

#include <functional>
#include <string>

class wxImage;

namespace limnex {

// What a batch or animation run shows the user and asks of them: the progress window with its preview and
// Cancel, and the run's questions, errors and folder choice. The window's side implements it, so this
// library never includes or links the window; tests answer with fakes. Texts are translated UTF-8.
class RenderView {
public:
    virtual ~RenderView() = default;

    // Cancel in the progress window calls this.
    virtual void setCancel(std::function<void()> cancel) = 0;
    // Shows the window with the bar at 0, the text and an empty preview of width x height.
    virtual void showProgress(const std::string& text, int previewWidth, int previewHeight) = 0;
    virtual bool progressShown() const = 0;
    // The bar at percent and what is being done; a new text is drawn at once, since a long save may follow.
    virtual void updateProgress(float percent, const std::string& text) = 0;
    // The bar's value in tenths of a percent.
    virtual int progressValue() const = 0;
    virtual void updatePreview(const wxImage& image, int width, int height) = 0;
    virtual void hideProgress() = 0;

    // A failure ("Error"), a notice ("Warning", OK) and a question ("Warning", Yes and No: true on Yes).
    virtual void error(const std::string& text) = 0;
    virtual void warning(const std::string& text) = 0;
    virtual bool ask(const std::string& text) = 0;
    // The folder dialog starting at folder; false when the user cancels, else folder is the choice.
    virtual bool chooseFolder(const std::string& message, std::string& folder) = 0;
    // A finished run's folder in the desktop's file manager, not waited for.
    virtual void openFolder(const std::string& folder) = 0;
    // The view's window goes with its model: what the run still has to say is shown once the caller has
    // returned, without the window.
    virtual void closing() = 0;
};

} // namespace limnex
