#pragma once

#include <string>

namespace limnex {

// What the batch and animation renderers read of the host and ask of it; the host's model implements it,
// so this library never links the host.
class RendererHost {
public:
    virtual ~RendererHost() = default;
    // The scenes of the active model: their count (0 without a model), and the name of one of this model's
    // scenes (empty when it has none or there is no such scene).
    virtual int sceneCount() const = 0;
    virtual std::string sceneName(int scene) const = 0;
    // Scene timing of the active model in seconds: the transition time, the time of a scene in the
    // animation (negative for no such scene, and with its delay for a scene left out of the animation) and
    // the whole animation's length.
    virtual float sceneTransitionTime() const = 0;
    virtual float sceneTime(int scene, bool includeDelay) const = 0;
    virtual double animationLength() const = 0;
    // What the view shows: a scene by selecting it, or the animation at a time.
    virtual void selectScene(int scene) = 0;
    virtual void showFrameAt(double time) = 0;
    // The next scene or time shown is shown again as the run last showed one: what the view showed besides
    // the scene (style, shadows, rendering options) is put back, so that a scene the user picked in between
    // leaves nothing.
    virtual void showAsBefore() = 0;
    // The extension's folder, made the working folder, and its "renderings" folder for batches.
    virtual std::string extensionFolder() const = 0;
    virtual std::string renderingsFolder() const = 0;
    // The model's file; empty for a model never saved.
    virtual std::string modelPath() const = 0;
    virtual void webLog(const std::string& type, const std::string& params) = 0;
};

} // namespace limnex
