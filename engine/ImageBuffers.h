#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace limnex {

// Pixel buffers of the engine's images. An evaluation frees and allocates images of many megabytes again
// and again (the view, the depth, every layer's cache and work images); a large buffer freed to the system
// costs a page fault for every 4 KiB of it the next time, more than most layers' own work. Large freed
// buffers wait here, up to a bound, for the next request of the same size; small ones go straight back.
// The buffers are array new's, so an image may still adopt one from elsewhere. Thread-safe.
namespace imagebuffers {

// A buffer of n bytes, a waiting one when there is one of that size; throws std::bad_alloc as new does.
unsigned char* take(size_t n);
// The same without throwing: null when memory is short.
unsigned char* tryTake(size_t n);
// Gives back a buffer of n bytes from take or array new; null is ignored.
void give(unsigned char* buffer, size_t n);
// Frees every waiting buffer.
void release();
// Bytes waiting now.
size_t waitingBytes();

// The deleter of a buffer of `bytes` bytes from take: gives it back.
struct GiveBack {
    size_t bytes = 0;
    void operator()(void* buffer) const { give(static_cast<unsigned char*>(buffer), bytes); }
};

// count values of a trivial type from the buffers, given back when let go; null when memory is short.
template <typename T> using Pooled = std::unique_ptr<T[], GiveBack>;
template <typename T> Pooled<T> tryTakeArray(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return Pooled<T>();
    const size_t bytes = count * sizeof(T);
    return Pooled<T>(reinterpret_cast<T*>(tryTake(bytes)), GiveBack{bytes});
}

// Buffers smaller than this are not kept; the C library's own free lists serve them well.
constexpr size_t kMinKeptBytes = size_t(1) << 20;
// The most bytes kept waiting: a few full-size images of a large view.
constexpr size_t kMaxWaitingBytes = size_t(256) << 20;

} // namespace imagebuffers
} // namespace limnex
