#pragma once

// Conversions of the Ruby values that other extensions hand to the render API. The conversions throw
// std::runtime_error with a text the caller reads in the TypeError it gets.

#include "host/Ruby.h"
#include "params/MathTypes.h"
#include "params/ParameterMap.h"

#include <stdexcept>
#include <string>

// An immediate integer that fits an int.
int rb_to_i(VALUE value);
// The bytes of a String.
std::string rb_to_s(VALUE value);

// An Array of exactly N immediate integers.
template <int N> sml::mat<int, N, 1> rb_to_veci(VALUE value) {
    if (!RB_TYPE_P(value, T_ARRAY)) throw std::runtime_error("Wrong type, expected array");
    if (RARRAY_LEN(value) != N)
        throw std::runtime_error("Wrong number of elements, expected " + std::to_string(N));
    sml::mat<int, N, 1> out;
    for (int i = 0; i < N; ++i)
        out[i] = rb_to_i(rb_ary_entry(value, i));
    return out;
}

// Fills a parameter map from the options hash of a render request. The walk never raises inside the
// interpreter: the first error is kept and the caller raises it as a TypeError once the walk is over.
struct param_parser_t {
    kt::parameter_map_t* m_parameters = nullptr;
    std::string m_error;

    static int parse_param(VALUE key, VALUE value, VALUE parser);
    int do_parse_param(VALUE key, VALUE value);
    // Walks options (nil or a Hash); false with m_error set when an entry cannot be read.
    bool parse(VALUE options);
};
