/*
 * Encodes and decodes maps of dynamically typed values in a compact binary form: a value is a
 * four-byte type id followed by its payload, and a map is a count followed by keys and values.
 * Small sink and source adapters let the same templates work on standard streams and on
 * i_serializer_t. putValue and getValue switch on the id and recurse through putPayload and
 * getPayload into nested maps and lists. Reads check lengths and depth, build a fresh result and
 * hand it over only on success; failures travel as exceptions. The type-name cache and the table
 * behind ustring live here too.
 */
#include "params/AnyMapIO.h"

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

// Numbers are copied from memory without swapping, so a count of 1 goes out as the bytes 01 00 00
// 00.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the format moves fixed-size payloads as stored");

namespace iface {

namespace {

// The codec table's rows take exactly two macro arguments, so a type with commas in its name, such
// as a matrix, needs a comma-free alias to be listed.
typedef sml::mat<float, 2, 1> m2f;
typedef sml::mat<float, 3, 1> m3f;
typedef sml::mat<float, 4, 1> m4f;
typedef sml::mat<float, 3, 3> m33f;
typedef sml::mat<float, 3, 4> m34f;
typedef sml::mat<float, 4, 4> m44f;
typedef sml::mat<int, 2, 1> m2i;
typedef sml::mat<int, 3, 1> m3i;
typedef sml::mat<int, 4, 1> m4i;
typedef sml::mat<double, 2, 1> m2d;
typedef sml::mat<double, 3, 1> m3d;
typedef sml::mat<double, 4, 1> m4d;
typedef sml::mat<double, 3, 3> m33d;
typedef sml::mat<double, 3, 4> m34d;
typedef sml::mat<double, 4, 4> m44d;
typedef math::vec<int, 2, math::use_simd> v2i;
typedef math::vec<int, 3, math::use_simd> v3i;
typedef math::vec<int, 4, math::use_simd> v4i;
typedef math::vec<float, 2, math::use_simd> v2f;
typedef math::vec<float, 3, math::use_simd> v3f;
typedef math::vec<float, 4, math::use_simd> v4f;
typedef math::QuaternionT<float> quatf;
typedef math::LinearSpace3<v3f> linear3f;
typedef math::AffineSpaceT<linear3f> affine3f;
typedef std::vector<kt::parameter_map_t> map_vector_t;
typedef std::vector<uany_map_t> uany_map_vector_t;
typedef std::vector<boost::any> any_vector_t;
typedef iptr<i_unknown_t> unknown_ptr_t;

// Every table type with its id; fixed-size payloads are the ids 2 to 29 and 31. A row is a statement, so
// the formatter keeps one row a line.
#define LIMNEX_CODEC_TYPES(X)                                                                                \
    X(1, std::string);                                                                                       \
    X(2, bool);                                                                                              \
    X(3, int);                                                                                               \
    X(4, float);                                                                                             \
    X(5, m2f);                                                                                               \
    X(6, m3f);                                                                                               \
    X(7, m4f);                                                                                               \
    X(8, m33f);                                                                                              \
    X(9, m34f);                                                                                              \
    X(10, m44f);                                                                                             \
    X(11, m2i);                                                                                              \
    X(12, m3i);                                                                                              \
    X(13, m4i);                                                                                              \
    X(14, double);                                                                                           \
    X(15, m2d);                                                                                              \
    X(16, m3d);                                                                                              \
    X(17, m4d);                                                                                              \
    X(18, m33d);                                                                                             \
    X(19, m34d);                                                                                             \
    X(20, m44d);                                                                                             \
    X(21, v2i);                                                                                              \
    X(22, v3i);                                                                                              \
    X(23, v4i);                                                                                              \
    X(24, v2f);                                                                                              \
    X(25, v3f);                                                                                              \
    X(26, v4f);                                                                                              \
    X(27, quatf);                                                                                            \
    X(28, linear3f);                                                                                         \
    X(29, affine3f);                                                                                         \
    X(31, long long);                                                                                        \
    X(40, kt::parameter_map_t);                                                                              \
    X(41, map_vector_t);                                                                                     \
    X(42, ustring);                                                                                          \
    X(43, uany_map_t);                                                                                       \
    X(44, uany_map_vector_t);                                                                                \
    X(45, byte_vector_t);                                                                                    \
    X(46, any_vector_t);                                                                                     \
    X(47, unknown_ptr_t);

const char* const kNotOnStream = "i_unknown serialization not possible with this type of stream";
const char* const kUnknownPrefix = "unknown type in the any_map: ";

// Smallest encodings, used to refuse counts that the remaining data cannot hold.
const uint64_t kMinMap = 4;       // entry count
const uint64_t kMinValue = 4;     // type id (an object on a serializer may add nothing)
const uint64_t kMinEntry = 4 + 4; // key length and type id
// Strings and byte vectors grow by at most this much before their bytes have arrived.
const uint64_t kChunk = 1 << 16;

// ---- sinks and sources ------------------------------------------------------------------------

struct StreamSink {
    std::ostream& out;
    void put(const char* bytes, uint64_t n) { detail::write(out, bytes, static_cast<unsigned long>(n)); }
    // putValue has already written the type id when this throws, so the output then ends in an id
    // without a payload.
    void putObject(const unknown_ptr_t&) { throw std::runtime_error(kNotOnStream); }
};

struct SerializerSink {
    const iptr<i_serializer_t>& s;
    void put(const char* bytes, uint64_t n) { detail::write(s, bytes, static_cast<unsigned long>(n)); }
    void putObject(const unknown_ptr_t& object) { serialize_ptr(object, s); }
};

// Bytes between the current position and the end, found by seeking there and back: position 100 in
// a stream of 340 gives 240. The largest uint64_t means the size cannot be told, as with a pipe.
uint64_t streamRemaining(std::istream& in) {
    const uint64_t unknown = std::numeric_limits<uint64_t>::max();
    if (!in) return unknown;
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1)) {
        // The stream was not failed on entry, so clearing only failbit gives the caller back the
        // state it had.
        in.clear(in.rdstate() & ~std::ios::failbit);
        return unknown;
    }
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    // Must come before the seek back: seekg does nothing on a failed stream, and the position
    // would be left at the end.
    in.clear(in.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    in.seekg(here);
    if (end == std::streampos(-1) || end < here) return unknown;
    return static_cast<uint64_t>(end - here);
}

struct StreamSource {
    std::istream& in;
    // Measured once and then counted down by get, which spares a pair of seeks per field. The
    // largest value means unknown and is not reduced, so the checks against it keep passing and a
    // short read is caught in detail::read.
    uint64_t left;
    int depth = 0;
    explicit StreamSource(std::istream& s) : in(s), left(streamRemaining(s)) {}
    uint64_t remaining() const { return left; }
    void get(char* bytes, uint64_t n) {
        if (n > left) throw stream_error("parameter map data ends early");
        detail::read(in, bytes, static_cast<unsigned long>(n));
        if (left != std::numeric_limits<uint64_t>::max()) left -= n;
    }
    void getObject(unknown_ptr_t&) { throw std::runtime_error(kNotOnStream); }
};

struct SerializerSource {
    const iptr<i_serializer_t>& s;
    int depth = 0;
    explicit SerializerSource(const iptr<i_serializer_t>& ser) : s(ser) {}
    // Asked afresh each time and not counted here, because objects read through deserialize_ptr
    // take their data without passing through get.
    uint64_t remaining() const { return s->bytes_remaining(); }
    void get(char* bytes, uint64_t n) {
        if (n > remaining()) throw stream_error("parameter map data ends early");
        detail::read(s, bytes, static_cast<unsigned long>(n));
    }
    void getObject(unknown_ptr_t& out) {
        // The object is received in a temporary, so out keeps its old value if reading throws.
        unknown_ptr_t temporary;
        deserialize_ptr(temporary, iid_unknown, s);
        out = temporary;
    }
};

// Bounds the recursion of the readers, so that deeply nested data ends in an exception and not in
// an exhausted stack. Maps and lists share one depth: a map holding a list of maps reaches 3.
// Strings and byte vectors do not count.
template <class Source> struct NestingGuard {
    Source& src;
    explicit NestingGuard(Source& s) : src(s) {
        if (++src.depth > kMaxNesting) {
            // A constructor that throws gets no destructor call, so the increment is undone by
            // hand.
            --src.depth;
            throw stream_error("parameter map data nested too deeply");
        }
    }
    ~NestingGuard() { --src.depth; }
};

// ---- fields -----------------------------------------------------------------------------------

template <class Sink> void putU32(Sink& s, uint32_t v) {
    s.put(reinterpret_cast<const char*>(&v), 4);
}

template <class Source> uint32_t getU32(Source& s) {
    uint32_t v = 0;
    s.get(reinterpret_cast<char*>(&v), 4);
    return v;
}

// A count whose smallest encoding does not fit in what remains is damage, refused before allocating.
template <class Source> uint32_t getCount(Source& s, uint64_t minEach) {
    const uint32_t n = getU32(s);
    // Dividing avoids the overflow that n * minEach could have. With 20 bytes left and 8 for each
    // map entry, 20 / 8 is 2, so a count of 2 passes and 3 is refused. If the size is unknown,
    // every 32-bit count passes.
    if (n != 0 && n > s.remaining() / minEach) throw stream_error("parameter map count exceeds the data");
    return n;
}

// A four-byte length and then the bytes without a terminator: "abc" takes 7 bytes, and empty text
// takes 4. The limit is tested first because the cast would silently cut a longer length.
template <class Sink> void putText(Sink& s, const char* text, uint64_t n) {
    if (n > std::numeric_limits<uint32_t>::max())
        throw stream_error("text too long for the parameter map format");
    putU32(s, static_cast<uint32_t>(n));
    if (n) s.put(text, n);
}

// Grows the output chunk by chunk, so a length is never trusted further than the data that arrived.
template <class Source, class Bytes> void getBytes(Source& s, Bytes& out, uint64_t n) {
    if (n > s.remaining()) throw stream_error("parameter map data ends early");
    out.clear();
    // Where the data's size is known it holds the n bytes, so the output is made once at its size.
    if (s.remaining() != std::numeric_limits<uint64_t>::max()) out.reserve(static_cast<size_t>(n));
    // 150000 bytes arrive as 65536, 65536 and 18928. With an unknown size, a false length
    // therefore costs at most one chunk beyond the data received before the read fails.
    while (n > 0) {
        const uint64_t step = std::min(n, kChunk);
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(step));
        s.get(reinterpret_cast<char*>(&out[at]), step);
        n -= step;
    }
}

template <class Source> std::string getText(Source& s) {
    std::string text;
    getBytes(s, text, getU32(s));
    return text;
}

// Fixed-size payloads: the value's bytes as stored, except that three-component SIMD vectors write
// three of their four lanes and read the fourth as a copy of the third.
template <class T> struct Payload {
    // The memory layout of T is the format here, so changing a member's type, order or padding
    // makes existing data unreadable. It suits only types that hold their whole value inline,
    // without pointers.
    template <class Sink> static void put(Sink& s, const T& v) {
        s.put(reinterpret_cast<const char*>(&v), sizeof(T));
    }
    template <class Source> static void get(Source& s, T& v) {
        s.get(reinterpret_cast<char*>(&v), sizeof(T));
    }
};

// Takes four bytes like an integer, independent of the size of bool. Any nonzero number reads as
// true, so no invalid bit pattern is copied into a bool.
template <> struct Payload<bool> {
    template <class Sink> static void put(Sink& s, bool v) { putU32(s, v ? 1u : 0u); }
    template <class Source> static void get(Source& s, bool& v) { v = getU32(s) != 0; }
};

template <class T> struct Payload<math::vec<T, 3, math::use_simd>> {
    typedef math::vec<T, 3, math::use_simd> V;
    template <class Sink> static void put(Sink& s, const V& v) {
        s.put(reinterpret_cast<const char*>(v.v), 3 * sizeof(T));
    }
    template <class Source> static void get(Source& s, V& v) {
        s.get(reinterpret_cast<char*>(v.v), 3 * sizeof(T));
        v.v[3] = v.v[2];
    }
};

// Goes vector by vector because the general template would also write the unused fourth lanes.
// Three vectors of three floats make 36 bytes.
template <> struct Payload<linear3f> {
    template <class Sink> static void put(Sink& s, const linear3f& l) {
        Payload<v3f>::put(s, l.vx);
        Payload<v3f>::put(s, l.vy);
        Payload<v3f>::put(s, l.vz);
    }
    template <class Source> static void get(Source& s, linear3f& l) {
        Payload<v3f>::get(s, l.vx);
        Payload<v3f>::get(s, l.vy);
        Payload<v3f>::get(s, l.vz);
    }
};

// 48 bytes: 36 for l, then 12 for p.
template <> struct Payload<affine3f> {
    template <class Sink> static void put(Sink& s, const affine3f& a) {
        Payload<linear3f>::put(s, a.l);
        Payload<v3f>::put(s, a.p);
    }
    template <class Source> static void get(Source& s, affine3f& a) {
        Payload<linear3f>::get(s, a.l);
        Payload<v3f>::get(s, a.p);
    }
};

// ---- values and maps ----------------------------------------------------------------------------

template <class Sink> void putValue(Sink& s, const boost::any& value);
template <class Source> void getValue(Source& s, boost::any& value);

std::string keyText(const std::string& key) {
    return key;
}
std::string keyText(const ustring& key) {
    return key.str();
}

// {"a": int 5} takes 17 bytes: 4 for the count, 4 + 1 for the key, 4 for the type id and 4 for the
// number. An empty map is just its count. Bytes are sent as they are made, so an exception leaves
// the part already written in the output.
template <class Sink, class Map> void putMap(Sink& s, const Map& map) {
    if (map.size() > std::numeric_limits<uint32_t>::max()) throw stream_error("map too large for the format");
    putU32(s, static_cast<uint32_t>(map.size()));
    for (const auto& entry : map) {
        const std::string key = keyText(entry.first);
        putText(s, key.data(), key.size());
        try {
            putValue(s, entry.second);
        } catch (const stream_error& e) {
            // Each map level adds its key while the exception passes outwards, so a failure under
            // b inside a ends with "map key: b - while writing map key: a", the innermost first.
            // The plain runtime_error for an object on a stream passes without a key.
            throw stream_error(e.what() + std::string(" - while writing map key: ") + key);
        } catch (const unknown_type& e) {
            throw unknown_type(kUnknownPrefix + std::string(e.what()) + " - while writing map key: " + key);
        }
    }
}

template <class Key> Key makeKey(const std::string& text);
template <> std::string makeKey<std::string>(const std::string& text) {
    return text;
}
template <> ustring makeKey<ustring>(const std::string& text) {
    return ustring(text);
}

// Reads into a fresh map; the caller merges it only when the whole map was read.
template <class Source, class Map> void getMap(Source& s, Map& map) {
    NestingGuard<Source> guard(s);
    const uint32_t count = getCount(s, kMinEntry);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string key = getText(s);
        boost::any value;
        try {
            getValue(s, value);
        } catch (const stream_error& e) {
            throw stream_error(e.what() + std::string(" - while reading map key: ") + key);
        } catch (const unknown_type& e) {
            throw unknown_type(kUnknownPrefix + std::string(e.what()) + " - while reading map key: " + key);
        }
        // Assignment and not insertion, so if a key occurs twice in the data the later value wins.
        map[makeKey<typename Map::key_type>(key)] = std::move(value);
    }
}

// Catches whatever has no closer overload below and copies fixed-size memory. A new table type
// that owns heap data needs its own overload or Payload, since otherwise its internal pointers
// would be written in place of its contents.
template <class Sink, class T> void putPayload(Sink& s, const T& v) {
    Payload<T>::put(s, v);
}
template <class Sink> void putPayload(Sink& s, const std::string& v) {
    putText(s, v.data(), v.size());
}
template <class Sink> void putPayload(Sink& s, const ustring& v) {
    // The text ends at its first zero byte here, while a std::string is written with any zero
    // bytes inside it.
    putText(s, v.c_str(), std::strlen(v.c_str()));
}
template <class Sink> void putPayload(Sink& s, const kt::parameter_map_t& v) {
    putMap(s, v);
}
template <class Sink> void putPayload(Sink& s, const uany_map_t& v) {
    putMap(s, v);
}
template <class Sink> void putPayload(Sink& s, const unknown_ptr_t& v) {
    s.putObject(v);
}
// Elements go out without a type id, because the id of the list already fixes their type.
template <class Sink, class E> void putPayload(Sink& s, const std::vector<E>& v) {
    if (v.size() > std::numeric_limits<uint32_t>::max()) throw stream_error("list too large for the format");
    putU32(s, static_cast<uint32_t>(v.size()));
    for (const E& e : v)
        putPayload(s, e);
}
// Elements may differ in type, so each carries its id: a list of two ints takes 4 + 2 * (4 + 4) =
// 20 bytes.
template <class Sink> void putPayload(Sink& s, const any_vector_t& v) {
    if (v.size() > std::numeric_limits<uint32_t>::max()) throw stream_error("list too large for the format");
    putU32(s, static_cast<uint32_t>(v.size()));
    for (const boost::any& e : v)
        putValue(s, e);
}
// Byte vectors alone have an eight-byte length, so 3 bytes take 11. The reader must use the same
// width.
template <class Sink> void putPayload(Sink& s, const byte_vector_t& v) {
    const uint64_t n = v.size();
    s.put(reinterpret_cast<const char*>(&n), 8);
    if (n) s.put(reinterpret_cast<const char*>(v.data()), n);
}

template <class Source, class T> void getPayload(Source& s, T& v) {
    Payload<T>::get(s, v);
}
template <class Source> void getPayload(Source& s, std::string& v) {
    v = getText(s);
}
template <class Source> void getPayload(Source& s, ustring& v) {
    v = ustring(getText(s));
}
template <class Source> void getPayload(Source& s, kt::parameter_map_t& v) {
    getMap(s, v);
}
template <class Source> void getPayload(Source& s, uany_map_t& v) {
    getMap(s, v);
}
template <class Source> void getPayload(Source& s, unknown_ptr_t& v) {
    s.getObject(v);
}
template <class Source, class E> void getPayload(Source& s, std::vector<E>& v) {
    NestingGuard<Source> guard(s);
    // The lists that come here hold maps, and a map needs at least its four-byte count.
    const uint32_t n = getCount(s, kMinMap);
    // An element in memory is larger than its smallest encoding, and with an unknown size the
    // count is unproven, so only 1024 places are reserved up front. Longer lists grow as their
    // elements are read.
    v.reserve(std::min<uint32_t>(n, 1024));
    for (uint32_t i = 0; i < n; ++i) {
        v.emplace_back();
        getPayload(s, v.back());
    }
}
template <class Source> void getPayload(Source& s, any_vector_t& v) {
    NestingGuard<Source> guard(s);
    const uint32_t n = getCount(s, kMinValue);
    v.reserve(std::min<uint32_t>(n, 1024));
    for (uint32_t i = 0; i < n; ++i) {
        v.emplace_back();
        getValue(s, v.back());
    }
}
template <class Source> void getPayload(Source& s, byte_vector_t& v) {
    uint64_t n = 0;
    s.get(reinterpret_cast<char*>(&n), 8);
    getBytes(s, v, n);
}

template <class Sink> void putValue(Sink& s, const boost::any& value) {
    // Looked up before anything is written, so an unsupported type throws without leaving an id
    // behind. The switch needs no default because the lookup and the cases come from the same
    // table.
    const int id = detail::get_type_id(value);
    putU32(s, static_cast<uint32_t>(id));
    switch (id) {
#define LIMNEX_PUT_CASE(ID, T)                                                                               \
    case ID:                                                                                                 \
        putPayload(s, boost::any_cast<const T&>(value));                                                     \
        break
        LIMNEX_CODEC_TYPES(LIMNEX_PUT_CASE)
#undef LIMNEX_PUT_CASE
    }
}

template <class T, class Source> void getAs(Source& s, boost::any& value) {
    // Starts from an empty or zeroed T, which the list readers rely on since they append. The
    // caller's value is replaced only after the whole payload was read.
    T v{};
    getPayload(s, v);
    value = std::move(v);
}

template <class Source> void getValue(Source& s, boost::any& value) {
    const uint32_t id = getU32(s);
    switch (id) {
#define LIMNEX_GET_CASE(ID, T)                                                                               \
    case ID:                                                                                                 \
        getAs<T>(s, value);                                                                                  \
        return
        LIMNEX_CODEC_TYPES(LIMNEX_GET_CASE)
#undef LIMNEX_GET_CASE
    }
    // Reached for an id outside the table, such as 30. Values carry no total length, so an unknown
    // payload cannot be skipped and reading has to stop here.
    throw unknown_type(kUnknownPrefix + std::string("type_id<") + std::to_string(id) + ">");
}

// Entries read replace those under the same keys; other keys keep their values.
template <class Source, class Map> void readInto(Source& s, Map& map) {
    // If reading throws, the caller's map is untouched, though the source has moved on. Reading
    // {b: 3, c: 4} into {a: 1, b: 2} gives {a: 1, b: 3, c: 4}.
    Map fresh;
    getMap(s, fresh);
    for (auto& entry : fresh)
        map[entry.first] = std::move(entry.second);
}

} // namespace

// A top-level map has no type id in front, unlike a map written as a boost::any. Both map types
// produce the same layout, so either can read what the other wrote.
void write(std::ostream& out, const kt::parameter_map_t& map) {
    StreamSink sink{out};
    putMap(sink, map);
}
void read(std::istream& in, kt::parameter_map_t& map) {
    // A new source measures what is left for each call, so several maps can follow one another in
    // a stream.
    StreamSource source(in);
    readInto(source, map);
}
void write(std::ostream& out, const uany_map_t& map) {
    StreamSink sink{out};
    putMap(sink, map);
}
void read(std::istream& in, uany_map_t& map) {
    StreamSource source(in);
    readInto(source, map);
}

void write(const iptr<i_serializer_t>& s, const kt::parameter_map_t& map) {
    SerializerSink sink{s};
    putMap(sink, map);
}
void read(const iptr<i_serializer_t>& s, kt::parameter_map_t& map) {
    SerializerSource source(s);
    readInto(source, map);
}
void write(const iptr<i_serializer_t>& s, const uany_map_t& map) {
    SerializerSink sink{s};
    putMap(sink, map);
}
void read(const iptr<i_serializer_t>& s, uany_map_t& map) {
    SerializerSource source(s);
    readInto(source, map);
}

void serialize(const kt::parameter_map_t& map, const iptr<i_serializer_t>& s) {
    write(s, map);
}
void deserialize(kt::parameter_map_t& map, const iptr<i_serializer_t>& s) {
    read(s, map);
}
void serialize(const uany_map_t& map, const iptr<i_serializer_t>& s) {
    write(s, map);
}
void deserialize(uany_map_t& map, const iptr<i_serializer_t>& s) {
    read(s, map);
}

void serialize_ptr(const iptr<i_unknown_t>& object, const iptr<i_serializer_t>& s) {
    iptr<i_unknown_t> holder;
    if (object) {
        if (!object->query_interface(iid_serializable, holder))
            throw std::runtime_error("object is not serializable");
        s->write_object(holder);
    } else {
        // A null object is still written as a record, because deserialize_ptr calls read_object
        // unconditionally and would otherwise fall out of step.
        iptr<i_unknown_t> none;
        s->write_object(none);
    }
}

void deserialize_ptr(iptr<i_unknown_t>& out, const guid_t& iid, const iptr<i_serializer_t>& s) {
    // Cleared first, so a stored null object leaves out null and not at its former object.
    out.reset();
    iptr<i_unknown_t> obj;
    s->read_object(obj);
    if (obj) obj->query_interface(iid, out);
}

namespace detail {

// Gives the interned name of a type. The cache is keyed by the address of the type_info, so a type
// with several such objects gets several entries, all with equal names. The lock covers the search
// too, since another thread may be inserting.
ustring type_to_ustring(const std::type_info& type) {
    static std::mutex mutex;
    static std::map<const std::type_info*, ustring> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(&type);
    if (it != cache.end()) return it->second;
    const ustring name(type.name());
    cache.emplace(&type, name);
    return name;
}

int get_type_id(const boost::any& value) {
    // Keyed by the interned type name, so equal types from different modules get the same id.
    static const std::unordered_map<ustring, int> ids = [] {
        std::unordered_map<ustring, int> table;
#define LIMNEX_ID_ROW(ID, T) table[type_to_ustring(typeid(T))] = ID
        LIMNEX_CODEC_TYPES(LIMNEX_ID_ROW)
#undef LIMNEX_ID_ROW
        return table;
    }();
    // An empty value has the type void, which is not in the table, so it cannot be written and
    // ends in unknown_type.
    auto it = ids.find(type_to_ustring(value.type()));
    if (it != ids.end()) return it->second;
    throw unknown_type(kUnknownPrefix + boost::core::demangle(value.type().name()));
}

void write(std::ostream& out, const boost::any& value) {
    StreamSink sink{out};
    putValue(sink, value);
}
void read(std::istream& in, boost::any& value) {
    StreamSource source(in);
    boost::any v;
    getValue(source, v);
    value = std::move(v);
}
void write(const iptr<i_serializer_t>& s, const boost::any& value) {
    SerializerSink sink{s};
    putValue(sink, value);
}
void read(const iptr<i_serializer_t>& s, boost::any& value) {
    SerializerSource source(s);
    boost::any v;
    getValue(source, v);
    value = std::move(v);
}

// Length and text only, without a type id, so it must be read back as a ustring and not as a
// boost::any.
void write(std::ostream& out, const ustring& value) {
    StreamSink sink{out};
    putPayload(sink, value);
}
void read(std::istream& in, ustring& value) {
    StreamSource source(in);
    getPayload(source, value);
}
void write(const iptr<i_serializer_t>& s, const ustring& value) {
    SerializerSink sink{s};
    putPayload(sink, value);
}
void read(const iptr<i_serializer_t>& s, ustring& value) {
    SerializerSource source(s);
    getPayload(source, value);
}

void write(std::ostream& out, const char* bytes, unsigned long n) {
    out.write(bytes, static_cast<std::streamsize>(n));
    // Shows that the stream took the bytes; a buffered stream may still fail later, when it is
    // flushed.
    if (!out) throw stream_error("parameter map stream write failed");
}
void read(std::istream& in, char* bytes, unsigned long n) {
    in.read(bytes, static_cast<std::streamsize>(n));
    // Tests the number of bytes that arrived and not the stream state: asking for 4 and getting 3
    // throws, while reading exactly up to the end is a success.
    if (static_cast<unsigned long>(in.gcount()) != n) throw stream_error("parameter map data ends early");
}
void write(const iptr<i_serializer_t>& s, const char* bytes, unsigned long n) {
    if (!s->write_bytes(bytes, n)) throw stream_error("parameter map serializer write failed");
}
void read(const iptr<i_serializer_t>& s, char* bytes, unsigned long n) {
    if (!s->read_bytes(bytes, n)) throw stream_error("parameter map data ends early");
}

} // namespace detail

namespace {
// Never destroyed, so unique strings made during static destruction stay valid.
std::set<std::string>& uniqueTable() {
    static std::set<std::string>* _table = new std::set<std::string>;
    return *_table;
}
// Kept alive like the table, because make_unique may still lock it during static destruction.
std::mutex& uniqueTableMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
} // namespace

std::set<std::string>& ustring::table() const {
    return uniqueTable();
}

const char* ustring::make_unique(const char* text) {
    std::lock_guard<std::mutex> lock(uniqueTableMutex());
    // insert returns the existing element when the text is already there, so equal texts share one
    // address and can be compared by pointer. Elements of a std::set do not move when others are
    // added, which keeps the returned pointers valid. Null text is treated as empty.
    return uniqueTable().insert(std::string(text ? text : "")).first->c_str();
}

} // namespace iface
