#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVStream;
struct SwsContext;

// Writes RGB images of one fixed size as an H.264 stream into a container chosen by the file name's
// extension. The frames and the RGB-to-YUV conversion are made once per video and reused per image.
class animation_renderer_encoder_t {
public:
    animation_renderer_encoder_t();
    ~animation_renderer_encoder_t();
    animation_renderer_encoder_t(const animation_renderer_encoder_t&) = delete;
    animation_renderer_encoder_t& operator=(const animation_renderer_encoder_t&) = delete;

    // Opens the file and writes the container header; at 15 fps the stream runs at 30 with every image
    // encoded twice. A start on an open encoder discards the open stream without a trailer. The container
    // is chosen by the extension of containerName, of the file's own name when that is empty.
    bool start(const std::string& fileName, int width, int height, int fps,
               const std::string& containerName = std::string());
    bool init(const std::string& fileName, int width, int height, int fps,
              const std::string& containerName = std::string());
    // width x height pixels of R, G, B bytes, rows from the top; false for another size than the stream's.
    bool encodeImage(const unsigned char* rgb, int width, int height);
    // The same with the top row at `top` and each next row `rowStride` bytes on (negative for a picture
    // whose rows lie bottom-up in memory).
    bool encodeImage(const unsigned char* top, int width, int height, std::ptrdiff_t rowStride);
    bool encodeImage(const std::string& fileName);
    // One frame, or with null the end of the stream; writes every packet the encoder returns.
    bool encode(AVFrame* frame);
    // Drains the encoder, writes the trailer and closes the file; false when any of it, or any write
    // before, failed.
    bool stop();
    void cleanup();

    bool isOpen() const { return m_formatContext != nullptr; }
    // Why the last start, image or stop failed, with the library's own text where it gave one.
    const std::string& error() const { return m_error; }

private:
    AVFormatContext* m_formatContext = nullptr;
    const AVOutputFormat* m_outputFormat = nullptr;
    AVCodecContext* m_codecContext = nullptr;
    SwsContext* m_conversionContext = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_yuvFrame = nullptr;
    AVFrame* m_rgbFrame = nullptr;
    const AVCodec* m_codec = nullptr;
    int64_t m_frameCounter = 0;
    int64_t m_repeat = 1;
    std::string m_error;

    // Keeps what failed with the library's text for code, and gives false.
    bool failed(const std::string& what, int code = 0);
};
