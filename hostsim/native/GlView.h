#pragma once
// The stand-in host's view: one X11 window with a GLX compatibility-profile context, drawing a model
// given as coloured triangles and lines. Knows nothing of Ruby; hostsim_native binds it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostsim {

using Matrix = std::array<float, 16>; // OpenGL order, column after column

// What one picture of the model needs besides the geometry.
struct FrameSetup {
    bool shaders = true; // host 17 and later: GLSL program; else fixed-function matrices
    Matrix projection{}; // eye to clip
    Matrix modelView{};  // model to eye
    std::array<float, 4> background{1, 1, 1, 1};
    bool fog = false;
    float fogStart = 0, fogEnd = 1;
    std::array<float, 3> fogColor{1, 1, 1};
};

struct Event {
    enum Kind { Exposed, Resized, Closed } kind;
    int width = 0, height = 0;
};

class GlView {
public:
    // Opens the window on $DISPLAY; throws std::runtime_error with a readable message when it cannot.
    GlView(int width, int height, const std::string& title);
    ~GlView();
    GlView(const GlView&) = delete;
    GlView& operator=(const GlView&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    void resize(int width, int height);
    std::vector<Event> pollEvents();
    int connectionFd() const;

    // Geometry: 6 floats per vertex (x, y, z, r, g, b), colours in 0..1.
    void setMesh(const std::vector<float>& triangles, const std::vector<float>& edges,
                 const std::vector<float>& overlayLines);

    void makeCurrent();
    // Clears the back buffer and draws the model; the context stays current for the tool's drawing.
    void beginFrame(const FrameSetup& setup);
    // Lines drawn through the host in the current frame (the tool's view.draw_lines): binds the host's
    // program with the frame's matrices and leaves it bound, as the host does.
    void drawLines(const std::vector<float>& xyz, const std::array<float, 4>& rgba, float width, bool strip);
    void endFrame();

    // Renders the model offscreen at any size (tiled when larger than the GL limits) into `image`, which
    // holds width x height pixels of 3 or 4 bytes, rows top-down. GL state of the caller is kept.
    void renderOffscreen(const FrameSetup& setup, int width, int height, bool antialias, bool alpha,
                         uint8_t* image);
    // The window depth of the model rendered offscreen, rows top-down, 1.0 where nothing was drawn.
    std::vector<float> renderDepthOffscreen(const FrameSetup& setup, int width, int height);
    // Reads the back buffer of the current frame, rows bottom-up as GL returns them.
    std::vector<uint8_t> readColor(int x, int y, int w, int h);
    std::vector<float> readDepth(int x, int y, int w, int h);
    // The window as the X server shows it, rows top-down, RGB.
    std::vector<uint8_t> screenshot(int& width, int& height);

    std::string glInfo() const;

    // What a tool finds in GL while it draws: the bound program with its two matrix uniforms (zeros when
    // absent) and the fixed-function projection matrix.
    struct Matrices {
        int program = 0;
        bool hasUniforms = false;
        Matrix mvp{}, modelView{}, projection{};
    };
    Matrices currentMatrices() const;

    // The GL state a tool's drawing may touch, by name: bindings, enables, depth, texture environment,
    // pixel-store modes, matrices, the current texture coordinates. Tests compare it around a tool's draw.
    std::vector<std::pair<std::string, std::vector<double>>> glState() const;

private:
    void initGl();
    void drawScene(const FrameSetup& setup, int vpWidth, int vpHeight);
    void useProgram(const FrameSetup& setup);
    void drawBuffer(unsigned buffer, int vertices, unsigned mode);
    // Draws the model tile by tile into an offscreen framebuffer; readTile(x, y, w, h) takes each tile.
    void renderTiles(const FrameSetup& setup, int width, int height, bool antialias,
                     const std::function<void(int, int, int, int)>& readTile);
    // Makes the offscreen framebuffers fit a tile, reusing those of the last picture when they do; false
    // when GL cannot draw into them.
    bool prepareOffscreen(int width, int height, int samples);
    void releaseOffscreen();

    struct X11;
    std::unique_ptr<X11> m_x;
    int m_width = 0, m_height = 0;
    unsigned m_program = 0;
    int m_locMvp = -1, m_locMv = -1, m_locFog = -1, m_locFogColor = -1;
    unsigned m_triangleBuffer = 0, m_edgeBuffer = 0, m_overlayBuffer = 0, m_lineBuffer = 0;
    int m_triangleCount = 0, m_edgeCount = 0, m_overlayCount = 0;
    FrameSetup m_frame;
    // The offscreen framebuffers: fbo[0] draws into rb[0] (colour) and rb[1] (depth), multisampled when
    // antialiased; fbo[1] holds the resolved colour (rb[2]).
    struct Offscreen {
        unsigned fbo[2] = {0, 0}, rb[3] = {0, 0, 0};
        int width = 0, height = 0, samples = 0;
        size_t bytes() const {
            return static_cast<size_t>(width) * height * (8 * static_cast<size_t>(std::max(samples, 1)) + 4);
        }
    } m_offscreen;
    // Framebuffers up to this size stay for the next picture (a batch's frames share one size).
    static constexpr size_t kKeptOffscreenBytes = size_t(128) << 20;
};

} // namespace hostsim
