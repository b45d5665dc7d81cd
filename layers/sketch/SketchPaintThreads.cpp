/*
 * Paints lines on worker threads as a dependency graph: queue() links each new line to the
 * unfinished ones it must wait for, work() paints lines with no blockers left, and finishLocked()
 * releases their successors. The node lists, counters and stop flag are shared under m_mutex,
 * which a painter gives up while it paints or sleeps. runSketchBandPart() generates on the calling
 * thread, passes batches to queue() and ends with finish(). A painter's error sets m_stop, which
 * makes queue() return false and so ends the generator early.
 */
#include "layers/sketch/SketchPaintThreads.h"

#include "layers/sketch/SketchStrokes.h"

#include <algorithm>

namespace limnex {

SketchPaintThreads::SketchPaintThreads(LayerSketchSharedData& shared, int threadCount, Hook hook)
    : m_shared(shared), m_hook(std::move(hook)) {
    const int n = std::max(1, threadCount);
    m_stats.threads = n;
    m_threads.reserve(size_t(n));
    // A constructor that throws gets no destructor call, and destroying a joinable std::thread
    // terminates the process, so the threads already started are joined here.
    try {
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] { work(); });
    } catch (...) {
        stopAndJoin();
        throw;
    }
}

SketchPaintThreads::~SketchPaintThreads() {
    stopAndJoin();
}

void SketchPaintThreads::stopAndJoin() {
    {
        // Set under the mutex, so that a painter between its test of m_stop and its wait cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    m_idle.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
}

bool SketchPaintThreads::queue(boost::shared_ptr<LayerSketchLine>&& line) {
    std::vector<boost::shared_ptr<LayerSketchLine>> lines(1, std::move(line));
    return queue(lines);
}

bool SketchPaintThreads::queue(std::vector<boost::shared_ptr<LayerSketchLine>>& lines) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stop) return false;
    int ready = 0;
    for (boost::shared_ptr<LayerSketchLine>& line : lines) {
        // A deque keeps its elements in place when it grows at the end, so the Node pointers in
        // m_unfinished, m_ready and successors stay valid.
        m_nodes.emplace_back();
        Node* node = &m_nodes.back();
        node->line = std::move(line);
        for (Node* earlier : m_unfinished) {
            if (node->line->depends(*earlier->line)) {
                earlier->successors.push_back(node);
                // A line that depends on two unfinished lines starts at 2 and becomes ready when
                // the second of them finishes.
                ++node->blockers;
            }
        }
        // Added after the comparison, so a line does not wait for itself but later lines of the
        // same batch still see it.
        m_unfinished.push_back(node);
        ++m_stats.queued;
        if (node->blockers == 0) {
            m_ready.push_back(node);
            ++ready;
        }
    }
    lines.clear();
    const int wake = std::min(ready, m_sleeping);
    lock.unlock();
    for (int i = 0; i < wake; ++i)
        m_work.notify_one();
    return true;
}

SketchBandStats SketchPaintThreads::finish() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_generationFinished = true;
        m_work.notify_all();
        // After an error m_unfinished may never become empty, hence m_stop in the condition.
        m_idle.wait(lock, [this] { return m_stop || m_unfinished.empty(); });
    }
    stopAndJoin();
    if (m_error) std::rethrow_exception(m_error);
    return m_stats;
}

void SketchPaintThreads::failLocked(std::exception_ptr error) {
    if (!m_error) m_error = error;
    m_stop = true;
    m_work.notify_all();
    m_idle.notify_all();
}

void SketchPaintThreads::finishLocked(Node* node) {
    m_unfinished.erase(std::find(m_unfinished.begin(), m_unfinished.end(), node));
    size_t released = 0;
    for (Node* next : node->successors)
        if (--next->blockers == 0) {
            m_ready.push_back(next);
            ++released;
        }
    node->successors.clear();
    node->successors.shrink_to_fit();
    node->line.reset();
    ++m_stats.painted;
    // The finishing thread takes one released line itself; others need a thread woken for them.
    for (size_t i = 1; i < released && int(i) <= m_sleeping; ++i)
        m_work.notify_one();
    if (m_unfinished.empty()) {
        m_idle.notify_all();
        if (m_generationFinished) m_work.notify_all();
    }
}

void SketchPaintThreads::work() {
    SketchPaintScratch scratch;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stop) return;
        if (m_ready.empty()) {
            // Unfinished lines that are merely blocked will become ready later, so a painter may
            // leave only when none remain.
            if (m_generationFinished && m_unfinished.empty()) return;
            // Counted while asleep, so that queue() and finishLocked() know how many painters to wake.
            ++m_sleeping;
            m_work.wait(lock);
            --m_sleeping;
            continue;
        }
        Node* node = m_ready.front();
        m_ready.pop_front();
        ++m_painting;
        m_stats.mostConcurrent = std::max(m_stats.mostConcurrent, m_painting);
        lock.unlock();
        std::exception_ptr error;
        try {
            if (m_hook) m_hook(*node->line);
            paintSketchLine(*node->line, m_shared, scratch);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        --m_painting;
        if (error) {
            failLocked(error);
            return;
        }
        // Appending to m_ready can run out of memory; letting that escape the thread function
        // would terminate the process.
        try {
            finishLocked(node);
        } catch (...) {
            failLocked(std::current_exception());
            return;
        }
    }
}

SketchBandStats runSketchBand(LayerSketchSharedData& shared, int band, int paintThreads,
                              SketchPaintThreads::Hook hook) {
    SketchBandGenerator generator(shared, band, shared.m_random);
    return runSketchBandPart(shared, generator, SIZE_MAX, paintThreads, std::move(hook));
}

SketchBandStats runSketchBandPart(LayerSketchSharedData& shared, SketchBandGenerator& generator,
                                  size_t pixels, int paintThreads, SketchPaintThreads::Hook hook) {
    // If the generator throws, this object's destructor joins the painters before the exception
    // leaves.
    SketchPaintThreads painters(shared, paintThreads, std::move(hook));
    std::vector<boost::shared_ptr<LayerSketchLine>> batch;
    batch.reserve(SketchPaintThreads::kBatch);
    generator.run(
        [&](boost::shared_ptr<LayerSketchLine>&& line) {
            batch.push_back(std::move(line));
            return batch.size() < SketchPaintThreads::kBatch || painters.queue(batch);
        },
        pixels);
    if (!batch.empty()) painters.queue(batch);
    return painters.finish();
}

int sketchPaintThreadCount(size_t pixels, int workers) {
    // Eight workers give seven painters; one worker still gives one.
    if (pixels < 1000) return 1;
    return std::max(1, workers - 1);
}

} // namespace limnex
