#pragma once

#include <boost/shared_ptr.hpp>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace limnex {

class Image;
class batch_renderer_t;

// The run of a batch or an animation, one step per tick of the host's timer: it shows the renderer's
// scene or frame, starts the processor's run of it, hands the renderer the progress and the finished
// picture, and decides when the run cannot go on (the processor dropped it, the view was taken from it,
// the sibling stopped responding, nothing moved for too long, the model went) and why. The renderers tell
// the user how it ended.
class RenderRun {
public:
    // The layer processor as the run drives it; the host implements it over its processor and view.
    class Processor {
    public:
        enum State { Idle = 0, Start = 1, Processing = 2, Finishing = 3, Done = 4, Dirty = 5 };
        virtual ~Processor() = default;
        // Clears the caches and starts a run of the stack over the view as the host shows it now.
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual int state() const = 0;
        // 0 to 1.
        virtual float progress() const = 0;
        // Whether the last run went through every layer.
        virtual bool completed() const = 0;
        // Why the last run gave no picture, or why the processor dropped it.
        virtual std::string failure() const = 0;
        virtual boost::shared_ptr<Image> image() const = 0;
        // How often the ambient-occlusion sibling has stopped responding in this process.
        virtual unsigned siblingStalls() const = 0;
        // The seconds the processor may now wait on its own bound without progress (the sibling's, while
        // a render of it is awaited); the run's bound comes on top.
        virtual double ownBound() const = 0;
        // Asks the host to redraw the view, which steps the processor.
        virtual void redraw() = 0;
        // Whether the processor waits for the scene it started on while the host shows another.
        virtual bool sceneTaken() const = 0;
    };

    // The clock gives monotonic seconds; by default the steady clock.
    RenderRun(Processor& processor, batch_renderer_t& batch, batch_renderer_t& animation,
              std::function<double()> clock = {});
    ~RenderRun();
    RenderRun(const RenderRun&) = delete;
    RenderRun& operator=(const RenderRun&) = delete;

    void tick();
    // The renderer that drives the processor: the batch while it runs, else the animation; null when
    // neither runs.
    batch_renderer_t* active() const;
    bool running() const { return active() != nullptr; }
    // The user's Cancel: the renderer stops and so does the processor's run, at once.
    void cancel(batch_renderer_t& renderer);
    // Something other than the run changed what the view shows (a scene tab): the run shows its own scene
    // or frame again at the next tick and renders it anew.
    void viewDisturbed();
    // The model object goes with the renderers: a running batch or animation ends now as a failure with the
    // reason, told once the caller has returned.
    void modelGone(const std::string& reason);
    // A run whose processor shows no progress for this long ends with that reason.
    void setNoProgressSeconds(double seconds) { m_noProgressSeconds = seconds; }

private:
    void showAndStart(batch_renderer_t& renderer);
    void follow(batch_renderer_t& renderer);
    bool stalled(batch_renderer_t& renderer);

    Processor& m_processor;
    batch_renderer_t& m_batch;
    batch_renderer_t& m_animation;
    std::function<double()> m_clock;
    double m_noProgressSeconds = 30.0;
    bool m_disturbed = false;
    // What the run last saw move (scene or frame, renderer's and processor's states, progress), and when.
    using Seen = std::tuple<int, int, int, float>;
    std::optional<Seen> m_seen;
    double m_seenAt = 0.0;
    unsigned m_stallsAtStart = 0;
    // The renderer the user cancelled, until it has ended; a run stopped otherwise (the tool left as its
    // model closes) ends as interrupted when the model goes.
    batch_renderer_t* m_cancelled = nullptr;
};

} // namespace limnex
