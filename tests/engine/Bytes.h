#pragma once
// Spells out stored bytes field by field, so that fixtures say what each byte is.

#include <cstdint>
#include <cstring>
#include <string>

namespace bytes {

struct Builder {
    std::string out;
    Builder& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((uint32_t(v) >> (8 * i)) & 0xff));
        return *this;
    }
    Builder& f32(float v) {
        uint32_t bits;
        static_assert(sizeof bits == sizeof v, "binary32");
        std::memcpy(&bits, &v, 4);
        return i32(int32_t(bits));
    }
    Builder& raw(const std::string& text) {
        out += text;
        return *this;
    }
    // One map entry: the key, then the tagged value.
    Builder& key(const std::string& k) { return i32(int32_t(k.size())).raw(k); }
    Builder& boolean(const std::string& k, bool v) { return key(k).i32(2).i32(v ? 1 : 0); }
    Builder& integer(const std::string& k, int v) { return key(k).i32(3).i32(v); }
    Builder& real(const std::string& k, float v) { return key(k).i32(4).f32(v); }
    Builder& text(const std::string& k, const std::string& v) {
        return key(k).i32(1).i32(int32_t(v.size())).raw(v);
    }
    Builder& colour(const std::string& k, float r, float g, float b, float a) {
        return key(k).i32(7).f32(r).f32(g).f32(b).f32(a);
    }
};

} // namespace bytes
