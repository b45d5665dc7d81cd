/*
 * Computes BLAKE2b digests, writes and parses the one-line record that holds them, and compares a
 * module with its record. Module bytes arrive through a caller's reader in chunks, pass through
 * update into 128-byte blocks, and leave finish as 64 bytes that are turned into hexadecimal text.
 * Writer and parser must stay in step, for a record the parser does not accept makes its module
 * count as uncheckable.
 */
#include "loader/ModuleDigest.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace loader {

namespace {

// Used twice: to seed the state in the constructor, and to fill the upper half of the working
// vector for every block.
const uint64_t kInitial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                              0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// Row r is the order in which round r takes the message words. The last two rows repeat the first
// two, so the round number indexes the table directly.
const uint8_t kSigma[12][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
                                {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
                                {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
                                {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
                                {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
                                {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
                                {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
                                {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
                                {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

// Bounds the memory used for hashing, whatever the size of the module.
const size_t kReadChunk = 1u << 20;

// n has to lie between 1 and 63, since a shift by 64 is undefined.
inline uint64_t rotr(uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

inline void mix(uint64_t* v, int a, int b, int c, int d, uint64_t x, uint64_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = rotr(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + y;
    v[d] = rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 63);
}

} // namespace

Blake2b::Blake2b() {
    for (int i = 0; i < 8; ++i)
        m_state[i] = kInitial[i];
    // No key, the full 64-byte digest.
    m_state[0] ^= 0x01010000 ^ 64;
}

// Expects 128 readable bytes at data, and m_length already raised by the message bytes in this
// block, because the count is mixed in below.
void Blake2b::block(const uint8_t* data, bool last) {
    uint64_t m[16], v[16];
    for (int i = 0; i < 16; ++i) {
        // Words are assembled from the highest byte down, so they come out little-endian on any
        // host and data needs no alignment: bytes 01 02 and six zeros give 0x0201.
        m[i] = 0;
        for (int k = 7; k >= 0; --k)
            m[i] = m[i] << 8 | data[8 * i + k];
    }
    for (int i = 0; i < 8; ++i) {
        v[i] = m_state[i];
        v[i + 8] = kInitial[i];
    }
    v[12] ^= m_length;
    if (last) v[14] = ~v[14];
        // Unrolled, the message words are picked at compile time and the state stays in registers.
#pragma GCC unroll 12
    for (int round = 0; round < 12; ++round) {
        const uint8_t* s = kSigma[round];
        mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (int i = 0; i < 8; ++i)
        m_state[i] ^= v[i] ^ v[i + 8];
}

// Input may be split in any way without changing the digest. From an empty buffer, 300 bytes
// compress two blocks straight from the input and leave 44 buffered.
void Blake2b::update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The last block is compressed differently, so a full buffer waits until more data comes.
    while (size > 0) {
        if (m_buffered == sizeof m_buffer) {
            m_length += sizeof m_buffer;
            block(m_buffer, false);
            m_buffered = 0;
        }
        // The comparison is strict so that an exact last 128 bytes go to the buffer for finish
        // instead of being compressed as an ordinary block.
        if (m_buffered == 0 && size > sizeof m_buffer) {
            m_length += sizeof m_buffer;
            block(p, false);
            p += sizeof m_buffer;
            size -= sizeof m_buffer;
            continue;
        }
        // With 100 bytes buffered and 50 given, 28 fill the buffer and the next pass flushes it
        // before the other 22 are copied.
        const size_t take = std::min(size, sizeof m_buffer - m_buffered);
        std::memcpy(m_buffer + m_buffered, p, take);
        m_buffered += take;
        p += take;
        size -= take;
    }
}

// Call it once, after the last update: it changes the state and does not reset it.
std::array<uint8_t, 64> Blake2b::finish() {
    // The count is taken before padding, so the zeros are not part of the message length. With no
    // input at all, one zero block of length 0 is compressed.
    m_length += m_buffered;
    std::memset(m_buffer + m_buffered, 0, sizeof m_buffer - m_buffered);
    block(m_buffer, true);
    std::array<uint8_t, 64> digest;
    for (int i = 0; i < 64; ++i)
        digest[i] = uint8_t(m_state[i / 8] >> (8 * (i % 8)));
    return digest;
}

std::string hexDigits(const std::array<uint8_t, 64>& digest) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

std::string digestLine(uint64_t size, const std::string& digits) {
    return "blake2b-512 " + std::to_string(size) + " " + digits + "\n";
}

// Both outputs may already be changed when this returns false, so they count only on true.
bool parseDigestLine(const std::string& text, uint64_t& size, std::string& digits) {
    const std::string prefix = "blake2b-512 ";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.empty() || text.back() != '\n') return false;
    size_t at = prefix.size();
    size = 0;
    // At most 19 digits are read, as any such number fits in 64 bits. A twentieth digit then
    // stands where the blank is expected and fails the line.
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 19)
        size = size * 10 + uint64_t(text[at++] - '0');
    if (at == start || at >= text.size() || text[at] != ' ') return false;
    // Leaves out the blank and the line end. With size 568 the blank is at 15 in a text of 145
    // characters, giving 145 - 15 - 2 = 128.
    digits = text.substr(at + 1, text.size() - at - 2);
    if (digits.size() != 128) return false;
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string digestPath(const std::string& modulePath) {
    return modulePath + ".digest";
}

// A size of 0 reads nothing and gives the digest of empty input. On a failed read digits keeps its
// old value.
bool digestDigits(uint64_t size, const ReadAt& readModule, std::string& digits) {
    Blake2b hash;
    std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(kReadChunk, size)));
    for (uint64_t done = 0; done < size;) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), size - done));
        if (!readModule(chunk.data(), n, done)) return false;
        hash.update(chunk.data(), n);
        done += n;
    }
    digits = hexDigits(hash.finish());
    return true;
}

std::string uncheckedFault(const std::string& recordPath, const std::string& why) {
    return "cannot be checked: its digest file " + recordPath + " " + why;
}

// The cheap tests come first: the module's content is read only when the record parses and its
// size agrees.
std::string digestFault(uint64_t size, const ReadAt& readModule, const std::string& recordText,
                        const std::string& recordPath, const std::string& hashedPart) {
    uint64_t recordedSize = 0;
    std::string recorded;
    if (recordText.size() > kDigestFileLimit || !parseDigestLine(recordText, recordedSize, recorded))
        return uncheckedFault(recordPath, "is damaged");
    if (recordedSize != size)
        return "is damaged: " + hashedPart + " holds " + std::to_string(size) +
               " bytes where the build recorded " + std::to_string(recordedSize);
    std::string digits;
    if (!digestDigits(size, readModule, digits)) return "cannot be read";
    if (digits != recorded)
        return "is damaged: its content differs from the digest recorded when it was built";
    return std::string();
}

} // namespace loader
