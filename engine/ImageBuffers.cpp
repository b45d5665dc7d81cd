/*
 * Recycles large pixel buffers through one list under a mutex. A buffer given back joins the end
 * of the list, and a request looks there for the exact size before turning to array new. When the
 * total passes the bound, the oldest buffers leave first. The size given back must be the size
 * allocated, since a later request of that size receives the buffer.
 */
#include "engine/ImageBuffers.h"

#include <deque>
#include <mutex>
#include <new>
#include <utility>

namespace limnex {
namespace imagebuffers {

namespace {

struct Waiting {
    std::mutex lock;
    // Oldest first; a request takes the newest of its size, whose pages are most likely still cached.
    std::deque<std::pair<size_t, unsigned char*>> buffers;
    // The sum of the sizes in buffers; both change under the same hold of the lock.
    size_t bytes = 0;
};

Waiting& waiting() {
    // Never destroyed: images may be freed by static destructors after this one would have run.
    static Waiting* instance = new Waiting;
    return *instance;
}

unsigned char* takeWaiting(size_t n) {
    if (n < kMinKeptBytes) return nullptr;
    Waiting& w = waiting();
    std::lock_guard<std::mutex> hold(w.lock);
    for (auto it = w.buffers.rbegin(); it != w.buffers.rend(); ++it) {
        if (it->first != n) continue;
        unsigned char* buffer = it->second;
        w.bytes -= n;
        // The base of a reverse iterator lies one element past it, so the next one's base is the
        // found element.
        w.buffers.erase(std::next(it).base());
        return buffer;
    }
    return nullptr;
}

} // namespace

unsigned char* take(size_t n) {
    if (unsigned char* buffer = takeWaiting(n)) return buffer;
    return new unsigned char[n];
}

unsigned char* tryTake(size_t n) {
    if (unsigned char* buffer = takeWaiting(n)) return buffer;
    return new (std::nothrow) unsigned char[n];
}

void give(unsigned char* buffer, size_t n) {
    if (!buffer) return;
    // A buffer above the bound would push out all the others and then itself.
    if (n < kMinKeptBytes || n > kMaxWaitingBytes) {
        delete[] buffer;
        return;
    }
    // Filled under the lock but freed after it, so other threads do not wait while memory goes
    // back to the system.
    std::deque<std::pair<size_t, unsigned char*>> evicted;
    {
        Waiting& w = waiting();
        std::lock_guard<std::mutex> hold(w.lock);
        w.buffers.emplace_back(n, buffer);
        w.bytes += n;
        while (w.bytes > kMaxWaitingBytes) {
            evicted.push_back(w.buffers.front());
            w.bytes -= w.buffers.front().first;
            w.buffers.pop_front();
        }
    }
    for (auto& e : evicted)
        delete[] e.second;
}

void release() {
    std::deque<std::pair<size_t, unsigned char*>> all;
    {
        Waiting& w = waiting();
        std::lock_guard<std::mutex> hold(w.lock);
        all.swap(w.buffers);
        w.bytes = 0;
    }
    for (auto& e : all)
        delete[] e.second;
}

size_t waitingBytes() {
    Waiting& w = waiting();
    std::lock_guard<std::mutex> hold(w.lock);
    return w.bytes;
}

} // namespace imagebuffers
} // namespace limnex
