/*
 * Runs the sketch layer's painter threads on small pictures and checks that lines are painted
 * once, in a fixed order where they overlap, and that no thread survives a band, whether it ends
 * normally or by an exception. Some tests set up a Painting, note the thread count, run a band and
 * compare the count again. Others feed hand-made lines straight to SketchPaintThreads, whose hook
 * runs on the painter threads and so shares its state through a mutex.
 */
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchPaintThreads.h"
#include "layers/sketch/SketchStrokes.h"

#include "SketchTestImages.h"
#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace limnex;
using sketchtest::Picture;
using sketchtest::runningThreads;
using sketchtest::threadsAfter;

namespace {

// Threads of the process once any helper thread a runtime starts with the first thread (ThreadSanitizer
// has one) is running. Taken after the paintings are set up: their blurs may start the engine's kept
// worker threads, which stay for the process's life.
int baselineThreads() {
    std::thread([] {}).join();
    return runningThreads();
}

struct Painting {
    Picture source;
    Picture target;
    std::unique_ptr<LayerSketchSharedData> shared;

    // The pixel views point into source and target, so both must be complete before shared is
    // built; target, declared after source, starts as its copy. Settings go in before
    // precompute(), so that it sees the final radius.
    explicit Painting(Picture picture, float radius = 0) : source(std::move(picture)), target(source) {
        shared = std::make_unique<LayerSketchSharedData>(source.pixels(), target.pixels());
        sketchtest::pencilDefaults(*shared, source.width, source.height);
        if (radius > 0) shared->m_startRadius = shared->m_endRadius = radius;
        shared->precompute();
    }
};

} // namespace

TEST(SketchPaintThreads, ManyThreadsPaintEveryLineOnceAndLeaveNoThreadBehind) {
    // Wide strokes, so that neighbouring strokes overlap and the order of painting shows.
    Painting many(sketchtest::texture(240, 160), 1.5f);
    // One painter gives the reference picture; both paintings go through the bands in the same
    // order.
    Painting one(sketchtest::texture(240, 160), 1.5f);
    const int before = baselineThreads();
    int lines = 0;
    for (int band = 0; band < kSketchBands; ++band) {
        std::atomic<int> hooked{0};
        const SketchBandStats stats =
            runSketchBand(*many.shared, band, 16, [&](const LayerSketchLine&) { ++hooked; });
        EXPECT_LE(threadsAfter(before), before) << "band " << band;
        EXPECT_EQ(stats.threads, 16);
        EXPECT_EQ(stats.queued, stats.painted);
        EXPECT_EQ(hooked.load(), stats.painted);
        lines += stats.painted;
        runSketchBand(*one.shared, band, 1);
    }
    // Guards against a comparison of two nearly unpainted pictures.
    EXPECT_GT(lines, 150);
    // Overlapping strokes are painted in generation order whatever the threads, so the pictures agree.
    EXPECT_EQ(many.target.bytes, one.target.bytes);
    EXPECT_EQ(many.shared->m_coverage, one.shared->m_coverage);
}

TEST(SketchPaintThreads, StrokesThatCanShareAPixelAreNeverPaintedTogether) {
    Picture source(200, 200, 3, 128), target = source;
    LayerSketchSharedData shared(source.pixels(), target.pixels());
    shared.m_strokeFill = 1;
    // Declared before the painters, whose hook refers to them, so they still exist when a failed
    // ASSERT leaves the test early and the painters are destroyed first.
    std::mutex mutex;
    std::vector<const LayerSketchLine*> active;
    std::vector<uint32_t> order;
    int clashes = 0;
    SketchPaintThreads painters(shared, 8, [&](const LayerSketchLine& line) {
        {
            // Held only for the bookkeeping: were it kept during the sleep, hooks would run one at
            // a time and no clash could be seen.
            std::lock_guard<std::mutex> lock(mutex);
            for (const LayerSketchLine* other : active)
                clashes += line.depends(*other);
            active.push_back(&line);
            order.push_back(line.m_index);
        }
        // Widens the time a line counts as active, so that a wrongly concurrent neighbour is
        // likely to be caught.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        std::lock_guard<std::mutex> lock(mutex);
        active.erase(std::find(active.begin(), active.end(), &line));
    });
    // A fan of long strokes through the middle (all crossing) and short ones spread over the image.
    std::vector<boost::shared_ptr<LayerSketchLine>> queued;
    uint32_t index = 0;
    for (int i = 0; i < 120; ++i) {
        auto line = boost::shared_ptr<LayerSketchLine>(new LayerSketchLine);
        if (i % 3 == 0) {
            // Each third line, 40 in all, runs through (100, 100); the rest, such as (37, 53) to
            // (45, 56) for i = 1, stay inside the picture.
            const float a = float(i) * 0.05f;
            line->set({100 - 90 * std::cos(a), 100 - 90 * std::sin(a)},
                      {100 + 90 * std::cos(a), 100 + 90 * std::sin(a)});
        } else {
            const float x = float((i * 37) % 190), y = float((i * 53) % 190);
            line->set({x, y}, {x + 8, y + 3});
        }
        line->m_startRadius = line->m_endRadius = line->m_maxRadius = 1.5f;
        line->addColor(0, {0, 0, 0});
        // Indices run from 0 without gaps and match the places in queued, which the order check
        // below relies on.
        line->m_index = index++;
        queued.push_back(line);
        // queue() takes over a second pointer; the test's own keeps the line alive for the
        // depends() calls after painting.
        ASSERT_TRUE(painters.queue(boost::shared_ptr<LayerSketchLine>(line)));
    }
    const SketchBandStats stats = painters.finish();
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(stats.painted, 120);
    // Without real concurrency the absence of clashes would prove nothing.
    EXPECT_GT(stats.mostConcurrent, 1);
    // Of any two lines that depend on each other, the earlier one started first.
    std::vector<size_t> position(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        position[order[i]] = i;
    for (size_t a = 0; a < queued.size(); ++a)
        for (size_t b = a + 1; b < queued.size(); ++b)
            if (queued[a]->depends(*queued[b])) {
                ASSERT_LT(position[a], position[b]) << a << " before " << b;
            }
}

TEST(SketchPaintThreads, SleepingPaintersWakeForEachLineWhileTheBandIsGenerated) {
    Picture source(200, 200, 3, 128), target = source;
    LayerSketchSharedData shared(source.pixels(), target.pixels());
    shared.m_strokeFill = 1;
    std::mutex mutex;
    std::condition_variable painted;
    int count = 0;
    SketchPaintThreads painters(shared, 4, [&](const LayerSketchLine&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        painted.notify_all();
    });
    // Every painter has found nothing to do and fallen asleep before the first line arrives.
    ASSERT_TRUE(sketchtest::othersFallAsleep());
    for (int i = 0; i < 3; ++i) {
        auto line = boost::shared_ptr<LayerSketchLine>(new LayerSketchLine);
        // The lines lie 30 pixels apart with radius 1.5, so none has to wait for another.
        line->set({10.0f + 60 * float(i), 20}, {40.0f + 60 * float(i), 20});
        line->m_startRadius = line->m_endRadius = line->m_maxRadius = 1.5f;
        line->addColor(0, {0, 0, 0});
        line->m_index = uint32_t(i);
        ASSERT_TRUE(painters.queue(std::move(line)));
        // The generator has not finished the band, yet the line is painted.
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before waiting, so a line painted before the lock was taken is
        // not missed.
        EXPECT_TRUE(painted.wait_for(lock, std::chrono::seconds(10), [&] { return count == i + 1; }))
            << "line " << i << " was not painted while the band was still being generated";
    }
    EXPECT_EQ(painters.finish().painted, 3);
}

TEST(SketchPaintThreads, APainterFailureStopsAndJoinsEveryThread) {
    Painting p(sketchtest::architecture(300, 200));
    const int before = baselineThreads();
    std::atomic<int> seen{0};
    EXPECT_THROW(runSketchBand(*p.shared, 0, 12,
                               [&](const LayerSketchLine&) {
                                   // The atomic count lets exactly one hook throw, however many
                                   // run at once; the error must cross from a painter thread to
                                   // the caller.
                                   if (++seen == 20) throw std::runtime_error("painter failed");
                               }),
                 std::runtime_error);
    EXPECT_LE(threadsAfter(before), before);
    // The next band runs normally.
    EXPECT_GT(runSketchBand(*p.shared, 1, 12).painted, 0);
    EXPECT_LE(threadsAfter(before), before);
}

TEST(SketchPaintThreads, AGeneratorFailureStopsAndJoinsEveryThread) {
    Painting p(sketchtest::architecture(300, 200));
    const int before = baselineThreads();
    try {
        // Lives inside the try block, so that unwinding destroys it before the handler runs;
        // finish() is never reached, and the destructor alone has to end the threads.
        SketchPaintThreads painters(*p.shared, 12);
        int n = 0;
        generateSketchBand(*p.shared, 0, p.shared->m_random, [&](boost::shared_ptr<LayerSketchLine>&& line) {
            if (++n == 30) throw std::runtime_error("generator failed");
            return painters.queue(std::move(line));
        });
        FAIL() << "the generator's error was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "generator failed");
    }
    EXPECT_LE(threadsAfter(before), before);
}

TEST(SketchPaintThreads, ABandWithoutFreePixelsEndsAtOnce) {
    Painting p(sketchtest::texture(100, 80));
    // Set after precompute(), which the Painting's constructor has already run.
    std::fill(p.shared->m_flags.begin(), p.shared->m_flags.end(),
              (unsigned char)LayerSketchSharedData::kBlocked);
    const Picture before = p.target;
    const SketchBandStats stats = runSketchBand(*p.shared, 3, 8);
    EXPECT_EQ(stats.queued, 0);
    EXPECT_EQ(stats.painted, 0);
    EXPECT_EQ(p.target.bytes, before.bytes);
}

TEST(SketchPaintThreads, ThreadCountLeavesOneForTheGenerator) {
    // At 999 a single painter is used; from 1000 on it is the second argument less one, but at
    // least 1: 8 gives 7, 1 gives 1.
    EXPECT_EQ(sketchPaintThreadCount(999, 8), 1);
    EXPECT_EQ(sketchPaintThreadCount(1000, 8), 7);
    EXPECT_EQ(sketchPaintThreadCount(1 << 20, 2), 1);
    EXPECT_EQ(sketchPaintThreadCount(1 << 20, 1), 1);
    EXPECT_EQ(sketchPaintThreadCount(1 << 20, 33), 32);
}
