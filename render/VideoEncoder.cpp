#include "render/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <wx/image.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t kBitRate = 20000000;
constexpr int kKeyFrameDistance = 10;

AVFrame* makeFrame(AVPixelFormat format, int width, int height) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

// Players that read no colour tags take a video below HD for BT.601 and one from HD up for BT.709; each size
// is converted with the matrix those players assume, and the tags say it for all others.
bool highDefinition(int width, int height) {
    return width >= 1280 || height > 576;
}

} // namespace

animation_renderer_encoder_t::animation_renderer_encoder_t() = default;

bool animation_renderer_encoder_t::failed(const std::string& what, int code) {
    m_error = what;
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(code, text, sizeof text);
        m_error += std::string(": ") + text;
    }
    return false;
}

animation_renderer_encoder_t::~animation_renderer_encoder_t() {
    cleanup();
}

bool animation_renderer_encoder_t::start(const std::string& fileName, int width, int height, int fps,
                                         const std::string& containerName) {
    if (!init(fileName, width, height, fps, containerName)) return false;
    m_frameCounter = 0;
    return true;
}

bool animation_renderer_encoder_t::init(const std::string& fileName, int width, int height, int fps,
                                        const std::string& containerName) {
    cleanup();
    m_error.clear();
    // The encoder's statistics would go to the host's standard error for every video.
    av_log_set_level(AV_LOG_ERROR);
    if (width <= 0 || height <= 0 || fps <= 0) return failed("no video of this size or frame rate");
    m_repeat = fps == 15 ? 2 : 1;
    const int rate = fps * int(m_repeat);

    m_codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!m_codec) return failed("no H.264 encoder");
    const std::string& container = containerName.empty() ? fileName : containerName;
    // The container is guessed from the user's name; the context is named by the file written, which the
    // fast start rereads.
    const AVOutputFormat* format = av_guess_format(nullptr, container.c_str(), nullptr);
    if (!format) return failed("no video format for the file name", AVERROR(EINVAL));
    int result = avformat_alloc_output_context2(&m_formatContext, format, nullptr, fileName.c_str());
    if (result < 0 || !m_formatContext) {
        cleanup();
        return failed("no video format for the file name", result);
    }
    m_outputFormat = m_formatContext->oformat;

    m_codecContext = avcodec_alloc_context3(m_codec);
    if (!m_codecContext) {
        cleanup();
        return failed("out of memory");
    }
    m_codecContext->bit_rate = kBitRate;
    m_codecContext->width = width;
    m_codecContext->height = height;
    m_codecContext->time_base = AVRational{1, rate};
    m_codecContext->framerate = AVRational{rate, 1};
    m_codecContext->gop_size = kKeyFrameDistance;
    m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codecContext->max_b_frames = 1;
    m_codecContext->profile = FF_PROFILE_H264_HIGH;
    m_codecContext->qmin = 0;
    m_codecContext->qmax = 4;
    // The pictures are sRGB, whose primaries and transfer are BT.709's; the range is the one players expect.
    const bool hd = highDefinition(width, height);
    m_codecContext->color_range = AVCOL_RANGE_MPEG;
    m_codecContext->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    m_codecContext->color_primaries = AVCOL_PRI_BT709;
    m_codecContext->color_trc = AVCOL_TRC_BT709;
    // As many encoder threads as the encoder finds useful, as the ffmpeg command line does.
    m_codecContext->thread_count = 0;
    // Containers such as MP4 keep the stream's parameter sets in their header, not in the stream.
    if (m_outputFormat->flags & AVFMT_GLOBALHEADER) m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (m_codec->id == AV_CODEC_ID_H264) av_opt_set(m_codecContext->priv_data, "preset", "slow", 0);

    if ((result = avcodec_open2(m_codecContext, m_codec, nullptr)) < 0) {
        cleanup();
        return failed("the H.264 encoder could not be opened", result);
    }
    m_stream = avformat_new_stream(m_formatContext, m_codec);
    if (!m_stream || (result = avcodec_parameters_from_context(m_stream->codecpar, m_codecContext)) < 0) {
        cleanup();
        return failed("the video stream could not be made", result);
    }
    m_stream->time_base = m_codecContext->time_base;

    if (!(m_outputFormat->flags & AVFMT_NOFILE) &&
        (result = avio_open(&m_formatContext->pb, fileName.c_str(), AVIO_FLAG_WRITE)) < 0) {
        cleanup();
        return failed("cannot open the file", result);
    }
    // The index before the data, so that a player can start before the whole file has arrived; containers
    // without the option leave it unused.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(m_formatContext, &options);
    av_dict_free(&options);
    if (result < 0) {
        cleanup();
        return failed("cannot write the file", result);
    }

    m_yuvFrame = makeFrame(m_codecContext->pix_fmt, width, height);
    m_rgbFrame = makeFrame(AV_PIX_FMT_RGB24, width, height);
    m_conversionContext = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                         SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // Without a conversion no image could be encoded; the file is closed, still without a trailer.
    if (!m_yuvFrame || !m_rgbFrame || !m_conversionContext) {
        cleanup();
        return failed("out of memory");
    }
    // The matrix the stream's tags declare, into the limited range, from full-range RGB.
    if (sws_setColorspaceDetails(m_conversionContext, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_SMPTE170M), 0, 0, 1 << 16,
                                 1 << 16) < 0) {
        cleanup();
        return failed("no conversion to the video's colours");
    }
    return true;
}

bool animation_renderer_encoder_t::encodeImage(const unsigned char* rgb, int width, int height) {
    return encodeImage(rgb, width, height, std::ptrdiff_t(width) * 3);
}

bool animation_renderer_encoder_t::encodeImage(const unsigned char* top, int width, int height,
                                               std::ptrdiff_t rowStride) {
    const unsigned char* rgb = top;
    if (!m_codecContext || !m_yuvFrame || !rgb) return failed("no video is open");
    if (width != m_codecContext->width || height != m_codecContext->height)
        return failed("an image of another size than the video's");
    if (av_frame_make_writable(m_yuvFrame) < 0 || av_frame_make_writable(m_rgbFrame) < 0)
        return failed("out of memory");
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(m_rgbFrame->data[0] + size_t(y) * size_t(m_rgbFrame->linesize[0]),
                    rgb + std::ptrdiff_t(y) * rowStride, rowBytes);
    sws_scale(m_conversionContext, m_rgbFrame->data, m_rgbFrame->linesize, 0, height, m_yuvFrame->data,
              m_yuvFrame->linesize);
    for (int64_t i = 0; i < m_repeat; ++i) {
        m_yuvFrame->pts = m_frameCounter++;
        if (!encode(m_yuvFrame)) return false;
    }
    return true;
}

bool animation_renderer_encoder_t::encodeImage(const std::string& fileName) {
    if (!m_codecContext) return failed("no video is open");
    // The toolkit's loader gives no reason: one that is there to find comes from opening the file first.
    if (FILE* file = std::fopen(fileName.c_str(), "rb"))
        std::fclose(file);
    else
        return failed(fileName + ": " + std::strerror(errno));
    wxImage image;
    {
        wxLogNull quiet;
        if (!image.LoadFile(wxString::FromUTF8(fileName.c_str())))
            return failed(fileName + ": not a picture that can be read");
    }
    if (image.GetWidth() != m_codecContext->width || image.GetHeight() != m_codecContext->height)
        return failed(fileName + ": the picture is " + std::to_string(image.GetWidth()) + "x" +
                      std::to_string(image.GetHeight()) + ", the video " +
                      std::to_string(m_codecContext->width) + "x" + std::to_string(m_codecContext->height));
    return encodeImage(image.GetData(), image.GetWidth(), image.GetHeight());
}

bool animation_renderer_encoder_t::encode(AVFrame* frame) {
    if (!m_codecContext || !m_formatContext) return failed("no video is open");
    int result = avcodec_send_frame(m_codecContext, frame);
    if (result < 0) return failed("the image could not be encoded", result);
    AVPacket* packet = av_packet_alloc();
    if (!packet) return failed("out of memory");
    bool ok = true;
    for (;;) {
        result = avcodec_receive_packet(m_codecContext, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
        if (result < 0) {
            ok = failed("the image could not be encoded", result);
            break;
        }
        // Each frame lasts one tick of the stream; without a duration the container's edit list ends
        // before the last frame, and players drop it.
        if (packet->duration == 0) packet->duration = 1;
        av_packet_rescale_ts(packet, m_codecContext->time_base, m_stream->time_base);
        packet->stream_index = 0;
        // The muxer takes the packet's data over and leaves it blank.
        if ((result = av_interleaved_write_frame(m_formatContext, packet)) < 0) {
            ok = failed("cannot write the file", result);
            break;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok;
}

bool animation_renderer_encoder_t::stop() {
    if (!m_formatContext) return true;
    bool ok = encode(nullptr);
    int result = av_write_trailer(m_formatContext);
    if (result < 0 && ok) ok = failed("cannot write the file", result);
    // The file's buffered bytes and earlier write errors come out only at its close.
    AVIOContext* io = m_formatContext->pb;
    if (io && !(m_outputFormat->flags & AVFMT_NOFILE)) {
        avio_flush(io);
        if (io->error < 0 && ok) ok = failed("cannot write the file", io->error);
        result = avio_closep(&m_formatContext->pb);
        if (result < 0 && ok) ok = failed("cannot write the file", result);
    }
    cleanup();
    return ok;
}

void animation_renderer_encoder_t::cleanup() {
    sws_freeContext(m_conversionContext);
    m_conversionContext = nullptr;
    av_frame_free(&m_yuvFrame);
    av_frame_free(&m_rgbFrame);
    if (m_outputFormat && m_formatContext && !(m_outputFormat->flags & AVFMT_NOFILE))
        avio_closep(&m_formatContext->pb);
    m_stream = nullptr;
    avcodec_free_context(&m_codecContext);
    m_outputFormat = nullptr;
    avformat_free_context(m_formatContext);
    m_formatContext = nullptr;
    m_codec = nullptr;
}
