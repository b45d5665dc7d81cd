/*
 * Converts between Ruby values and native matrices, attribute integers and byte buffers. Both
 * directions of convert_xform treat a list of 16 numbers as column after column. Attribute
 * integers are read through toInt32, which holds them to the signed 32-bit range that setDictAttr
 * writes. charBufferToArray and arrayToCharBuffer are the two ends of a form that packs three
 * bytes into each integer.
 */
#include "host/ModelStorage.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"

#include <wx/string.h>

#include <zlib.h>

#include <climits>
#include <cstdint>

namespace {

// Anything that is not a readable number counts as 0.
double number(VALUE value) {
    double d = 0;
    rbx::toDouble(value, d);
    return d;
}

// An Integer read as a signed 32-bit value; false when it is nil, not an integer or out of that range.
bool toInt32(VALUE value, int32_t& out) {
    long long v = 0;
    // The integer test comes first because rbx::toInt also accepts floats and would turn 2.5 into
    // 2.
    if (!RB_INTEGER_TYPE_P(value) || !rbx::toInt(value, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

} // namespace

VALUE rb_str(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* bytes = utf8.data();
    return rb_str_new_cstr(bytes ? bytes : "");
}

sml::mat<double, 4, 4> SketchUpExtension::convert_xform(VALUE transformation) const {
    sml::mat<double, 4, 4> m;
    bool transform = true;
    // All seven methods must be there; the first one missing, or a call that raises, selects the
    // to_a path below.
    for (const char* name : {"origin", "xaxis", "yaxis", "zaxis", "xscale", "yscale", "zscale"})
        transform = transform && rbx::call(transformation, "respond_to?", {rbx::utf8(name)}) == Qtrue;
    if (transform) {
        // Each axis scaled by its own scale, the origin unscaled: the matrix the transformation stands for.
        const char* axes[3] = {"xaxis", "yaxis", "zaxis"};
        const char* scales[3] = {"xscale", "yscale", "zscale"};
        const char* components[3] = {"x", "y", "z"};
        const VALUE origin = rbx::call(transformation, "origin");
        // Column c holds axis c times its scale: an xaxis of (0, 1, 0) with an xscale of 2 gives a
        // first column of 0, 2, 0, 0.
        for (int c = 0; c < 3; ++c) {
            const VALUE axis = rbx::call(transformation, axes[c]);
            const double scale = number(rbx::call(transformation, scales[c]));
            for (int r = 0; r < 3; ++r)
                m(r, c) = number(rbx::call(axis, components[r])) * scale;
            m(3, c) = 0;
        }
        for (int r = 0; r < 3; ++r)
            m(r, 3) = number(rbx::call(origin, components[r]));
        m(3, 3) = 1;
        return m;
    }
    const VALUE numbers = rbx::call(transformation, "to_a");
    if (!RB_TYPE_P(numbers, T_ARRAY)) return m;
    // Element 13 lands in row 1, column 3, the y of the origin. A shorter array fills only the
    // leading elements.
    for (long i = 0; i < 16 && i < RARRAY_LEN(numbers); ++i)
        m(int(i % 4), int(i / 4)) = number(RARRAY_AREF(numbers, i));
    return m;
}

VALUE SketchUpExtension::convert_xform(const sml::mat<double, 4, 4>& matrix) const {
    VALUE numbers = rb_ary_new_capa(16);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            rb_ary_push(numbers, DBL2NUM(matrix(r, c)));
    const VALUE result = rbx::call(rb_class(rbTransformation), "new", {numbers});
    // rbx::call copies its arguments into a heap vector, which the garbage collector does not
    // scan, so the array has to stay visible on the stack until the call is over.
    RB_GC_GUARD(numbers);
    return result;
}

bool getDictAttr(VALUE entity, const std::string& dictionary, const std::string& key,
                 unsigned long long& out) {
    int32_t value = 0;
    if (!toInt32(getDictionaryAttribute(entity, dictionary, key), value)) return false;
    // The step through long long extends the sign: a stored -1 comes out with all 64 bits set. On
    // failure out is left alone.
    out = static_cast<unsigned long long>(static_cast<long long>(value));
    return true;
}

bool setDictAttr(VALUE entity, const std::string& dictionary, const std::string& key,
                 const unsigned long long& value) {
    // 4294967295 is stored as -1, and 4294967301 (2^32 + 5) as 5, since the upper half is dropped.
    const int32_t stored = static_cast<int32_t>(static_cast<uint32_t>(value));
    // rbx::call answers nil when the host raised, so nil is taken as a refusal.
    return !NIL_P(setDictionaryAttribute(entity, dictionary, key, INT2NUM(stored)));
}

int getIntAttribute(VALUE dictionary, const char* key) {
    int32_t value = 0;
    return toInt32(rbx::call(dictionary, "[]", {rbx::utf8(key)}), value) ? value : 0;
}

unsigned int getUIntAttribute(VALUE dictionary, const char* key) {
    // Sizes are stored as signed 32-bit values; the bits are read back unsigned.
    int32_t value = 0;
    // A stored -1 reads back as 4294967295.
    return toInt32(rbx::call(dictionary, "[]", {rbx::utf8(key)}), value) ? static_cast<uint32_t>(value) : 0u;
}

VALUE integersToArray(const std::vector<long long>& integers) {
    VALUE array = rb_ary_new_capa(long(integers.size()));
    for (long long value : integers)
        rb_ary_push(array, LL2NUM(value));
    return array;
}

VALUE charBufferToArray(unsigned long n, const char* bytes) {
    return integersToArray(storage::encodeChunk(reinterpret_cast<const unsigned char*>(bytes), n));
}

unsigned long arrayToCharBuffer(VALUE array, char* out, unsigned long capacity) {
    if (!RB_TYPE_P(array, T_ARRAY)) return 0;
    unsigned long written = 0;
    // Element 0 is the byte count, which is skipped and not compared with capacity; the caller's
    // capacity alone limits the output.
    for (long i = 1; i < RARRAY_LEN(array); ++i) {
        long long group = 0;
        // An unreadable element still takes up three bytes, so the groups after it keep their
        // places.
        if (!rbx::toInt(RARRAY_AREF(array, i), group)) group = 0;
        // Lowest byte first: 0x030201 gives 1, 2, 3. For a chunk of 4 bytes, a capacity of 4 stops
        // after one byte of the second group, while a capacity of 6 also writes its two padding
        // bytes.
        for (int k = 0; k < 3 && written < capacity; ++k)
            out[written++] = static_cast<char>((group >> (8 * k)) & 0xFF);
    }
    return written;
}
