/*
 * Pins the byte layout of the parameter map codec and the way it fails. A stream holds a 4-byte
 * little-endian entry count and then, for each entry, the key length, the key, a 4-byte type id
 * and the value. The tests build such bytes by hand with bytes() and key() or obtain them from
 * encode(), and compare them with what iface::write and iface::read do. The fault tests feed cut,
 * oversized or unknown data and expect an exception, while the last few cover interned strings,
 * type ids and aligned memory.
 */
#include "params/AnyMapIO.h"
#include "params/AnyCompare.h"

#include "CodecValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using kt::parameter_map_t;

// Takes int so that values such as 0xFF can stand in a braced list, where narrowing them to a
// signed char would not compile.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

std::string encode(const parameter_map_t& m) {
    std::ostringstream out;
    iface::write(out, m);
    return out.str();
}

// Works on its own copy of the map. A test about what a failed read leaves in the caller's map has
// to call iface::read directly.
parameter_map_t decode(const std::string& data, parameter_map_t into = parameter_map_t()) {
    std::istringstream in(data);
    iface::read(in, into);
    return into;
}

// any_compare is used as an ordering here: two values count as equal when neither comes before the
// other.
bool same(const boost::any& a, const boost::any& b) {
    return !iface::any_compare(a, b) && !iface::any_compare(b, a);
}

// Only the lowest length byte is filled in, so the key must be shorter than 256 characters.
std::string key(const std::string& k) {
    return bytes({static_cast<int>(k.size()), 0, 0, 0}) + k;
}

TEST(Codec, PinnedExamples) {
    struct Case {
        const char* name;
        parameter_map_t map;
        std::string expected;
    };
    // The ids are written out as numbers on purpose, so a renumbered type fails here even if
    // writer and reader still agree. The any_vector row shows the nesting: id 0x2E, count 2, then
    // id 3 with the int 1, then id 1 with length 1 and "a". The key_order row shows that entries
    // come out sorted by byte value, "B" before "a" before "ab", whatever the order of insertion.
    const Case cases[] = {
        {"empty", {}, bytes({0, 0, 0, 0})},
        {"float_and_bool",
         {{"opacity", 0.5f}, {"visible", true}},
         bytes({2, 0, 0, 0}) + key("opacity") + bytes({4, 0, 0, 0, 0, 0, 0, 0x3F}) + key("visible") +
             bytes({2, 0, 0, 0, 1, 0, 0, 0})},
        {"string",
         {{"name", std::string("Blur")}},
         bytes({1, 0, 0, 0}) + key("name") + bytes({1, 0, 0, 0, 4, 0, 0, 0}) + "Blur"},
        {"any_vector",
         {{"v", std::vector<boost::any>{1, std::string("a")}}},
         bytes({1, 0, 0, 0}) + key("v") +
             bytes({0x2E, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a'})},
        {"empty_nested_map",
         {{"m", parameter_map_t()}},
         bytes({1, 0, 0, 0}) + key("m") + bytes({0x28, 0, 0, 0, 0, 0, 0, 0})},
        {"byte_vector",
         {{"b", iface::byte_vector_t{1, 2, 3}}},
         bytes({1, 0, 0, 0}) + key("b") + bytes({0x2D, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3})},
        {"key_order",
         {{"ab", 1}, {"a", 2}, {"B", 3}},
         bytes({3, 0, 0, 0}) + key("B") + bytes({3, 0, 0, 0, 3, 0, 0, 0}) + key("a") +
             bytes({3, 0, 0, 0, 2, 0, 0, 0}) + key("ab") + bytes({3, 0, 0, 0, 1, 0, 0, 0})},
        {"empty_key", {{"", 7LL}}, bytes({1, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        const std::string data = encode(c.map);
        EXPECT_EQ(data, c.expected) << c.name;
        EXPECT_TRUE(same(decode(data), c.map)) << c.name;
    }
    // 4 bytes of count, then 19 for each entry: 4 for the key length, 7 for the key, 4 for the id
    // and 4 for the value.
    EXPECT_EQ(encode({{"opacity", 0.5f}, {"visible", true}}).size(), 42u);
}

TEST(Codec, SimdVectorsWriteThreeLanes) {
    math::vec<float, 3, math::use_simd> v;
    // The fourth lane is padding, and 99 makes it visible if it reaches the stream or survives the
    // round trip.
    v[0] = 1, v[1] = 2, v[2] = 3, v[3] = 99;
    math::AffineSpace3fa affine;
    const std::string head = bytes({1, 0, 0, 0}) + key("v");
    // After the 4-byte id come three floats, 12 bytes; the affine space below has four such
    // vectors, 48 bytes.
    EXPECT_EQ(encode({{"v", v}}).size(), head.size() + 4 + 12);
    EXPECT_EQ(encode({{"v", affine}}).size(), head.size() + 4 + 48);
    const auto back = boost::any_cast<math::vec<float, 3, math::use_simd>>(decode(encode({{"v", v}}))["v"]);
    EXPECT_EQ(back[2], 3.f);
    // The reader fills the padding lane with a copy of the third component, so it is 3 and not the
    // 99 that was set.
    EXPECT_EQ(back[3], 3.f);
}

// Compares with a stored file as well as with itself, because a change made to writer and reader
// alike would pass a pure round trip and still make existing data unreadable. A new stream type
// therefore needs a new fixture and a new count here.
TEST(Codec, EveryStreamTypeRoundTripsAndMatchesFixture) {
    const parameter_map_t all = codec_values::everyStreamType();
    ASSERT_EQ(all.size(), 37u);
    const std::string data = encode(all);
    std::ifstream fixture(LIMNEX_TEST_DATA "/every_type.bin", std::ios::binary);
    ASSERT_TRUE(fixture) << "missing fixture";
    const std::string pinned((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data, pinned);

    const parameter_map_t back = decode(pinned);
    // A fatal check, since the loop below looks up each key with at(), which throws if one is
    // missing.
    ASSERT_EQ(back.size(), all.size());
    for (const auto& entry : all) {
        EXPECT_EQ(back.at(entry.first).type(), entry.second.type()) << entry.first;
        EXPECT_TRUE(same(back.at(entry.first), entry.second)) << entry.first;
    }
    // Writing the decoded map again must give the same bytes, which also catches a loss that the
    // comparison of values does not notice.
    EXPECT_EQ(encode(back), pinned);
}

TEST(Codec, ReadMergesIntoExistingMap) {
    const std::string data = encode({{"a", 1}, {"b", std::string("x")}});
    // The entry "a" is replaced even though its type changes from string to int, "b" is added and
    // "keep" stays, which makes three.
    const parameter_map_t merged = decode(data, {{"a", std::string("old")}, {"keep", 2.f}});
    EXPECT_EQ(boost::any_cast<int>(merged.at("a")), 1);
    EXPECT_EQ(boost::any_cast<float>(merged.at("keep")), 2.f);
    EXPECT_EQ(merged.size(), 3u);
}

// The count in the stream is a number of entries, not of distinct keys: it says 2 here, yet the
// map ends up with one.
TEST(Codec, DuplicateKeyKeepsLaterValue) {
    const std::string data = bytes({2, 0, 0, 0}) + key("k") + bytes({3, 0, 0, 0, 1, 0, 0, 0}) + key("k") +
                             bytes({3, 0, 0, 0, 2, 0, 0, 0});
    const parameter_map_t m = decode(data);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(boost::any_cast<int>(m.at("k")), 2);
}

TEST(Codec, BoolPayloadNonZeroIsTrue) {
    const std::string data = bytes({1, 0, 0, 0}) + key("f") + bytes({2, 0, 0, 0, 2, 0, 0, 0});
    const parameter_map_t m = decode(data);
    EXPECT_TRUE(boost::any_cast<bool>(m.at("f")));
    // The last four bytes are the payload: the 2 that was read is written back as 1, so such input
    // does not survive byte for byte.
    EXPECT_EQ(encode(m).substr(data.size() - 4), bytes({1, 0, 0, 0}));
}

TEST(Codec, UnwritableTypesNameTheType) {
    struct Case {
        boost::any value;
        const char* message;
    };
    // The prefix appears twice because the text of the inner exception becomes part of the outer
    // one, which adds the key. A long is refused although long long has an id. The expected names
    // are demangled ones in the spelling of libstdc++, so another standard library would need
    // other texts.
    const Case cases[] = {
        {boost::any(5L),
         "unknown type in the any_map: unknown type in the any_map: long - while writing map key: k"},
        {boost::any(std::wstring(L"w")),
         "unknown type in the any_map: unknown type in the any_map: std::__cxx11::basic_string<wchar_t, "
         "std::char_traits<wchar_t>, std::allocator<wchar_t> > - while writing map key: k"},
        {boost::any(kt::math::vec4<float>()), "unknown type in the any_map: unknown type in the any_map: "
                                              "kt::math::vec4<float> - while writing map key: k"},
        {boost::any(),
         "unknown type in the any_map: unknown type in the any_map: void - while writing map key: k"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        try {
            iface::write(out, parameter_map_t{{"k", c.value}});
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const iface::unknown_type& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The count and the failing entry's key were written; nothing of the value.
        EXPECT_EQ(out.str(), bytes({1, 0, 0, 0}) + key("k"));
    }
}

// Each map level wraps the exception once more: one prefix from the value itself plus one for each
// of the two levels gives three, and the keys follow from the inside out.
TEST(Codec, NestedFailureNamesInnerKeyFirst) {
    parameter_map_t m{{"outer", parameter_map_t{{"inner", boost::any()}}}};
    std::ostringstream out;
    try {
        iface::write(out, m);
        FAIL();
    } catch (const iface::unknown_type& e) {
        EXPECT_STREQ(e.what(),
                     "unknown type in the any_map: unknown type in the any_map: unknown type in the "
                     "any_map: void - while writing map key: inner - while writing map key: outer");
    }
}

TEST(Codec, UnknownTypeIdsAreRefusedWithKey) {
    struct Case {
        std::string id;
        const char* message;
    };
    for (const Case& c : {Case{bytes({30, 0, 0, 0}), "type_id<30>"}, Case{bytes({0, 0, 0, 0}), "type_id<0>"},
                          Case{bytes({48, 0, 0, 0}), "type_id<48>"},
                          Case{bytes({0xFF, 0xFF, 0xFF, 0xFF}), "type_id<4294967295>"}}) {
        // Four more bytes follow the id, so the data does not end there and the refusal has to
        // come from the id.
        const std::string data = bytes({1, 0, 0, 0}) + key("k") + c.id + bytes({0, 0, 0, 0});
        parameter_map_t target{{"x", 1}};
        try {
            target = decode(data, target);
            FAIL() << c.message;
        } catch (const iface::stream_error&) {
            FAIL() << "a known id layout, not a short stream: " << c.message;
        } catch (const iface::unknown_type& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("unknown type in the any_map: unknown type in the any_map: ") + c.message +
                          " - while reading map key: k");
        }
        EXPECT_EQ(target.size(), 1u);
    }
}

// The type has an id, so the failure comes later than for an unwritable type: the id 0x2F is
// already in the stream when the value is refused. The message names no key.
TEST(Codec, InterfacePointerCannotGoToAStream) {
    std::ostringstream out;
    try {
        iface::write(out, parameter_map_t{{"p", iface::iptr<iface::i_unknown_t>()}});
        FAIL();
    } catch (const iface::unknown_type&) {
        FAIL() << "not an unknown_type";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "i_unknown serialization not possible with this type of stream");
    }
    EXPECT_EQ(out.str(), bytes({1, 0, 0, 0}) + key("p") + bytes({0x2F, 0, 0, 0}));
}

TEST(Codec, UniqueStringStopsAtNul) {
    // The stated length of 3 is read in full, but the text ends at the zero byte; writing it again
    // gives length 1.
    const std::string data = bytes({1, 0, 0, 0}) + key("u") + bytes({42, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'});
    const parameter_map_t m = decode(data);
    EXPECT_EQ(boost::any_cast<iface::ustring>(m.at("u")), iface::ustring("a"));
    EXPECT_EQ(encode(m), bytes({1, 0, 0, 0}) + key("u") + bytes({42, 0, 0, 0, 1, 0, 0, 0, 'a'}));
}

// Every proper prefix of a valid encoding is refused, and the target keeps exactly what it held.
TEST(CodecFaults, EveryTruncationFailsAndLeavesTargetUnchanged) {
    const std::string data = encode(codec_values::everyStreamType());
    for (size_t n = 0; n < data.size(); ++n) {
        const parameter_map_t before{{"t01", 5}, {"other", 1.f}};
        parameter_map_t target = before;
        // Reads straight into the target, as a reader that stored entries while parsing would
        // leave some behind after a late cut. The lengths start at 0, where even the count is
        // missing.
        std::istringstream in(data.substr(0, n));
        EXPECT_THROW(iface::read(in, target), iface::unknown_type) << n;
        // The size comes first and is fatal, because operator[] on the next line would insert a
        // missing key.
        ASSERT_EQ(target.size(), 2u) << n;
        EXPECT_EQ(boost::any_cast<int>(target["t01"]), 5) << n;
    }
}

TEST(CodecFaults, HugeCountsFailWithoutAllocating) {
    // Each row claims far more data than follows, up to 4294967295 elements, and the last one has
    // an 8-byte length. The reader must notice this before reserving memory; an allocation failure
    // would be a different exception and fail the test.
    const std::string cases[] = {
        bytes({0xFF, 0xFF, 0xFF, 0xFF}),                                              // entries
        bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'k'}),                             // key length
        bytes({1, 0, 0, 0}) + key("k") + bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), // string length
        bytes({1, 0, 0, 0}) + key("k") + bytes({41, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        bytes({1, 0, 0, 0}) + key("k") + bytes({46, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        bytes({1, 0, 0, 0}) + key("k") + bytes({45, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
    };
    for (const std::string& data : cases) {
        parameter_map_t target;
        EXPECT_THROW(decode(data, target), iface::stream_error);
    }
}

// A stream that cannot seek still reads correctly and still refuses data that ends early.
TEST(CodecFaults, UnseekableStream) {
    // Has no buffer and no seek functions, so the reader cannot ask how much data is left.
    // underflow() shows the next character without consuming it and uflow() consumes it;
    // to_int_type keeps a 0xFF byte apart from end of file.
    struct OneWay : std::streambuf {
        std::string data;
        size_t pos = 0;
        explicit OneWay(std::string d) : data(std::move(d)) {}
        int_type underflow() override {
            return pos < data.size() ? traits_type::to_int_type(data[pos]) : traits_type::eof();
        }
        int_type uflow() override {
            return pos < data.size() ? traits_type::to_int_type(data[pos++]) : traits_type::eof();
        }
    };
    const std::string data = encode(codec_values::everyStreamType());
    OneWay whole(data);
    std::istream in(&whole);
    parameter_map_t m;
    iface::read(in, m);
    EXPECT_EQ(m.size(), 37u);
    OneWay cut(data.substr(0, data.size() / 2));
    std::istream cutIn(&cut);
    parameter_map_t n;
    EXPECT_THROW(iface::read(cutIn, n), iface::stream_error);
    EXPECT_TRUE(n.empty());
}

TEST(CodecFaults, DeepNestingIsRefused) {
    std::string data;
    const int depth = iface::kMaxNesting + 1;
    // Each round adds a map with one entry "m" that is itself a map: count, key and id, 13 bytes.
    // The zero count after the loop closes the innermost one.
    for (int i = 0; i < depth; ++i)
        data += bytes({1, 0, 0, 0}) + key("m") + bytes({40, 0, 0, 0});
    data += bytes({0, 0, 0, 0});
    parameter_map_t target;
    EXPECT_THROW(decode(data, target), iface::stream_error);
    // One level less is fine.
    const std::string ok = data.substr(26);
    EXPECT_NO_THROW(decode(ok));
}

TEST(CodecFaults, WriterReportsFailedStream) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_THROW(iface::write(out, parameter_map_t{{"a", 1}}), iface::stream_error);
    // A device that fills up after 100 bytes, in the middle of the map.
    struct Full : std::streambuf {
        size_t room = 100;
        // Taking fewer characters than offered makes the ostream set badbit, which the writer has
        // to turn into an exception. overflow() counts against the same room, so writing single
        // characters fails at the same point.
        std::streamsize xsputn(const char*, std::streamsize n) override {
            const std::streamsize taken = std::min<std::streamsize>(n, static_cast<std::streamsize>(room));
            room -= static_cast<size_t>(taken);
            return taken;
        }
        int_type overflow(int_type c) override { return room ? (--room, c) : traits_type::eof(); }
    } device;
    std::ostream full(&device);
    EXPECT_THROW(iface::write(full, codec_values::everyStreamType()), iface::stream_error);
}

TEST(UniqueString, InternedByText) {
    const iface::ustring a("same"), b(std::string("same")), c("other");
    // Equal texts share one stored copy, so the pointers themselves are compared here, not the
    // characters.
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_NE(a, c);
    // Only asks that exactly one of the two comes first, not which one, so the order need not be
    // alphabetical.
    EXPECT_TRUE((a < c) != (c < a));
    EXPECT_STREQ(iface::ustring().c_str(), "");
    EXPECT_EQ(iface::ustring(std::string("x\0y", 3)), iface::ustring("x"));
    EXPECT_EQ(iface::detail::type_to_ustring(typeid(int)), iface::detail::type_to_ustring(typeid(int)));
}

TEST(TypeIds, Table) {
    EXPECT_EQ(iface::detail::get_type_id(std::string()), 1);
    EXPECT_EQ(iface::detail::get_type_id(3LL), 31);
    // A null pointer is enough, since the id depends on the held type and not on the value.
    EXPECT_EQ(iface::detail::get_type_id(iface::iptr<iface::i_unknown_t>()), 47);
    EXPECT_THROW(iface::detail::get_type_id(boost::any()), iface::unknown_type);
}

// The four bytes before the block hold a distance. It has to leave room for those four bytes and
// adds 1 to 64 more to reach the next multiple of 64, hence 5 to 68. The sizes run from 1 to 442,
// so most are no multiple of the alignment.
TEST(AlignedAlloc, AlignsAndRecordsOffset) {
    for (int i = 0; i < 64; ++i) {
        void* p = sys::alignedMalloc(static_cast<unsigned long>(i * 7 + 1), 64);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        int32_t distance;
        std::memcpy(&distance, static_cast<char*>(p) - 4, 4);
        EXPECT_GE(distance, 5);
        EXPECT_LE(distance, 68);
        sys::alignedFree(p);
    }
    // The largest unsigned long leaves no room for the extra bytes: adding them would wrap around
    // to a tiny size, so the call has to throw.
    EXPECT_THROW(sys::alignedMalloc(static_cast<unsigned long>(-1), 64), std::runtime_error);
}

} // namespace
