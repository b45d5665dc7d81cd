#include "params/SysUtils.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include <cstdint>
#include <cstdio>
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

namespace {

std::runtime_error fileError(const std::string& what, const std::string& path, int error) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : m_target(target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned tag = entropy() ^ (unsigned(getpid()) << 12) ^ counter.fetch_add(1);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", tag);
        const std::string path = folder + "." + name + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_path = path;
            return;
        }
        if (errno != EEXIST) throw fileError("cannot create a temporary file beside", target, errno);
    }
    throw fileError("cannot create a temporary file beside", target, EEXIST);
}

ReplacingFile::~ReplacingFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_path.empty()) ::unlink(m_path.c_str());
}

void ReplacingFile::write(const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t written = ::write(m_fd, bytes, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw fileError("cannot write", m_path, written < 0 ? errno : ENOSPC);
        bytes += written;
        n -= size_t(written);
    }
}

void ReplacingFile::commit() {
    const int fd = m_fd;
    m_fd = -1;
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        throw fileError("cannot write", m_path, error);
    }
    if (::close(fd) != 0) throw fileError("cannot write", m_path, errno);
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) throw fileError("cannot replace", m_target, errno);
    m_path.clear();
}

} // namespace sys
