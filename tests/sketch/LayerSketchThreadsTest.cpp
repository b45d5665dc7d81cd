/*
 * Runs a ten-step LayerSketch job with one worker thread and again with 24, and compares the
 * finished images byte by byte. After each step it also checks the number of running threads
 * against a baseline taken before the layer is built.
 */
#include "layers/sketch/LayerSketch.h"

#include "engine/Filter.h"
#include "engine/Image.h"

#include "SketchTestImages.h"
#include "ThreadCount.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace limnex;
using sketchtest::runningThreads;
using sketchtest::threadsAfter;

namespace {

boost::shared_ptr<Image> imageOf(const sketchtest::Picture& p) {
    auto image = boost::make_shared<Image>(p.width, p.height, p.channels, 0);
    std::memcpy(image->data, p.bytes.data(), p.bytes.size());
    return image;
}

} // namespace

TEST(LayerSketch, ManyForcedThreadsGiveTheSamePictureAndLeaveNoThreadBehind) {
    std::vector<std::vector<unsigned char>> results;
    for (int threads : {1, 24}) {
        setWorkerThreadCount(threads);
        // The engine keeps its worker threads between runs; count them in before measuring.
        detail::runBands(threads, threads, [](int) {});
        // Starting and joining one thread first puts anything a first std::thread leaves running
        // into the baseline.
        std::thread([] {}).join();
        const int before = runningThreads();
        LayerSketch layer(1);
        auto image = imageOf(sketchtest::architecture(240, 150));
        for (int step = 0; step < 10; ++step) {
            int steps = 0;
            EXPECT_EQ(layer.process(image, step, steps), step == 9 ? 1 : 3);
            EXPECT_LE(threadsAfter(before), before) << "step " << step;
        }
        results.emplace_back(image->data, image->data + image->byteCount());
    }
    // The setting outlives the loop, so 24 must not carry over into tests that run later in this
    // process.
    setWorkerThreadCount(0);
    EXPECT_EQ(results[0], results[1]);
}
