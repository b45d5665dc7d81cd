#include "params/AnyCompare.h"
#include "params/AnyMapIO.h"
#include "params/SysUtils.h"
#include "params/i_fwd.h"

#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

using iface::i_unknown_t;
using iface::iptr;
using kt::parameter_map_t;

// Counts references from 0 but never deletes itself, so it can be a local variable and a test can
// check that all references were given back.
struct Object : i_unknown_t {
    long refs = 0;
    // Decides whether the query for the serializable interface succeeds; the basic interface is
    // answered either way.
    bool serializable = true;
    bool query_interface(const iface::guid_t& iid, iptr<i_unknown_t>& out) override {
        if (iid == iface::iid_unknown || (serializable && iid == iface::iid_serializable)) {
            out = iptr<i_unknown_t>(this);
            return true;
        }
        return false;
    }
    void add_ref() override { iface::atomic_increment(refs); }
    void release() override { iface::atomic_decrement(refs); }
};

// Bytes in a string; objects in a list, written as a one-byte index into it.
struct Serializer : iface::i_serializer_t {
    std::string bytes;
    size_t pos = 0;
    // Holds counted pointers, so the objects stay referenced until this list is cleared.
    std::vector<iptr<i_unknown_t>> objects;
    bool query_interface(const iface::guid_t&, iptr<i_unknown_t>&) override { return false; }
    // Counting does nothing here: the serializer is a local variable and must not be ended by a
    // pointer that lets go of it.
    void add_ref() override {}
    void release() override {}
    bool write_bytes(const char* b, unsigned long n) override {
        bytes.append(b, n);
        return true;
    }
    void write_object(const iptr<i_unknown_t>& object) override {
        objects.push_back(object);
        // The index is taken after the push, so the first object is written as byte 0.
        bytes += static_cast<char>(objects.size() - 1);
    }
    bool read_bytes(char* b, unsigned long n) override {
        // A request for more than is left copies nothing and keeps the position, so there is no
        // partial read.
        if (n > bytes.size() - pos) return false;
        std::memcpy(b, bytes.data() + pos, n);
        pos += n;
        return true;
    }
    void read_object(iptr<i_unknown_t>& out) override {
        // Both lookups are checked: a missing byte or an index beyond the list throws
        // std::out_of_range.
        out = objects.at(static_cast<size_t>(bytes.at(pos++)));
    }
    unsigned long long bytes_remaining() const override { return bytes.size() - pos; }
};

TEST(SerializerCodec, ObjectsTravelThroughTheSerializer) {
    Object object;
    Serializer s;
    const iptr<iface::i_serializer_t> sp(&s);
    {
        // The map lives only in this block. Afterwards the serializer's list alone keeps the
        // object referenced.
        const parameter_map_t m{{"p", iptr<i_unknown_t>(&object)}, {"n", 3}};
        iface::serialize(m, sp);
    }
    // "n" then "p": the key, id 47, then what write_object wrote (index 0).
    const std::string expected =
        std::string("\x02\0\0\0\x01\0\0\0n\x03\0\0\0\x03\0\0\0\x01\0\0\0p\x2F\0\0\0\0", 27);
    EXPECT_EQ(s.bytes, expected);
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].get(), &object);

    parameter_map_t back;
    iface::deserialize(back, sp);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(boost::any_cast<iptr<i_unknown_t>>(back["p"]).get(), &object);
    // The map read back and the serializer's list both hold references, so both must be emptied
    // before the count can return to 0.
    back.clear();
    s.objects.clear();
    EXPECT_EQ(object.refs, 0);
}

TEST(SerializerCodec, NullPointerAndUnserializableObject) {
    Serializer s;
    const iptr<iface::i_serializer_t> sp(&s);
    iface::write(sp, parameter_map_t{{"p", iptr<i_unknown_t>()}});
    // A null pointer is handed to the serializer like any other and takes up an entry of its own.
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_FALSE(s.objects[0]);

    Object hidden;
    hidden.serializable = false;
    Serializer t;
    const iptr<iface::i_serializer_t> tp(&t);
    // The two exception types are caught separately, so the test can tell the wrong kind from the
    // expected one.
    try {
        iface::write(tp, parameter_map_t{{"p", iptr<i_unknown_t>(&hidden)}});
        FAIL();
    } catch (const iface::unknown_type&) {
        FAIL() << "passes the map levels unchanged";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "object is not serializable");
    }
    // The type id is already written when the object is refused, so a failed write leaves these
    // four bytes at the end.
    EXPECT_EQ(t.bytes.substr(t.bytes.size() - 4), std::string("\x2F\0\0\0", 4));
}

TEST(SerializerCodec, ShortDataFailsLikeTheStreamForm) {
    Serializer s;
    const iptr<iface::i_serializer_t> sp(&s);
    iface::write(sp, parameter_map_t{{"a", std::string("text")}});
    // Cuts off the last character of "text", so the stored length promises one byte more than
    // there is.
    s.bytes.resize(s.bytes.size() - 1);
    parameter_map_t target{{"keep", 1}};
    EXPECT_THROW(iface::read(sp, target), iface::stream_error);
    // The failed read adds nothing to the target, which still has its single entry.
    EXPECT_EQ(target.size(), 1u);
}

TEST(InterfaceIds, ParsedFromText) {
    EXPECT_EQ(iface::make_guid("{f39ece85-3af5-444c-857e-337c7401a53f}"), iface::iid_unknown);
    EXPECT_EQ(boost::uuids::to_string(iface::iid_context), "a8081763-a312-40bc-8f5a-14835c4942ef");
    // The first byte matches the first two digits of the text, f3, so the bytes are kept in
    // reading order and not swapped.
    EXPECT_EQ(iface::iid_unknown.data[0], 0xF3);
    EXPECT_NE(iface::iid_serializable, iface::iid_unknown);
}

TEST(SystemUtilities, CountersMappingAndClock) {
    volatile long counter = 0;
    // Both calls return the value after the change, not the one before it.
    EXPECT_EQ(iface::atomic_increment(counter), 1);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(iface::atomic_decrement(counter), 0);
    EXPECT_EQ(counter, 0);

    unsigned char* p = static_cast<unsigned char*>(sys::os_malloc(10000));
    // mincore fills one byte per page: (10000 + 4095) / 4096 = 3 pages of 4096 bytes. It has to be
    // asked before the loop that reads the memory, since reading would itself bring the pages in.
    std::vector<unsigned char> resident((10000 + 4095) / 4096);
    ASSERT_EQ(mincore(p, 10000, resident.data()), 0);
    for (unsigned char r : resident)
        EXPECT_TRUE(r & 1); // every page already backed
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(p[i], 0);
    sys::os_free(p, 10000);

    const double now = sys::getSeconds();
    // So large a value fits seconds since the Unix epoch but not seconds since the machine
    // started. std::time drops the fraction, hence the tolerance in the next check.
    EXPECT_GT(now, 1.6e9);
    EXPECT_LT(now - static_cast<double>(std::time(nullptr)), 2.0);
}

// ---- value ordering ----

bool before(const boost::any& a, const boost::any& b) {
    // The parameters let plain values such as 1 or 1.f turn into boost::any at the call.
    return iface::any_compare(a, b);
}

TEST(AnyCompare, SameTypeRules) {
    struct Case {
        const char* name;
        boost::any a, b;
        // Expected results of comparing a with b and b with a. Both false means that neither comes
        // first.
        bool aFirst, bFirst;
    };
    typedef sml::mat<float, 3, 1> m3;
    typedef math::vec<float, 3, math::use_simd> v3;
    auto mat = [](float x, float y, float z) {
        m3 m;
        m[0] = x, m[1] = y, m[2] = z;
        return m;
    };
    auto vec = [](float x, float y, float z) {
        v3 v;
        v[0] = x, v[1] = y, v[2] = z;
        return v;
    };
    // NaN separates the two vector types. In a mat, two NaN components count as a tie and the
    // third decides, 0 < 1; in a simd vec the first component already settles it, and neither side
    // comes first.
    const float nan = std::nanf("");
    using V = std::vector<boost::any>;
    // Declared before the table, so it outlives the pointers to it that the table holds.
    Object object;
    // Text and bytes compare as unsigned values from the front: 0xC3 comes after "a", and {1,
    // 0xFF} before the shorter {2}. In maps the key decides before the value, so {"a": 5} precedes
    // {"b": 0}.
    const Case cases[] = {
        {"int", 1, 2, true, false},
        {"int_equal", 1, 1, false, false},
        {"prefix", std::string("ab"), std::string("abc"), true, false},
        {"text", std::string("abc"), std::string("b"), true, false},
        {"high_byte_after_ascii", std::string("a"), std::string("\xC3\xA9"), true, false},
        {"bool", false, true, true, false},
        {"bool_equal", true, true, false, false},
        {"float_nan", nan, 1.f, false, false},
        {"mat_nan_passed_over", mat(nan, 0, 0), mat(nan, 0, 1), true, false},
        {"vec_nan_decides", vec(nan, 0, 0), vec(nan, 0, 1), false, false},
        {"map_value", parameter_map_t{{"a", 1}}, parameter_map_t{{"a", 2}}, true, false},
        {"map_prefix", parameter_map_t{{"a", 1}}, parameter_map_t{{"a", 1}, {"b", 0}}, true, false},
        {"map_keys_first", parameter_map_t{{"a", 5}}, parameter_map_t{{"b", 0}}, true, false},
        {"list", V{1, 2}, V{1, 3}, true, false},
        {"list_prefix", V{1, 2}, V{1, 2, 0}, true, false},
        {"list_empty", V{}, V{0}, true, false},
        {"null_pointer_first", iptr<i_unknown_t>(), iptr<i_unknown_t>(&object), true, false},
        {"same_object", iptr<i_unknown_t>(&object), iptr<i_unknown_t>(&object), false, false},
        {"bytes", iface::byte_vector_t{1, 0xFF}, iface::byte_vector_t{2}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(before(c.a, c.b), c.aFirst) << c.name;
        EXPECT_EQ(before(c.b, c.a), c.bFirst) << c.name;
    }
}

TEST(AnyCompare, TypesOrderedByIdentity) {
    // For different types the test demands only that exactly one direction holds, since the C++
    // standard does not fix which type comes first. The values play no part: 1 against 1.f behaves
    // like 99 against -5.f.
    EXPECT_NE(before(1, 1.f), before(1.f, 1));
    EXPECT_EQ(before(1, 1.f), before(99, -5.f));
    EXPECT_NE(before(boost::any(), 1), before(1, boost::any()));
    EXPECT_NE(before(std::wstring(L"a"), std::string("a")), before(std::string("a"), std::wstring(L"a")));
    // Under equal keys the value types differ, so the order of types decides inside maps too.
    const parameter_map_t i{{"a", 1}}, f{{"a", 1.f}};
    EXPECT_NE(before(i, f), before(f, i));
    const iface::ustring x("x-text"), y("y-text");
    EXPECT_NE(before(x, y), before(y, x));
}

TEST(AnyCompare, TypesWithoutRuleThrow) {
    struct Case {
        boost::any a, b;
    };
    // Both sides have the same type here, so the order of types cannot help. Two wide strings
    // throw, although a wide string against a narrow one was ordered above.
    for (const Case& c : {Case{boost::any(), boost::any()}, Case{std::wstring(L"a"), std::wstring(L"b")},
                          Case{5L, 6L}, Case{kt::math::vec2<float>(), kt::math::vec2<float>()}}) {
        try {
            before(c.a, c.b);
            FAIL();
        } catch (const std::runtime_error& e) {
            // rfind with start position 0 matches only at the beginning, so the rest of the
            // message may vary.
            EXPECT_EQ(std::string(e.what()).rfind("can't find the proper any_compare for ", 0), 0u)
                << e.what();
        }
    }
    // The typed form does not fall back to the order of types; a value of another type fails in
    // the cast.
    EXPECT_THROW(iface::any_compare_fn<int>(1, 1.f), boost::bad_any_cast);
}

} // namespace
