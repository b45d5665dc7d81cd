#pragma once
// A decompression bomb: a valid grey PNG of width x height black pixels whose data is one deflate block of
// fixed codes (a zero, then copies of 258 bytes at distance 1), about 1/1300 of the picture's size. Made
// bit by bit in milliseconds; a compressor would take seconds over the hundreds of megabytes.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace picturebomb {

class Bits {
public:
    // `count` bits of value, least significant first, as deflate's header fields and extra bits go.
    void put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1u);
    }
    // A Huffman code, most significant bit first.
    void code(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    std::string finish() {
        if (m_used) m_bytes += char(m_current);
        m_current = m_used = 0;
        return m_bytes;
    }

private:
    void bit(uint32_t b) {
        m_current |= b << m_used;
        if (++m_used == 8) {
            m_bytes += char(m_current);
            m_current = m_used = 0;
        }
    }
    std::string m_bytes;
    uint32_t m_current = 0;
    int m_used = 0;
};

inline std::string be32(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

inline std::string png(uint32_t width, uint32_t height) {
    // Every row is a filter byte of 0 and width zero samples.
    const uint64_t zeros = uint64_t(height) * (uint64_t(width) + 1);
    Bits bits;
    bits.put(1, 1);     // the last block
    bits.put(1, 2);     // of fixed codes
    bits.code(0x30, 8); // the literal 0
    uint64_t left = zeros - 1;
    for (; left >= 258; left -= 258) {
        bits.code(0xC5, 8); // length 258
        bits.code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        bits.code(0x30, 8);
    bits.code(0, 7); // end of block
    const uint32_t adler = uint32_t(zeros % 65521u) << 16 | 1u;
    const std::string stream = std::string("\x78\x01", 2) + bits.finish() + be32(adler);
    std::string ihdr = be32(width) + be32(height);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", stream) +
           chunk("IEND", "");
}

inline void write(const std::string& path, uint32_t width, uint32_t height) {
    std::ofstream(path, std::ios::binary) << png(width, height);
}

} // namespace picturebomb
