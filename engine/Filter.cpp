#include "engine/Filter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace limnex {

namespace {
std::atomic<int> g_forcedThreads{0};

int environmentThreads() {
    static const int count = [] {
        const char* text = std::getenv("LIMNEX_THREADS");
        if (!text || !*text) return 0;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return (*end == '\0' && value > 0 && value <= 1024) ? int(value) : 0;
    }();
    return count;
}

thread_local bool t_inWorker = false;

// Worker threads kept between runs: starting a set of threads for every run costs as much as a whole point
// operator over a full-HD image. The calling thread works on bands too and waits for the rest.
class WorkerPool {
public:
    static WorkerPool& instance() {
        // Never destroyed: the threads wait on it until the process ends.
        static WorkerPool* pool = new WorkerPool;
        return *pool;
    }

    // False when another thread is already running bands here; that caller then works alone.
    bool run(int count, int threads, const std::function<void(int)>& band) {
        std::unique_lock<std::mutex> runLock(m_runMutex, std::try_to_lock);
        if (!runLock.owns_lock()) return false;
        std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_helpers = std::min(count, threads) - 1;
            grow(m_helpers);
            m_band = &band;
            m_failures = &failures;
            m_next = 0;
            m_total = count;
            m_remaining = count;
        }
        m_wake.notify_all();
        // A band that starts a run of its own on this thread works through it alone, as a worker would,
        // instead of coming back for the run lock this thread holds.
        t_inWorker = true;
        work(true);
        t_inWorker = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, [this] { return m_remaining == 0; });
            m_band = nullptr;
            m_failures = nullptr;
        }
        for (auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return true;
    }

private:
    std::mutex m_runMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_band = nullptr;
    std::vector<std::exception_ptr>* m_failures = nullptr;
    int m_next = 0;
    int m_total = 0;
    int m_remaining = 0;
    // Pool threads that take part in the current run: a run forced to fewer threads leaves the rest asleep.
    int m_helpers = 0;

    void grow(int count) {
        while (int(m_threads.size()) < count) {
            const int index = int(m_threads.size());
            m_threads.emplace_back([this, index] {
                t_inWorker = true;
                std::unique_lock<std::mutex> lock(m_mutex);
                for (;;) {
                    m_wake.wait(lock,
                                [this, index] { return m_band && m_next < m_total && index < m_helpers; });
                    lock.unlock();
                    work(false);
                    lock.lock();
                }
            });
        }
    }

    // Takes bands until none is left. The caller returns without waiting for bands other threads took.
    void work(bool caller) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_band && m_next < m_total) {
            const int i = m_next++;
            const std::function<void(int)>* band = m_band;
            std::vector<std::exception_ptr>* failures = m_failures;
            lock.unlock();
            try {
                (*band)(i);
            } catch (...) {
                (*failures)[size_t(i)] = std::current_exception();
            }
            lock.lock();
            if (--m_remaining == 0 && !caller) m_done.notify_all();
        }
    }
};
} // namespace

int workerThreadCount() {
    if (const int forced = g_forcedThreads.load(std::memory_order_relaxed); forced > 0) return forced;
    if (const int fromEnvironment = environmentThreads(); fromEnvironment > 0) return fromEnvironment;
    const int hardware = int(std::thread::hardware_concurrency());
    return hardware > 0 ? hardware : 1;
}

void setWorkerThreadCount(int count) {
    g_forcedThreads.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

namespace detail {
void runBands(int count, int threads, const std::function<void(int)>& band) {
    if (count > 1 && threads > 1 && !t_inWorker && WorkerPool::instance().run(count, threads, band)) return;
    // A run from inside a band, or beside another thread's run, works through its bands alone.
    std::exception_ptr failure;
    for (int i = 0; i < count; ++i) {
        try {
            band(i);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}
} // namespace detail

} // namespace limnex
