#pragma once

// The header of a Windows module: the system maps a DLL built for another processor no further than to say
// it has a bad format, so the loader reads the processor from the header first and names it. Plain C++, so
// that the Windows loader shares it and it is fuzzed with the other checks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace loader {

// Reads `size` bytes at `offset` into `out`; false when they cannot be read.
typedef std::function<bool(void* out, size_t size, uint64_t offset)> ReadAt;

// Empty when the Windows module of `fileSize` bytes, read through `readAt`, has its headers and is built for
// x64; otherwise why not, following the module's path in a sentence. Nothing past `fileSize` is asked for.
std::string peHeaderFault(uint64_t fileSize, const ReadAt& readAt);

} // namespace loader
