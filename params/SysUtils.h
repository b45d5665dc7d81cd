#pragma once
// Aligned and page-mapped allocation and the wall clock of the base library.

#include <cstddef>
#include <new>

namespace sys {

// `size` bytes at a multiple of `alignment` (a power of two), inside one malloc block whose offset is
// stored in the four bytes before the result. Throws std::runtime_error "memory allocation failed".
void* alignedMalloc(unsigned long size, unsigned long alignment);
void alignedFree(const void* p);

template <class T, unsigned long A> struct aligned_allocator {
    typedef T value_type;
    template <class U> struct rebind { typedef aligned_allocator<U, A> other; };
    aligned_allocator() = default;
    template <class U> aligned_allocator(const aligned_allocator<U, A>&) {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(alignedMalloc(n * sizeof(T), A));
    }
    void deallocate(T* p, std::size_t) { alignedFree(p); }
    template <class U> bool operator==(const aligned_allocator<U, A>&) const { return true; }
    template <class U> bool operator!=(const aligned_allocator<U, A>&) const { return false; }
};

// Zeroed private anonymous mapping with every page touched; throws "memory allocation failed".
void* os_malloc(unsigned long size);
void os_free(void* p, unsigned long size);
// Wall-clock seconds since the Unix epoch, microsecond resolution.
double getSeconds();

} // namespace sys
