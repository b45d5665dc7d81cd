#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace limnex {

class Image;

// What the engine reads from the host's view and model: the read-back of colour and depth, the view's
// sizes, and the scene, style and display options that an evaluation restores. The host installs one
// with setHostView; tests install their own so that the processor runs without OpenGL or Ruby.
class HostView {
public:
    virtual ~HostView();

    // The GL viewport size; false when it cannot be read.
    virtual bool viewportSize(int& width, int& height) = 0;
    // The host view's own size (it may differ from the GL viewport on high-resolution screens).
    virtual void hostSize(int& width, int& height);
    // Tightly packed bottom-up reads of the whole GL viewport (width x height as viewportSize gave).
    virtual bool readColor(int width, int height, unsigned char* rgb) = 0;
    virtual bool readDepth(int width, int height, float* depth) = 0;
    virtual bool readDepthBytes(int width, int height, unsigned char* depth) = 0;
    // What the read-backs depend on, as (GL name, value) in a fixed order: the draw and read framebuffer
    // bindings, the pack parameters and the read buffer. Empty for a view without GL.
    virtual std::vector<std::pair<std::string, int>> readBackState();
    // The view rendered by the host at width x height, rows bottom-up; false when the host cannot.
    virtual bool renderView(int width, int height, boost::shared_ptr<Image>& image);
    // Why the last renderView failed, in the user's words ("not enough memory"); empty when the host gave
    // no reason.
    virtual std::string renderFailure();

    virtual int selectedPage();
    virtual std::string selectedStyle();
    // The index of the model style named name, -1 when there is none.
    virtual int styleIndex(const std::string& name);
    virtual float pageTime(int page);
    // The time on the scene animation at which page is reached, after its own delay with includeDelay;
    // -1 when there is no such scene.
    virtual float pageTime(int page, bool includeDelay);
    // The index among the model's styles of the style that page shows; -1 when none.
    virtual int pageStyleIndex(int page);
    // The host application's resource folder; false when the host gives none.
    virtual bool resourcePath(std::string& path);
    // The first number of the host's version.
    virtual int hostMajorVersion();
    virtual bool isDisplayingShadows();
    virtual bool isDisplaying(const std::string& option);
};

void setHostView(boost::shared_ptr<HostView> view);
// The installed view; null until the host installs one.
HostView* hostView();

// Reads the current OpenGL context's back buffer; the host's view falls back to it. The framebuffer
// bindings are queried only when framebufferObjects (the host's extension loader) says they exist.
boost::shared_ptr<HostView> makeGlHostView(bool (*framebufferObjects)() = nullptr);

namespace detail {
// Clears the error flags of the current context through getError (glGetError); false when they never
// clear, as on a lost context.
bool drainGlErrors(unsigned (*getError)());
} // namespace detail

} // namespace limnex
