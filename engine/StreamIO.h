#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace limnex::io {

// 32-bit little-endian integers of the layer record and the project stream.
inline void writeInt32(std::ostream& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                           char((v >> 24) & 0xff)};
    out.write(bytes, 4);
}

// Throws std::runtime_error naming the field when the stream ends before four bytes.
inline int32_t readInt32(std::istream& in, const char* field) {
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        throw std::runtime_error(std::string("the data ends inside the ") + field);
    const uint32_t v =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(v);
}

} // namespace limnex::io
