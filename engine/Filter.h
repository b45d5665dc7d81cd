#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace limnex {

// Number of threads that per-pixel operators and the sketch layer's paint threads may use: the forced
// count when one is set (setWorkerThreadCount, or the environment variable LIMNEX_THREADS), otherwise the
// machine's hardware threads; never less than 1.
int workerThreadCount();
// Forces the count; 0 or less returns to the default.
void setWorkerThreadCount(int count);

// Smallest band of pixels worth a thread of its own: starting a thread costs more than a few thousand
// pixels of a point operator take.
constexpr size_t kMinBandPixels = 16384;
// Bands per thread: a few more bands than threads let the threads that run take over the work of one the
// system has not scheduled yet, instead of the whole run waiting for it.
constexpr int kBandsPerThread = 4;
// Images with fewer rows always run on the calling thread.
constexpr int kMinBandedRows = 40;

// Base of every per-pixel operator. A concrete operator adds operator()(int x, int y, size_t index), where
// index = y x width + x, and may add row(int y, int x0, int x1, size_t index0), which then handles the
// columns x0..x1-1 of row y at once. Operators are copied once per worker; state that changes during a run
// must be owned by each copy and merged back in combine().
class FilterFunctor {
public:
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    int m_width = 0;
    int m_height = 0;
    float m_aspect = 0.0f;
    unsigned char* m_data;
    int m_channels;
    const unsigned char* m_data2;
    int m_channels2;

    FilterFunctor(unsigned char* data, int channels, const unsigned char* data2 = nullptr, int channels2 = 0)
        : m_data(data), m_channels(channels), m_data2(data2), m_channels2(channels2) {}
    virtual ~FilterFunctor() = default;
    FilterFunctor(const FilterFunctor&) = default;
    FilterFunctor& operator=(const FilterFunctor&) = default;

    virtual void setSize(int width, int height) {
        m_width = width;
        m_height = height;
        m_aspect = height != 0 ? float(width) / float(height) : 0.0f;
    }
    // Merges a worker's copy into this prototype; called in worker order after every worker finished.
    virtual void combine(const FilterFunctor& /*other*/, int /*workerIndex*/) {}
};

namespace detail {
// Runs band(0) .. band(count - 1) on at most `threads` threads (the calling thread among them) and returns
// when all are done; the first exception of a band is rethrown afterwards.
void runBands(int count, int threads, const std::function<void(int)>& band);

template <typename F, typename = void> struct HasRow : std::false_type {};
template <typename F>
struct HasRow<F, decltype(std::declval<F&>().row(0, 0, 0, size_t(0)))> : std::true_type {};
} // namespace detail

// Runs an operator over the image rectangle inside its margins, in bands of rows on worker threads when the
// image is large enough, otherwise on the calling thread. Every pixel of the rectangle is visited once.
template <typename F> class Filter {
    static_assert(std::is_base_of<FilterFunctor, F>::value, "operators derive from FilterFunctor");

public:
    int m_width;
    int m_height;
    F m_functor;
    std::vector<F> m_workers;
    // Bands are never smaller than this; an operator that costs far more than a point operator per pixel
    // lowers it so that a few rows still spread over the threads.
    size_t m_minBandPixels = kMinBandPixels;

    Filter(int width, int height, const F& functor) : m_width(width), m_height(height), m_functor(functor) {
        m_functor.setSize(width, height);
    }

    bool doWork() {
        const int first = std::max(0, m_functor.m_marginTop);
        const int last = m_height - std::max(0, m_functor.m_marginBottom);
        const int rows = std::max(0, last - first);
        const int columns =
            std::max(0, m_width - std::max(0, m_functor.m_marginLeft) - std::max(0, m_functor.m_marginRight));
        const int threads = workerThreadCount();
        const int n = bandCount(rows, columns, threads);
        m_workers.assign(size_t(n), m_functor);
        if (n == 1) {
            solve(first, last, 0);
        } else {
            detail::runBands(n, threads, [this, first, rows, n](int i) {
                const int start = first + int(static_cast<long long>(rows) * i / n);
                const int end = first + int(static_cast<long long>(rows) * (i + 1) / n);
                solve(start, end, i);
            });
        }
        for (int k = 0; k < n; ++k)
            m_functor.combine(m_workers[size_t(k)], k);
        return true;
    }

    void solve(int rowStart, int rowEnd, int worker) {
        const int x0 = std::max(0, m_workers[size_t(worker)].m_marginLeft);
        const int x1 = m_width - std::max(0, m_workers[size_t(worker)].m_marginRight);
        rowStart = std::max(rowStart, 0);
        rowEnd = std::min(rowEnd, m_height);
        if (x0 >= x1 || rowStart >= rowEnd) return;
        // A local copy whose address never escapes: the bytes an operator writes cannot alias its fields,
        // so the compiler keeps buffers and constants in registers across the row.
        F f(m_workers[size_t(worker)]);
        for (int y = rowStart; y < rowEnd; ++y) {
            const size_t index0 = size_t(y) * size_t(m_width) + size_t(x0);
            solveRow(f, y, x0, x1, index0, detail::HasRow<F>());
        }
        m_workers[size_t(worker)] = f;
    }

private:
    int bandCount(int rows, int columns, int threads) const {
        if (threads < 2 || m_height < kMinBandedRows || rows < 2) return 1;
        const size_t pixels = size_t(rows) * size_t(columns);
        const size_t bySize = pixels / std::max<size_t>(m_minBandPixels, 1);
        const size_t byThreads = size_t(threads) * size_t(kBandsPerThread);
        return int(std::max<size_t>(1, std::min({byThreads, size_t(rows), bySize})));
    }

    static void solveRow(F& f, int y, int x0, int x1, size_t index0, std::true_type) {
        f.row(y, x0, x1, index0);
    }
    static void solveRow(F& f, int y, int x0, int x1, size_t index, std::false_type) {
        for (int x = x0; x < x1; ++x, ++index)
            f(x, y, index);
    }
};

} // namespace limnex
