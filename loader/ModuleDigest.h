#pragma once

// The digest the build records beside a module, "<module>.digest", and the loaders check: one line of text,
// "blake2b-512 ", the number of bytes hashed in decimal, a blank, the 128 lower-case hexadecimal digits of
// their BLAKE2b digest, and a line end. Which bytes are hashed is the loader's to say (ModuleCheck.h for an
// ELF module; a Windows module is hashed whole). Plain C++, so that the Windows loader shares it and the
// comparison is fuzzed on Linux; each loader opens the files its own way.

#include "loader/PeHeader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace loader {

// A digest file is a single short line; anything longer is not one.
const size_t kDigestFileLimit = 256;

// BLAKE2b with a 64-byte digest and no key (RFC 7693): fast in plain C++, and what `b2sum` computes.
class Blake2b {
public:
    Blake2b();
    void update(const void* data, size_t size);
    std::array<uint8_t, 64> finish();

private:
    void block(const uint8_t* data, bool last);

    uint64_t m_state[8];
    uint8_t m_buffer[128];
    size_t m_buffered = 0;
    // Fits every module: the counter's high word stays 0.
    uint64_t m_length = 0;
};

std::string hexDigits(const std::array<uint8_t, 64>& digest);

// The line of a digest file for `size` bytes hashed to `digits`.
std::string digestLine(uint64_t size, const std::string& digits);

// The size and digits of a digest file's text; false when it is no such line.
bool parseDigestLine(const std::string& text, uint64_t& size, std::string& digits);

// The digest file of a module: its path with ".digest" appended.
std::string digestPath(const std::string& modulePath);

// The hexadecimal digits of the digest of the first `size` bytes read through `readModule`; false when
// they cannot be read.
bool digestDigits(uint64_t size, const ReadAt& readModule, std::string& digits);

// Why the module cannot be checked against its digest file at `recordPath`, `why` being what is wrong with
// that file; follows the module's path in a sentence.
std::string uncheckedFault(const std::string& recordPath, const std::string& why);

// Empty when the `size` bytes hashed of a module, read through `readModule`, are those its digest file
// records in `recordText` (the file's first kDigestFileLimit + 1 bytes); otherwise why not, following the
// module's path in a sentence. `hashedPart` names those bytes in the fault, `recordPath` the digest file.
std::string digestFault(uint64_t size, const ReadAt& readModule, const std::string& recordText,
                        const std::string& recordPath, const std::string& hashedPart);

} // namespace loader
