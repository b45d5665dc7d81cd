#pragma once

// What the loader checks before it hands the extension module to the dynamic linker, which maps the file
// and runs code from it without looking at its content: a module that is not a regular file, is built for
// another processor, is cut short or whose loaded part differs from the digest the build recorded beside it
// would hang or kill the host.
//
// The digest file, "<module>.digest", is one line of text: "blake2b-512 ", the number of bytes hashed in
// decimal, a blank, the 128 lower-case hexadecimal digits of their BLAKE2b digest, and a line end. The bytes
// hashed are the module's first bytes up to the end of its program header table or its furthest loadable
// segment: all the dynamic linker reads. Debugging data and section headers past them are left out, so
// `head -c SIZE module | b2sum` gives the same digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace loader {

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

// The digest file of a module: its path with ".digest" appended.
std::string digestPath(const std::string& modulePath);

// The line of the digest file for the module at `path`; empty with `fault` set when the module cannot be
// read or is no module for this processor.
std::string digestLine(const std::string& path, std::string& fault);

// Empty when the module at `path` may be handed to the dynamic linker; otherwise why not, with its path.
// Nothing at the module's or the digest's name is ever opened in a way that can wait.
std::string moduleFault(const std::string& path);

} // namespace loader
