/*
 * Gives the simulated host an X11 window with an OpenGL context and draws the model there or into
 * pictures of a requested size. setMesh fills vertex buffers that later drawing reuses; beginFrame
 * draws them and keeps the frame's setup for drawLines, and endFrame shows the result. Offscreen
 * pictures go through renderTiles, which draws the scene piece by piece, hands each piece to a
 * callback, and puts the GL state and m_frame back. The back buffer's content is undefined after a
 * swap, so readColor and readDepth belong between beginFrame and endFrame.
 */
#include "hostsim/native/GlView.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>

namespace hostsim {

// The window, colormap and context live on the display connection, so the destructor frees them
// before it closes the display.
struct GlView::X11 {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    Atom deleteWindow = 0;
};

namespace {

// The two matrix uniforms are also looked up by name in currentMatrices, so a new name here must
// be carried over to there and to initGl. The attributes have their names bound to fixed locations
// in initGl.
const char* kVertexShader = R"(#version 120
attribute vec3 a_position;
attribute vec3 a_color;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_ModelViewMatrix;
varying vec3 v_color;
varying float v_distance;
void main() {
    v_color = a_color;
    v_distance = length((u_ModelViewMatrix * vec4(a_position, 1.0)).xyz);
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_position, 1.0);
}
)";

// Fog is the only use of the eye-space distance; it keeps u_ModelViewMatrix a live uniform.
const char* kFragmentShader = R"(#version 120
uniform vec3 u_Fog;
uniform vec3 u_FogColor;
varying vec3 v_color;
varying float v_distance;
void main() {
    float f = 0.0;
    if (u_Fog.z > 0.5)
        f = clamp((v_distance - u_Fog.x) / max(u_Fog.y - u_Fog.x, 1e-6), 0.0, 1.0);
    gl_FragColor = vec4(mix(v_color, u_FogColor, f), 1.0);
}
)";

// The caller owns the returned shader. On failure the shader is deleted before the throw, and the
// driver's log goes into the message, cut to the size of the buffer.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("hostsim: shader does not compile: ") + log);
    }
    return shader;
}

// Matrices are stored by columns, as OpenGL expects: the element at a given row and column c sits
// at c * 4 + row, so a translation lies in 12, 13 and 14. The product applies b first and a
// second, which is why multiplyMvp passes the projection on the left and renderTiles passes its
// crop on the left of the projection.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

Matrix multiplyMvp(const FrameSetup& s) {
    return multiply(s.projection, s.modelView);
}

// Saves what offscreen rendering changes and puts it back, so that a tool may ask for an image in the
// middle of its own drawing.
class SavedState {
public:
    // The attribute stacks do not cover the program, framebuffer and renderbuffer bindings, so
    // these are queried one by one. The attributes are pushed before the matrix mode is changed
    // here, so that popping them last also brings back the caller's mode. The same context must be
    // current when the destructor runs.
    SavedState() {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_array);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_renderbuffer);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    // The framebuffers are bound again before glPopAttrib because the saved draw and read buffer
    // choices are applied to whichever framebuffer is bound at that moment. Popping first would
    // set them on the offscreen framebuffer or the window by mistake.
    ~SavedState() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glUseProgram(m_program);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_draw);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read);
        glBindBuffer(GL_ARRAY_BUFFER, m_array);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glPopClientAttrib();
        glPopAttrib();
    }

private:
    GLint m_program = 0, m_draw = 0, m_read = 0, m_array = 0, m_renderbuffer = 0;
};

} // namespace

GlView::GlView(int width, int height, const std::string& title) : m_x(new X11) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::runtime_error("hostsim: view size out of range");
    // HOSTSIM_DISPLAY gives the view a display of its own, so that a test can leave the extension's
    // toolkit a DISPLAY it cannot open while the host's view still works, as SketchUp's window would.
    const char* own = std::getenv("HOSTSIM_DISPLAY");
    // A null name makes Xlib fall back to DISPLAY; an empty HOSTSIM_DISPLAY counts as not set.
    m_x->display = XOpenDisplay(own && *own ? own : nullptr);
    if (!m_x->display)
        throw std::runtime_error(
            "hostsim: cannot open the X display (is DISPLAY set? run under xvfb-run -a)");
    Display* dpy = m_x->display;
    static const int attributes[] = {GLX_X_RENDERABLE,
                                     True,
                                     GLX_DRAWABLE_TYPE,
                                     GLX_WINDOW_BIT,
                                     GLX_RENDER_TYPE,
                                     GLX_RGBA_BIT,
                                     GLX_RED_SIZE,
                                     8,
                                     GLX_GREEN_SIZE,
                                     8,
                                     GLX_BLUE_SIZE,
                                     8,
                                     GLX_DEPTH_SIZE,
                                     24,
                                     GLX_DOUBLEBUFFER,
                                     True,
                                     None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes, &count);
    // A constructor that throws does not get its destructor run, so this path closes the display
    // by hand.
    if (!configs || count == 0) {
        XCloseDisplay(dpy);
        throw std::runtime_error("hostsim: no double-buffered GLX configuration with a depth buffer");
    }
    // The matches come sorted with the best first. XFree releases only the array, and the
    // configuration handle taken from it remains valid.
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy, config);
    Window root = RootWindow(dpy, visual->screen);
    // A window needs a colormap made for its own visual, and the visual chosen for GLX need not be
    // the root window's, so inheriting the parent's colormap could fail.
    m_x->colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = m_x->colormap;
    wa.event_mask = ExposureMask | StructureNotifyMask;
    m_x->window = XCreateWindow(dpy, root, 0, 0, width, height, 0, visual->depth, InputOutput, visual->visual,
                                CWColormap | CWEventMask, &wa);
    XFree(visual);
    XStoreName(dpy, m_x->window, title.c_str());
    m_x->deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    // Asks the window manager to send a message when the user closes the window; pollEvents
    // compares it with this atom and reports Closed.
    XSetWMProtocols(dpy, m_x->window, &m_x->deleteWindow, 1);
    XMapWindow(dpy, m_x->window);
    // Waits until the server has mapped the window, since pixels of an unmapped window cannot be
    // read back. Only structure events are taken from the queue here, so an early Expose remains
    // for pollEvents.
    for (XEvent e;;) {
        XWindowEvent(dpy, m_x->window, StructureNotifyMask, &e);
        if (e.type == MapNotify) break;
    }
    m_x->context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
    if (!m_x->context) {
        XDestroyWindow(dpy, m_x->window);
        XCloseDisplay(dpy);
        throw std::runtime_error("hostsim: cannot create a GLX context");
    }
    m_width = width;
    m_height = height;
    makeCurrent();
    initGl();
}

// Deleting the offscreen buffers needs the context to be current. It is then unbound, because
// destroying a context that is still current is put off until it no longer is. The program and the
// vertex buffers go with the context, which shares its objects with no other.
GlView::~GlView() {
    Display* dpy = m_x->display;
    makeCurrent();
    releaseOffscreen();
    glXMakeContextCurrent(dpy, None, None, nullptr);
    glXDestroyContext(dpy, m_x->context);
    XDestroyWindow(dpy, m_x->window);
    XFreeColormap(dpy, m_x->colormap);
    XCloseDisplay(dpy);
}

// Needs a current context, because GLEW asks it for the entry points; no other GL call newer than
// the base library may come before glewInit. The experimental flag makes GLEW load functions that
// the driver has but does not advertise as extensions.
void GlView::initGl() {
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) throw std::runtime_error("hostsim: glewInit failed");
    glGetError(); // glewInit may leave GL_INVALID_ENUM behind
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    // Locations take effect only at the next link, so they are bound before it. drawBuffer and
    // drawLines rely on 0 being the position and 1 the colour without asking the program.
    glBindAttribLocation(m_program, 0, "a_position");
    glBindAttribLocation(m_program, 1, "a_color");
    glLinkProgram(m_program);
    // Shaders that are still attached are only marked here; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("hostsim: shader program does not link");
    m_locMvp = glGetUniformLocation(m_program, "u_ModelViewProjectionMatrix");
    m_locMv = glGetUniformLocation(m_program, "u_ModelViewMatrix");
    m_locFog = glGetUniformLocation(m_program, "u_Fog");
    m_locFogColor = glGetUniformLocation(m_program, "u_FogColor");
    GLuint buffers[4];
    glGenBuffers(4, buffers);
    m_triangleBuffer = buffers[0];
    m_edgeBuffer = buffers[1];
    m_overlayBuffer = buffers[2];
    m_lineBuffer = buffers[3];
}

// Other code in the process may have bound a context of its own, so the methods that start a piece
// of work call this first. drawLines, readColor, readDepth and the state queries do not: they act
// on whatever context is current, which is the view's after beginFrame.
void GlView::makeCurrent() {
    if (!glXMakeContextCurrent(m_x->display, m_x->window, m_x->window, m_x->context))
        throw std::runtime_error("hostsim: cannot make the view's context current");
}

// Lets a caller wait for X events along with other input. Xlib may already have read events into
// its own queue, where the descriptor no longer signals them, so drain pollEvents before blocking
// on it.
int GlView::connectionFd() const {
    return ConnectionNumber(m_x->display);
}

// The new size is recorded at once, so the ConfigureNotify that answers this request is not
// reported by pollEvents as Resized. If the window manager grants another size, it is.
void GlView::resize(int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::runtime_error("hostsim: view size out of range");
    XResizeWindow(m_x->display, m_x->window, width, height);
    XSync(m_x->display, False);
    m_width = width;
    m_height = height;
}

// Takes what is queued and returns without waiting for more. One exposure may arrive as several
// rectangles whose count runs down, for example 2, 1, 0; only the last gives an Exposed event, so
// the view is redrawn once.
std::vector<Event> GlView::pollEvents() {
    std::vector<Event> events;
    Display* dpy = m_x->display;
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == Expose && e.xexpose.count == 0) {
            events.push_back({Event::Exposed});
        } else if (e.type == ConfigureNotify) {
            // Moving the window sends ConfigureNotify too, so only a changed size is reported.
            if (e.xconfigure.width != m_width || e.xconfigure.height != m_height) {
                m_width = e.xconfigure.width;
                m_height = e.xconfigure.height;
                events.push_back({Event::Resized, m_width, m_height});
            }
        } else if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == m_x->deleteWindow) {
            events.push_back({Event::Closed});
        }
    }
    return events;
}

// Each list holds six floats per vertex: position, then colour. The stored counts are vertices,
// not floats, so one triangle of 18 floats gives 3. An empty list gives 0, which drawBuffer skips.
// The buffers are overwritten whole, so the earlier mesh is gone after this call.
void GlView::setMesh(const std::vector<float>& triangles, const std::vector<float>& edges,
                     const std::vector<float>& overlayLines) {
    makeCurrent();
    auto upload = [](GLuint buffer, const std::vector<float>& data) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.empty() ? nullptr : data.data(),
                     GL_STATIC_DRAW);
        return static_cast<int>(data.size() / 6);
    };
    m_triangleCount = upload(m_triangleBuffer, triangles);
    m_edgeCount = upload(m_edgeBuffer, edges);
    m_overlayCount = upload(m_overlayBuffer, overlayLines);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Loads the matrices and fog for one of two drawing paths. With shaders the fog switch travels as
// the third component of u_Fog, tested against 0.5, and the fixed-function matrix stacks keep what
// they held. Without shaders the stacks are overwritten and the matrix mode is left at model-view.
// With fog from 10 to 30, a point at distance 20 gets f = (20 - 10) / 20 = 0.5, an even mix of its
// colour and the fog's.
void GlView::useProgram(const FrameSetup& setup) {
    if (setup.shaders) {
        glUseProgram(m_program);
        Matrix mvp = multiplyMvp(setup);
        glUniformMatrix4fv(m_locMvp, 1, GL_FALSE, mvp.data());
        glUniformMatrix4fv(m_locMv, 1, GL_FALSE, setup.modelView.data());
        glUniform3f(m_locFog, setup.fogStart, setup.fogEnd, setup.fog ? 1.0f : 0.0f);
        glUniform3f(m_locFogColor, setup.fogColor[0], setup.fogColor[1], setup.fogColor[2]);
    } else {
        glUseProgram(0);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(setup.projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(setup.modelView.data());
        if (setup.fog) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, setup.fogStart);
            glFogf(GL_FOG_END, setup.fogEnd);
            GLfloat color[4] = {setup.fogColor[0], setup.fogColor[1], setup.fogColor[2], 1};
            glFogfv(GL_FOG_COLOR, color);
        } else {
            glDisable(GL_FOG);
        }
    }
}

// Chooses the path from m_frame, not from an argument, so drawScene must install its setup there
// before it calls this; the program and matrices must already be loaded by useProgram for the same
// path.
void GlView::drawBuffer(unsigned buffer, int vertices, unsigned mode) {
    if (vertices <= 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // While a buffer is bound, the pointer arguments are byte offsets into it: the colour starts
    // 12 bytes into each vertex of 24 bytes.
    const void* colorOffset = reinterpret_cast<const void*>(3 * sizeof(float));
    if (m_frame.shaders) {
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), colorOffset);
        glDrawArrays(mode, 0, vertices);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
    } else {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
        glColorPointer(3, GL_FLOAT, 6 * sizeof(float), colorOffset);
        glDrawArrays(mode, 0, vertices);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws the whole scene into the framebuffer that is bound, in a viewport that starts at its lower
// left corner. m_frame is replaced only for the duration of the call, so an offscreen picture does
// not change what drawLines uses afterwards.
void GlView::drawScene(const FrameSetup& setup, int vpWidth, int vpHeight) {
    FrameSetup saved = m_frame;
    m_frame = setup;
    glViewport(0, 0, vpWidth, vpHeight);
    // A tool may have left any of this state behind. The scissor box and the write masks matter
    // even before the first triangle, because glClear obeys them: with the depth mask off, the old
    // depths would survive and hide the new scene.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(setup.background[0], setup.background[1], setup.background[2], setup.background[3]);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Equal depths pass, so a line drawn later over an identical one still shows, as when an
    // overlay line follows a model edge.
    glDepthFunc(GL_LEQUAL);
    useProgram(setup);
    // Faces are pushed back a little so that their own edges stay visible on top of them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    drawBuffer(m_triangleBuffer, m_triangleCount, GL_TRIANGLES);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glLineWidth(1.0f);
    drawBuffer(m_edgeBuffer, m_edgeCount, GL_LINES);
    drawBuffer(m_overlayBuffer, m_overlayCount, GL_LINES);
    // Fixed-function fog is state of the context and would tint whatever is drawn next; in the
    // shader path it is confined to the program's uniforms.
    if (!setup.shaders) glDisable(GL_FOG);
    m_frame = saved;
}

// Starts a frame in the window's back buffer, whatever framebuffer was bound before. The setup is
// kept in m_frame until the next beginFrame, for drawLines to project with and for renderTiles to
// restore.
void GlView::beginFrame(const FrameSetup& setup) {
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    drawScene(setup, m_width, m_height);
    m_frame = setup;
}

// Takes three floats per point, in the coordinates of the current frame's model-view matrix. Fewer
// than six floats make no segment and are ignored. Four points give two separate segments, first
// to second and third to fourth, or three connected ones when strip is set.
void GlView::drawLines(const std::vector<float>& xyz, const std::array<float, 4>& rgba, float width,
                       bool strip) {
    if (xyz.size() < 6) return;
    useProgram(m_frame);
    glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, xyz.size() * sizeof(float), xyz.data(), GL_STREAM_DRAW);
    glLineWidth(width > 0 ? width : 1.0f);
    GLsizei count = static_cast<GLsizei>(xyz.size() / 3);
    if (m_frame.shaders) {
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        // Array 1 stays disabled here, so this constant value serves as the colour of each vertex.
        // The alpha is left out because the fragment shader writes 1; only the fixed-function path
        // passes it on.
        glVertexAttrib3f(1, rgba[0], rgba[1], rgba[2]);
        glDrawArrays(strip ? GL_LINE_STRIP : GL_LINES, 0, count);
        glDisableVertexAttribArray(0);
    } else {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 3 * sizeof(float), nullptr);
        glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
        glDrawArrays(strip ? GL_LINE_STRIP : GL_LINES, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlView::endFrame() {
    makeCurrent();
    glXSwapBuffers(m_x->display, m_x->window);
    // Returns once the server has handled the requests sent so far, so the swap does not linger in
    // the client's output buffer.
    XSync(m_x->display, False);
}

// Makes the buffers for one tile, or keeps the present ones when size and sample count match. It
// throws bad_alloc when memory runs out and answers false when the driver rejects the combination.
// A match counts as complete without a new check because renderTiles releases an incomplete set.
// Nothing is bound on that early return, so callers bind the framebuffer they need.
bool GlView::prepareOffscreen(int width, int height, int samples) {
    if (m_offscreen.fbo[0] && m_offscreen.width == width && m_offscreen.height == height &&
        m_offscreen.samples == samples)
        return true;
    releaseOffscreen();
    // Errors left by earlier calls are not this allocation's.
    while (glGetError() != GL_NO_ERROR)
        continue;
    // Drawn into fbo[0] (multisampled when antialiased), resolved into fbo[1] for reading colour.
    Offscreen& o = m_offscreen;
    glGenFramebuffers(2, o.fbo);
    glGenRenderbuffers(3, o.rb);
    o.width = width;
    o.height = height;
    o.samples = samples;
    // The first two buffers are the colour and depth that are drawn into; zero samples makes them
    // ordinary single-sample storage. The third has one sample per pixel because glReadPixels
    // cannot read a multisampled framebuffer.
    glBindRenderbuffer(GL_RENDERBUFFER, o.rb[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, o.rb[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, o.rb[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    // Mesa keeps buffers in the process's memory: a storage it could not allocate (left without a size, or
    // reported) is out of memory, as the host's own capture would be, not a framebuffer fault.
    bool allocated = glGetError() != GL_OUT_OF_MEMORY;
    for (GLuint rb : o.rb) {
        GLint storedWidth = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &storedWidth);
        allocated = allocated && storedWidth == width;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!allocated) {
        releaseOffscreen();
        throw std::bad_alloc();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, o.fbo[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o.rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, o.rb[1]);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The resolve framebuffer has colour only, so depth has to be read from the first one, and
    // that works only without multisampling.
    glBindFramebuffer(GL_FRAMEBUFFER, o.fbo[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o.rb[2]);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return complete;
}

// A nonzero first framebuffer name marks a set that exists. Resetting the whole record clears that
// mark and the remembered size, so a second call does nothing and the next prepareOffscreen
// allocates anew.
void GlView::releaseOffscreen() {
    if (!m_offscreen.fbo[0]) return;
    glDeleteFramebuffers(2, m_offscreen.fbo);
    glDeleteRenderbuffers(3, m_offscreen.rb);
    m_offscreen = Offscreen();
}

// Draws the scene once per tile and calls readTile with the tile's offset and size in pixels,
// counted from the lower left corner of the full picture. The tile is in fbo[0] at the origin when
// the callback runs. Any exception, also one from the callback, is held until the buffers and
// m_frame are dealt with.
void GlView::renderTiles(const FrameSetup& setup, int width, int height, bool antialias,
                         const std::function<void(int, int, int, int)>& readTile) {
    if (width < 1 || height < 1 || width > 16000 || height > 16000)
        throw std::runtime_error("hostsim: offscreen size must lie in 1..16000");
    makeCurrent();
    // Made after makeCurrent so that it records the view's context. Its destructor runs last, so
    // the caller's framebuffer and program win over the ones bound at the end of this function.
    SavedState saved;
    FrameSetup previous = m_frame;
    GLint maxRenderbuffer = 0, maxViewport[2] = {0, 0}, maxSamples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A tile may not exceed what the driver can store or show, nor 4096. With that limit, a
    // picture of 10000 x 3000 is drawn as tiles 4096, 4096 and 1808 wide, each 3000 high.
    const int tile = std::min({maxRenderbuffer, maxViewport[0], maxViewport[1], 4096});
    const int samples = antialias ? std::min(4, maxSamples) : 0;
    const int tileW = std::min(width, tile), tileH = std::min(height, tile);

    std::exception_ptr failure;
    bool complete = false;
    try {
        complete = prepareOffscreen(tileW, tileH, samples);
        if (!complete) throw std::runtime_error("hostsim: offscreen framebuffer is incomplete");
        const GLuint fbo[2] = {m_offscreen.fbo[0], m_offscreen.fbo[1]};
        for (int ty = 0; ty < height; ty += tileH) {
            for (int tx = 0; tx < width; tx += tileW) {
                const int tw = std::min(tileW, width - tx), th = std::min(tileH, height - ty);
                // Narrow the projection to this tile's part of the full picture.
                Matrix crop{};
                // Stretches and shifts clip space so that the tile's part fills -1 to 1. For a
                // picture 8192 wide with tiles of 4096, the scale is 2 and the shift is +1 for the
                // first tile and -1 for the second, so the halves -1 to 0 and 0 to 1 each become
                // -1 to 1. The shifts sit in the fourth column and are multiplied by w, so they
                // also hold under perspective.
                crop[0] = static_cast<float>(width) / tw;
                crop[5] = static_cast<float>(height) / th;
                crop[10] = 1;
                crop[15] = 1;
                crop[12] = static_cast<float>(width - 2 * tx - tw) / tw;
                crop[13] = static_cast<float>(height - 2 * ty - th) / th;
                FrameSetup tileSetup = setup;
                tileSetup.projection = multiply(crop, setup.projection);
                glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
                drawScene(tileSetup, tw, th);
                // The default alignment of 4 would pad rows: five RGB pixels take 15 bytes, but
                // the next row would start at 16.
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                readTile(tx, ty, tw, th);
            }
        }
    } catch (...) {
        // Rethrown as it came once the GL state is back, so running out of memory stays that.
        failure = std::current_exception();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Kept for the next picture of this size when small: fresh buffers cost a page fault every 4 KiB.
    if (!complete || m_offscreen.bytes() > kKeptOffscreenBytes) releaseOffscreen();
    m_frame = previous;
    if (previous.shaders) {
        // The tool may read the host program's uniforms again; give them back the view's matrices.
        glUseProgram(m_program);
        Matrix mvp = multiplyMvp(previous);
        glUniformMatrix4fv(m_locMvp, 1, GL_FALSE, mvp.data());
        glUniformMatrix4fv(m_locMv, 1, GL_FALSE, previous.modelView.data());
    }
    if (failure) std::rethrow_exception(failure);
}

// The caller provides width * height * 3 bytes, or 4 per pixel with alpha; nothing here checks the
// size of the buffer. On return the first row is the top of the picture.
void GlView::renderOffscreen(const FrameSetup& setup, int width, int height, bool antialias, bool alpha,
                             uint8_t* image) {
    const size_t channels = alpha ? 4 : 3;
    // Each tile is read straight into its place in the picture, which GL fills bottom-up; the rows are
    // turned over at the end.
    renderTiles(setup, width, height, antialias, [&](int tx, int ty, int tw, int th) {
        // Colour reaches fbo[1] by a blit, which also averages the samples of an antialiased tile.
        // Such a resolving blit needs both rectangles to have the same size.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_offscreen.fbo[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_offscreen.fbo[1]);
        glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_offscreen.fbo[1]);
        // These settings make glReadPixels write into the full picture instead of a tight block.
        // For an RGB picture 8192 wide, the tile at tx 4096, ty 0 starts at byte 12288 and moves
        // on by 24576 bytes per row. SavedState puts the settings back afterwards.
        glPixelStorei(GL_PACK_ROW_LENGTH, width);
        glPixelStorei(GL_PACK_SKIP_PIXELS, tx);
        glPixelStorei(GL_PACK_SKIP_ROWS, ty);
        glReadPixels(0, 0, tw, th, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image);
    });
    const size_t stride = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in; with an odd height such as 5, rows 0 and 4 and rows 1 and 3
    // change places and row 2 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &image[static_cast<size_t>(top) * stride];
        uint8_t* b = &image[static_cast<size_t>(bottom) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

// Returns window depths from 0 to 1, top row first, with 1 where nothing was drawn. Antialiasing
// must stay off, because the depth is read directly from fbo[0], which would otherwise be
// multisampled.
std::vector<float> GlView::renderDepthOffscreen(const FrameSetup& setup, int width, int height) {
    std::vector<float> depth(static_cast<size_t>(width) * height);
    std::vector<float> tile;
    renderTiles(setup, width, height, false, [&](int tx, int ty, int tw, int th) {
        tile.resize(static_cast<size_t>(tw) * th);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_offscreen.fbo[0]);
        glReadPixels(0, 0, tw, th, GL_DEPTH_COMPONENT, GL_FLOAT, tile.data());
        // GL delivers the rows bottom-up, so each is turned over while it is copied: in a picture
        // 100 high, row 0 of the tile at ty 0 lands in row 99.
        for (int r = 0; r < th; ++r)
            std::copy_n(&tile[static_cast<size_t>(r) * tw], tw,
                        &depth[static_cast<size_t>(height - 1 - (ty + r)) * width + tx]);
    });
    return depth;
}

// Reads RGB from the window's back buffer, with x and y counted from the lower left corner and the
// rows bottom-up. A width or height of zero or less gives an empty result before any GL call.
std::vector<uint8_t> GlView::readColor(int x, int y, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * 3);
    if (pixels.empty()) return pixels;
    GLint read = 0, buffer = 0, align = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_READ_BUFFER, &buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, align);
    // The read buffer choice belongs to the bound framebuffer, so the caller's framebuffer has to
    // return first; in the other order the window would receive it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glReadBuffer(buffer);
    return pixels;
}

// Has the origin and row order of readColor, so its rows run bottom-up, unlike those of
// renderDepthOffscreen. One float per pixel, and an empty result for an empty area.
std::vector<float> GlView::readDepth(int x, int y, int w, int h) {
    std::vector<float> depth(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0));
    if (depth.empty()) return depth;
    GLint read = 0, buffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_READ_BUFFER, &buffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glReadBuffer(buffer);
    return depth;
}

// Reads the window as the X server holds it, so it shows what endFrame presented and not the
// unfinished back buffer. Rows come top-down. The size is asked of the server, because m_width and
// m_height may lag behind until pollEvents has run.
std::vector<uint8_t> GlView::screenshot(int& width, int& height) {
    XSync(m_x->display, False);
    XWindowAttributes wa;
    XGetWindowAttributes(m_x->display, m_x->window, &wa);
    width = wa.width;
    height = wa.height;
    XImage* img = XGetImage(m_x->display, m_x->window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) throw std::runtime_error("hostsim: cannot read the window from the X server");
    // Counts the zero bits below a colour mask: 0xff0000 gives 16, so the pixel 0x336699 yields
    // 0x33 for red. A mask of zero gives 0 instead of looping without end.
    auto shiftOf = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shiftOf(img->red_mask), gs = shiftOf(img->green_mask), bs = shiftOf(img->blue_mask);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            uint8_t* d = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            d[0] = static_cast<uint8_t>((p & img->red_mask) >> rs);
            d[1] = static_cast<uint8_t>((p & img->green_mask) >> gs);
            d[2] = static_cast<uint8_t>((p & img->blue_mask) >> bs);
        }
    XDestroyImage(img);
    return rgb;
}

// Looks at whichever program is bound, not only at m_program. A location of -1 means that the
// program has no such active uniform, and hasUniforms needs both; otherwise mvp and modelView keep
// their initial values. The projection comes from the fixed-function stack in either case.
GlView::Matrices GlView::currentMatrices() const {
    Matrices m;
    glGetIntegerv(GL_CURRENT_PROGRAM, &m.program);
    glGetFloatv(GL_PROJECTION_MATRIX, m.projection.data());
    if (m.program != 0) {
        const GLint mvp = glGetUniformLocation(m.program, "u_ModelViewProjectionMatrix");
        const GLint mv = glGetUniformLocation(m.program, "u_ModelViewMatrix");
        m.hasUniforms = mvp >= 0 && mv >= 0;
        if (m.hasUniforms) {
            glGetUniformfv(m.program, mvp, m.mvp.data());
            glGetUniformfv(m.program, mv, m.modelView.data());
        }
    }
    return m;
}

// Names and order are the same on each call, so two snapshots can be compared entry by entry.
std::vector<std::pair<std::string, std::vector<double>>> GlView::glState() const {
    std::vector<std::pair<std::string, std::vector<double>>> state;
    auto integers = [&](const char* name, GLenum what, int count) {
        // glGet writes as many values as the state has, whatever count says, so the array has room
        // for the largest one asked for here, a 4 x 4 matrix.
        GLint values[16] = {};
        glGetIntegerv(what, values);
        state.emplace_back(name, std::vector<double>(values, values + count));
    };
    auto floats = [&](const char* name, GLenum what, int count) {
        GLfloat values[16] = {};
        glGetFloatv(what, values);
        state.emplace_back(name, std::vector<double>(values, values + count));
    };
    auto enabled = [&](const char* name, GLenum what) {
        state.emplace_back(name, std::vector<double>{glIsEnabled(what) ? 1.0 : 0.0});
    };
    integers("program", GL_CURRENT_PROGRAM, 1);
    integers("draw_framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1);
    integers("read_framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1);
    integers("read_buffer", GL_READ_BUFFER, 1);
    integers("matrix_mode", GL_MATRIX_MODE, 1);
    // The texture bindings, enables, environment mode and coordinates in this list describe only
    // this active unit; the other units are not recorded.
    integers("active_texture", GL_ACTIVE_TEXTURE, 1);
    integers("texture_2d", GL_TEXTURE_BINDING_2D, 1);
    integers("texture_rectangle", GL_TEXTURE_BINDING_RECTANGLE, 1);
    enabled("lighting", GL_LIGHTING);
    enabled("depth_test", GL_DEPTH_TEST);
    enabled("texture_2d_enabled", GL_TEXTURE_2D);
    enabled("texture_rectangle_enabled", GL_TEXTURE_RECTANGLE);
    enabled("blend", GL_BLEND);
    integers("depth_writemask", GL_DEPTH_WRITEMASK, 1);
    integers("depth_func", GL_DEPTH_FUNC, 1);
    GLint envMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    state.emplace_back("texture_env_mode", std::vector<double>{double(envMode)});
    integers("pack_alignment", GL_PACK_ALIGNMENT, 1);
    integers("unpack_alignment", GL_UNPACK_ALIGNMENT, 1);
    integers("viewport", GL_VIEWPORT, 4);
    floats("projection", GL_PROJECTION_MATRIX, 16);
    floats("model_view", GL_MODELVIEW_MATRIX, 16);
    floats("texture_coords", GL_CURRENT_TEXTURE_COORDS, 4);
    return state;
}

// glGetString answers null on an error, and a question mark then stands in, as a std::string must
// not be built from null.
std::string GlView::glInfo() const {
    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " / " + str(GL_RENDERER);
}

} // namespace hostsim
