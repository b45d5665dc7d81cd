// The loader's check reads whatever stands at the module's name: it never reads out of bounds, and a file
// whose digest line can be recorded passes the check with that line beside it. The Windows loader's header
// check asks for nothing past the end of the file. The digest comparison both loaders share reads nothing
// past the bytes it is given and passes them against their own line. A digest line read back is written the
// same way.
#include "loader/ModuleCheck.h"
#include "loader/ModuleDigest.h"
#include "loader/PeHeader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string module = [] {
        const char* temporary = std::getenv("TMPDIR");
        std::string folder =
            std::string(temporary && *temporary ? temporary : "/tmp") + "/module_check_fuzz.XXXXXX";
        if (!mkdtemp(&folder[0])) std::abort();
        static std::string made;
        made = folder;
        std::atexit([] {
            std::remove((made + "/module.so").c_str());
            std::remove((made + "/module.so.digest").c_str());
            ::rmdir(made.c_str());
        });
        return folder + "/module.so";
    }();
    const std::string digest = loader::digestPath(module);
    write(module, data, size);
    std::remove(digest.c_str());
    loader::moduleFault(module);

    std::string fault;
    const std::string line = loader::moduleDigestLine(module, fault);
    const bool windows = size >= 2 && data[0] == 'M' && data[1] == 'Z';
    if (!line.empty() && !windows) {
        write(digest, reinterpret_cast<const uint8_t*>(line.data()), line.size());
        if (!loader::moduleFault(module).empty()) std::abort();
    }

    const loader::ReadAt readData = [&](void* out, size_t length, uint64_t offset) {
        if (offset > size || length > size - offset) std::abort();
        std::memcpy(out, data + offset, length);
        return true;
    };
    loader::peHeaderFault(size, readData);

    // The input as the digest file, and as the module whose digest is recorded.
    const std::string text(reinterpret_cast<const char*>(data), size);
    loader::digestFault(size, readData, text, digest, "it");
    std::string own;
    if (!loader::digestDigits(size, readData, own) ||
        !loader::digestFault(size, readData, loader::digestLine(size, own), digest, "it").empty())
        std::abort();

    uint64_t recorded = 0;
    std::string digits;
    if (loader::parseDigestLine(text, recorded, digits)) {
        uint64_t again = 0;
        std::string same;
        if (!loader::parseDigestLine(loader::digestLine(recorded, digits), again, same) ||
            again != recorded || same != digits)
            std::abort();
    }
    return 0;
}
