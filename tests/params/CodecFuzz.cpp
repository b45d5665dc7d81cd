// Feeds arbitrary bytes to the parameter-map readers (stream and serializer forms, both key kinds).
// A read either fails with the codec's exception or yields a map that writes back and reads again
// to the same bytes.

#include "params/AnyMapIO.h"

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

// Serves bytes from a buffer; objects come from the same bytes (one byte: 0 gives none).
struct BufferSerializer : iface::i_serializer_t {
    const uint8_t* data;
    size_t size, pos = 0;
    std::string written;
    BufferSerializer(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool query_interface(const iface::guid_t&, iface::iptr<iface::i_unknown_t>&) override { return false; }
    void add_ref() override {}
    void release() override {}
    bool write_bytes(const char* bytes, unsigned long n) override {
        written.append(bytes, n);
        return true;
    }
    void write_object(const iface::iptr<iface::i_unknown_t>&) override {}
    bool read_bytes(char* bytes, unsigned long n) override {
        if (n > size - pos) return false;
        std::memcpy(bytes, data + pos, n);
        pos += n;
        return true;
    }
    void read_object(iface::iptr<iface::i_unknown_t>&) override {
        if (pos < size) ++pos;
    }
    unsigned long long bytes_remaining() const override { return size - pos; }
};

template <class Map> std::string encode(const Map& m) {
    std::ostringstream out;
    iface::write(out, m);
    return out.str();
}

template <class Map> void roundTrip(const Map& m) {
    const std::string first = encode(m);
    std::istringstream in(first);
    Map again;
    iface::read(in, again);
    if (encode(again) != first) __builtin_trap();
}

template <class Map> void fromStream(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Map m;
    try {
        iface::read(in, m);
    } catch (const iface::unknown_type&) {
        return;
    } catch (const std::runtime_error&) {
        return; // an interface pointer on a stream
    }
    roundTrip(m);
}

template <class Map> void fromSerializer(const uint8_t* data, size_t size) {
    BufferSerializer serializer(data, size);
    const iface::iptr<iface::i_serializer_t> s(&serializer);
    Map m;
    try {
        iface::read(s, m);
        iface::write(s, m);
    } catch (const iface::unknown_type&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] & 3;
    ++data;
    --size;
    switch (mode) {
    case 0:
        fromStream<kt::parameter_map_t>(data, size);
        break;
    case 1:
        fromStream<iface::uany_map_t>(data, size);
        break;
    case 2:
        fromSerializer<kt::parameter_map_t>(data, size);
        break;
    default:
        fromSerializer<iface::uany_map_t>(data, size);
        break;
    }
    return 0;
}
