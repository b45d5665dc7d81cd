#pragma once

// How a model's data is kept inside the SketchUp model: zlib-compressed, cut into chunks of at most ten
// million bytes, each chunk a Ruby array of its byte count followed by the bytes in little-endian groups
// of three. This header is the format without Ruby: `encode` builds the stored layout, `decode` checks
// every field of a stored layout before it trusts it.

#include <cstdint>
#include <string>
#include <vector>

// zlib's one-shot compression at its default level into a new[] buffer of compressBound(size) bytes, which
// the caller frees with delete[]; no buffer and a size of 0 for no data. False (no buffer) when zlib fails.
bool compressBits(const char* data, unsigned long size, char** out, unsigned long& compressedSize);
// Decompresses size bytes into out, which has room for uncompressedSize bytes; uncompressedSize becomes the
// length produced. False when the stream is damaged or does not fit.
bool uncompressBits(const char* data, unsigned long size, char* out, unsigned long& uncompressedSize);

namespace storage {

constexpr std::size_t kChunkBytes = 10000000;
constexpr int kFormatVersion = 2;
// Stored sizes above this are refused before anything is allocated for them.
constexpr std::size_t kMaxStoredBytes = std::size_t(1) << 30;
// Deflate never expands more than this many bytes out of one compressed byte.
constexpr std::size_t kMaxInflateRatio = 1032;

struct Layout {
    int version = kFormatVersion;
    long long bufferSize = 0;
    long long compressedSize = 0;
    std::vector<std::vector<long long>> chunks;
};

// The byte counts of the chunks of a compressed stream of `compressed` bytes, by format version: version
// 1 has C / L chunks (at least one), the last taking the rest; version 2 has one chunk up to L bytes, else
// C / L full chunks and one more with the rest, which may be empty.
std::vector<std::size_t> chunkSizes(int version, std::size_t compressed);

// [n, b0 + 256·b1 + 65536·b2, ...]: n / 3 + 1 groups, the last padded with zeros.
std::vector<long long> encodeChunk(const unsigned char* bytes, std::size_t n);
// Checks the array against the expected chunk size and writes its n bytes; false when it is damaged.
bool decodeChunk(const std::vector<long long>& chunk, std::size_t expected, unsigned char* out);

bool compressBytes(const std::vector<char>& data, std::vector<unsigned char>& out);

// The layout stored for data (compressed at zlib's default level). Throws std::length_error when the data
// is too large for the stored sizes.
Layout encode(const std::vector<char>& data);
// The data of a stored layout; false with a reason when a size, a chunk or the zlib stream is damaged.
bool decode(const Layout& layout, std::vector<char>& out, std::string& error);

} // namespace storage
