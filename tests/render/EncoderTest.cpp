// The H.264 encoder: the stream a player finds in the written file.
#include "Probe.h"

#include "render/VideoEncoder.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Gives each test a scratch folder and images that can be told apart after decoding. Tests write
// with the encoder, stop it, and then inspect the finished file through the probe functions.
class Encoder : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return m_scratch.file(name); }

    // An image of one colour whose red channel tells which image it is.
    static std::vector<unsigned char> image(int width, int height, int index) {
        std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            // Image 0 has red 20, image 1 has 40, image 9 has 200. From index 12 on the value
            // would pass 255 and wrap around.
            rgb[i] = (unsigned char)(20 + 20 * index);
            rgb[i + 1] = 90;
            rgb[i + 2] = 200;
        }
        return rgb;
    }
    // Stops at the first image refused, so true means that all count images were accepted.
    static bool encodeImages(animation_renderer_encoder_t& encoder, int count, int width, int height) {
        for (int i = 0; i < count; ++i) {
            std::vector<unsigned char> rgb = image(width, height, i);
            if (!encoder.encodeImage(rgb.data(), width, height)) return false;
        }
        return true;
    }

    limnex::test::ScratchFolder m_scratch{"limnex-encoder"};
};

TEST_F(Encoder, WritesAHighProfileStreamOfEveryImage) {
    // The rate and the number of frames are those of the written stream, not of the input. At 15
    // fps the stream runs at 30/1 and 6 images become 12 frames; at 25 and 30 fps each image gives
    // one frame.
    struct Case {
        const char* name;
        int fps, images;
        const char* rate;
        int frames;
        const char* brand;
    } cases[] = {
        {"video.mp4", 25, 10, "25/1", 10, "isom"},
        {"video.mov", 25, 10, "25/1", 10, "qt  "},
        {"slow.mp4", 15, 6, "30/1", 12, "isom"},
        {"other.mp4", 30, 7, "30/1", 7, "isom"},
    };
    for (const Case& c : cases) {
        animation_renderer_encoder_t encoder;
        ASSERT_TRUE(encoder.start(file(c.name), 64, 48, c.fps)) << c.name;
        ASSERT_TRUE(encodeImages(encoder, c.images, 64, 48)) << c.name;
        // The file is complete only after stop(), so the probes have to come later.
        EXPECT_TRUE(encoder.stop());
        std::map<std::string, std::string> v = probe::video(file(c.name));
        EXPECT_EQ("h264", v["codec_name"]) << c.name;
        EXPECT_EQ("High", v["profile"]) << c.name;
        EXPECT_EQ("yuv420p", v["pix_fmt"]) << c.name;
        EXPECT_EQ("64", v["width"]) << c.name;
        EXPECT_EQ("48", v["height"]) << c.name;
        EXPECT_EQ(c.rate, v["r_frame_rate"]) << c.name;
        // The last images too, although the encoder holds frames back for its B-frames.
        EXPECT_EQ(std::to_string(c.frames), v["nb_read_frames"]) << c.name;
        EXPECT_EQ(c.brand, v["TAG:major_brand"]) << c.name;
        EXPECT_EQ("", probe::decodeErrors(file(c.name))) << c.name;
    }
}

TEST_F(Encoder, TheDecodedFramesShowTheImagesInOrder) {
    animation_renderer_encoder_t encoder;
    ASSERT_TRUE(encoder.start(file("order.mp4"), 32, 16, 15));
    ASSERT_TRUE(encodeImages(encoder, 3, 32, 16));
    encoder.stop();
    const std::string rgb = probe::decodedRgb(file("order.mp4"));
    // 1536 bytes a frame; three images shown twice each make the 6 frames expected below.
    const size_t frameBytes = 32 * 16 * 3;
    ASSERT_EQ(6 * frameBytes, rgb.size());
    // At 15 fps each image is shown for two frames of the 30 fps stream.
    for (int frame = 0; frame < 6; ++frame) {
        // Row 8, column 16, three bytes a pixel: byte 816 of the frame.
        const unsigned char* centre =
            (const unsigned char*)rgb.data() + frame * frameBytes + (8 * 32 + 16) * 3;
        // Frames 0 and 1 show image 0 with red 20, frames 4 and 5 image 2 with red 60. The
        // tolerance of 3 allows for lossy coding and colour conversion but is far below the step
        // of 20 between images.
        const int expected[3] = {20 + 20 * (frame / 2), 90, 200};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[c], centre[c], 3) << "frame " << frame << " channel " << c;
    }
}

TEST_F(Encoder, AStreamStoppedEarlyIsACompleteFile) {
    animation_renderer_encoder_t encoder;
    ASSERT_TRUE(encoder.start(file("cancelled.mp4"), 64, 48, 25));
    ASSERT_TRUE(encodeImages(encoder, 3, 64, 48));
    encoder.stop();
    EXPECT_EQ("3", probe::video(file("cancelled.mp4"))["nb_read_frames"]);
    EXPECT_EQ("", probe::decodeErrors(file("cancelled.mp4")));
    // The encoder is reused for the next video, whose time stamps start again at 0.
    ASSERT_TRUE(encoder.start(file("next.mp4"), 32, 32, 25));
    // Another size than the first video, so the width read back shows that the stream was set up
    // anew.
    ASSERT_TRUE(encodeImages(encoder, 2, 32, 32));
    encoder.stop();
    std::map<std::string, std::string> v = probe::video(file("next.mp4"));
    EXPECT_EQ("2", v["nb_read_frames"]);
    EXPECT_EQ("32", v["width"]);
    EXPECT_EQ("", probe::decodeErrors(file("next.mp4")));
}

TEST_F(Encoder, RefusesWhatItCannotWrite) {
    animation_renderer_encoder_t encoder;
    EXPECT_FALSE(encoder.start(file("video.unknownext"), 64, 48, 25));
    EXPECT_FALSE(encoder.isOpen());
    // The folder does not exist, and the encoder is expected to fail, not to create it. The same
    // object opens a video further down, so a failed start must leave it usable.
    EXPECT_FALSE(encoder.start(file("missing folder/video.mp4"), 64, 48, 25));
    EXPECT_FALSE(encoder.isOpen());
    std::vector<unsigned char> rgb = image(64, 48, 0);
    EXPECT_FALSE(encoder.encodeImage(rgb.data(), 64, 48)) << "a closed encoder encodes nothing";

    ASSERT_TRUE(encoder.start(file("sized.mp4"), 64, 48, 25));
    // 48x64 takes as many bytes as 64x48, so comparing the amount of data would not catch it; the
    // width and height themselves have to be compared.
    std::vector<unsigned char> other = image(48, 64, 0);
    EXPECT_FALSE(encoder.encodeImage(other.data(), 48, 64));
    EXPECT_FALSE(encoder.encodeImage(rgb.data(), 64, 46));
    EXPECT_TRUE(encoder.encodeImage(rgb.data(), 64, 48));
    encoder.stop();
    // The refused images have left no frames behind.
    EXPECT_EQ("1", probe::video(file("sized.mp4"))["nb_read_frames"]);
    EXPECT_TRUE(encoder.stop()) << "stopping a closed encoder";
}

TEST_F(Encoder, AStartOnAnOpenStreamLeavesOnlyTheSecondFileValid) {
    animation_renderer_encoder_t encoder;
    ASSERT_TRUE(encoder.start(file("first.mp4"), 64, 48, 25));
    ASSERT_TRUE(encodeImages(encoder, 2, 64, 48));
    // Starts again without a stop(), which abandons the first stream: its closing part is not
    // written, and the probe finds no video in it.
    ASSERT_TRUE(encoder.start(file("second.mp4"), 64, 48, 25));
    ASSERT_TRUE(encodeImages(encoder, 4, 64, 48));
    encoder.stop();
    EXPECT_TRUE(probe::video(file("first.mp4")).empty()) << "the first file has no trailer";
    EXPECT_EQ("4", probe::video(file("second.mp4"))["nb_read_frames"]);
}

TEST_F(Encoder, EncodesImageFilesOfTheStreamsSize) {
    // PNG files can be neither saved nor read by wxImage until its handlers are registered.
    wxInitAllImageHandlers();
    wxImage picture(64, 48);
    picture.SetRGB(wxRect(0, 0, 64, 48), 200, 40, 40);
    ASSERT_TRUE(picture.SaveFile(file("frame.png"), wxBITMAP_TYPE_PNG));
    // Scale() returns a new image, so picture itself keeps its 64x48.
    ASSERT_TRUE(picture.Scale(32, 24).SaveFile(file("small.png"), wxBITMAP_TYPE_PNG));
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the encoder opens it.
    std::ofstream(file("broken.png")) << "not a picture";

    animation_renderer_encoder_t encoder;
    ASSERT_TRUE(encoder.start(file("files.mp4"), 64, 48, 25));
    EXPECT_TRUE(encoder.encodeImage(file("frame.png")));
    EXPECT_FALSE(encoder.encodeImage(file("small.png")));
    EXPECT_FALSE(encoder.encodeImage(file("broken.png")));
    EXPECT_FALSE(encoder.encodeImage(file("absent.png")));
    encoder.stop();
    const std::string rgb = probe::decodedRgb(file("files.mp4"));
    // Exactly one frame: the three refused files added nothing.
    ASSERT_EQ(size_t(64 * 48 * 3), rgb.size());
    // The pixel at row 24, column 32. Without the cast a red of 200 would read as -56 where char
    // is signed.
    EXPECT_NEAR(200, (unsigned char)rgb[(24 * 64 + 32) * 3], 3);
}

TEST_F(Encoder, AnImageFileThatCannotBeEncodedSaysWhy) {
    wxInitAllImageHandlers();
    ASSERT_TRUE(wxImage(32, 24).SaveFile(file("small.png"), wxBITMAP_TYPE_PNG));
    std::ofstream(file("broken.png")) << "not a picture";
    animation_renderer_encoder_t encoder;
    // Asked before any start: the file is a good picture, so the closed encoder is the reason
    // given, without a file name in front.
    EXPECT_FALSE(encoder.encodeImage(file("small.png")));
    EXPECT_EQ("no video is open", encoder.error());
    ASSERT_TRUE(encoder.start(file("files.mp4"), 64, 48, 25));
    // Each reason is expected after the file's path and a colon. The last one is the operating
    // system's own text for a missing file.
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"small.png", "the picture is 32x24, the video 64x48"},
        {"broken.png", "not a picture that can be read"},
        {"absent.png", "No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(encoder.encodeImage(file(c.name))) << c.name;
        EXPECT_EQ(file(c.name) + ": " + c.reason, encoder.error()) << c.name;
    }
    encoder.stop();
}

} // namespace

// Saturated patches come back as they went in, at an HD size and below it, as a player converts them.
TEST_F(Encoder, ColoursSurviveAsTheTagsDeclareThem) {
    // Laid out as a 3x3 grid in reading order: patch p lies in row p / 3 and column p % 3.
    const unsigned char patches[9][3] = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255},
                                         {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                                         {255, 255, 255}, {0, 0, 0},     {186, 84, 62}};
    // The HD size is expected with the bt709 matrix and the smaller one with smpte170m, while
    // primaries and transfer are bt709 for both. A matrix that differs from its tag would shift
    // the saturated colours.
    const struct {
        int width, height;
        const char* space;
    } sizes[] = {{1920, 1080, "bt709"}, {640, 360, "smpte170m"}};
    for (const auto& size : sizes) {
        const int w = size.width, h = size.height, pw = w / 3, ph = h / 3;
        std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The division can leave a remainder: 640 / 3 is 213, so x = 639 gives column 3.
                // The minimum puts such pixels into the last column or row.
                const unsigned char* colour = patches[std::min(y / ph, 2) * 3 + std::min(x / pw, 2)];
                std::copy(colour, colour + 3, rgb.begin() + (size_t(y) * size_t(w) + size_t(x)) * 3);
            }
        const std::string name = file("patches" + std::to_string(w) + ".mp4");
        animation_renderer_encoder_t encoder;
        ASSERT_TRUE(encoder.start(name, w, h, 25));
        ASSERT_TRUE(encoder.encodeImage(rgb.data(), w, h));
        ASSERT_TRUE(encoder.stop());

        std::map<std::string, std::string> tags = probe::colourTags(name);
        EXPECT_EQ("tv", tags["color_range"]) << w;
        EXPECT_EQ(size.space, tags["color_space"]) << w;
        EXPECT_EQ("bt709", tags["color_primaries"]) << w;
        EXPECT_EQ("bt709", tags["color_transfer"]) << w;

        const std::string played = probe::playedRgb(name, w, h);
        ASSERT_EQ(rgb.size(), played.size()) << w;
        // The inner half of each patch: its edges are blended by the chroma subsampling.
        for (int p = 0; p < 9; ++p) {
            // Keeps the largest deviation over all pixels and channels, so a bad patch reports one
            // failure instead of thousands.
            int worst = 0;
            // For 640x360 a patch is 213x120, and patch 0 is read from row 30 to 89 and column 53
            // to 158.
            for (int y = (p / 3) * ph + ph / 4; y < (p / 3) * ph + 3 * ph / 4; ++y)
                for (int x = (p % 3) * pw + pw / 4; x < (p % 3) * pw + 3 * pw / 4; ++x)
                    for (int c = 0; c < 3; ++c)
                        worst =
                            std::max(worst, std::abs(int((unsigned char)played[(size_t(y) * w + x) * 3 + c]) -
                                                     int(patches[p][c])));
            EXPECT_LE(worst, 3) << w << "x" << h << " patch " << p;
        }
    }
}

// The index before the data, also when the video is written under another name than the one it is for.
TEST_F(Encoder, TheIndexComesBeforeTheData) {
    // The ending ".part" names no container, so in the last case the format has to come from the
    // name passed to start().
    const struct {
        const char* written;
        const char* container;
    } cases[] = {{"index.mp4", ""}, {"index.mov", ""}, {"index.mp4.part", "final.mp4"}};
    for (const auto& c : cases) {
        animation_renderer_encoder_t encoder;
        ASSERT_TRUE(encoder.start(file(c.written), 64, 48, 25, c.container)) << c.written;
        ASSERT_TRUE(encodeImages(encoder, 3, 64, 48)) << c.written;
        ASSERT_TRUE(encoder.stop()) << c.written << ": " << encoder.error();
        const std::vector<std::string> boxes = probe::topLevelBoxes(file(c.written));
        // In these files "moov" holds the index and "mdat" the coded data. A box that is absent
        // gets the position boxes.size(): the assertion below catches a missing mdat, and a
        // missing moov fails the comparison after it.
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov") - boxes.begin();
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat") - boxes.begin();
        ASSERT_LT(mdat, std::ptrdiff_t(boxes.size())) << c.written;
        EXPECT_LT(moov, mdat) << c.written;
        EXPECT_EQ("3", probe::video(file(c.written))["nb_read_frames"]) << c.written;
        EXPECT_EQ("", probe::decodeErrors(file(c.written))) << c.written;
    }
    // The container name serves to choose the format; the data stays in the ".part" file.
    EXPECT_FALSE(std::ifstream(file("final.mp4")).good()) << "nothing is written under the final name";
}
