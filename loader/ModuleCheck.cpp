/*
 * Decides whether an extension module may go to the dynamic linker, and produces the digest line
 * that is later compared. Both entry points open the module through the same regular-file check
 * and let the header inspection work out how many leading bytes matter. That byte count then
 * drives the hashing, so recording and checking cover the same range. Faults travel as sentence
 * fragments, an empty string meaning none, and the outer function puts the module's path in front.
 */
#include "loader/ModuleCheck.h"

#include "loader/ModuleDigest.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// Class and byte order come from the loader's own build, because a module mapped into this process
// has to match it in both as well as in the machine.
const unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
const unsigned char kOwnData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Owns a descriptor and closes it on every return path. A negative value is accepted and means
// that opening failed, so callers test fd() before use. Copying is deleted because two owners
// would close the same descriptor twice.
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

// True only when the whole amount arrived: 64 bytes asked at offset 0 of a 40-byte file gives 40
// and so false. pread leaves the file position alone, so reads may come in any order.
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
    // O_NONBLOCK matters if a pipe took the file's place after the stat above: the open then
    // returns at once and the fstat below refuses it. O_NOCTTY keeps a terminal from becoming the
    // controlling one, and O_CLOEXEC keeps the descriptor out of programs the host starts.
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

// Words a processor for the fault text. The byte order is added only when it differs from the
// loader's own, so on a little-endian host a 32-bit big-endian MIPS module reads "MIPS, 32-bit,
// big-endian". A class that is neither 32 nor 64 bits adds nothing.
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

// One body serves both ELF layouts, which differ in field widths and order. It returns an empty
// string when the headers hold up, and only then is loadedEnd final.
template <class Ehdr, class Phdr>
std::string checkSegments(int fd, uint64_t fileSize, const Ehdr& header, uint64_t& loadedEnd) {
    // The entry size must match because the table is read straight into an array of Phdr. PN_XNUM
    // says the real count is kept in a section header, a form not accepted here.
    if (header.e_ehsize != sizeof(Ehdr) || header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 ||
        header.e_phnum == PN_XNUM)
        return "its ELF header is damaged";
    // For example, 9 headers of 56 bytes at offset 64 end at byte 568.
    const uint64_t tableEnd = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Phdr);
    if (header.e_phoff < sizeof(Ehdr) || tableEnd > fileSize)
        return "its program headers lie past the end of the file (" + std::to_string(fileSize) + " bytes)";
    std::vector<Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff))
        return "its program headers cannot be read";
    // Starting at the table's end keeps the headers in the hashed range even when no loadable
    // segment reaches that far.
    loadedEnd = tableEnd;
    for (const Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD) continue;
        // A segment at offset 0x2000 with 0x500 bytes in the file ends at 0x2500. A sum that wraps
        // past 64 bits comes out below p_offset, which the range test below catches.
        const uint64_t end = uint64_t(segment.p_offset) + uint64_t(segment.p_filesz);
        // The opposite case, more memory than file bytes, is normal: the rest is zero-filled data
        // that takes no room in the file.
        if (segment.p_filesz > segment.p_memsz) return "its program headers are damaged";
        // A module cut short keeps intact headers, and the dynamic linker would map its segments past the
        // end of the file: the first touch of such a page kills the host with a bus error.
        if (end < segment.p_offset || end > fileSize)
            return "a loadable segment ends at byte " + std::to_string(end) + ", past the end of the file (" +
                   std::to_string(fileSize) + " bytes)";
        // The furthest end is kept, not the last one, since segments are not required here to come
        // in file order.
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
    // The machine is read before any full header, because the header's layout is not known to be
    // ours yet. The field lies at offset 18 in both the 32-bit and the 64-bit layout, so the Elf64
    // offset serves for both.
    uint16_t machine = 0;
    unsigned char raw[2];
    if (!readAt(fd, raw, sizeof raw, offsetof(Elf64_Ehdr, e_machine)))
        return "is damaged: its ELF header is cut short";
    // The two bytes are joined by the file's own byte order, not the host's: 3E 00 in a
    // little-endian file gives 0x3E, which is EM_X86_64.
    machine = ident[EI_DATA] == ELFDATA2MSB ? uint16_t(raw[0] << 8 | raw[1]) : uint16_t(raw[1] << 8 | raw[0]);
    // Past this test the file has the host's class and byte order, so the structures below can be
    // read directly without swapping.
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

// The returned reader refers to the File and does not own it, so it must not outlive it.
ReadAt readerOf(const File& file) {
    return [&file](void* out, size_t size, uint64_t offset) { return readAt(file.fd(), out, size, offset); };
}

} // namespace

// The caller passes fault in empty: the Windows branch does not write it, and text left in it
// would be taken for a failure.
std::string moduleDigestLine(const std::string& path, std::string& fault) {
    const File module(openRegular(path, fault));
    if (module.fd() < 0) return std::string();
    uint64_t loadedEnd = 0;
    char mark[2];
    struct stat status;
    // A file that begins with "MZ" skips the ELF inspection and is covered to its full length.
    if (readAt(module.fd(), mark, sizeof mark, 0) && mark[0] == 'M' && mark[1] == 'Z' &&
        ::fstat(module.fd(), &status) == 0)
        loadedEnd = uint64_t(status.st_size);
    else
        fault = inspect(module.fd(), loadedEnd);
    if (!fault.empty()) return std::string();
    std::string digits;
    if (!digestDigits(loadedEnd, readerOf(module), digits)) {
        fault = "cannot be read";
        return std::string();
    }
    return digestLine(loadedEnd, digits);
}

std::string moduleFault(const std::string& path) {
    // Nothing of a missing module can be mapped; the dynamic linker's own reason names it.
    struct stat status;
    // Only a missing file passes here; other stat errors go on to openRegular, which words them.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) return std::string();
    const std::string about = "The extension module " + path + " ";
    std::string fault;
    const File module(openRegular(path, fault));
    if (module.fd() < 0) return about + fault;
    uint64_t loadedEnd = 0;
    fault = inspect(module.fd(), loadedEnd);
    if (!fault.empty()) return about + fault;

    // The digest file is required: a module without one is refused, even when its headers are in
    // order.
    const std::string recordPath = digestPath(path);
    const File record(openRegular(recordPath, fault));
    if (record.fd() < 0) return about + uncheckedFault(recordPath, fault);
    // One byte more than the limit lets an overlong file show itself: it fills 257 bytes, which
    // digestFault rejects.
    char text[kDigestFileLimit + 1];
    // readAt would not do here, since it fails on a short read and a digest file is normally
    // shorter than the buffer.
    const ssize_t length = ::pread(record.fd(), text, sizeof text, 0);
    if (length < 0)
        return about + uncheckedFault(recordPath, std::string("cannot be read: ") + std::strerror(errno));
    fault = digestFault(loadedEnd, readerOf(module), std::string(text, size_t(length)), recordPath,
                        "the part the dynamic linker reads");
    return fault.empty() ? fault : about + fault;
}

} // namespace loader
