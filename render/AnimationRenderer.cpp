#include "render/AnimationRenderer.h"

#include "engine/Image.h"
#include "host/ExtensionModel.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"
#include "render/ProgressFrame.h"
#include "render/VideoEncoder.h"

#include <boost/filesystem.hpp>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cstdio>

namespace fs = boost::filesystem;

namespace limnex {

namespace {

const char* const kFrameError = "An error occurred generating animation. Operation aborted.";

} // namespace

animation_renderer_t::animation_renderer_t(ExtensionModel* model, wxWindow* parent,
                                           boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> layout)
    : batch_renderer_t(model, parent, layout), m_encoder(new animation_renderer_encoder_t) {
    m_progressFrame->SetTitle(tr("Animation Progress"));
}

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
    VALUE pages = rbx::call(getActiveModel(), "pages");
    long long count = 0;
    double total = 0;
    rbx::toInt(rbx::call(pages, "count"), count);
    rbx::toDouble(rbx::call(pages, "slideshow_time"), total);
    if (total <= 0) {
        showMessage(tr("There are no scenes in animation. Please make sure to have at least one with "
                       "\"include in animation\" option on."),
                    "Error", wxOK);
        return;
    }
    // The animation settings always write these keys; without them nothing is chosen.
    int first = -1, last = -1, fps = 25;
    kt::get_param("animation_start_scene", m_parameters, first);
    kt::get_param("animation_end_scene", m_parameters, last);
    kt::get_param("animation_frame_rate", m_parameters, fps);
    if (first == -1 || first >= count) {
        showMessage(tr("Please select a start scene."), "Error", wxOK);
        return;
    }
    if (last == -1 || last >= count) {
        showMessage(tr("Please select an end scene."), "Error", wxOK);
        return;
    }
    if (first >= last) {
        showMessage(tr("Start scene must be before end scene."), "Error", wxOK);
        return;
    }
    if (fps <= 0) fps = 25;
    if (m_width % 2 || m_height % 2) {
        m_width += m_width % 2;
        m_height += m_height % 2;
        showMessage(tr("Resolution must be multiple of 2. It has been automatically set to") +
                        wxString::Format(" %ix%i", m_width, m_height),
                    "Warning", wxOK);
    }
    const std::string name = fileName();
    const int bitrate = getBitrate();
    if (bitrate != 0) {
        boost::system::error_code ec;
        const fs::file_status status = fs::status(name, ec);
        if (status.type() != fs::file_not_found && status.type() != fs::status_error &&
            showMessage(tr("Do you want to overwrite selected video file?"), "Warning", wxYES_NO) != wxYES)
            return;
        if (!m_encoder->start(name, m_width, m_height, fps)) {
            showMessage(tr("Unable to encode video."), "Error", wxOK);
            return;
        }
    } else {
        // A new sequence replaces the frames of an earlier, longer one instead of mixing with them.
        removeNumberedFrames(frameFolder());
    }
    if (theExtension()) {
        char text[96];
        snprintf(text, sizeof text, "%ix%i %ifps %ibps", m_width, m_height, fps, bitrate);
        theExtension()->web_log("render_animation", text);
    }
    m_failedFiles.clear();
    m_state = ShowScene;
    m_startTime = getPageTime(first, false);
    m_endTime = getPageTime(last, true);
    m_index = 0;
    showProgressFrame(tr("Starting animation"));
}

void animation_renderer_t::fail() {
    m_state = Cancelled;
    showMessage(tr(kFrameError), "Error", wxOK);
}

void animation_renderer_t::doWork() {
    int fps = 25;
    if (const boost::any* value = kt::detail::findValue("animation_frame_rate", m_parameters))
        if (const int* held = boost::any_cast<int>(value)) fps = *held;
    if (m_state < ShowScene || m_state > Cancelled) return;
    if (fps <= 0) fps = 25;
    const float step = 1.0f / float(fps);
    // Rounding slack: 2 s at 15 fps is 30 steps, although 2 / (1 / 15) falls just short of 30 in floats.
    const int frames = int((m_endTime - m_startTime) * float(fps) + 1e-3f);
    const bool video = getBitrate() != 0;
    switch (m_state) {
    case ShowScene: {
        const float time = m_index == frames ? m_endTime : m_startTime + step * float(m_index);
        rbx::call(rbx::call(getActiveModel(), "pages"), "show_frame_at", {DBL2NUM(time)});
        m_state = Wait;
        break;
    }
    case Wait:
    case Rendering:
        renderStep(frames + 1, "Generating animation");
        break;
    case ImageReady: {
        if (!m_image) {
            fail();
            return;
        }
        wxImage picture = flippedImage();
        if (!picture.IsOk()) {
            fail();
            return;
        }
        const int w = picture.GetWidth(), h = picture.GetHeight();
        picture.Rescale(w + w % 2, h + h % 2, wxIMAGE_QUALITY_NEAREST);
        showPreview(picture);
        if (video) {
            if (!m_encoder->encodeImage(picture.GetData(), picture.GetWidth(), picture.GetHeight())) {
                fail();
                return;
            }
        } else {
            // A sequence with a hole in it is no animation: a frame that cannot be written ends the render.
            boost::system::error_code ec;
            fs::create_directories(frameFolder(), ec);
            char name[32];
            snprintf(name, sizeof name, "image%06i.png", m_index);
            const std::string file = (frameFolder() / name).string();
            bool saved = false;
            {
                wxLogNull quiet;
                saved = picture.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
            }
            if (!saved) {
                m_failedFiles.push_back(file);
                fail();
                return;
            }
        }
        if (m_index < frames) {
            ++m_index;
            m_state = ShowScene;
            break;
        }
        hideProgressFrame();
        if (video) m_encoder->stop();
        m_state = Idle;
        openFolder(fs::path(fileName()).parent_path());
        break;
    }
    case Cancelled:
        hideProgressFrame();
        if (video) m_encoder->stop();
        m_state = Idle;
        break;
    default:
        break;
    }
}

} // namespace limnex
