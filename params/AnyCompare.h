#pragma once
// A strict ordering of dynamically typed values: different held types by the identity of their types
// (fixed for the life of the process, with no meaning of its own), equal types by a rule per type for
// the 38 types of the value codec, recursively through maps and lists.

#include "params/AnyMapIO.h"

namespace iface {

// True when `a` is ordered before `b`. Throws std::runtime_error for two values of one type without a
// rule (two empty values included).
bool any_compare(const boost::any& a, const boost::any& b);

// The rule of one type; both values must hold exactly a T (boost::bad_any_cast otherwise).
template <class T> bool any_compare_fn(const boost::any& a, const boost::any& b);

} // namespace iface
