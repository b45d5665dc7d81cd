// The video encoder against the ffmpeg command line: the same 250 frames at 1920x1080, the same encoder
// settings and threads. Reports each side's frames per second, their ratio and the PSNR of each video
// against the frames it was given.
#include "render/VideoEncoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 25;

// atoi gives 0 for text that is not a number, so an unset, non-numeric, zero or negative value
// falls back to 250 frames.
int frameCount() {
    const char* text = std::getenv("LIMNEX_BENCH_FRAMES");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 250;
}

// A scene-like picture that moves from frame to frame: soft gradients, a drifting grid of lines and a
// moving disc, so that the encoder sees motion, edges and flat areas.
void makeFrame(int index, std::vector<unsigned char>& rgb) {
    // Only the first call on a vector allocates; later calls reuse the storage, and every byte is
    // overwritten below.
    rgb.resize(size_t(kWidth) * kHeight * 3);
    const int shift = index * 6;
    // The disc's centre moves 5 pixels right per frame, from 300 to 1545 at frame 249, and swings
    // between y = 340 and 740, so its radius of 160 stays within the height.
    const float cx = 300.0f + 5.0f * index, cy = 540.0f + 200.0f * std::sin(index * 0.05f);
    for (int y = 0; y < kHeight; ++y) {
        unsigned char* row = rgb.data() + size_t(y) * kWidth * 3;
        for (int x = 0; x < kWidth; ++x) {
            const int gx = x + shift;
            // Vertical lines are 3 pixels wide every 96 and move left 6 pixels per frame;
            // horizontal ones are 2 pixels high every 80 and move up 1 pixel per frame.
            const bool line = (gx % 96) < 3 || ((y + index) % 80) < 2;
            const float dx = x - cx, dy = y - cy;
            const bool disc = dx * dx + dy * dy < 160.0f * 160.0f;
            // At frame 249 gx reaches 1919 + 1494 = 3413, so red peaks at 40 + 159 = 199.
            unsigned char r = (unsigned char)(40 + (gx * 160) / (kWidth + 1500));
            unsigned char g = (unsigned char)(60 + (y * 150) / kHeight);
            unsigned char b = (unsigned char)(200 - (y * 120) / kHeight);
            if (line) r = g = b = 30;
            if (disc) {
                r = 230;
                // Green climbs from 120 to 183 and restarts every 64 pixels. It depends on x
                // alone, so the stripes stand still while the disc passes over them.
                g = (unsigned char)(120 + (x & 63));
                b = 40;
            }
            row[x * 3] = r;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = b;
        }
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// PSNR over all frames of the video against the generated frames, in RGB.
double psnr(const std::string& video, int frames) {
    const std::string command = "ffmpeg -nostdin -v error -i '" + video + "' -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::vector<unsigned char> decoded(size_t(kWidth) * kHeight * 3), expected;
    double squared = 0;
    size_t samples = 0;
    for (int i = 0; i < frames; ++i) {
        // A short read means the video ended or decoding failed; the average then covers only the
        // whole frames read so far.
        if (fread(decoded.data(), 1, decoded.size(), pipe) != decoded.size()) break;
        // The picture depends on the index alone, so it is made again here instead of keeping
        // about 6.2 MB per frame from the encoding.
        makeFrame(i, expected);
        for (size_t k = 0; k < decoded.size(); ++k) {
            const double d = double(decoded[k]) - double(expected[k]);
            squared += d * d;
        }
        samples += decoded.size();
    }
    pclose(pipe);
    // popen can succeed even when the command itself fails, so a video that yields no whole frame
    // also reports 0.
    if (samples == 0) return 0;
    const double mse = squared / double(samples);
    // Identical pictures would divide by zero, so they report 99 dB. A mean squared error of 1
    // gives about 48.13 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void BM_EncoderBesideCommandLine(benchmark::State& state) {
    const int frames = frameCount();
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/limnex-encoder-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string ours = std::string(folder) + "/ours.mp4", theirs = std::string(folder) + "/cli.mp4";
    std::vector<unsigned char> rgb;
    double oursSeconds = 0, cliSeconds = 0;
    for (auto _ : state) {
        animation_renderer_encoder_t encoder;
        auto start = std::chrono::steady_clock::now();
        if (!encoder.start(ours, kWidth, kHeight, kFps)) {
            state.SkipWithError("the encoder does not start");
            return;
        }
        // Time spent drawing frames is summed apart and subtracted below, leaving start,
        // encodeImage and stop in the encoder's figure.
        double making = 0;
        for (int i = 0; i < frames; ++i) {
            auto made = std::chrono::steady_clock::now();
            makeFrame(i, rgb);
            making += seconds(made);
            encoder.encodeImage(rgb.data(), kWidth, kHeight);
        }
        encoder.stop();
        oursSeconds = seconds(start) - making;

        // The settings of the encoder, spelt as the command line's options; threads left to x264 on both.
        const std::string command =
            "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s 1920x1080 -r 25 -i - "
            "-sws_flags lanczos+accurate_rnd -c:v libx264 -preset slow -b:v 20000000 -g 10 -bf 1 "
            "-profile:v high -qmin 0 -qmax 4 -pix_fmt yuv420p -threads 0 '" +
            theirs + "'";
        // The clock restarts before popen, so launching the process counts for the command line as
        // start does for the encoder.
        start = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "w");
        making = 0;
        for (int i = 0; pipe && i < frames; ++i) {
            auto made = std::chrono::steady_clock::now();
            makeFrame(i, rgb);
            making += seconds(made);
            fwrite(rgb.data(), 1, rgb.size(), pipe);
        }
        // pclose waits for ffmpeg to exit, so the time includes encoding the frames still queued
        // and finishing the file. It must come before the clock is read and before psnr opens the
        // video.
        if (pipe) pclose(pipe);
        cliSeconds = seconds(start) - making;
        // Only the encoder's time becomes the benchmark's own time; the command line's shows up in
        // the counters and the printed line.
        state.SetIterationTime(oursSeconds);
    }
    const double oursFps = frames / oursSeconds, cliFps = frames / cliSeconds;
    const double oursPsnr = psnr(ours, frames), cliPsnr = psnr(theirs, frames);
    state.counters["ours_fps"] = oursFps;
    state.counters["cli_fps"] = cliFps;
    // Above 1 the encoder is faster than the command line.
    state.counters["ratio"] = oursFps / cliFps;
    state.counters["ours_psnr_db"] = oursPsnr;
    state.counters["cli_psnr_db"] = cliPsnr;
    std::printf("%d frames %dx%d: encoder %.2f fps, ffmpeg command line %.2f fps, ratio %.3f; PSNR %.2f dB "
                "and %.2f dB\n",
                frames, kWidth, kHeight, oursFps, cliFps, oursFps / cliFps, oursPsnr, cliPsnr);
    // Both videos go first, since rmdir removes only an empty folder.
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    rmdir(folder);
}

// One iteration already encodes the whole sequence twice, once per side. UseManualTime makes the
// library take the value given to SetIterationTime instead of timing the loop, which also draws
// frames.
BENCHMARK(BM_EncoderBesideCommandLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
