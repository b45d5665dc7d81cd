#include "host/LimnexTool.h"

#include <GL/glew.h>

#include "engine/Image.h"
#include "engine/LayerProcessor.h"
#include "engine/RenderTimes.h"
#include "engine/Translate.h"
#include "host/ExtensionModel.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"
#include "host/StackTexture.h"

namespace limnex {

kt::math::matrix4x4<float> projectionFromUniforms(const kt::math::matrix4x4<float>& modelViewProjection,
                                                  const kt::math::matrix4x4<float>& modelView) {
    return modelView.inverse() * modelViewProjection;
}

int stackImageOffset(int imageWidth, int imageHeight, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return int((float(imageHeight) / (float(height) / float(width)) - float(imageWidth)) * 0.5f);
}

} // namespace limnex

namespace {

// A run of the stack is under way (not yet done, stopped or failed).
bool isRunning(int state) {
    return state == limnex::LayerProcessor::Start || state == limnex::LayerProcessor::Processing ||
           state == limnex::LayerProcessor::Finishing;
}

bool shadersAvailable() {
    return GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
}

// The host's GL state around the tool's drawing: attributes (the current texture coordinates among them),
// the program, the framebuffers, and what the attribute stack does not hold (pixel-store modes, read
// buffer, matrix mode). Restored on every path.
class SavedGlState {
public:
    SavedGlState() {
        glPushAttrib(GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, m_textureCoords);
        glGetIntegerv(GL_READ_BUFFER, &m_readBuffer);
        glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);
        m_shaders = shadersAvailable();
        if (m_shaders) {
            glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
            glUseProgram(0);
        }
        if (GLEW_ARB_framebuffer_object) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        }
    }
    ~SavedGlState() {
        if (m_shaders) glUseProgram(GLuint(m_program));
        if (m_drawFramebuffer != 0) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_drawFramebuffer));
        if (m_readFramebuffer != 0) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_readFramebuffer));
        glReadBuffer(GLenum(m_readBuffer));
        glMatrixMode(GLenum(m_matrixMode));
        glPopClientAttrib();
        glPopAttrib();
        // Mesa's immediate mode can hand the quad's last coordinates back after the pop; set them again.
        glTexCoord4fv(m_textureCoords);
    }
    SavedGlState(const SavedGlState&) = delete;
    SavedGlState& operator=(const SavedGlState&) = delete;

private:
    bool m_shaders = false;
    GLint m_program = 0;
    GLint m_drawFramebuffer = 0;
    GLint m_readFramebuffer = 0;
    GLint m_readBuffer = GL_BACK;
    GLint m_matrixMode = GL_MODELVIEW;
    GLfloat m_textureCoords[4] = {0, 0, 0, 1};
};

} // namespace

void LimnexToolInstance::initContext() {
    if (m_textureId == 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        m_textureId = texture;
        m_stackTexture.forget();
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexParameterf(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameterf(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    if (!m_bGlewInitialised) {
        glewInit();
        m_bGlewInitialised = true;
    }
}

void LimnexToolInstance::cleanupContext() {
    m_stackTexture.forget();
    if (m_textureId == 0) return;
    GLuint texture = m_textureId;
    glDeleteTextures(1, &texture);
    m_textureId = 0;
}

kt::math::matrix4x4<float> LimnexToolInstance::readProjection() {
    kt::math::matrix4x4<float> projection;
    if (m_model->extension()->m_hostVersion[0] <= 16) {
        glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
        return projection;
    }
    if (!shadersAvailable()) return projection;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program == 0) return projection;
    const GLint mvpLocation = glGetUniformLocation(GLuint(program), "u_ModelViewProjectionMatrix");
    const GLint mvLocation = glGetUniformLocation(GLuint(program), "u_ModelViewMatrix");
    if (mvpLocation < 0 || mvLocation < 0) return projection;
    kt::math::matrix4x4<float> mvp, mv;
    glGetUniformfv(GLuint(program), mvpLocation, mvp.data());
    glGetUniformfv(GLuint(program), mvLocation, mv.data());
    return limnex::projectionFromUniforms(mvp, mv);
}

void LimnexToolInstance::on_draw(VALUE) {
    if (!m_productModel) return;
    const boost::shared_ptr<limnex::LayerProcessor> processor = layerProcessor();
    if (!processor->updateGLResolution()) m_model->extension()->log("updateGLResolution failed");

    // The host binds its own program for a line it draws; the projection is read from that program.
    VALUE point3d = rbx::constant(rbx::constant(rb_cObject, "Geom"), "Point3d");
    if (!NIL_P(point3d)) {
        VALUE from = rbx::call(point3d, "new", {DBL2NUM(0.0), DBL2NUM(0.0), DBL2NUM(0.0)});
        VALUE to = rbx::call(point3d, "new", {DBL2NUM(1.0), DBL2NUM(1.0), DBL2NUM(1.0)});
        rbx::call(getActiveView(), "draw_lines", {from, to});
    }

    if (!m_bGlewInitialised) {
        glewInit();
        m_bGlewInitialised = true;
    }
    processor->setProjectionMatrix(readProjection());

    SavedGlState saved;
    // The texture is made inside the saved state, so that its binding does not stay with the host.
    initContext();
    const bool dirty = processor->isDirty();
    const bool multiPass = processor->multiPass();
    const bool autoUpdate = productModel()->autoUpdate();
    int state = processor->getState();
    const bool forceUpdate = processor->m_forceUpdate;

    const bool running = isRunning(state);
    if (!(multiPass && !dirty) && !running && (autoUpdate || forceUpdate) && !m_bHoldAutoStart &&
        !rendererRunning()) {
        if (m_bStartPending) {
            m_bStartPending = false;
            startProcessor(kt::parameter_map_t());
        } else {
            productModel()->updateProgress(0, limnex::translate("Processing") + ": 0%");
            m_bStartPending = true;
            // The status is shown; the run starts at the next redraw, not the timer's next tick.
            refreshViewport();
        }
    }
    m_bHoldAutoStart = false;

    if (processor->customResolution()) drawStackImage();

    state = processor->getState();
    bool drawAfter = true;
    if (!m_bStartPending) {
        const int after = processor->doWork();
        if (state == limnex::LayerProcessor::Processing) m_bSteppedWhileProcessing = true;
        if (after == limnex::LayerProcessor::Idle) drawAfter = false;
        if (after == limnex::LayerProcessor::Done) {
            if (state != limnex::LayerProcessor::Done && processor->customResolution())
                m_bHoldAutoStart = true;
            // A batch, an animation or a render request takes the finished picture on the timer's tick.
            if (state != limnex::LayerProcessor::Done &&
                (rendererRunning() || !NIL_P(productModel()->m_renderCallback)))
                tickSoon();
            if (m_bRestartWhenDone) {
                processor->clearCache();
                processor->makeDirty();
            }
        }
    }
    if (drawAfter && !processor->customResolution()) drawStackImage();
    // Steps are paced by redraws: while the next one needs nothing of the timer, ask for it at once.
    if (!m_bStartPending && processor->wantsRedraw()) refreshViewport();
    // A run that ended while the view's copy waited for a later step: one more redraw shows its image.
    else if (m_stackTexture.stale() && !isRunning(processor->getState()))
        refreshViewport();
}

void LimnexToolInstance::drawStackImage() {
    if (!m_productModel) return;
    limnex::RenderTimer timer(&limnex::RenderTimes::drawing);
    const boost::shared_ptr<limnex::Image> image = layerProcessor()->getImage();
    if (!image || !image->isOk() || image->channels != 3) return;

    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(w), 0.0, double(h), -1.0, 1.0);

    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, m_textureId);
    limnex::StackTexture::Upload upload;
    if (m_stackTexture.update(*image, layerProcessor()->imageVersion(), w, h,
                              isRunning(layerProcessor()->getState()), upload)) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB, upload.width, upload.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, upload.pixels);
    }

    // A reduced copy already holds the view's pixels; the image itself is stretched over the view.
    const int iw = m_stackTexture.reduced() ? w : image->width;
    const int ih = m_stackTexture.reduced() ? h : image->height;
    const int c = m_stackTexture.reduced() ? 0 : limnex::stackImageOffset(iw, ih, w, h);
    glBegin(GL_QUADS);
    glTexCoord2i(-c, 0);
    glVertex2i(0, 0);
    glTexCoord2i(iw + c, 0);
    glVertex2i(w, 0);
    glTexCoord2i(iw + c, ih);
    glVertex2i(w, h);
    glTexCoord2i(-c, ih);
    glVertex2i(0, h);
    glEnd();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
