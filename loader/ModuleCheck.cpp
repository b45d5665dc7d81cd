#include "loader/ModuleCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace loader {

namespace {

#if defined(__x86_64__)
const uint16_t kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
const uint16_t kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
const uint16_t kOwnMachine = EM_386;
#elif defined(__arm__)
const uint16_t kOwnMachine = EM_ARM;
#elif defined(__riscv)
const uint16_t kOwnMachine = EM_RISCV;
#elif defined(__powerpc64__)
const uint16_t kOwnMachine = EM_PPC64;
#elif defined(__s390x__)
const uint16_t kOwnMachine = EM_S390;
#else
#error "the loader does not know the ELF machine of this processor"
#endif
const unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
const unsigned char kOwnData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// A digest file is a single short line; anything longer is not one.
const size_t kDigestFileLimit = 256;
const size_t kReadChunk = 1u << 20;

class File {
public:
    explicit File(int fd) : m_fd(fd) {}
    ~File() {
        if (m_fd >= 0) ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool readAt(int fd, void* out, size_t size, uint64_t offset) {
    return ::pread(fd, out, size, off_t(offset)) == ssize_t(size);
}

const char* notRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something other than a file";
}

// Opens a regular file for reading, never waiting: a named pipe opened for reading waits for a writer,
// and a device may act on being opened, so anything else is refused before it is opened. -1 with `fault`
// set to why, in words that follow the file's description.
int openRegular(const std::string& path, std::string& fault) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        fault = errno == ENOENT ? std::string("is missing")
                                : std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        fault = std::string("is ") + notRegular(status.st_mode) + ", not a regular file";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fault = std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    // What stands at the name may have been replaced between the two looks.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        fault = "is not a regular file";
        return -1;
    }
    return fd;
}

std::string processorName(uint16_t machine, unsigned char elfClass, unsigned char data) {
    std::string name;
    switch (machine) {
    case EM_X86_64:
        name = "x86-64";
        break;
    case EM_386:
        name = "x86";
        break;
    case EM_AARCH64:
    case EM_ARM:
        name = "ARM";
        break;
    case EM_RISCV:
        name = "RISC-V";
        break;
    case EM_PPC64:
    case EM_PPC:
        name = "POWER";
        break;
    case EM_S390:
        name = "IBM Z";
        break;
    case EM_MIPS:
        name = "MIPS";
        break;
    default:
        name = "ELF machine " + std::to_string(machine);
    }
    name += elfClass == ELFCLASS64 ? ", 64-bit" : elfClass == ELFCLASS32 ? ", 32-bit" : "";
    if (data != kOwnData) name += data == ELFDATA2MSB ? ", big-endian" : ", little-endian";
    return name;
}

template <class Ehdr, class Phdr>
std::string checkSegments(int fd, uint64_t fileSize, const Ehdr& header, uint64_t& loadedEnd) {
    if (header.e_ehsize != sizeof(Ehdr) || header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 ||
        header.e_phnum == PN_XNUM)
        return "its ELF header is damaged";
    const uint64_t tableEnd = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Phdr);
    if (header.e_phoff < sizeof(Ehdr) || tableEnd > fileSize)
        return "its program headers lie past the end of the file (" + std::to_string(fileSize) + " bytes)";
    std::vector<Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff))
        return "its program headers cannot be read";
    loadedEnd = tableEnd;
    for (const Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD) continue;
        const uint64_t end = uint64_t(segment.p_offset) + uint64_t(segment.p_filesz);
        if (segment.p_filesz > segment.p_memsz) return "its program headers are damaged";
        // A module cut short keeps intact headers, and the dynamic linker would map its segments past the
        // end of the file: the first touch of such a page kills the host with a bus error.
        if (end < segment.p_offset || end > fileSize)
            return "a loadable segment ends at byte " + std::to_string(end) + ", past the end of the file (" +
                   std::to_string(fileSize) + " bytes)";
        if (end > loadedEnd) loadedEnd = end;
    }
    return std::string();
}

// Checks what the dynamic linker would trust of the file's headers; sets `loadedEnd` to the end of the bytes
// it reads. The fault reads as the end of a sentence about the module.
std::string inspect(int fd, uint64_t& loadedEnd) {
    struct stat status;
    unsigned char ident[EI_NIDENT];
    if (::fstat(fd, &status) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    const uint64_t size = uint64_t(status.st_size);
    if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return "is damaged: it does not begin with an ELF header";
    uint16_t machine = 0;
    unsigned char raw[2];
    if (!readAt(fd, raw, sizeof raw, offsetof(Elf64_Ehdr, e_machine)))
        return "is damaged: its ELF header is cut short";
    machine = ident[EI_DATA] == ELFDATA2MSB ? uint16_t(raw[0] << 8 | raw[1]) : uint16_t(raw[1] << 8 | raw[0]);
    if (machine != kOwnMachine || ident[EI_CLASS] != kOwnClass || ident[EI_DATA] != kOwnData)
        return "is built for another processor (" + processorName(machine, ident[EI_CLASS], ident[EI_DATA]) +
               ") and cannot run on this one (" + processorName(kOwnMachine, kOwnClass, kOwnData) + ")";
    std::string fault;
    if (kOwnClass == ELFCLASS64) {
        Elf64_Ehdr header;
        fault = readAt(fd, &header, sizeof header, 0)
                    ? checkSegments<Elf64_Ehdr, Elf64_Phdr>(fd, size, header, loadedEnd)
                    : "its ELF header is cut short";
    } else {
        Elf32_Ehdr header;
        fault = readAt(fd, &header, sizeof header, 0)
                    ? checkSegments<Elf32_Ehdr, Elf32_Phdr>(fd, size, header, loadedEnd)
                    : "its ELF header is cut short";
    }
    return fault.empty() ? fault : "is damaged: " + fault;
}

std::string hexDigest(int fd, uint64_t size, bool& read) {
    Blake2b hash;
    std::vector<uint8_t> chunk(kReadChunk);
    read = true;
    for (uint64_t done = 0; done < size;) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), size - done));
        if (!readAt(fd, chunk.data(), n, done)) {
            read = false;
            return std::string();
        }
        hash.update(chunk.data(), n);
        done += n;
    }
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : hash.finish()) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

// The size and digits of a digest file's line; false when it is no such line.
bool parseDigest(const std::string& text, uint64_t& size, std::string& digits) {
    const std::string prefix = "blake2b-512 ";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.empty() || text.back() != '\n') return false;
    size_t at = prefix.size();
    size = 0;
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 19)
        size = size * 10 + uint64_t(text[at++] - '0');
    if (at == start || at >= text.size() || text[at] != ' ') return false;
    digits = text.substr(at + 1, text.size() - at - 2);
    if (digits.size() != 128) return false;
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

const uint64_t kInitial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                              0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

const uint8_t kSigma[12][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
                                {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
                                {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
                                {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
                                {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
                                {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
                                {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
                                {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
                                {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

inline uint64_t rotr(uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

inline void mix(uint64_t* v, int a, int b, int c, int d, uint64_t x, uint64_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = rotr(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + y;
    v[d] = rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 63);
}

} // namespace

Blake2b::Blake2b() {
    for (int i = 0; i < 8; ++i)
        m_state[i] = kInitial[i];
    // No key, the full 64-byte digest.
    m_state[0] ^= 0x01010000 ^ 64;
}

void Blake2b::block(const uint8_t* data, bool last) {
    uint64_t m[16], v[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = 0;
        for (int k = 7; k >= 0; --k)
            m[i] = m[i] << 8 | data[8 * i + k];
    }
    for (int i = 0; i < 8; ++i) {
        v[i] = m_state[i];
        v[i + 8] = kInitial[i];
    }
    v[12] ^= m_length;
    if (last) v[14] = ~v[14];
        // Unrolled, the message words are picked at compile time and the state stays in registers.
#pragma GCC unroll 12
    for (int round = 0; round < 12; ++round) {
        const uint8_t* s = kSigma[round];
        mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (int i = 0; i < 8; ++i)
        m_state[i] ^= v[i] ^ v[i + 8];
}

void Blake2b::update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The last block is compressed differently, so a full buffer waits until more data comes.
    while (size > 0) {
        if (m_buffered == sizeof m_buffer) {
            m_length += sizeof m_buffer;
            block(m_buffer, false);
            m_buffered = 0;
        }
        if (m_buffered == 0 && size > sizeof m_buffer) {
            m_length += sizeof m_buffer;
            block(p, false);
            p += sizeof m_buffer;
            size -= sizeof m_buffer;
            continue;
        }
        const size_t take = std::min(size, sizeof m_buffer - m_buffered);
        std::memcpy(m_buffer + m_buffered, p, take);
        m_buffered += take;
        p += take;
        size -= take;
    }
}

std::array<uint8_t, 64> Blake2b::finish() {
    m_length += m_buffered;
    std::memset(m_buffer + m_buffered, 0, sizeof m_buffer - m_buffered);
    block(m_buffer, true);
    std::array<uint8_t, 64> digest;
    for (int i = 0; i < 64; ++i)
        digest[i] = uint8_t(m_state[i / 8] >> (8 * (i % 8)));
    return digest;
}

std::string digestPath(const std::string& modulePath) {
    return modulePath + ".digest";
}

std::string digestLine(const std::string& path, std::string& fault) {
    const File module(openRegular(path, fault));
    if (module.fd() < 0) return std::string();
    uint64_t loadedEnd = 0;
    fault = inspect(module.fd(), loadedEnd);
    if (!fault.empty()) return std::string();
    bool read = false;
    const std::string digits = hexDigest(module.fd(), loadedEnd, read);
    if (!read) {
        fault = "cannot be read";
        return std::string();
    }
    return "blake2b-512 " + std::to_string(loadedEnd) + " " + digits + "\n";
}

std::string moduleFault(const std::string& path) {
    const std::string about = "The extension module " + path + " ";
    std::string fault;
    const File module(openRegular(path, fault));
    if (module.fd() < 0) return about + fault;
    uint64_t loadedEnd = 0;
    fault = inspect(module.fd(), loadedEnd);
    if (!fault.empty()) return about + fault;

    const std::string recordPath = digestPath(path);
    const std::string unchecked = about + "cannot be checked: its digest file " + recordPath + " ";
    const File record(openRegular(recordPath, fault));
    if (record.fd() < 0) return unchecked + fault;
    char text[kDigestFileLimit + 1];
    const ssize_t length = ::pread(record.fd(), text, sizeof text, 0);
    uint64_t recordedSize = 0;
    std::string recorded;
    if (length < 0) return unchecked + "cannot be read: " + std::strerror(errno);
    if (size_t(length) > kDigestFileLimit ||
        !parseDigest(std::string(text, size_t(length)), recordedSize, recorded))
        return unchecked + "is damaged";

    if (recordedSize != loadedEnd)
        return about + "is damaged: the part the dynamic linker reads holds " + std::to_string(loadedEnd) +
               " bytes where the build recorded " + std::to_string(recordedSize);
    bool read = false;
    const std::string digits = hexDigest(module.fd(), loadedEnd, read);
    if (!read) return about + "cannot be read";
    if (digits != recorded)
        return about + "is damaged: its content differs from the digest recorded when it was built";
    return std::string();
}

} // namespace loader
