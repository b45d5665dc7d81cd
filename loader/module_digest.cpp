// Records the digest of a module beside it, as the loader checks it: run by the build after linking.
#include "loader/ModuleCheck.h"
#include "loader/ModuleDigest.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    const std::string module = argv[1];
    std::string fault;
    const std::string line = loader::moduleDigestLine(module, fault);
    if (line.empty()) {
        std::fprintf(stderr, "%s: the module %s %s\n", argv[0], module.c_str(), fault.c_str());
        return 1;
    }
    // Written beside and renamed over the old one, so that an interrupted build leaves no half a line.
    const std::string path = loader::digestPath(module), temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
