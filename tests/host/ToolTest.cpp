// The product's tool: the projection it hands to the processor, the placement of the processed image,
// and the tool and the render API at work in the stand-in host.
#include "HostRun.h"

#include "engine/Image.h"
#include "engine/LayerFactory.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/LimnexTool.h"
#include "host/StackTexture.h"

#include <tuple>

namespace {

using Matrix = kt::math::matrix4x4<float>;

Matrix perspective(float nearPlane, float farPlane) {
    const float values[16] = {1.5f,
                              0,
                              0,
                              0,
                              0,
                              2.0f,
                              0,
                              0,
                              0,
                              0,
                              (farPlane + nearPlane) / (nearPlane - farPlane),
                              -1,
                              0,
                              0,
                              2 * farPlane * nearPlane / (nearPlane - farPlane),
                              0};
    return Matrix(values);
}

Matrix parallel() {
    const float values[16] = {0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, -0.004f, 0, 0, 0, -1.2f, 1};
    return Matrix(values);
}

// A camera at (450, -1100, 260) looking along +y with z up, column after column.
Matrix modelView() {
    const float values[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, -450, -260, -1100, 1};
    return Matrix(values);
}

TEST(ToolProjection, TheUniformsGiveBackTheProjection) {
    for (const Matrix& projection : {perspective(0.5f, 3000.0f), parallel()}) {
        // The program's matrix is projection x model-view in OpenGL's convention: a * b is b x a.
        const Matrix mvp = modelView() * projection;
        const Matrix got = limnex::projectionFromUniforms(mvp, modelView());
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(projection[i], got[i], 1e-4f * (1.0f + std::fabs(projection[i]))) << i;
    }
}

TEST(ToolProjection, AModelViewThatCannotBeInvertedLeavesTheProgramsMatrix) {
    const float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float skewed[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix mvp = modelView() * perspective(1, 100);
    for (const Matrix& mv : {Matrix(flat), Matrix(skewed)})
        EXPECT_EQ(mvp, limnex::projectionFromUniforms(mvp, mv));
}

TEST(ToolImage, TheImageFillsTheViewsHeightCentred) {
    struct Case {
        int imageWidth, imageHeight, width, height, offset;
    } cases[] = {
        {800, 600, 800, 600, 0},    // same size
        {400, 300, 800, 600, 0},    // same aspect
        {400, 300, 800, 300, 200},  // wider view: the texture range reaches past both edges
        {800, 300, 400, 300, -200}, // narrower view: cropped left and right
        {641, 480, 800, 600, 0},    // truncated towards zero
        {640, 480, 0, 0, 0},        // no viewport
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offset, limnex::stackImageOffset(c.imageWidth, c.imageHeight, c.width, c.height))
            << c.imageWidth << "x" << c.imageHeight << " in " << c.width << "x" << c.height;
}

// An RGB image whose pixel (x, y) holds x in red and y in green.
limnex::Image coordinateImage(int width, int height) {
    limnex::Image image(width, height, 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.data[(size_t(y) * width + x) * 3] = (unsigned char)x;
            image.data[(size_t(y) * width + x) * 3 + 1] = (unsigned char)y;
        }
    return image;
}

TEST(ToolImage, TheTextureIsUploadedOnlyWhenTheImageOrTheViewChanged) {
    limnex::StackTexture texture;
    limnex::Image image = coordinateImage(8, 6), other = coordinateImage(8, 6);
    limnex::StackTexture::Upload upload;
    EXPECT_TRUE(texture.update(image, 1, 8, 6, false, upload));
    EXPECT_EQ(image.data, upload.pixels) << "an image that fits the view is uploaded as it is";
    EXPECT_FALSE(texture.reduced());
    EXPECT_FALSE(texture.update(image, 1, 8, 6, false, upload)) << "nothing changed";
    EXPECT_TRUE(texture.update(image, 2, 8, 6, false, upload)) << "a step ran";
    EXPECT_TRUE(texture.update(other, 2, 8, 6, false, upload)) << "another image";
    EXPECT_TRUE(texture.update(other, 2, 10, 6, false, upload)) << "the view's size";
    EXPECT_FALSE(texture.update(other, 2, 10, 6, false, upload));
    texture.forget();
    EXPECT_TRUE(texture.update(other, 2, 10, 6, false, upload)) << "after the texture was deleted";
}

TEST(ToolImage, WhileARunGoesOnTheViewsCopyIsRemadeAtMostAFortiethOfTheTime) {
    // A clock that moves only when told, and by the copy's own cost while it samples.
    double clock = 0.0;
    limnex::StackTexture texture([&clock] { return clock += 0.001; });
    limnex::Image image = coordinateImage(40, 30);
    limnex::StackTexture::Upload upload;
    ASSERT_TRUE(texture.update(image, 1, 4, 3, true, upload)) << "the first copy";
    ASSERT_TRUE(texture.reduced());
    // The copy took 1 ms: for the next 40 ms a new step keeps the texture as it is.
    EXPECT_FALSE(texture.update(image, 2, 4, 3, true, upload)) << "a step soon after";
    EXPECT_TRUE(texture.stale());
    clock += 0.030;
    EXPECT_FALSE(texture.update(image, 3, 4, 3, true, upload)) << "still within forty times the cost";
    clock += 0.010;
    EXPECT_TRUE(texture.update(image, 3, 4, 3, true, upload)) << "a step after forty times the copy's cost";
    EXPECT_FALSE(texture.stale());
    EXPECT_FALSE(texture.update(image, 4, 4, 3, true, upload));
    EXPECT_TRUE(texture.update(image, 4, 4, 3, false, upload)) << "the run ended: its image at once";
    EXPECT_FALSE(texture.stale());
    EXPECT_TRUE(texture.update(image, 5, 5, 3, true, upload)) << "the view's size changed";
    const limnex::Image fits = coordinateImage(4, 3);
    EXPECT_TRUE(texture.update(fits, 1, 4, 3, true, upload));
    EXPECT_TRUE(texture.update(fits, 2, 4, 3, true, upload)) << "an image the view's size costs no copy";
}

TEST(ToolImage, AnImageLargerThanTheViewIsUploadedAtTheViewsSize) {
    // The columns and rows of the image that each pixel of the view shows: the centres of the view's
    // pixels in the texture range the quad spans (stackImageOffset), clamped at the edges.
    struct Case {
        int imageWidth, imageHeight, width, height;
        std::vector<int> columns, rows;
    } cases[] = {
        {8, 6, 4, 3, {1, 3, 5, 7}, {1, 3, 5}}, // twice the view
        {8, 3, 4, 3, {2, 3, 4, 5}, {0, 1, 2}}, // wider image: cropped left and right
        {4, 6, 4, 3, {0, 1, 3, 3}, {1, 3, 5}}, // narrower image: the edges repeat beside it
        {9, 7, 2, 2, {2, 6}, {1, 5}},
    };
    for (const Case& c : cases) {
        limnex::StackTexture texture;
        const limnex::Image image = coordinateImage(c.imageWidth, c.imageHeight);
        limnex::StackTexture::Upload upload;
        ASSERT_TRUE(texture.update(image, 1, c.width, c.height, false, upload));
        EXPECT_TRUE(texture.reduced());
        ASSERT_EQ(c.width, upload.width);
        ASSERT_EQ(c.height, upload.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const unsigned char* p = upload.pixels + (size_t(y) * c.width + x) * 3;
                EXPECT_EQ(c.columns[x], p[0])
                    << c.imageWidth << "x" << c.imageHeight << " at " << x << "," << y;
                EXPECT_EQ(c.rows[y], p[1]) << c.imageWidth << "x" << c.imageHeight << " at " << x << "," << y;
            }
    }
}

class ToolRun : public HostRun {
protected:
    void SetUp() override {
        HostRun::SetUp();
        skipWelcome();
    }

    // Project streams for the scripts to store in their models: one inverting layer, and the sketch layer
    // of several steps.
    void writeStacks() {
        registerLayerFamilies();
        m_environment = "LIMNEX_STACK_FILE='" + writeStack(24, "invert.stack") + "' LIMNEX_STACK_FILE_2='" +
                        writeStack(25, "sketch.stack") + "'";
    }
    std::string writeStack(int type, const std::string& name) {
        limnex::LayerStack stack;
        EXPECT_TRUE(stack.appendLayer(type)) << type;
        std::ostringstream out;
        stack.save(out);
        const fs::path file = m_home / name;
        std::ofstream(file.string(), std::ios::binary) << out.str();
        return file.string();
    }
};

TEST_F(ToolRun, TheToolDrawsTheProcessedViewAndLeavesTheGlStateAsItFoundIt) {
    writeStacks();
    for (const char* version : {"21", "16"})
        EXPECT_EQ(0, run(LIMNEX_LOADER, "tool_view.rb", LIMNEX_EXAMPLES "/house.json",
                         std::string("--host-version ") + version))
            << version << "\n"
            << m_output;
}

TEST_F(ToolRun, HostsWithAndWithoutShadersGiveTheSameProjection) {
    m_environment = "LIMNEX_TEST_STACKS=1";
    for (const char* version : {"21", "16"})
        EXPECT_EQ(0, run(LIMNEX_TEST_MODULE, "tool_planes.rb", LIMNEX_EXAMPLES "/house.json",
                         std::string("--host-version ") + version))
            << version << "\n"
            << m_output;
}

TEST_F(ToolRun, TheRenderApiWritesTheImageAndReportsTheOutcome) {
    writeStacks();
    EXPECT_EQ(0, run(LIMNEX_LOADER, "render_api.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// The toolkit cannot open its display (no X server answers at :9999) while the host's view has its own: the
// extension loads without its window, says so once, and the render API renders through the stack.
TEST_F(ToolRun, WithoutADisplayForItsWindowTheExtensionStillRenders) {
    writeStacks();
    m_toolkitDisplay = ":9999";
    ASSERT_EQ(0, run(LIMNEX_LOADER, "no_display.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
    const std::string log = readFile(m_home / "Documents" / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_NE(log.find("window is unavailable"), std::string::npos) << log;
}

TEST_F(ToolRun, ARunPutsBackTheUsersSceneStyleAndDisplayOptions) {
    m_environment = "LIMNEX_TEST_STACKS=1";
    for (const char* version : {"21", "14"})
        EXPECT_EQ(0, run(LIMNEX_TEST_MODULE, "scene_restore.rb", LIMNEX_EXAMPLES "/house.json",
                         std::string("--host-version ") + version))
            << version << "\n"
            << m_output;
}

TEST_F(ToolRun, RunsFollowTheViewAndTheScenesMoveFromTheTimer) {
    m_environment = "LIMNEX_TEST_STACKS=1";
    EXPECT_EQ(0, run(LIMNEX_TEST_MODULE, "tool_behaviour.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

TEST_F(ToolRun, WithoutAutomaticUpdateOnlyTheUpdateCommandStartsARun) {
    kt::parameter_map_t settings;
    settings["auto_update"] = false;
    std::ostringstream out;
    iface::write(out, settings);
    fs::create_directories(settingsPath().parent_path());
    std::ofstream(settingsPath().string(), std::ios::binary) << out.str();
    m_environment = "LIMNEX_TEST_STACKS=1";
    EXPECT_EQ(0, run(LIMNEX_TEST_MODULE, "tool_manual.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

// The scripts whose outcome depends on what the host does by version (scene times, a missing model, older
// APIs) and on when it delivers view and options notifications, on the other hosts the stand-in models:
// 14 and 16 with both kinds of delivery, 21 with notifications that come later from the event loop (every
// test above runs on 21 with notifications inside their cause).
struct HostKind {
    const char* version;
    const char* notifications;
};

struct HostScript {
    const char* name;
    bool stacks; // the product's model objects, with the test layers
    bool manual; // automatic update off
    bool model;  // started with the example house
};

void PrintTo(const HostKind& host, std::ostream* out) {
    *out << host.version << " " << host.notifications;
}

void PrintTo(const HostScript& script, std::ostream* out) {
    *out << script.name << (script.manual ? " manual" : "");
}

class HostMatrix : public ToolRun, public ::testing::WithParamInterface<std::tuple<HostKind, HostScript>> {};

TEST_P(HostMatrix, ScriptPasses) {
    const HostKind host = std::get<0>(GetParam());
    const HostScript script = std::get<1>(GetParam());
    if (script.manual) {
        kt::parameter_map_t settings;
        settings["show_welcome"] = false;
        settings["auto_update"] = false;
        writeFile(settingsPath(), encode(settings));
    }
    m_environment = std::string(script.stacks ? "LIMNEX_TEST_STACKS=1 " : "") +
                    (script.manual ? "LIMNEX_TEST_MANUAL=1" : "");
    EXPECT_EQ(0,
              run(LIMNEX_TEST_MODULE, std::string(script.name) + ".rb",
                  script.model ? LIMNEX_EXAMPLES "/house.json" : "",
                  std::string("--host-version ") + host.version + " --notifications " + host.notifications))
        << m_output;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostMatrix,
    ::testing::Combine(::testing::Values(HostKind{"14", "immediate"}, HostKind{"14", "deferred"},
                                         HostKind{"16", "immediate"}, HostKind{"16", "deferred"},
                                         HostKind{"21", "deferred"}),
                       ::testing::Values(HostScript{"registry", false, false, true},
                                         HostScript{"helpers", false, false, false},
                                         HostScript{"scene_restore", true, false, true},
                                         HostScript{"scene_restore", true, true, true},
                                         HostScript{"tool_behaviour", true, false, true},
                                         HostScript{"tool_manual", true, true, true})),
    [](const ::testing::TestParamInfo<HostMatrix::ParamType>& info) {
        const HostKind host = std::get<0>(info.param);
        const HostScript script = std::get<1>(info.param);
        return std::string("host") + host.version + "_" + host.notifications + "_" + script.name +
               (script.manual ? "_manual" : "");
    });

// A request on a model whose tool the user never chose renders the window's default preset; without the
// window (its toolkit has no display) the empty stack is refused with its reason.
TEST_F(ToolRun, ARenderRequestOnAModelThatNeverHadTheToolRendersTheDefaultPreset) {
    EXPECT_EQ(0, run(LIMNEX_LOADER, "render_api_new_model.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
    m_toolkitDisplay = ":9999";
    m_environment = "LIMNEX_NO_TOOLKIT=1";
    EXPECT_EQ(0, run(LIMNEX_LOADER, "render_api_new_model.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
}

} // namespace
