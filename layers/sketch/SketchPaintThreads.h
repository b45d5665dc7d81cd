#pragma once

#include "layers/sketch/LayerSketchLine.h"
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchStrokes.h"

#include <boost/shared_ptr.hpp>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace limnex {

struct SketchBandStats {
    int threads = 0;
    int queued = 0;
    int painted = 0;
    // Most lines painted at one moment.
    int mostConcurrent = 0;
};

// The paint threads of one band. Lines are queued in generation order; a queued line waits for every earlier
// unfinished line it could share a pixel with, so strokes that overlap are painted in generation order and
// never at the same time, and the picture does not depend on the number of threads or their timing. Idle
// threads sleep until a line becomes ready.
class SketchPaintThreads {
public:
    // Called on a paint thread before each line is painted (tests use it to fail a painter).
    using Hook = std::function<void(const LayerSketchLine&)>;

    // Starts threadCount threads (at least one). If a thread cannot be started, those already running are
    // stopped and joined and the error is raised.
    SketchPaintThreads(LayerSketchSharedData& shared, int threadCount, Hook hook = Hook());
    // Stops and joins the threads if finish() was not reached.
    ~SketchPaintThreads();

    SketchPaintThreads(const SketchPaintThreads&) = delete;
    SketchPaintThreads& operator=(const SketchPaintThreads&) = delete;

    // Hands lines to the painters, in generation order; false once they have stopped on an error. Handing
    // over several at once saves waking a sleeping painter for each.
    bool queue(boost::shared_ptr<LayerSketchLine>&& line);
    bool queue(std::vector<boost::shared_ptr<LayerSketchLine>>& lines);

    // Lines the generator collects before it hands them over.
    static constexpr size_t kBatch = 24;

    // Waits until every queued line is painted, then stops and joins the threads. Raises the first error of
    // a paint thread, after all of them have been joined.
    SketchBandStats finish();

private:
    struct Node {
        boost::shared_ptr<LayerSketchLine> line;
        int blockers = 0;
        std::vector<Node*> successors;
    };

    void work();
    void finishLocked(Node* node);
    void failLocked(std::exception_ptr error);
    void stopAndJoin();

    LayerSketchSharedData& m_shared;
    Hook m_hook;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<Node> m_nodes;
    // Queued and not yet painted, in generation order.
    std::vector<Node*> m_unfinished;
    std::deque<Node*> m_ready;
    int m_painting = 0;
    int m_sleeping = 0;
    bool m_generationFinished = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    SketchBandStats m_stats;
    std::vector<std::thread> m_threads;
};

// One processing step of the sketch layer: generates the strokes of the band and paints them on
// paintThreads threads; returns when every stroke is painted and every thread has ended. An error in the
// generator or in a painter stops and joins all threads before it propagates.
SketchBandStats runSketchBand(LayerSketchSharedData& shared, int band, int paintThreads,
                              SketchPaintThreads::Hook hook = SketchPaintThreads::Hook());

// One part of a band, for steps shorter than a band: the next lines of the generator's band (at least
// `pixels` pixels of it, see SketchBandGenerator::run), painted as runSketchBand paints them. Every line of
// the part is painted before it returns, so the parts of a band give runSketchBand's picture.
SketchBandStats runSketchBandPart(LayerSketchSharedData& shared, SketchBandGenerator& generator,
                                  size_t pixels, int paintThreads,
                                  SketchPaintThreads::Hook hook = SketchPaintThreads::Hook());

// Paint threads for an image of the given size when the machine offers `workers` threads: one is left to
// the stroke generator; tiny images get a single painter.
int sketchPaintThreadCount(size_t pixels, int workers);

} // namespace limnex
