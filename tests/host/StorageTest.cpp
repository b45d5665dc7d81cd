/*
 * Tests how storage::encode turns model data into a zlib stream cut into chunks of integers and
 * how decode turns it back, with the compression helpers beneath them, the registration of tools
 * and the parsing of host versions. Damage and false size claims are made on copies of a good
 * layout, and decode has to answer false with an error text. The tests share no state, so their
 * order does not matter.
 */
#include "../base/MemoryLimit.h"
#include "host/ModelStorage.h"
#include "host/SketchUpExtension.h"
#include "host/SketchUpTool.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::vector<char> bytes(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
}

// The stored layout of a small payload, byte for byte.
TEST(ModelStorage, SmallPayloadLayout) {
    // The 43 bytes of the stream become its length and then 15 groups of three bytes, low byte
    // first. The first group is 120 + 256 * 156 + 65536 * 243 = 15965304, whose bytes 0x78 0x9C
    // are the zlib header; the last holds the one byte left over. A zlib that compresses
    // differently would change these numbers.
    storage::Layout layout = storage::encode(bytes("Limnex keeps its layers in the model."));
    EXPECT_EQ(2, layout.version);
    EXPECT_EQ(37, layout.bufferSize);
    EXPECT_EQ(43, layout.compressedSize);
    ASSERT_EQ(1u, layout.chunks.size());
    std::vector<long long> expected = {43,      15965304, 13487305, 5287243,  5066440, 5646381,
                                       2698440, 4835414,  2968748,  15938050, 3295764, 7476562,
                                       5395443, 62579,    905476,   125};
    EXPECT_EQ(expected, layout.chunks[0]);
}

TEST(ModelStorage, CompressBitsRoundTripAndFailures) {
    const std::string text(5000, 'L');
    // The odd starting values show that the call writes both results, the pointer as well as the
    // size.
    char* compressed = reinterpret_cast<char*>(1);
    unsigned long size = 99;
    ASSERT_TRUE(compressBits(text.data(), text.size(), &compressed, size));
    std::unique_ptr<char[]> owned(compressed);
    ASSERT_NE(nullptr, compressed);
    EXPECT_LT(size, text.size());
    EXPECT_LE(size, compressBound(uLong(text.size())));

    std::string out(text.size(), '\0');
    // The size goes in as the room in the buffer and comes back as the number of bytes written, so
    // it is set anew before each call.
    unsigned long produced = out.size();
    EXPECT_TRUE(uncompressBits(compressed, size, &out[0], produced));
    EXPECT_EQ(text.size(), produced);
    EXPECT_EQ(text, out);

    // Too little room, or a damaged stream, is a failure, not a short success.
    produced = 100;
    EXPECT_FALSE(uncompressBits(compressed, size, &out[0], produced));
    // The length and the room are right here, so the content alone has to give the damage away.
    compressed[size / 2] = char(compressed[size / 2] ^ 0x55);
    produced = out.size();
    EXPECT_FALSE(uncompressBits(compressed, size, &out[0], produced));

    // No data: no buffer.
    char* none = reinterpret_cast<char*>(1);
    EXPECT_TRUE(compressBits(text.data(), 0, &none, size));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0u, size);
    produced = 0;
    EXPECT_TRUE(uncompressBits(nullptr, 0, nullptr, produced));
}

// Version 2 cuts full chunks and puts the rest in a last one, which may be empty: two full chunks'
// worth gives L, L, 0, though exactly one gives just L. Version 1 adds the remainder to the last
// full chunk, so 2.5 L gives L and 1.5 L.
TEST(ModelStorage, ChunkSizesByVersion) {
    const std::size_t L = storage::kChunkBytes;
    struct Case {
        int version;
        std::size_t compressed;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {2, 43, {43}},
        {2, L, {L}},
        {2, L + 1, {L, 1}},
        {2, 2 * L, {L, L, 0}},
        {1, 43, {43}},
        {1, L, {L}},
        {1, 2 * L + L / 2, {L, L + L / 2}},
        {1, 2 * L, {L, L}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sizes, storage::chunkSizes(c.version, c.compressed)) << c.version << " " << c.compressed;
}

// A chunk is its byte count followed by count / 3 + 1 groups, so a count that divides by three
// ends in a zero group. A full chunk makes 3333335 entries: the count and 3333334 groups.
TEST(ModelStorage, ChunkEncoding) {
    const unsigned char b[] = {1, 2, 3, 4};
    EXPECT_EQ((std::vector<long long>{3, 1 + 256 * 2 + 65536 * 3, 0}), storage::encodeChunk(b, 3));
    EXPECT_EQ((std::vector<long long>{4, 1 + 256 * 2 + 65536 * 3, 4}), storage::encodeChunk(b, 4));
    EXPECT_EQ((std::vector<long long>{0, 0}), storage::encodeChunk(b, 0));
    std::vector<unsigned char> full(storage::kChunkBytes, 7);
    EXPECT_EQ(3333335u, storage::encodeChunk(full.data(), full.size()).size());
}

TEST(ModelStorage, RoundTripOverSeveralChunks) {
    // Incompressible bytes, so that the stream needs more than one chunk.
    std::vector<char> data(storage::kChunkBytes + 4000);
    // The fixed seed gives the same bytes on every run. The top byte is taken because the low bits
    // of such a generator repeat after short periods, which deflate could exploit.
    unsigned state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    storage::Layout layout = storage::encode(data);
    ASSERT_EQ(2u, layout.chunks.size());
    std::vector<char> out;
    std::string error;
    ASSERT_TRUE(storage::decode(layout, out, error)) << error;
    EXPECT_EQ(data, out);
}

// A hand-made layout of the older version: one chunk holding the whole stream.
TEST(ModelStorage, ReadsTheOlderVersion) {
    std::vector<char> data = bytes("an older model");
    std::vector<unsigned char> compressed;
    ASSERT_TRUE(storage::compressBytes(data, compressed));
    // Filled by hand because encode makes version 2. The stream is far shorter than a full chunk,
    // so version 1 expects a single chunk.
    storage::Layout layout;
    layout.version = 1;
    layout.bufferSize = long(data.size());
    layout.compressedSize = long(compressed.size());
    layout.chunks.push_back(storage::encodeChunk(compressed.data(), compressed.size()));
    std::vector<char> out;
    std::string error;
    ASSERT_TRUE(storage::decode(layout, out, error)) << error;
    EXPECT_EQ(data, out);
}

TEST(ModelStorage, DamagedLayoutsAreRefusedAndLeaveTheOutput) {
    const storage::Layout good = storage::encode(bytes("Limnex keeps its layers in the model."));
    // 1 << 24 is one more than three bytes can hold, while the 0x5a5a5a flip stays within that
    // range, so there the counts and groups look right and decompression has to refuse. The sizes
    // off by one claim 38 or 36 bytes where the stream holds 37.
    struct Case {
        const char* name;
        void (*damage)(storage::Layout&);
    } cases[] = {
        {"missing chunk", [](storage::Layout& l) { l.chunks.clear(); }},
        {"buffer size too large", [](storage::Layout& l) { l.bufferSize += 1; }},
        {"buffer size too small", [](storage::Layout& l) { l.bufferSize -= 1; }},
        {"buffer size zero", [](storage::Layout& l) { l.bufferSize = 0; }},
        {"buffer size negative", [](storage::Layout& l) { l.bufferSize = -5; }},
        {"buffer size huge", [](storage::Layout& l) { l.bufferSize = 1LL << 40; }},
        {"compressed size larger", [](storage::Layout& l) { l.compressedSize += 3; }},
        {"compressed size smaller", [](storage::Layout& l) { l.compressedSize -= 3; }},
        {"chunk count wrong", [](storage::Layout& l) { l.chunks[0][0] += 1; }},
        {"chunk short", [](storage::Layout& l) { l.chunks[0].pop_back(); }},
        {"group out of range", [](storage::Layout& l) { l.chunks[0][2] = 1 << 24; }},
        {"group negative", [](storage::Layout& l) { l.chunks[0][2] = -1; }},
        {"bad zlib", [](storage::Layout& l) { l.chunks[0][5] ^= 0x5a5a5a; }},
    };
    for (const Case& c : cases) {
        storage::Layout layout = good;
        c.damage(layout);
        std::vector<char> out = bytes("kept");
        std::string error;
        EXPECT_FALSE(storage::decode(layout, out, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(bytes("kept"), out) << c.name;
    }
}

// A few stored bytes that claim a gigabyte are refused before anything that size is made.
TEST(ModelStorage, ClaimedSizesAreBoundedByTheStoredBytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    const storage::Layout good = storage::encode(std::vector<char>(3000, 'x'));
    struct Case {
        const char* name;
        void (*claim)(storage::Layout&);
    } cases[] = {
        {"data size", [](storage::Layout& l) { l.bufferSize = 1LL << 30; }},
        {"compressed size over many small chunks",
         [](storage::Layout& l) {
             l.compressedSize = 1LL << 30;
             // The copies bring the number of chunks to the 108 that a gigabyte needs, so the
             // count agrees with the claim and only the few bytes in each chunk contradict it.
             l.chunks.resize(storage::chunkSizes(2, std::size_t(1) << 30).size(), l.chunks[0]);
         }},
        {"both",
         [](storage::Layout& l) {
             l.bufferSize = l.compressedSize = 1LL << 30;
             l.chunks.resize(storage::chunkSizes(2, std::size_t(1) << 30).size(), l.chunks[0]);
         }},
    };
    for (const Case& c : cases) {
        storage::Layout layout = good;
        c.claim(layout);
        // The limit is a quarter of the claimed gigabyte, so decode cannot allocate the claimed
        // size and still refuse in an orderly way, with false and an error text.
        EXPECT_EQ(0, underMemoryLimit(std::size_t(256) << 20,
                                      [&] {
                                          std::vector<char> out;
                                          std::string error;
                                          return !storage::decode(layout, out, error) && !error.empty();
                                      }))
            << c.name;
    }
    // The most that deflate can expand is still read.
    const std::vector<char> zeros(std::size_t(64) << 20, '\0');
    const storage::Layout dense = storage::encode(zeros);
    // Deflate reaches about 1032 to 1 at best, so a bound on the claimed size must let ratios
    // above 1000 through, or long runs of zeros would be refused.
    EXPECT_GT(dense.bufferSize / dense.compressedSize, 1000);
    std::vector<char> out;
    std::string error;
    ASSERT_TRUE(storage::decode(dense, out, error)) << error;
    EXPECT_EQ(zeros, out);
}

// A tool whose name is taken is refused and stays its caller's.
TEST(ToolRegistry, ARejectedToolStaysWithItsCaller) {
    struct Tool : SketchUpTool {
        explicit Tool(bool* gone) : SketchUpTool("Same"), m_gone(gone) {}
        ~Tool() override { *m_gone = true; }
        SketchUpToolInstance* create_instance(SketchUpExtensionModel*) override { return nullptr; }
        bool* m_gone;
    };
    struct Bare : SketchUpExtension {
        SketchUpExtensionModel* create_model() override { return nullptr; }
    };
    bool firstGone = false, secondGone = false;
    {
        Bare extension;
        extension.register_tool(new Tool(&firstGone));
        // The unique pointer still owns the second tool after the refusal; had the registry
        // deleted or kept it, it would be destroyed twice. The first tool was handed over and goes
        // with the extension.
        std::unique_ptr<Tool> second(new Tool(&secondGone));
        EXPECT_THROW(extension.register_tool(second.get()), std::runtime_error);
        EXPECT_FALSE(secondGone);
        EXPECT_EQ("Same", second->name());
    }
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
}

// Dots and spaces both separate, a missing or unreadable number counts as 0, and what follows the
// third is ignored. The array starts without values, so parseVersion has to set all three even for
// an empty text.
TEST(HostVersion, ParsesThreeNumbers) {
    struct Case {
        const char* text;
        int major, minor, build;
    } cases[] = {
        {"21.0.391", 21, 0, 391}, {"19.0.685", 19, 0, 685}, {"16.1", 16, 1, 0}, {"", 0, 0, 0},
        {"17 2 3 9", 17, 2, 3},   {"x.5.6", 0, 5, 6},
    };
    for (const Case& c : cases) {
        int v[3];
        SketchUpExtension::parseVersion(c.text, v);
        EXPECT_EQ(c.major, v[0]) << c.text;
        EXPECT_EQ(c.minor, v[1]) << c.text;
        EXPECT_EQ(c.build, v[2]) << c.text;
    }
}

} // namespace
