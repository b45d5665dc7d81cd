#pragma once

// The interpreter's C API. Its headers define memcpy as a macro, which breaks `std::memcpy` in headers
// included after them (Boost's hashing among them); the macro is undone here, once for every file.
#include <ruby.h>
#undef memcpy
