#pragma once
// Unsigned values of 16 and 32 bits read from bytes stored least or most significant first.
#include <cstdint>

namespace kt {
namespace image {

inline uint32_t le16(const unsigned char* p) {
    return uint32_t(p[1]) << 8 | p[0];
}
inline uint32_t le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint32_t be16(const unsigned char* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace image
} // namespace kt
