/*
 * Reads pixels and pixel-transfer state from the OpenGL context current on the calling thread,
 * which the caller must have made current. The three pixel reads differ only in format and type
 * and share one helper. It drains stale errors, selects the back buffer, sets the packing and
 * reads, so its last error check speaks for its own calls alone. The state query reports the
 * settings such a read depends on and changes none of them.
 */
#include "engine/HostView.h"

#include <GL/gl.h>

namespace limnex {

namespace detail {

// Flags are cleared one per call: with three raised, the fourth call returns GL_NO_ERROR and ends
// the loop with true.
bool drainGlErrors(unsigned (*getError)()) {
    // A context has one flag per kind of error; one that keeps reporting errors past those is lost
    // (GL_CONTEXT_LOST is reported on every call), and nothing can be read from it.
    for (int i = 0; i < 16; ++i)
        if (getError() == GL_NO_ERROR) return true;
    return false;
}

} // namespace detail

namespace {

GLenum currentGlError() {
    return glGetError();
}

// out must hold width x height pixels without padding: 3 bytes each for byte RGB, 4 for a float
// depth, 1 for a byte depth. The read buffer and pack alignment set here stay set in the context.
bool readBack(int width, int height, GLenum format, GLenum type, void* out) {
    if (width < 1 || height < 1 || !out) return false;
    if (!detail::drainGlErrors(&currentGlError)) return false;
    glReadBuffer(GL_BACK);
    // The default alignment of 4 would pad a 5-pixel RGB row from 15 to 16 bytes and run past the
    // end of a tight buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFlush();
    glFinish();
    glReadPixels(0, 0, width, height, format, type, out);
    return glGetError() == GL_NO_ERROR;
}

class GlHostView : public HostView {
public:
    explicit GlHostView(bool (*framebufferObjects)()) : m_framebufferObjects(framebufferObjects) {}

    bool viewportSize(int& width, int& height) override {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
        return width >= 0 && height >= 0;
    }
    bool readColor(int width, int height, unsigned char* rgb) override {
        return readBack(width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
    bool readDepth(int width, int height, float* depth) override {
        return readBack(width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    }
    bool readDepthBytes(int width, int height, unsigned char* depth) override {
        return readBack(width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, depth);
    }
    std::vector<std::pair<std::string, int>> readBackState() override {
        GLint draw = 0, read = 0;
        // Without framebuffer objects these two queries would raise GL_INVALID_ENUM, so both
        // bindings are then reported as 0, the default framebuffer. A null function counts as not
        // having them.
        if (m_framebufferObjects && m_framebufferObjects()) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        }
        std::vector<std::pair<std::string, int>> state{{"GL_DRAW_FRAMEBUFFER_BINDING", draw},
                                                       {"GL_READ_FRAMEBUFFER_BINDING", read}};
        static const std::pair<const char*, GLenum> parameters[] = {
            {"GL_PACK_SWAP_BYTES", GL_PACK_SWAP_BYTES},
            {"GL_PACK_LSB_FIRST", GL_PACK_LSB_FIRST},
            {"GL_PACK_ROW_LENGTH", GL_PACK_ROW_LENGTH},
            {"GL_PACK_IMAGE_HEIGHT", GL_PACK_IMAGE_HEIGHT},
            {"GL_PACK_SKIP_ROWS", GL_PACK_SKIP_ROWS},
            {"GL_PACK_SKIP_PIXELS", GL_PACK_SKIP_PIXELS},
            {"GL_PACK_SKIP_IMAGES", GL_PACK_SKIP_IMAGES},
            {"GL_PACK_ALIGNMENT", GL_PACK_ALIGNMENT},
            {"GL_READ_BUFFER", GL_READ_BUFFER}};
        for (const auto& parameter : parameters) {
            // A query the context rejects leaves value untouched, so it is reported as 0.
            GLint value = 0;
            glGetIntegerv(parameter.second, &value);
            state.emplace_back(parameter.first, value);
        }
        return state;
    }

private:
    bool (*m_framebufferObjects)();
};

} // namespace

boost::shared_ptr<HostView> makeGlHostView(bool (*framebufferObjects)()) {
    return boost::shared_ptr<HostView>(new GlHostView(framebufferObjects));
}

} // namespace limnex
