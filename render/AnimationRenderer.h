#pragma once

#include "render/BatchRenderer.h"
#include "render/VideoModes.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

class animation_renderer_encoder_t;

namespace sys {
class ReplacingFile;
}

namespace limnex {

// Renders the host's scene animation from a start scene to an end scene frame by frame into an H.264
// video, or into numbered PNG files in "<file name>_images"; the states are the batch renderer's.
class animation_renderer_t : public batch_renderer_t {
public:
    animation_renderer_t(RendererHost* host, std::unique_ptr<RenderView> view);
    ~animation_renderer_t() override;

    void doWork() override;
    void start() override;
    // 0 for single images, else the bit rate of the chosen entry.
    int getBitrate() const;

    using Bitrate = VideoMode;
    // The animation dialog's modes, whose index the settings store.
    static const std::vector<Bitrate>& getBitrates() { return videoModes(); }

protected:
    void end(RunEnd how, const std::string& reason) override;
    std::string fileName() const;
    boost::filesystem::path frameFolder() const;
    // Ends the render with the animation error and its reason; an unfinished video is dropped and a file
    // at the chosen name stays as it was.
    void fail(const std::string& reason);
    // Closes the stream and puts the video in place of the chosen name; false, with the message shown,
    // when that fails.
    bool finishVideo();
    void showVideoError(const std::string& reason);

    float m_startTime = 0;
    float m_endTime = 0;
    // The frames after the first.
    int m_frames = 0;
    boost::shared_ptr<animation_renderer_encoder_t> m_encoder;
    // The video is written beside its name and takes its place only when whole.
    std::unique_ptr<sys::ReplacingFile> m_videoFile;
};

} // namespace limnex
