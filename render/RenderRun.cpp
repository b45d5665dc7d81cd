#include "render/RenderRun.h"

#include "engine/SteadyClock.h"
#include "engine/Translate.h"
#include "render/BatchRenderer.h"
#include "render/RenderView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace limnex {

RenderRun::RenderRun(Processor& processor, batch_renderer_t& batch, batch_renderer_t& animation,
                     std::function<double()> clock)
    : m_processor(processor), m_batch(batch), m_animation(animation), m_clock(std::move(clock)) {
    if (!m_clock) m_clock = steadySeconds;
    for (batch_renderer_t* renderer : {&m_batch, &m_animation})
        renderer->view().setCancel([this, renderer] { cancel(*renderer); });
}

RenderRun::~RenderRun() {
    for (batch_renderer_t* renderer : {&m_batch, &m_animation})
        renderer->view().setCancel([renderer] { renderer->stop(); });
}

batch_renderer_t* RenderRun::active() const {
    if (m_batch.running()) return &m_batch;
    if (m_animation.running()) return &m_animation;
    return nullptr;
}

void RenderRun::cancel(batch_renderer_t& renderer) {
    const bool rendering =
        renderer.state() == batch_renderer_t::Wait || renderer.state() == batch_renderer_t::Rendering;
    renderer.stop();
    m_cancelled = &renderer;
    // The processor's run of the scene or frame is the cancelled run's too; whatever it waits for (the
    // sibling) is not waited for any longer.
    if (rendering && m_processor.state() != Processor::Idle && m_processor.state() != Processor::Done) {
        m_processor.stop();
        m_processor.redraw();
    }
}

void RenderRun::viewDisturbed() {
    if (running()) m_disturbed = true;
}

void RenderRun::modelGone(const std::string& reason) {
    m_disturbed = false;
    for (batch_renderer_t* renderer : {&m_batch, &m_animation}) {
        if (!renderer->running()) continue;
        renderer->view().closing();
        renderer->interrupt(reason, renderer == m_cancelled);
    }
}

void RenderRun::showAndStart(batch_renderer_t& renderer) {
    if (renderer.state() == batch_renderer_t::ShowScene) renderer.doWork();
    if (renderer.state() != batch_renderer_t::Wait) return;
    // The host shows a scene inside the renderer's step: its run starts in the same tick.
    m_disturbed = false;
    m_stallsAtStart = m_processor.siblingStalls();
    m_processor.start();
    renderer.doWork();
    m_seen.reset();
    m_seenAt = m_clock();
}

// Hands the renderer what the processor's run has come to.
void RenderRun::follow(batch_renderer_t& renderer) {
    switch (m_processor.state()) {
    case Processor::Idle: {
        // The processor dropped the run (the view's size changed under it): the run as a whole fails, and a
        // video cut there is not kept as if the user had cancelled it.
        std::string reason = m_processor.failure();
        if (reason.empty()) reason = translate("the render was stopped");
        renderer.renderAbandoned(reason);
        break;
    }
    case Processor::Processing:
        renderer.renderingProgress(std::min(int(m_processor.progress() * 100.0f), 99));
        break;
    case Processor::Finishing:
        renderer.renderingProgress(99);
        break;
    case Processor::Done:
        // A failed or stopped run holds an unfinished picture or an earlier run's: it is no output.
        if (!m_processor.completed()) {
            const std::string reason = m_processor.failure();
            // The sibling that stopped responding would keep every later scene or frame waiting as long.
            if (m_processor.siblingStalls() != m_stallsAtStart)
                renderer.renderAbandoned(reason);
            else
                renderer.renderFailed(reason);
            break;
        }
        renderer.renderingProgress(100);
        renderer.setImage(m_processor.image());
        break;
    default:
        break;
    }
}

bool RenderRun::stalled(batch_renderer_t& renderer) {
    const Seen seen{renderer.index(), int(renderer.state()), m_processor.state(), m_processor.progress()};
    const double now = m_clock();
    if (m_seen != seen) {
        m_seen = seen;
        m_seenAt = now;
        return false;
    }
    return now - m_seenAt > m_noProgressSeconds + m_processor.ownBound();
}

void RenderRun::tick() {
    batch_renderer_t* renderer = active();
    if (renderer != m_cancelled) m_cancelled = nullptr;
    if (!renderer) return;
    // A scene that moves no camera is picked without a word of the view: the processor tells.
    if (renderer->state() == batch_renderer_t::Rendering && m_processor.sceneTaken()) m_disturbed = true;
    // The view was taken from the run: it shows its own scene or frame again and makes it anew.
    if (m_disturbed) {
        m_disturbed = false;
        if (renderer->state() == batch_renderer_t::Wait || renderer->state() == batch_renderer_t::Rendering) {
            m_processor.stop();
            renderer->showAgain();
        }
    }
    if (renderer->state() == batch_renderer_t::ShowScene || renderer->state() == batch_renderer_t::Wait)
        showAndStart(*renderer);
    else
        renderer->doWork();
    if (renderer->state() != batch_renderer_t::Rendering) return;
    follow(*renderer);
    if (renderer->state() == batch_renderer_t::Rendering && stalled(*renderer)) {
        char text[64];
        snprintf(text, sizeof text, " %.0f s", m_noProgressSeconds);
        m_processor.stop();
        renderer->renderAbandoned(translate("the render made no progress for") + text);
    }
    // The picture is written, the next scene shown and its run started now, not a tick of the timer later
    // each: a frame of a batch or animation costs its run, not the timer's pace.
    if (renderer->state() == batch_renderer_t::ImageReady) {
        renderer->doWork();
        if (renderer->running()) showAndStart(*renderer);
    }
    m_processor.redraw();
}

} // namespace limnex
