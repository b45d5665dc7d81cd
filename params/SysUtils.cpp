#include "params/SysUtils.h"

#include <sys/mman.h>
#include <sys/time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sys {

void* alignedMalloc(unsigned long size, unsigned long alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > 0x7FFFFFFF ||
        size > static_cast<unsigned long>(-1) - alignment - 4)
        throw std::runtime_error("memory allocation failed");
    char* raw = static_cast<char*>(std::malloc(size + alignment + 4));
    if (!raw) throw std::runtime_error("memory allocation failed");
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw) + 4;
    char* result = raw + 4 + (alignment - base % alignment);
    const int32_t distance = static_cast<int32_t>(result - raw);
    std::memcpy(result - 4, &distance, 4);
    return result;
}

void alignedFree(const void* p) {
    if (!p) return;
    const char* q = static_cast<const char*>(p);
    int32_t distance;
    std::memcpy(&distance, q - 4, 4);
    std::free(const_cast<char*>(q - distance));
}

void* os_malloc(unsigned long size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("memory allocation failed");
    volatile char* bytes = static_cast<volatile char*>(p);
    for (unsigned long offset = 0; offset < size; offset += 4096)
        bytes[offset] = 0;
    return p;
}

void os_free(void* p, unsigned long size) {
    if (p) munmap(p, size);
}

double getSeconds() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

} // namespace sys
