/*
 * Writes boost::any values into Boost binary archives and reads them back through a bounded input
 * archive, comparing both type and content. The tests that alter bytes rely on the layout: an
 * archive header, class information, a type tag stored as a string, then the value, with strings
 * and vectors led by an eight-byte count. Further archives are cut short, carry another class
 * version or claim far more data than they hold. Reading is repeated through a stream buffer that
 * cannot seek, where the length is not known beforehand.
 */
#include "../base/MemoryLimit.h"
#include "params/AnySerializer.h"
#include "params/BoundedArchive.h"

#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <streambuf>

namespace {

using kt::image::bmp_image;
using kt::math::vec2;
using kt::math::vec3;
using kt::math::vec4;
using Builder = kt::numeric::InterpolationCurveBuilder<double>;

std::string write(const boost::any& value) {
    std::ostringstream out;
    {
        // The archive is destroyed at the end of this block, so it has finished with the stream
        // before the bytes are taken from it.
        boost::archive::binary_oarchive archive(out);
        archive << value;
    }
    return out.str();
}

// The starting value lets a test see whether reading changes its target or leaves it alone.
boost::any read(const std::string& bytes, boost::any value = boost::any()) {
    std::istringstream in(bytes);
    kt::bounded_binary_iarchive archive(in);
    archive >> value;
    return value;
}

boost::any roundTrip(const boost::any& value) {
    return read(write(value));
}

// The tag of the first value in an archive: archive header, class information of boost::any, then the
// tag as a string.
std::string firstTag(const std::string& bytes) {
    std::istringstream in(bytes);
    kt::bounded_binary_iarchive archive(in);
    // Skip the class information the way Boost reads it for an object of an untracked class.
    boost::archive::tracking_type tracking;
    boost::archive::version_type version;
    // These are read in the order Boost writes them; in any other order the size of the tag would
    // be taken from the wrong bytes.
    archive >> tracking >> version;
    std::string tag;
    archive >> tag;
    return tag;
}

template <class T> void expectSame(const T& value) {
    const boost::any back = roundTrip(value);
    // Stops here on a wrong type, since the cast to a reference below would throw. The assertion
    // leaves only this helper, so the types after it are still tried.
    ASSERT_EQ(back.type(), typeid(T)) << typeid(T).name();
    EXPECT_TRUE(boost::any_cast<const T&>(back) == value) << typeid(T).name();
}

// Declared ahead because the two comparisons call each other: a map holds boost::any values, which
// may hold maps again.
bool sameAny(const boost::any& a, const boost::any& b);

bool sameMap(const kt::parameter_map_t& a, const kt::parameter_map_t& b) {
    // With equal sizes j cannot run past the end of b while only i is checked.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !sameAny(i->second, j->second)) return false;
    return true;
}

// boost::any has no comparison of its own, so the held types are tried one by one. A type without
// a branch here compares as different even when the values are equal, so a new type in the nested
// test maps needs a branch too.
bool sameAny(const boost::any& a, const boost::any& b) {
    // Once the types agree, the casts of b below cannot throw.
    if (a.type() != b.type()) return false;
    if (a.empty()) return true;
    if (auto* m = boost::any_cast<kt::parameter_map_t>(&a))
        return sameMap(*m, boost::any_cast<const kt::parameter_map_t&>(b));
    if (auto* v = boost::any_cast<std::vector<boost::any>>(&a)) {
        const auto& w = boost::any_cast<const std::vector<boost::any>&>(b);
        if (v->size() != w.size()) return false;
        for (size_t i = 0; i < v->size(); ++i)
            if (!sameAny((*v)[i], w[i])) return false;
        return true;
    }
    if (auto* s = boost::any_cast<std::string>(&a)) return *s == boost::any_cast<std::string>(b);
    if (auto* i = boost::any_cast<int>(&a)) return *i == boost::any_cast<int>(b);
    if (auto* f = boost::any_cast<vec4<float>>(&a)) return *f == boost::any_cast<vec4<float>>(b);
    if (auto* d = boost::any_cast<double>(&a)) return *d == boost::any_cast<double>(b);
    if (auto* v = boost::any_cast<vec2<int>>(&a)) return *v == boost::any_cast<vec2<int>>(b);
    if (auto* i = boost::any_cast<bmp_image>(&a)) return *i == boost::any_cast<const bmp_image&>(b);
    return false;
}

bmp_image smallImage() {
    // Two by two pixels with three one-byte channels make exactly these twelve bytes. All of them
    // differ, so shifted or swapped bytes would show.
    const unsigned char px[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bmp_image img;
    img.set(bmp_image::FORMAT_RGB, bmp_image::TYPE_UBYTE, 2, 2, px);
    return img;
}

TEST(AnySerializer, EveryRegisteredTypeRoundTrips) {
    Builder builder;
    builder.weighted = true;
    builder.pre_infinity = 2;
    builder.post_infinity = 3;
    // No two fields of this key share a value, so mixed-up fields could not come out right by
    // chance. The second key in the list keeps its defaults.
    Builder::key_t key;
    key.time = 0.5;
    key.value = 2.0;
    key.in_tangent_type = 1;
    key.out_tangent_type = 4;
    key.in_angle = 0.1;
    key.in_weight = 0.2;
    key.out_angle = 0.3;
    key.out_weight = 0.4;
    builder.keys = {key, Builder::key_t()};

    // The type of each literal decides which registered type is tested: 1.5f is a float, -2.25 a
    // double and -7 an int.
    expectSame(true);
    expectSame(1.5f);
    expectSame(-2.25);
    expectSame(-7);
    // Too large for 32 bits, so a long cut to an int on the way would come back changed.
    expectSame(-1234567890123L);
    expectSame(std::size_t(99));
    expectSame(std::string("t\xc3\xa9xt"));
    expectSame(std::vector<float>{1.f, 2.f});
    expectSame(std::vector<std::vector<float>>{{1.f}, {}, {2.f, 3.f}});
    expectSame(std::vector<int>{-1, 2});
    // 4000000000 lies above the largest int, 2147483647, so an unsigned value handled as a signed
    // one could show up here.
    expectSame(std::vector<unsigned int>{1u, 4000000000u});
    expectSame(std::vector<long>{-5L});
    expectSame(std::vector<unsigned long>{7UL});
    expectSame(std::set<int>{3, 1});
    expectSame(vec2<int>(1, -2));
    expectSame(vec2<float>(1.f, 2.f));
    expectSame(vec3<float>(1.f, 2.f, 3.f));
    expectSame(vec4<float>(1.f, 2.f, 3.f, 4.f));
    expectSame(vec2<double>(1., 2.));
    expectSame(std::vector<vec2<double>>{{1., 2.}, {3., 4.}});
    expectSame(vec3<double>(1., 2., 3.));
    expectSame(vec4<double>(1., 2., 3., 4.));
    expectSame(std::make_pair(vec4<float>(1.f, 0.f, 0.f, 1.f), 0.5f));
    expectSame(std::vector<std::pair<std::string, std::string>>{{"a", "b"}});
    expectSame(std::vector<std::string>{"x", ""});
    expectSame(std::set<std::string>{"b", "a"});
    expectSame(std::vector<double>{0.25});
    expectSame(std::vector<vec3<double>>{{1., 2., 3.}});
    expectSame(std::vector<std::vector<double>>{{1.}, {2., 3.}});
    expectSame(std::make_pair(std::string("s"), 2.5f));
    expectSame(std::map<int, int>{{1, 2}, {3, 4}});
    expectSame(builder);
    expectSame(smallImage());
    expectSame(bmp_image());
}

TEST(AnySerializer, EmptyAndUnknownValuesStandAlone) {
    const std::string empty = write(boost::any());
    EXPECT_EQ(firstTag(empty), "empty");
    // Reading the "empty" tag does not clear the target: the 5 passed in is still there.
    EXPECT_EQ(boost::any_cast<int>(read(empty, 5)), 5);
    // None of these three types is registered as a single value, although a vector of unsigned int
    // is.
    for (const boost::any& value :
         {boost::any(3u), boost::any(short(2)), boost::any(static_cast<const char*>("c"))}) {
        const std::string bytes = write(value);
        EXPECT_EQ(firstTag(bytes), "unknown");
        EXPECT_EQ(bytes.size(), empty.size() + 2); // "unknown" is two letters longer than "empty"
        // Only the tag is stored for such a value, so the value itself is lost and the target
        // stays empty.
        EXPECT_TRUE(read(bytes).empty());
    }
}

TEST(AnySerializer, WideStringsAreWrittenAsUtf8) {
    // The last character is one wide character but two bytes in UTF-8. The type changes as well:
    // what went in wide comes back as std::string.
    const boost::any s = roundTrip(std::wstring(L"abc\u00e9"));
    EXPECT_EQ(boost::any_cast<std::string>(s), "abc\xc3\xa9");
    EXPECT_EQ(firstTag(write(std::wstring(L"abc"))), "string");
    EXPECT_EQ(boost::any_cast<std::vector<std::string>>(roundTrip(std::vector<std::wstring>{L"a", L"b"})),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(
        (boost::any_cast<std::pair<std::string, float>>(roundTrip(std::make_pair(std::wstring(L"w"), 1.5f)))),
        std::make_pair(std::string("w"), 1.5f));
    EXPECT_EQ((boost::any_cast<std::vector<std::pair<std::string, std::string>>>(
                  roundTrip(std::vector<std::pair<std::wstring, std::wstring>>{{L"k", L"v"}}))),
              (std::vector<std::pair<std::string, std::string>>{{"k", "v"}}));
    EXPECT_EQ((boost::any_cast<std::vector<std::pair<std::string, std::string>>>(
                  roundTrip(std::vector<std::pair<std::wstring, std::string>>{{L"k", "v"}}))),
              (std::vector<std::pair<std::string, std::string>>{{"k", "v"}}));
    // Wide strings stay wide inside the pair vector whose tag does not begin with "wstring".
    const std::vector<std::pair<std::wstring, boost::any>> pairs{{L"one", 1}, {L"two", std::string("2")}};
    const auto back = boost::any_cast<std::vector<std::pair<std::wstring, boost::any>>>(roundTrip(pairs));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].first, L"one");
    EXPECT_EQ(boost::any_cast<int>(back[0].second), 1);
    EXPECT_EQ(boost::any_cast<std::string>(back[1].second), "2");
}

TEST(AnySerializer, NaNScalarsAreStoredAsZero) {
    EXPECT_EQ(boost::any_cast<double>(roundTrip(std::nan(""))), 0.0);
    EXPECT_EQ(boost::any_cast<float>(roundTrip(std::nanf(""))), 0.0f);
    // Inside a vector a NaN is kept as it is. It has to be tested with isnan, because NaN is not
    // equal even to itself.
    EXPECT_TRUE(
        std::isnan(boost::any_cast<std::vector<double>>(roundTrip(std::vector<double>{std::nan("")}))[0]));
}

TEST(AnySerializer, NestedParameterMapsComeBackEqual) {
    kt::parameter_map_t inner{{"colour", vec4<float>(0.1f, 0.2f, 0.3f, 1.f)}, {"n", 3}};
    // Each type used in these maps has a branch in sameAny, which would otherwise report a
    // difference. The map covers nesting both directly and through a list, and a key with an empty
    // value.
    kt::parameter_map_t outer{
        {"inner", inner},
        {"list", std::vector<boost::any>{boost::any(1), boost::any(std::string("x")), inner}},
        {"nothing", boost::any()},
        {"d", 2.5}};
    const boost::any back = roundTrip(outer);
    EXPECT_TRUE(sameAny(back, outer));
    const std::vector<kt::parameter_map_t> maps{inner, outer};
    const auto backMaps = boost::any_cast<std::vector<kt::parameter_map_t>>(roundTrip(maps));
    ASSERT_EQ(backMaps.size(), 2u);
    EXPECT_TRUE(sameMap(backMaps[1], outer));
}

TEST(AnySerializer, ArchiveBytesArePinned) {
    kt::parameter_map_t map{
        {"a", 1}, {"b", std::string("two")}, {"c", vec2<int>(3, 4)}, {"img", smallImage()}};
    const std::string bytes = write(map);
    // If the file cannot be opened, expected stays empty and the comparison fails. Boost's binary
    // format follows the machine's type sizes and byte order and puts the library version into its
    // header, so these bytes belong to one kind of platform.
    std::ifstream in(std::string(LIMNEX_TEST_DATA) + "/parameter_map.archive", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, expected);
    // Stored bytes are read back too, so a change made to writer and reader alike is still
    // noticed.
    EXPECT_TRUE(sameAny(read(expected), map));
    const auto back = boost::any_cast<kt::parameter_map_t>(read(expected));
    EXPECT_EQ(boost::any_cast<bmp_image>(back.at("img")), smallImage());
}

TEST(AnySerializer, DamagedArchivesFailAndLeaveTheTarget) {
    const std::string bytes = write(kt::parameter_map_t{{"a", std::string(100, 'x')}, {"img", smallImage()}});
    // The cuts take away the last byte, half of the archive, and all but the first 45 bytes.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(45)}) {
        boost::any target = 42;
        std::istringstream in(bytes.substr(0, cut));
        // The header is read here, outside the expectation below, so even the shortest cut has to
        // leave it whole.
        kt::bounded_binary_iarchive archive(in);
        EXPECT_ANY_THROW(archive >> target) << cut;
        // A failed read must leave the old value in place; had the type changed, this cast would
        // throw.
        EXPECT_EQ(boost::any_cast<int>(target), 42);
    }
    // An unknown tag: nothing after it can be read.
    std::string renamed = write(std::string("v"));
    const size_t at = renamed.find("string");
    ASSERT_NE(at, std::string::npos);
    // The new tag has the same six letters' length, so its stored size stays right and only the
    // name is unknown.
    renamed.replace(at, 6, "strang");
    EXPECT_THROW(read(renamed), std::runtime_error);
}

// Stand-ins that write the bytes of a raster image stored by another class version: the archive keeps
// no class names, only each class's version before its first object.
struct OldImage {
    std::vector<unsigned char> raw;
    bool withRawBits = true;
    template <class Archive> void serialize(Archive& archive, const unsigned int) {
        // These are the values of smallImage, written in the order width, height, format, type,
        // then the raw bytes. They are locals because the archive operator needs variables it
        // could also read into.
        int w = 2, h = 2, f = bmp_image::FORMAT_RGB, t = bmp_image::TYPE_UBYTE;
        archive& w& h& f& t;
        if (withRawBits) archive& raw;
    }
};
// Boost attaches the class version to a type, so each version needs its own type; both inherit the
// same serialize.
struct OldImageV1 : OldImage {};
struct OldImageV3 : OldImage {};

// Writes what a boost::any with an image would write: the tag, then the image. Its own class
// information takes the place of that of boost::any, so the reader sees no difference.
template <class Old> struct AnyHolding {
    Old image;
    template <class Archive> void serialize(Archive& archive, const unsigned int) {
        std::string tag = "bmp_image";
        archive& tag;
        archive& image;
    }
};

} // namespace

// The macro specializes a Boost template and has to stand at global scope, so the unnamed
// namespace is closed for it and opened again. It must also come before the first use of these
// types in an archive.
BOOST_CLASS_VERSION(OldImageV1, 1)
BOOST_CLASS_VERSION(OldImageV3, 3)

namespace {

template <class Old> std::string oldArchive() {
    AnyHolding<Old> holding;
    holding.image.raw = smallImage().bits;
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out);
        archive << static_cast<const AnyHolding<Old>&>(holding);
    }
    return out.str();
}

TEST(AnySerializer, OlderImageVersionsReadRawBitsAndNewerOnesAreRefused) {
    EXPECT_EQ(boost::any_cast<bmp_image>(read(oldArchive<OldImageV1>())), smallImage());
    // The message is compared as well, so the exception is caught by hand; reaching ADD_FAILURE
    // means that the newer version was accepted.
    try {
        read(oldArchive<OldImageV3>());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Obsolete software");
    }
}

// The bytes of an archive through a stream buffer that cannot seek, as a pipe would give them.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string bytes) : m_bytes(std::move(bytes)) {
        // The pointers lead into m_bytes, which must not change or move while the buffer is in
        // use. The whole text is available at once, and at its end the default std::streambuf
        // reports end of file. Its default seek functions fail, which is what makes this behave
        // like a pipe.
        setg(&m_bytes[0], &m_bytes[0], &m_bytes[0] + m_bytes.size());
    }

private:
    std::string m_bytes;
};

boost::any readThroughPipe(const std::string& bytes) {
    PipeBuffer pipe(bytes);
    kt::bounded_binary_iarchive archive(pipe);
    boost::any value;
    archive >> value;
    return value;
}

// Gives the number in the machine's own byte order, as the binary archive stores its counts.
std::string eightBytes(std::uint64_t value) {
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &value, sizeof value);
    return bytes;
}

// The archive with the first eight-byte `count` after `marker` (a size or an element count) replaced by
// `claim`.
std::string claiming(std::string bytes, const std::string& marker, std::uint64_t count, std::uint64_t claim) {
    // The search for the count starts at the marker, which tells equal numbers apart. For the text
    // "abcdef" the tag "string" and the value both have size 6: the marker in the archive header
    // finds the size of the tag, while the marker "string" finds the size of the value.
    const size_t at = bytes.find(eightBytes(count), bytes.find(marker));
    EXPECT_NE(at, std::string::npos) << marker;
    // The expectation above does not stop the function, so this guard keeps replace from throwing
    // on a position that was not found.
    if (at != std::string::npos) bytes.replace(at, 8, eightBytes(claim));
    return bytes;
}

// A few bytes that claim a gigabyte for a string, a wide string, an array of numbers or a vector of values
// are refused as a damaged archive, before anything that size is made; also when the stream cannot tell
// its length.
TEST(AnySerializer, ClaimedSizesAreBoundedByTheBytesLeft) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    const std::uint64_t gigabyte = std::uint64_t(1) << 30;
    // A wide string, which the writer never makes, holds four bytes a character.
    std::string wide = write(std::string("abcdef"));
    // Goes back eight bytes from the tag to its size and replaces 8 + 6 bytes with the size 7 and
    // the longer tag. The size of the value, still 6, is left for claiming to find.
    wide.replace(wide.find("string") - 8, 14, eightBytes(7) + "wstring");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"the type tag", claiming(write(std::string("abcdef")), "serialization::archive", 6, gigabyte)},
        {"a string", claiming(write(std::string("abcdef")), "string", 6, gigabyte)},
        {"a wide string", claiming(wide, "wstring", 6, gigabyte)},
        {"numbers", claiming(write(std::vector<float>(5, 1.0f)), "float_vector", 5, gigabyte)},
        {"texts", claiming(write(std::vector<std::string>(5, "a")), "string_vector", 5, gigabyte)},
        {"parameter maps", claiming(write(std::vector<kt::parameter_map_t>(5, {{"a", 1}})),
                                    "parameter_map_vector", 5, gigabyte)},
    };
    // Makes sure first that the claim really is in the bytes, so that no case can pass with an
    // archive that was not altered.
    for (const auto& c : cases)
        EXPECT_NE(c.bytes.find(eightBytes(gigabyte)), std::string::npos) << c.name;
    for (const auto& c : cases) {
        for (bool seekable : {true, false}) {
            // The limit is 256 megabytes, a quarter of the gigabyte claimed, so an attempt to
            // allocate the claimed size would fail.
            EXPECT_EQ(0, underMemoryLimit(
                             std::size_t(256) << 20,
                             [&] {
                                 try {
                                     // Only an archive exception with the stream error code counts
                                     // as a refusal. A read that succeeds ends in false, and a
                                     // failed allocation is not caught here.
                                     seekable ? read(c.bytes) : readThroughPipe(c.bytes);
                                 } catch (const boost::archive::archive_exception& e) {
                                     return e.code == boost::archive::archive_exception::input_stream_error;
                                 }
                                 return false;
                             }))
                << c.name << (seekable ? "" : " through a pipe");
        }
    }
}

// Large values still come back whole, also when the stream cannot tell its length and they are read in
// steps.
TEST(AnySerializer, LargeValuesReadThroughAStreamThatCannotSeek) {
    std::string longText(300000, 'q');
    // One different character far inside the text shows whether a step was lost, repeated or put
    // in the wrong place.
    longText[123456] = 'z';
    std::vector<double> numbers(70000);
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = double(i) * 0.5;
    const std::vector<std::string> texts(3000, "text");
    for (const boost::any& value : {boost::any(longText), boost::any(numbers), boost::any(texts)}) {
        const std::string bytes = write(value);
        const boost::any fromPipe = readThroughPipe(bytes), fromString = read(bytes);
        // The loop compares types only, since boost::any values cannot be compared; the contents
        // are checked below, where each type is known.
        ASSERT_EQ(fromPipe.type(), value.type());
        ASSERT_EQ(fromString.type(), value.type());
    }
    EXPECT_EQ(boost::any_cast<std::string>(readThroughPipe(write(longText))), longText);
    EXPECT_EQ(boost::any_cast<std::vector<double>>(readThroughPipe(write(numbers))), numbers);
    EXPECT_EQ(boost::any_cast<std::vector<std::string>>(readThroughPipe(write(texts))), texts);
}

} // namespace
