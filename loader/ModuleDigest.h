#pragma once

// The digest the build records beside a module, "<module>.digest", and the loaders check: one line of text,
// "blake2b-512 ", the number of bytes hashed in decimal, a blank, the 128 lower-case hexadecimal digits of
// their BLAKE2b digest, and a line end. Which bytes are hashed is the loader's to say (ModuleCheck.h for an
// ELF module; a Windows module is hashed whole). Plain C++, so that the Windows loader shares it.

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

} // namespace loader
