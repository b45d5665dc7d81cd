#pragma once

#include <string>

namespace limnex {

// Where a render request's time goes, written to the log when its file is written: the stack's own steps,
// the host's capture of the view at the output's size, the drawing of the picture in the view between
// steps, and the writing of the file. Main thread only.
struct RenderTimes {
    double stack = 0, capture = 0, drawing = 0, saving = 0;
    int captures = 0;

    static RenderTimes& current();
    void reset() { *this = RenderTimes(); }
    std::string text() const;
};

// Adds the seconds of its own lifetime to a figure of RenderTimes::current().
class RenderTimer {
public:
    explicit RenderTimer(double RenderTimes::*figure);
    ~RenderTimer();
    RenderTimer(const RenderTimer&) = delete;
    RenderTimer& operator=(const RenderTimer&) = delete;

private:
    double RenderTimes::*m_figure;
    double m_start;
};

} // namespace limnex
