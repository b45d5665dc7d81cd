#pragma once

#include "params/ParameterMap.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class wxImage;

namespace limnex {

class Image;
class RendererHost;
class RenderView;

// How a run ended: every image or frame made, a failure of the run's own (a layer, a save, the encoder),
// the user's cancel, or the run taken away from under it (the processor dropped it, the model went, the
// sibling stopped responding, nothing moved).
enum class RunEnd { Finished, Failed, Cancelled, Interrupted };

// Renders the selected scenes of the model one after the other through the layer stack into one image
// file each. It has no thread: the host timer advances it one state per tick through the tool, and the
// view's redraws advance the processor that makes each image.
class batch_renderer_t {
public:
    enum State : uint32_t { Idle = 0, ShowScene = 1, Wait = 2, Rendering = 3, ImageReady = 4, Cancelled = 5 };

    // The view is the renderer's progress window and dialogs; the renderer keeps it.
    batch_renderer_t(RendererHost* host, std::unique_ptr<RenderView> view);
    virtual ~batch_renderer_t();
    batch_renderer_t(const batch_renderer_t&) = delete;
    batch_renderer_t& operator=(const batch_renderer_t&) = delete;

    void render(const kt::parameter_map_t& parameters, int width, int height);
    virtual void doWork();
    virtual void start();
    void stop();
    bool running() const { return m_state != Idle; }
    void setImage(boost::shared_ptr<Image> image);
    // The run of the current scene or frame ended without its picture (a layer failed, the run was
    // stopped): nothing is written for it. An empty reason means stopped.
    void renderFailed(const std::string& reason);
    // The run of the current scene or frame was taken from under it (the processor dropped it, the sibling
    // stopped responding, nothing moved): the batch or
    // animation as a whole fails with the reason, as a failed frame does, never as a cancel.
    void renderAbandoned(const std::string& reason);
    bool renderingProgress(int percent);
    uint32_t state() const { return m_state; }
    int32_t index() const { return m_index; }
    // The scene or frame being made is shown and rendered again from the start.
    void showAgain();
    // Ends a running batch or animation now, taken from under it for the reason; one the user cancelled
    // ends as cancelled. Nothing happens when it is idle.
    void interrupt(const std::string& reason, bool userCancelled);
    RenderView& view() const { return *m_view; }

    std::string getBatchFileName() const;
    bool initOutputPath(bool& emptyOrNew);
    void showProgressFrame(const std::string& text);

    // What a finished batch left out: the files that were not written, for a failed run or save.
    const std::vector<std::string>& failedFiles() const { return m_failedFiles; }

protected:
    // The one way a run ends: the window hides, the state is idle, and the user learns how it went (the
    // folder opens after a whole batch; failures are named with their reasons).
    virtual void end(RunEnd how, const std::string& reason);
    // The image as a picture, rows from the top; empty without an image.
    wxImage flippedImage() const;
    // A reduced upright copy of the image for the progress window; empty without an image.
    wxImage previewImage() const;
    void showPreview(wxImage& image);
    void hideProgressFrame();
    // Writes the picture through the checked writer, the progress window saying so meanwhile; false
    // with the reason in `error`.
    bool saveImage(const wxImage& picture, const std::string& file, std::string& error);
    // The same for the image itself, encoded from its own rows where the format allows.
    bool saveImage(const std::string& file, std::string& error);
    // The wait and rendering states: the run starts, then its progress among count images is shown.
    void renderStep(int count, const char* text);
    void showSaving();

    RendererHost* m_host;
    std::unique_ptr<RenderView> m_view;
    uint32_t m_state = Idle;
    int32_t m_index = 0;
    int32_t m_progress = 0;
    kt::parameter_map_t m_parameters;
    boost::shared_ptr<Image> m_image;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<int> m_selectedScenes;
    boost::filesystem::path m_outputFolder;
    // The default output folder when the renderer made it for the folder dialog; empty otherwise.
    boost::filesystem::path m_madeFolder;
    std::vector<std::string> m_failedFiles;
    // Why the current run gave no picture; empty while it has one or runs.
    std::string m_runError;
    // Set when the run was dropped rather than failed: no later scene or frame is started.
    bool m_abandoned = false;
    // The batch's scenes without a picture and its images not written, each with its reason.
    std::vector<std::string> m_unrendered, m_unsaved;
    // The scenes of the batch that have a file or a reason why not.
    int32_t m_accounted = 0;
};

// One path component from a scene name: separators and characters no file system takes become "_",
// leading and trailing dots and blanks go, so "../x" gives "_x"; empty when nothing usable is left.
std::string safeFileName(const std::string& name);

// The longest name of a file the renderers write: the file system's 255 bytes less what the checked
// writer adds for its temporary file beside it ("." before, "." and 8 hex digits after).
size_t maxOutputNameBytes();

// stem + tail, the stem cut by bytes on a UTF-8 character boundary (and stripped of dots and blanks left
// at the cut) so that the whole fits maxOutputNameBytes.
std::string fitFileName(std::string stem, const std::string& tail);

// The "image%06i.png" files of a frame folder, which a new sequence replaces as a whole.
void removeNumberedFrames(const boost::filesystem::path& folder);

} // namespace limnex
