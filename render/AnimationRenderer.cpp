#include "render/AnimationRenderer.h"

#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "engine/RenderTimes.h"
#include "engine/Translate.h"
#include "params/SysUtils.h"
#include "render/RenderView.h"
#include "render/RendererHost.h"
#include "render/VideoEncoder.h"

#include <boost/filesystem.hpp>

#include <wx/image.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <thread>

#include <sys/mman.h>

namespace fs = boost::filesystem;

namespace limnex {

namespace {

const char* const kFrameError = "An error occurred generating animation. Operation aborted.";
// About four days at 25 fps; more frames than anyone renders, far from overflowing a count.
const double kMaxFrames = 1e7;

// The encoder's failure, or that the memory for a video of this size is not there: the encoder library
// reports running out of memory only as a failure of its own. It holds about its look-ahead, its
// references and a frame per thread, each 1.5 bytes a pixel; an address range that large is tried.
std::string encoderFailure(const std::string& error, int width, int height) {
    const size_t frames = 50 + 8 + size_t(std::thread::hardware_concurrency()) * 3 / 2;
    const size_t bytes = size_t(width) * size_t(height) * 3 / 2 * frames;
    void* room =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) {
        ::munmap(room, bytes);
        return error;
    }
    return translate("not enough memory to encode a video of") + " " + std::to_string(width) + "x" +
           std::to_string(height);
}

} // namespace

animation_renderer_t::animation_renderer_t(RendererHost* host, std::unique_ptr<RenderView> view)
    : batch_renderer_t(host, std::move(view)), m_encoder(new animation_renderer_encoder_t) {}

animation_renderer_t::~animation_renderer_t() = default;

std::string animation_renderer_t::fileName() const {
    std::string name;
    kt::get_param("animation_file_name", m_parameters, name);
    return name;
}

fs::path animation_renderer_t::frameFolder() const {
    return fs::path(fileName() + "_images");
}

int animation_renderer_t::getBitrate() const {
    const std::string name = fileName();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) return 0;
    int index = 0;
    kt::get_param("animation_bitrate", m_parameters, index);
    const std::vector<Bitrate>& bitrates = getBitrates();
    return index >= 0 && size_t(index) < bitrates.size() ? bitrates[size_t(index)].bitrate : 400000;
}

void animation_renderer_t::start() {
    const int count = m_host->sceneCount();
    const double total = m_host->animationLength();
    if (total <= 0) {
        // A scene in the animation is shown at a time of it, even when every time is zero.
        bool included = false;
        for (int i = 0; i < count && !included; ++i)
            included = m_host->sceneTime(i, true) >= 0.0f;
        m_view->error(included
                          ? translate("The animation lasts no time. Please give at least one scene in the "
                                      "animation a delay or a transition time greater than zero.")
                          : translate("There are no scenes in animation. Please make sure to have at least "
                                      "one with \"include in animation\" option on."));
        return;
    }
    // The animation settings always write these keys; without them nothing is chosen.
    int first = -1, last = -1, fps = 25;
    kt::get_param("animation_start_scene", m_parameters, first);
    kt::get_param("animation_end_scene", m_parameters, last);
    kt::get_param("animation_frame_rate", m_parameters, fps);
    if (first == -1 || first >= count) {
        m_view->error(translate("Please select a start scene."));
        return;
    }
    if (last == -1 || last >= count) {
        m_view->error(translate("Please select an end scene."));
        return;
    }
    if (first >= last) {
        m_view->error(translate("Start scene must be before end scene."));
        return;
    }
    if (fps <= 0) fps = 25;
    if (m_width % 2 || m_height % 2) {
        m_width += m_width % 2;
        m_height += m_height % 2;
        m_view->warning(translate("Resolution must be multiple of 2. It has been automatically set to") +
                        " " + std::to_string(m_width) + "x" + std::to_string(m_height));
    }
    const float startTime = m_host->sceneTime(first, false);
    // An end scene left out of the animation ends it where that scene stands among the others.
    float endTime = m_host->sceneTime(last, true);
    if (endTime < 0.0f) endTime = m_host->sceneTime(last, false);
    const double frames = std::floor((double(endTime) - double(startTime)) * fps + 1e-3);
    if (!(frames < kMaxFrames)) {
        char seconds[64], limit[64];
        snprintf(seconds, sizeof seconds, " %.0f s ", double(endTime) - double(startTime));
        snprintf(limit, sizeof limit, " %.0f ", kMaxFrames);
        m_view->error(translate("The animation is too long to render:") + seconds + translate("at") + " " +
                      std::to_string(fps) + " fps " + translate("would take more than") + limit +
                      translate("frames."));
        return;
    }
    const std::string name = fileName();
    const int bitrate = getBitrate();
    if (bitrate != 0) {
        boost::system::error_code ec;
        const fs::file_status status = fs::status(name, ec);
        if (status.type() != fs::file_not_found && status.type() != fs::status_error &&
            !m_view->ask(translate("Do you want to overwrite selected video file?")))
            return;
        // The video goes to a new file beside the chosen one, which is left alone until the video is whole.
        std::string error;
        try {
            m_videoFile.reset(new sys::ReplacingFile(name));
            if (!m_encoder->start(m_videoFile->path(), m_width, m_height, fps, name))
                error = encoderFailure(m_encoder->error(), m_width, m_height);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) {
            m_videoFile.reset();
            showVideoError(error);
            return;
        }
    } else {
        // A new sequence replaces the frames of an earlier, longer one instead of mixing with them.
        removeNumberedFrames(frameFolder());
    }
    char text[96];
    snprintf(text, sizeof text, "%ix%i %ifps %ibps", m_width, m_height, fps, bitrate);
    m_host->webLog("render_animation", text);
    m_failedFiles.clear();
    m_state = ShowScene;
    m_startTime = startTime;
    m_endTime = endTime;
    m_frames = frames > 0 ? int(frames) : 0;
    m_index = 0;
    showProgressFrame(translate("Starting animation"));
}

void animation_renderer_t::fail(const std::string& reason) {
    end(m_abandoned ? RunEnd::Interrupted : RunEnd::Failed, reason);
}

void animation_renderer_t::end(RunEnd how, const std::string& reason) {
    hideProgressFrame();
    m_state = Idle;
    switch (how) {
    case RunEnd::Finished:
        if (finishVideo()) m_view->openFolder(fs::path(fileName()).parent_path().string());
        break;
    case RunEnd::Cancelled:
        // A cancelled video keeps the frames made so far.
        finishVideo();
        break;
    case RunEnd::Failed:
    case RunEnd::Interrupted:
        // An unfinished video is dropped; a file at the chosen name stays as it was.
        m_encoder->cleanup();
        m_videoFile.reset();
        m_view->error(translate(kFrameError) + "\n" + reason);
        break;
    }
}

void animation_renderer_t::showVideoError(const std::string& reason) {
    m_view->error(translate("Unable to encode video.") + "\n" + fileName() + ": " + reason);
}

bool animation_renderer_t::finishVideo() {
    if (!m_videoFile) return true;
    std::string error;
    // The encoder holds frames back; most of a short video is encoded here.
    {
        RenderTimer timer(&RenderTimes::saving);
        if (!m_encoder->stop()) {
            error = m_encoder->error();
        } else {
            try {
                m_videoFile->commit();
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
    }
    m_videoFile.reset();
    if (error.empty()) return true;
    showVideoError(error);
    return false;
}

void animation_renderer_t::doWork() {
    int fps = 25;
    if (const boost::any* value = kt::detail::findValue("animation_frame_rate", m_parameters))
        if (const int* held = boost::any_cast<int>(value)) fps = *held;
    if (m_state < ShowScene || m_state > Cancelled) return;
    if (fps <= 0) fps = 25;
    const double step = 1.0 / double(fps);
    const int frames = m_frames;
    const bool video = getBitrate() != 0;
    switch (m_state) {
    case ShowScene: {
        const double time = m_index == frames ? m_endTime : m_startTime + step * double(m_index);
        m_host->showFrameAt(time);
        m_state = Wait;
        break;
    }
    case Wait:
    case Rendering:
        renderStep(frames + 1, "Generating animation");
        break;
    case ImageReady: {
        if (!m_runError.empty()) {
            fail(m_runError);
            return;
        }
        if (!m_image || !m_image->isOk()) {
            fail(translate("no picture was made"));
            return;
        }
        // The video wants an even size: an odd one goes through an upright copy stretched by a pixel, any
        // other frame is encoded from the image's own rows.
        const Image& image = *m_image;
        const bool direct = image.width % 2 == 0 && image.height % 2 == 0 && image.channels == 3;
        wxImage picture;
        if (direct) {
            picture = previewImage();
        } else {
            picture = flippedImage();
            if (!picture.IsOk()) {
                fail(translate("no picture was made"));
                return;
            }
            const int w = picture.GetWidth(), h = picture.GetHeight();
            picture.Rescale(w + w % 2, h + h % 2, wxIMAGE_QUALITY_NEAREST);
        }
        showPreview(picture);
        if (video) {
            RenderTimer timer(&RenderTimes::saving);
            const size_t rowBytes = size_t(image.width) * 3;
            if (!(direct
                      ? m_encoder->encodeImage(image.data + size_t(image.height - 1) * rowBytes, image.width,
                                               image.height, -std::ptrdiff_t(rowBytes))
                      : m_encoder->encodeImage(picture.GetData(), picture.GetWidth(), picture.GetHeight()))) {
                fail(fileName() + ": " + encoderFailure(m_encoder->error(), image.width, image.height));
                return;
            }
        } else {
            // A sequence with a hole in it is no animation: a frame that cannot be written ends the render.
            // A folder that cannot be made is the reason, not the frame that then finds no folder.
            boost::system::error_code ec;
            fs::create_directories(frameFolder(), ec);
            if (ec) {
                fail(frameFolder().string() + ": " +
                     translate("the folder for the images could not be made") + ": " + ec.message());
                return;
            }
            char name[32];
            snprintf(name, sizeof name, "image%06i.png", m_index);
            const std::string file = (frameFolder() / name).string();
            std::string error;
            if (!(direct ? saveImage(file, error) : saveImage(picture, file, error))) {
                m_failedFiles.push_back(file);
                fail(file + ": " + error);
                return;
            }
        }
        if (m_index < frames) {
            ++m_index;
            m_state = ShowScene;
            break;
        }
        end(RunEnd::Finished, std::string());
        break;
    }
    case Cancelled:
        end(RunEnd::Cancelled, std::string());
        break;
    default:
        break;
    }
}

} // namespace limnex
