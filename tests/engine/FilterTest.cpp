/*
 * Runs the band-splitting pixel filter and the worker pool under it, and checks which pixels are
 * visited, how the per-worker functor copies are merged, when a run stays on the calling thread,
 * and how exceptions, nested runs and concurrent callers behave. The functors record what happens
 * to them in operator() and combine; after doWork the tests read the outcome from m_functor, from
 * m_workers or from counters the functor points to. The thread count is process-wide state, so a
 * ThreadCount guard sets it in each test and lifts it at the end of its scope.
 */
#include "engine/Filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Forces the worker count for a scope. The destructor passes 0, which lifts the forcing instead of
// bringing back an earlier forced count, so two guards must not be nested.
struct ThreadCount {
    explicit ThreadCount(int n) { limnex::setWorkerThreadCount(n); }
    ~ThreadCount() { limnex::setWorkerThreadCount(0); }
};

// Counts the visits of every pixel and records which threads ran.
struct VisitFunctor : limnex::FilterFunctor {
    // The workers' copies of the functor share these counters through the pointer, hence the
    // atomics. The vector threads is copied with the functor, so each worker fills its own without
    // a lock.
    std::vector<std::atomic<int>>* visits;
    std::vector<std::thread::id> threads;
    VisitFunctor(std::vector<std::atomic<int>>* v) : FilterFunctor(nullptr, 0), visits(v) {}
    void operator()(int x, int y, size_t index) {
        EXPECT_EQ(index, size_t(y) * size_t(m_width) + size_t(x));
        (*visits)[index]++;
        // Consecutive visits by one thread collapse into one entry, so a band that stays on its
        // thread leaves exactly one id.
        if (threads.empty() || threads.back() != std::this_thread::get_id())
            threads.push_back(std::this_thread::get_id());
    }
};

// Sums the values of a buffer; the copies are merged in worker order.
struct SumFunctor : limnex::FilterFunctor {
    long long sum = 0;
    std::vector<int> merged;
    SumFunctor(unsigned char* data) : FilterFunctor(data, 1) {}
    void operator()(int, int, size_t index) { sum += m_data[index]; }
    // Runs on the functor the filter keeps, once per worker. That functor has to start from a sum
    // of 0, since the workers' sums are added to whatever it holds.
    void combine(const FilterFunctor& other, int worker) override {
        sum += static_cast<const SumFunctor&>(other).sum;
        merged.push_back(worker);
    }
};

struct Margins {
    int width, height, left, top, right, bottom;
};

class FilterBands : public ::testing::TestWithParam<int> {};

TEST_P(FilterBands, VisitsEveryPixelOfTheRectangleExactlyOnce) {
    ThreadCount threads(GetParam());
    // Two cases leave nothing to visit: 40 x 200 with margins of 150 above and 60 below would span
    // rows 150 to 139, and 0 x 100 has no pixels. doWork must still return true for them.
    const Margins cases[] = {{100, 50, 0, 0, 1, 1}, {300, 200, 0, 0, 0, 0}, {257, 123, 3, 7, 5, 11},
                             {64, 39, 0, 0, 0, 0},  {1, 1000, 0, 0, 0, 0},  {40, 200, 0, 150, 0, 60},
                             {0, 100, 0, 0, 0, 0}};
    for (const Margins& m : cases) {
        std::vector<std::atomic<int>> visits(size_t(m.width) * size_t(m.height));
        VisitFunctor f(&visits);
        // The margins are set before the filter is built, because the filter works with its own
        // copy of the functor.
        f.m_marginLeft = m.left;
        f.m_marginTop = m.top;
        f.m_marginRight = m.right;
        f.m_marginBottom = m.bottom;
        limnex::Filter<VisitFunctor> filter(m.width, m.height, f);
        ASSERT_TRUE(filter.doWork());
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                // The right and bottom margins count inwards from the edge: 100 x 50 with 1 and 1
                // leaves columns 0 to 98 and rows 0 to 48.
                const bool inside =
                    x >= m.left && x < m.width - m.right && y >= m.top && y < m.height - m.bottom;
                ASSERT_EQ(visits[size_t(y) * size_t(m.width) + size_t(x)].load(), inside ? 1 : 0)
                    << m.width << "x" << m.height << " at " << x << "," << y;
            }
        }
    }
}

TEST_P(FilterBands, ReductionMergesEveryWorkerInOrder) {
    ThreadCount threads(GetParam());
    std::vector<unsigned char> data(640 * 480);
    long long expected = 0;
    // The assignment yields the stored byte, so the expected sum counts wrapped values: i = 37
    // gives 259, stored and added as 3.
    for (size_t i = 0; i < data.size(); ++i)
        expected += data[i] = static_cast<unsigned char>(i * 7);
    limnex::Filter<SumFunctor> filter(640, 480, SumFunctor(data.data()));
    ASSERT_TRUE(filter.doWork());
    EXPECT_EQ(filter.m_functor.sum, expected);
    // A run with a single worker is merged too, so the sizes agree for a thread count of 1 as
    // well.
    ASSERT_EQ(filter.m_functor.merged.size(), filter.m_workers.size());
    for (size_t k = 0; k < filter.m_functor.merged.size(); ++k)
        EXPECT_EQ(filter.m_functor.merged[k], int(k));
}

INSTANTIATE_TEST_SUITE_P(Threads, FilterBands, ::testing::Values(1, 2, 3, 16));

TEST(Filter, SmallImagesRunOnTheCallingThread) {
    ThreadCount threads(16);
    // These are 39000, 400 and 3600 pixels. Even the first, with only 39 rows, has to stay in one
    // band although 16 threads are allowed.
    for (const auto& size : {std::pair<int, int>{1000, 39}, {20, 20}, {60, 60}}) {
        std::vector<std::atomic<int>> visits(size_t(size.first * size.second));
        limnex::Filter<VisitFunctor> filter(size.first, size.second, VisitFunctor(&visits));
        filter.doWork();
        ASSERT_EQ(filter.m_workers.size(), 1u);
        EXPECT_EQ(filter.m_workers[0].threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    }
}

TEST(Filter, LargeImagesAreSplitIntoBandsOfAFewThousandPixels) {
    ThreadCount threads(64);
    std::vector<std::atomic<int>> visits(size_t(400 * 400));
    limnex::Filter<VisitFunctor> filter(400, 400, VisitFunctor(&visits));
    filter.doWork();
    EXPECT_GT(filter.m_workers.size(), 1u);
    // The 160000 pixels shared among 64 threads would be 2500 each; the average band may not fall
    // below the minimum, whatever the thread count.
    EXPECT_GE(400u * 400u / filter.m_workers.size(), limnex::kMinBandPixels);
}

TEST(Filter, ForcedThreadCountIsRead) {
    ThreadCount threads(3);
    EXPECT_EQ(limnex::workerThreadCount(), 3);
    limnex::setWorkerThreadCount(0);
    EXPECT_GE(limnex::workerThreadCount(), 1);
}

struct ThrowingFunctor : limnex::FilterFunctor {
    ThrowingFunctor() : FilterFunctor(nullptr, 0) {}
    void operator()(int, int y, size_t) {
        // Row 300 lies in just one band of a split run, so the other bands end normally while this
        // one throws.
        if (y == 300) throw std::runtime_error("row 300");
    }
};

TEST(Filter, AnExceptionInABandReachesTheCallerAfterAllBandsEnded) {
    // With one thread the exception starts on the calling thread; with four it may have to be
    // carried over from a pool thread.
    for (int n : {1, 4}) {
        ThreadCount threads(n);
        limnex::Filter<ThrowingFunctor> filter(500, 400, ThrowingFunctor());
        EXPECT_THROW(filter.doWork(), std::runtime_error);
    }
    // The pool is still usable afterwards.
    ThreadCount threads(4);
    std::vector<std::atomic<int>> visits(size_t(500 * 400));
    EXPECT_TRUE(limnex::Filter<VisitFunctor>(500, 400, VisitFunctor(&visits)).doWork());
}

// A band that starts a run of its own (a layer inside a layer) gets every band of it done on its own
// thread, whether the outer band runs on a pool thread or on the calling thread. Both cases are forced:
// the first band a pool thread takes waits until the calling thread holds one, and the calling thread's
// band waits until a pool thread holds one (the pool has three helpers for eight bands, so neither can
// take them all).
TEST(Filter, ARunStartedInsideABandWorksAlone) {
    ThreadCount threads(4);
    const std::thread::id caller = std::this_thread::get_id();
    // Guards onCaller and onPool. The other counters are atomic because they are changed outside
    // the lock.
    std::mutex mutex;
    std::condition_variable changed;
    int onCaller = 0, onPool = 0;
    std::atomic<int> nested{0}, elsewhere{0};
    std::atomic<bool> waitedInVain{false};
    auto awaitOther = [&](bool isCaller) {
        std::unique_lock<std::mutex> lock(mutex);
        // The band announces itself before it waits, so the two sides can't both wait for each
        // other. Once both counters are above 0, later bands pass straight through.
        ++(isCaller ? onCaller : onPool);
        changed.notify_all();
        // The time limit turns a pool that never joins in into a failed check instead of a hang.
        if (!changed.wait_for(lock, std::chrono::seconds(20),
                              [&] { return isCaller ? onPool > 0 : onCaller > 0; }))
            waitedInVain = true;
    };
    limnex::detail::runBands(8, 4, [&](int) {
        const std::thread::id outer = std::this_thread::get_id();
        awaitOther(outer == caller);
        limnex::detail::runBands(6, 4, [&](int) {
            nested++;
            if (std::this_thread::get_id() != outer) elsewhere++;
        });
    });
    ASSERT_FALSE(waitedInVain.load()) << "the calling thread or the pool never took an outer band";
    EXPECT_GT(onCaller, 0);
    EXPECT_GT(onPool, 0);
    EXPECT_EQ(nested.load(), 8 * 6);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(Filter, RunsFromSeveralThreadsAtOnce) {
    ThreadCount threads(4);
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&failures] {
            // Every caller has its own data and filters, so the pool is all that the four threads
            // share while they run.
            std::vector<unsigned char> data(300 * 300, 1);
            for (int i = 0; i < 20; ++i) {
                limnex::Filter<SumFunctor> filter(300, 300, SumFunctor(data.data()));
                filter.doWork();
                if (filter.m_functor.sum != 300 * 300) failures++;
            }
        });
    }
    // The callers must be joined before failures is read and before the guard lifts the thread
    // count under them.
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
