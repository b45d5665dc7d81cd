#include "params/SysUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <random>
#include <string>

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
    if (error == ENAMETOOLONG) return std::runtime_error("The file name is too long.\n" + path);
    return std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// True when a regular file stands at target and may be replaced, with its status in `existing`; false when
// nothing or a link stands there. Anything else is refused.
bool replaceableTarget(const std::string& target, struct stat& existing) {
    if (::lstat(target.c_str(), &existing) != 0) {
        if (errno == ENOENT) return false;
        throw fileError("cannot write", target, errno);
    }
    if (S_ISLNK(existing.st_mode)) return false;
    if (!S_ISREG(existing.st_mode))
        throw std::runtime_error("cannot replace " + target + ": it is not a regular file");
    // The superuser may write any file; one that nobody may write is read-only for it too.
    if ((existing.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw std::runtime_error("cannot replace " + target + ": the file is read-only");
    return true;
}

// The replaced file's owner, group and permission bits for the new file; the owner only where the process
// may give it away, the group where it belongs to it.
void keepPermissions(int fd, const struct stat& existing, const std::string& path) {
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd, uid_t(-1), existing.st_gid) != 0) {
            // Left as the process's own: the file is still the user's to read and write.
        }
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0)
        throw fileError("cannot set the permissions of", path, errno);
}

// A temporary name ends in "." and the tag's eight hex digits; with its leading "." they take ten bytes.
constexpr size_t kTagDigits = 8;
constexpr size_t kTemporaryBytes = kTagDigits + 2;

// The name's first bytes that fit in `room`, never ending inside a UTF-8 sequence.
std::string fittedName(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

std::function<void(const std::string&)>& folderHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

void setReplacingFolderHook(std::function<void(const std::string& folder)> hook) {
    folderHook() = std::move(hook);
}

int removeLeftoverTemporaries(const std::string& folder, double before) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // "." + at least one byte of the target's name + "." + eight hex digits.
        if (name.size() <= kTemporaryBytes || name[0] != '.' || name[name.size() - kTagDigits - 1] != '.')
            continue;
        bool hex = true;
        for (size_t i = name.size() - kTagDigits; i < name.size() && hex; ++i)
            hex = (name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f');
        struct stat status;
        const std::string path = prefix + name;
        if (!hex || ::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const double changed = double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) * 1e-9;
        if (changed < before && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

ReplacingFile::ReplacingFile(const std::string& target) : m_target(target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (folderHook()) folderHook()(folder);
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    // Said before the path: a path this long runs past the edge of a message box.
    if (name.size() > size_t(longest))
        throw std::runtime_error("The file name is too long: " + std::to_string(name.size()) +
                                 " bytes, where the folder takes at most " + std::to_string(longest) + ".\n" +
                                 target);
    struct stat existing;
    replaceableTarget(target, existing);
    const size_t room = size_t(longest) > kTemporaryBytes ? size_t(longest) - kTemporaryBytes : 0;
    const std::string stem = "." + fittedName(name, room) + ".";
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned tag = entropy() ^ (unsigned(getpid()) << 12) ^ counter.fetch_add(1);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%0*x", int(kTagDigits), tag);
        const std::string path = folder + stem + suffix;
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
        // Named by the file the caller chose: the temporary name means nothing to the user.
        if (written <= 0) throw fileError("cannot write", m_target, written < 0 ? errno : ENOSPC);
        bytes += written;
        n -= size_t(written);
    }
}

void ReplacingFile::commit() {
    // Looked at again: what stands at the name may have changed while the file was written.
    struct stat existing;
    if (replaceableTarget(m_target, existing)) keepPermissions(m_fd, existing, m_target);
    if (::fsync(m_fd) != 0 && errno != EINVAL) throw fileError("cannot write", m_target, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw fileError("cannot write", m_target, errno);
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) throw fileError("cannot replace", m_target, errno);
    m_path.clear();
}

void replaceFile(const std::string& target, const char* bytes, std::size_t n) {
    ReplacingFile file(target);
    file.write(bytes, n);
    file.commit();
}

namespace {

// A copy of `file` at the new name `copy`; EEXIST in errno when the name is taken. A partial copy is removed.
bool copyToNewFile(const std::string& file, const std::string& copy) {
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t written = ::write(out, buffer + done, size_t(n - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0)
                ok = false;
            else
                done += written;
        }
        if (!ok) break;
    }
    ::close(in);
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    if (!ok) ::unlink(copy.c_str());
    if (!ok) errno = EIO;
    return ok;
}

} // namespace

bool keepAside(const std::string& file, std::string& kept) {
    return keepAside(file, kept, ::link);
}

bool keepAside(const std::string& file, std::string& kept, LinkCall link) {
    for (int n = 1; n < 1000; ++n) {
        std::string name = file + ".damaged";
        if (n > 1) name += "." + std::to_string(n);
        const bool linked = link(file.c_str(), name.c_str()) == 0;
        if (!linked && errno == EEXIST) continue;
        if (!linked && !copyToNewFile(file, name)) {
            if (errno == EEXIST) continue;
            return false;
        }
        ::unlink(file.c_str());
        kept = name;
        return true;
    }
    return false;
}

} // namespace sys
