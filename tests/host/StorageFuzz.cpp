// Stored model data comes from model files: decode must refuse anything damaged without crashing.
#include "host/ModelStorage.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    storage::Layout layout;
    size_t at = 0;
    auto next = [&](long long& out) {
        int32_t v = 0;
        if (at + 4 > size) return false;
        std::memcpy(&v, data + at, 4);
        at += 4;
        out = v;
        return true;
    };
    long long version = 0;
    if (!next(version) || !next(layout.bufferSize) || !next(layout.compressedSize)) return 0;
    layout.version = int(version & 3);
    // The sizes are taken as they come, up to the gigabyte a model may claim: the decoder must bound what
    // it makes by the chunks it was given. A gigabyte in full chunks takes 108 of them.
    long long count = 0;
    while (next(count) && layout.chunks.size() < 128) {
        std::vector<long long> chunk;
        long long value = 0;
        for (long long i = 0; i < (count & 0xFFF) && next(value); ++i)
            chunk.push_back(value);
        layout.chunks.push_back(chunk);
    }
    std::vector<char> out;
    std::string error;
    storage::decode(layout, out, error);
    return 0;
}
