// The product's tool: the projection it hands to the processor, the placement of the processed image,
// and the tool and the render API at work in the stand-in host.
#include "HostRun.h"

#include "engine/LayerFactory.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/LimnexTool.h"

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

class ToolRun : public HostRun {
protected:
    // A user who dismissed the welcome window long ago: applyEffect goes straight to the tool.
    void SetUp() override {
        HostRun::SetUp();
        kt::parameter_map_t settings;
        settings["show_welcome"] = false;
        writeFile(settingsPath(), encode(settings));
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

} // namespace
