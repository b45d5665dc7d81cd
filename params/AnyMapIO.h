#pragma once
// The parameter-map binary format: an entry count, then per entry the key (length and bytes) and a
// tagged value (a 32-bit type id from a fixed table of 38 types, then the payload), all little-endian
// with fixed widths. Written to and read from a std::ostream/std::istream or an object serializer.
//
// Readers check every field: data that ends early or announces more than it holds, a type id outside
// the table, or nesting deeper than kMaxNesting fails with an exception, and the target map is left
// exactly as it was. Writers throw when the stream or serializer fails.

#include "params/ParameterMap.h"
#include "params/SysUtils.h"
#include "params/i_fwd.h"
#include "params/ustring.h"

#include <boost/any.hpp>

#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace iface {

// A value type or type id outside the codec's table; map levels add their key to the message.
class unknown_type : public std::runtime_error {
public:
    explicit unknown_type(const std::string& message) : std::runtime_error(message) {}
};

// Data that ends early or is malformed, or a stream that failed while writing. It is a kind of
// unknown_type so that callers catching the codec's exception catch it too.
class stream_error : public unknown_type {
public:
    explicit stream_error(const std::string& message) : unknown_type(message) {}
};

typedef std::map<ustring, boost::any> uany_map_t;
typedef std::vector<unsigned char, sys::aligned_allocator<unsigned char, 64>> byte_vector_t;

// Maps and vectors nested deeper than this are refused when reading.
const int kMaxNesting = 64;

void write(std::ostream& out, const kt::parameter_map_t& map);
void read(std::istream& in, kt::parameter_map_t& map);
void write(std::ostream& out, const uany_map_t& map);
void read(std::istream& in, uany_map_t& map);

void write(const iptr<i_serializer_t>& s, const kt::parameter_map_t& map);
void read(const iptr<i_serializer_t>& s, kt::parameter_map_t& map);
void write(const iptr<i_serializer_t>& s, const uany_map_t& map);
void read(const iptr<i_serializer_t>& s, uany_map_t& map);

void serialize(const kt::parameter_map_t& map, const iptr<i_serializer_t>& s);
void deserialize(kt::parameter_map_t& map, const iptr<i_serializer_t>& s);
void serialize(const uany_map_t& map, const iptr<i_serializer_t>& s);
void deserialize(uany_map_t& map, const iptr<i_serializer_t>& s);

// Writes an object (through its serializable interface) or a null pointer with write_object.
void serialize_ptr(const iptr<i_unknown_t>& object, const iptr<i_serializer_t>& s);
// Reads an object with read_object and sets `out` to its interface `iid` (null when it lacks it).
void deserialize_ptr(iptr<i_unknown_t>& out, const guid_t& iid, const iptr<i_serializer_t>& s);

namespace detail {

int get_type_id(const boost::any& value);
ustring type_to_ustring(const std::type_info& type);

// One tagged value; `value` changes only when the whole payload was read.
void write(std::ostream& out, const boost::any& value);
void read(std::istream& in, boost::any& value);
void write(const iptr<i_serializer_t>& s, const boost::any& value);
void read(const iptr<i_serializer_t>& s, boost::any& value);

void write(std::ostream& out, const ustring& value);
void read(std::istream& in, ustring& value);
void write(const iptr<i_serializer_t>& s, const ustring& value);
void read(const iptr<i_serializer_t>& s, ustring& value);

// Byte primitives; every field goes through them.
void write(std::ostream& out, const char* bytes, unsigned long n);
void read(std::istream& in, char* bytes, unsigned long n);
void write(const iptr<i_serializer_t>& s, const char* bytes, unsigned long n);
void read(const iptr<i_serializer_t>& s, char* bytes, unsigned long n);

} // namespace detail
} // namespace iface
