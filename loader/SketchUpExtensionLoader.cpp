#include "loader/SketchUpExtensionLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const kSearchFolder = "x64";
const char* const kModuleName = "LimnexEx_2021_linux_x64_3_1_1";
const char* const kModuleExtension = ".so";
const char* const kModuleEntry = "Init_LimnexEx_2021_linux_x64_3_1_1";
const char* const kLogFile = "/tmp/SketchUpExtensionLoader.log";

// The loader's own folder, kept between calls: a failed dladdr leaves the previous value.
std::string cwd;
const int anchor = 0;

void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

bool readAt(int fd, void* out, size_t size, uint64_t offset) {
    return ::pread(fd, out, size, off_t(offset)) == ssize_t(size);
}

template <class Ehdr, class Phdr> std::string checkSegments(int fd, uint64_t fileSize, const Ehdr& header) {
    if (header.e_ehsize != sizeof(Ehdr) || header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 ||
        header.e_phnum == PN_XNUM)
        return "its ELF header is damaged";
    const uint64_t tableEnd = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Phdr);
    if (header.e_phoff < sizeof(Ehdr) || tableEnd > fileSize)
        return "its program headers lie past the end of the file (" + std::to_string(fileSize) + " bytes)";
    std::vector<Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff))
        return "its program headers cannot be read";
    for (const Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD) continue;
        const uint64_t end = uint64_t(segment.p_offset) + uint64_t(segment.p_filesz);
        if (segment.p_filesz > segment.p_memsz) return "its program headers are damaged";
        if (end < segment.p_offset || end > fileSize)
            return "a loadable segment ends at byte " + std::to_string(end) + ", past the end of the file (" +
                   std::to_string(fileSize) + " bytes)";
    }
    return std::string();
}

// Empty when the module may be handed to the dynamic linker; otherwise why it is damaged, with its path.
std::string damagedModule(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened, or is no ELF file at all, is refused by the dynamic linker itself.
    if (fd < 0) return std::string();
    std::string fault;
    struct stat status;
    unsigned char ident[EI_NIDENT];
    if (::fstat(fd, &status) == 0 && readAt(fd, ident, sizeof ident, 0) &&
        std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
        const uint64_t size = uint64_t(status.st_size);
        if (ident[EI_CLASS] == ELFCLASS64) {
            Elf64_Ehdr header;
            fault = readAt(fd, &header, sizeof header, 0)
                        ? checkSegments<Elf64_Ehdr, Elf64_Phdr>(fd, size, header)
                        : "its ELF header is cut short";
        } else if (ident[EI_CLASS] == ELFCLASS32) {
            Elf32_Ehdr header;
            fault = readAt(fd, &header, sizeof header, 0)
                        ? checkSegments<Elf32_Ehdr, Elf32_Phdr>(fd, size, header)
                        : "its ELF header is cut short";
        }
    }
    ::close(fd);
    return fault.empty() ? fault : "The extension module " + path + " is damaged: " + fault;
}

} // namespace

namespace loader {

std::string logPath() {
    const char* path = std::getenv("LIMNEX_LOADER_LOG");
    return path && *path ? path : kLogFile;
}

void writeFailure(const std::string& path, const std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeAll(fd, "Failed to load extension\n");
    writeAll(fd, reason + "\n");
    ::close(fd);
}

} // namespace loader

extern "C" void Init_LimnexExLoader_2021_linux_x64_3_1_1() {
    Dl_info info;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        std::string path = info.dli_fname;
        size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos) cwd = path.substr(0, cut == 0 ? 1 : cut);
    }
    // Without its own folder the loader would look for the module in the root folder, or wherever the
    // host happens to be, and could start a module that is not the extension's.
    if (cwd.empty()) {
        loader::writeFailure(loader::logPath(), "The folder of the extension loader cannot be found");
        return;
    }

    char saved[PATH_MAX];
    bool haveSaved = ::getcwd(saved, sizeof saved) != nullptr;
    std::string search = cwd + "/" + kSearchFolder;
    if (::chdir(search.c_str()) != 0) {
        // The module's own load then fails on its libraries, and that reason is logged.
    }

    std::string modulePath = cwd + "/" + kModuleName + kModuleExtension;
    // A module cut short keeps intact headers, and the dynamic linker would map its segments past the end
    // of the file: the first touch of such a page kills the host with a bus error.
    const std::string damage = damagedModule(modulePath);
    void* module = damage.empty() ? ::dlopen(modulePath.c_str(), RTLD_NOW) : nullptr;
    if (!damage.empty()) {
        loader::writeFailure(loader::logPath(), damage);
    } else if (!module) {
        const char* reason = ::dlerror();
        loader::writeFailure(loader::logPath(), reason ? reason : "");
    } else if (void* entry = ::dlsym(module, kModuleEntry)) {
        reinterpret_cast<void (*)()>(entry)();
    } else {
        const char* reason = ::dlerror();
        loader::writeFailure(loader::logPath(), std::string("The extension module has no entry ") +
                                                    kModuleEntry + ": " + (reason ? reason : ""));
    }

    if (haveSaved && ::chdir(saved) != 0) {
        // Nothing else can be done about a folder that vanished during the load.
    }
}
