/*
 * Checks Ruby values before they become C++ ones, and reads a request's options hash into a
 * parameter map. parse hands its own address to the hash walk, parse_param turns it back into the
 * object, and do_parse_param reads one entry. A refused entry leaves its text in m_error and stops
 * the walk.
 */
#include "host/RenderApi.h"

#include "host/RubyCall.h"

#include <climits>
#include <cstring>

int rb_to_i(VALUE value) {
    if (!RB_FIXNUM_P(value)) throw std::runtime_error("Wrong type, expected int");
    const long n = FIX2LONG(value);
    // A Fixnum holds more than an int; converting a larger one would raise inside the interpreter.
    if (n < INT_MIN || n > INT_MAX) throw std::runtime_error("Wrong type, expected int");
    return int(n);
}

std::string rb_to_s(VALUE value) {
    if (!RB_TYPE_P(value, T_STRING)) throw std::runtime_error("Wrong type, expected string");
    // A Ruby String may hold NUL bytes, which would cut the text short wherever it is read as a C
    // string.
    if (std::memchr(RSTRING_PTR(value), 0, size_t(RSTRING_LEN(value))))
        throw std::runtime_error("string contains null byte");
    return std::string(RSTRING_PTR(value), size_t(RSTRING_LEN(value)));
}

int param_parser_t::parse_param(VALUE key, VALUE value, VALUE parser) {
    return reinterpret_cast<param_parser_t*>(parser)->do_parse_param(key, value);
}

int param_parser_t::do_parse_param(VALUE key, VALUE value) {
    if (!RB_TYPE_P(key, T_STRING)) {
        // The interpreter's own words for a key that is not a String.
        const char* name = NIL_P(key)      ? "nil"
                           : key == Qtrue  ? "true"
                           : key == Qfalse ? "false"
                                           : rb_obj_classname(key);
        m_error = std::string("no implicit conversion of ") + name + " into String";
        return ST_STOP;
    }
    const std::string name(RSTRING_PTR(key), size_t(RSTRING_LEN(key)));
    if (name.find('\0') != std::string::npos) {
        m_error = "string contains null byte";
        return ST_STOP;
    }
    // Unknown names are passed over, but only after the key itself has been checked.
    if (name != "resolution") return ST_CONTINUE;
    // [800, 600] is stored as two ints; [800] stops the walk with "resolution: Wrong number of
    // elements, expected 2".
    try {
        (*m_parameters)["resolution"] = rb_to_veci<2>(value);
    } catch (const std::runtime_error& e) {
        m_error = name + ": " + e.what();
        return ST_STOP;
    }
    return ST_CONTINUE;
}

bool param_parser_t::parse(VALUE options) {
    if (NIL_P(options)) return true;
    if (!RB_TYPE_P(options, T_HASH)) {
        m_error = "Expected hash for options";
        return false;
    }
    bool walked =
        rbx::protect([&] { rb_hash_foreach(options, &param_parser_t::parse_param, VALUE(this)); }, &m_error);
    // A walk ended by ST_STOP still counts as walked, so m_error decides. It is not cleared here:
    // text left from an earlier parse would make this one false.
    return walked && m_error.empty();
}
