/*
 * Keeps one process-wide set of render timings: a RenderTimer notes the steady clock when built
 * and adds the elapsed seconds to its figure when destroyed, so repeated spans of one figure sum
 * up.
 */
#include "engine/RenderTimes.h"

#include "engine/SteadyClock.h"

#include <cstdio>

namespace limnex {

RenderTimes& RenderTimes::current() {
    static RenderTimes times;
    return times;
}

std::string RenderTimes::text() const {
    char line[160];
    std::snprintf(line, sizeof line,
                  "stack %.3f s, capture %.3f s, drawing %.3f s, saving %.3f s, captures %d", stack, capture,
                  drawing, saving, captures);
    return line;
}

RenderTimer::RenderTimer(double RenderTimes::*figure) : m_figure(figure), m_start(steadySeconds()) {}

RenderTimer::~RenderTimer() {
    RenderTimes::current().*m_figure += steadySeconds() - m_start;
}

} // namespace limnex
