#include "engine/RenderTimes.h"

#include <chrono>
#include <cstdio>

namespace limnex {

namespace {

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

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

RenderTimer::RenderTimer(double RenderTimes::*figure) : m_figure(figure), m_start(seconds()) {}

RenderTimer::~RenderTimer() {
    RenderTimes::current().*m_figure += seconds() - m_start;
}

} // namespace limnex
