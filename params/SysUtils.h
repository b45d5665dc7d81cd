#pragma once
// Aligned and page-mapped allocation, the wall clock, and files replaced in one step.

#include <cstddef>
#include <functional>
#include <new>
#include <string>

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

// A new file beside `target` that takes the target's place on commit. It is created under a fresh name,
// never through a link and never over an existing file, so that no other file is truncated; the rename
// replaces what is at the target: nothing, a link (replaced, its own target left alone) or a regular file
// that may be written, whose permission bits (and owner and group, where the process may set them) the
// new file takes. A target that is read-only, or is neither a regular file nor a link (a folder, a FIFO, a
// device node), is refused, both when the file is created and again at commit, and left as it is.
// The temporary name is "." and the target's name, cut on a UTF-8 boundary where needed, and "." with eight
// hex digits; it is never longer than the longest name the folder takes, so any name the folder accepts can
// be written and callers that shorten names leave no room for it. Dropped without commit, the new file is
// removed and the target is as it was. Failures throw std::runtime_error naming the target (never the
// temporary name) and the reason.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    void write(const char* bytes, std::size_t n);
    void commit();

private:
    std::string m_target, m_path;
    int m_fd = -1;
};

// Told the folder of every ReplacingFile made (the target's path up to its name; empty for the working
// folder), so that the folders where a killed process may have left a temporary file are known.
void setReplacingFolderHook(std::function<void(const std::string& folder)> hook);

// Removes from the folder the temporary files a ReplacingFile left there that were last changed before
// `before` (seconds since the Unix epoch): regular files named "." + a name + "." + eight lowercase hex
// digits, nothing else, and nothing below the folder. The number removed.
int removeLeftoverTemporaries(const std::string& folder, double before);

// Writes `n` bytes as the whole new content of `target` through a ReplacingFile; throws as it does.
void replaceFile(const std::string& target, const char* bytes, std::size_t n);

// Moves a file that could not be read aside, under the first free name of "<file>.damaged",
// "<file>.damaged.2" and on, so that nothing kept before is replaced and a later write at the file's name
// does not destroy it. A hard link keeps it in one step; where links fail (a file system without them) the
// bytes are copied. False, with the file left where it was, when it could be kept neither way.
bool keepAside(const std::string& file, std::string& kept);
// The same with the link call given, so that a file system without links can be simulated.
using LinkCall = int (*)(const char* existing, const char* name);
bool keepAside(const std::string& file, std::string& kept, LinkCall link);

} // namespace sys
