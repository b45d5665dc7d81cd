/*
 * Converts a byte buffer to the stored layout and back. Going out, the data is deflated as one
 * stream, the stream is cut into chunks, and each chunk is packed into integers. Coming back, the
 * chunk sizes are not read but worked out again from the claimed compressed size, so both
 * directions depend on the same cutting and packing rules. Writing reports failure by exception,
 * reading by a false result and a reason.
 */
#include "host/ModelStorage.h"

#include <zlib.h>

#include <memory>
#include <new>
#include <stdexcept>

bool compressBits(const char* data, unsigned long size, char** out, unsigned long& compressedSize) {
    *out = nullptr;
    compressedSize = 0;
    if (size == 0) return true;
    // Goes in as the room in the buffer, here zlib's worst case, and comes back as the bytes
    // really written.
    uLongf length = compressBound(uLong(size));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[length]);
    if (!buffer || compress(reinterpret_cast<Bytef*>(buffer.get()), &length,
                            reinterpret_cast<const Bytef*>(data), uLong(size)) != Z_OK)
        return false;
    *out = buffer.release();
    compressedSize = length;
    return true;
}

bool uncompressBits(const char* data, unsigned long size, char* out, unsigned long& uncompressedSize) {
    // With no room asked for, the stream is not looked at and the call succeeds.
    if (uncompressedSize == 0) return true;
    uLongf length = uncompressedSize;
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(out), &length, reinterpret_cast<const Bytef*>(data), uLong(size));
    // Written back on failure too, so a caller must test the result as well as the length.
    uncompressedSize = length;
    return rc == Z_OK;
}

namespace storage {

std::vector<std::size_t> chunkSizes(int version, std::size_t compressed) {
    std::vector<std::size_t> sizes;
    if (version == 1) {
        // The remainder joins the last chunk: 25,000,000 bytes give 10,000,000 and 15,000,000.
        // Below one full chunk the count is raised to 1, and that chunk takes everything.
        std::size_t count = compressed / kChunkBytes;
        if (count == 0) count = 1;
        for (std::size_t i = 0; i + 1 < count; ++i)
            sizes.push_back(kChunkBytes);
        sizes.push_back(compressed - (count - 1) * kChunkBytes);
        return sizes;
    }
    if (compressed <= kChunkBytes) return {compressed};
    // The remainder gets its own chunk: 25,000,000 bytes give 10, 10 and 5 million, while
    // 20,000,000 give 10 and 10 million and an empty third. Exactly 10,000,000 has already
    // returned as a single chunk.
    std::size_t full = compressed / kChunkBytes;
    sizes.assign(full, kChunkBytes);
    sizes.push_back(compressed - full * kChunkBytes);
    return sizes;
}

std::vector<long long> encodeChunk(const unsigned char* bytes, std::size_t n) {
    std::vector<long long> chunk;
    chunk.reserve(n / 3 + 2);
    chunk.push_back(static_cast<long long>(n));
    // The bound is inclusive, so a multiple of three ends in a zero group: bytes 1, 2, 3 become
    // [3, 197121, 0], and 1, 2, 3, 4 become [4, 197121, 4].
    for (std::size_t j = 0; j <= n / 3; ++j) {
        long long group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            std::size_t i = 3 * j + k;
            if (i < n) group |= static_cast<long long>(bytes[i]) << (8 * k);
        }
        chunk.push_back(group);
    }
    return chunk;
}

bool decodeChunk(const std::vector<long long>& chunk, std::size_t expected, unsigned char* out) {
    // Tested first, since it also guarantees that chunk[0] exists.
    if (chunk.size() != expected / 3 + 2) return false;
    if (chunk[0] != static_cast<long long>(expected)) return false;
    for (std::size_t j = 1; j < chunk.size(); ++j) {
        long long group = chunk[j];
        if (group < 0 || group > 0xFFFFFF) return false;
        for (std::size_t k = 0; k < 3; ++k) {
            std::size_t i = 3 * (j - 1) + k;
            // Padding positions are skipped, so out needs room for just the expected bytes.
            if (i < expected) out[i] = static_cast<unsigned char>(group >> (8 * k));
        }
    }
    return true;
}

bool compressBytes(const std::vector<char>& data, std::vector<unsigned char>& out) {
    char* compressed = nullptr;
    unsigned long size = 0;
    if (!compressBits(data.data(), data.size(), &compressed, size)) return false;
    std::unique_ptr<char[]> owned(compressed);
    out.assign(owned.get(), owned.get() + size);
    return true;
}

Layout encode(const std::vector<char>& data) {
    if (data.size() > kMaxStoredBytes) throw std::length_error("model data too large to store");
    std::vector<unsigned char> compressed;
    if (!compressBytes(data, compressed)) throw std::runtime_error("compression failed");
    Layout layout;
    layout.bufferSize = static_cast<long long>(data.size());
    layout.compressedSize = static_cast<long long>(compressed.size());
    std::size_t offset = 0;
    // An empty last chunk is stored as well, as [0, 0]; decode counts on finding it.
    for (std::size_t size : chunkSizes(kFormatVersion, compressed.size())) {
        layout.chunks.push_back(encodeChunk(compressed.data() + offset, size));
        offset += size;
    }
    return layout;
}

bool decode(const Layout& layout, std::vector<char>& out, std::string& error) {
    // Refusing zero here also keeps uncompressBits from taking its early success for an empty
    // output.
    if (layout.bufferSize <= 0 || static_cast<unsigned long long>(layout.bufferSize) > kMaxStoredBytes) {
        error = "the stored data size is out of range";
        return false;
    }
    if (layout.compressedSize <= 0 ||
        static_cast<unsigned long long>(layout.compressedSize) > kMaxStoredBytes) {
        error = "the stored compressed size is out of range";
        return false;
    }
    const std::size_t compressedSize = static_cast<std::size_t>(layout.compressedSize);
    const std::size_t bufferSize = static_cast<std::size_t>(layout.bufferSize);
    // No zlib stream expands further, so a larger claim is damage, refused before its buffer is made.
    if (bufferSize / kMaxInflateRatio > compressedSize) {
        error = "the stored data size exceeds what its compressed stream can hold";
        return false;
    }
    // The chunks are checked against the claimed size first, so that the compressed buffer is never
    // larger than the bytes the model really holds.
    std::vector<std::size_t> sizes = chunkSizes(layout.version == 1 ? 1 : 2, compressedSize);
    if (layout.chunks.size() < sizes.size()) {
        error = "a stored chunk is missing";
        return false;
    }
    // Compares lengths and counts only; the groups themselves are checked while unpacking.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::vector<long long>& chunk = layout.chunks[i];
        if (chunk.size() != sizes[i] / 3 + 2 || chunk[0] != static_cast<long long>(sizes[i])) {
            error = "stored chunk " + std::to_string(i) + " is damaged";
            return false;
        }
    }
    std::vector<unsigned char> compressed(compressedSize);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!decodeChunk(layout.chunks[i], sizes[i], compressed.data() + offset)) {
            error = "stored chunk " + std::to_string(i) + " is damaged";
            return false;
        }
        offset += sizes[i];
    }
    // Inflated once, straight into the buffer the caller keeps.
    std::vector<char> data(bufferSize);
    // Passed in as the room and returned as the length, which must match exactly: a stream that
    // ends short is refused too.
    unsigned long produced = data.size();
    if (!uncompressBits(reinterpret_cast<const char*>(compressed.data()), compressedSize, data.data(),
                        produced) ||
        produced != data.size()) {
        error = "the stored zlib stream is damaged";
        return false;
    }
    // The caller's vector changes only here, so a failed decode leaves its old contents.
    out.swap(data);
    return true;
}

} // namespace storage
