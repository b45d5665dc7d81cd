#pragma once

// The one way native code talks to Ruby, and the one way Ruby enters native code.
//
// Ruby raises with a long jump that skips C++ destructors, and a C++ exception must never unwind through
// the interpreter's C frames. So every call into Ruby that can raise goes through `protect` (a Ruby error
// becomes a false result and a logged line), and every function Ruby calls runs its body inside
// `boundary`, which catches every C++ exception and raises a Ruby TypeError only after the C++ locals of
// the body are gone.

#include "host/Ruby.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace rbx {

// Thrown by native code that wants the Ruby caller to see a TypeError with this text.
class type_error : public std::runtime_error {
public:
    explicit type_error(const std::string& message) : std::runtime_error(message) {}
};

// Where Ruby errors caught by `protect` and C++ errors caught by `boundary` are reported (the log).
void setErrorSink(std::function<void(const std::string&)> sink);
void reportError(const std::string& text);

// Runs body under rb_protect. The body must not throw and must keep no object with a destructor alive
// across a Ruby call. False when Ruby raised; the error is reported, cleared and copied to *error.
bool protect(const std::function<void()>& body, std::string* error = nullptr);

// The method id of a name, interned once.
ID intern(const char* name);

// recv.method(*args); nil and *ok false when it raised.
VALUE call(VALUE recv, const char* method, std::initializer_list<VALUE> args = {}, bool* ok = nullptr);
// Evaluates fixed Ruby source (never source built from data); nil and *ok false when it raised.
VALUE eval(const char* source, bool* ok = nullptr);
// The constant name under scope; nil when it is missing.
VALUE constant(VALUE scope, const char* name);

VALUE classVariable(VALUE module, const char* name);
void setClassVariable(VALUE module, const char* name, VALUE value);

// A Ruby string of the UTF-8 bytes.
VALUE utf8(const std::string& text);

// Conversions that never raise: false, output unchanged, when the value has another type or range.
bool toInt(VALUE value, long long& out);
bool toDouble(VALUE value, double& out);
bool toString(VALUE value, std::string& out);

namespace detail {

inline void copyMessage(const char* text, char* message, std::size_t size) noexcept {
    std::size_t i = 0;
    for (; text[i] && i + 1 < size; ++i)
        message[i] = text[i];
    message[i] = '\0';
}

enum class Outcome { Value, TypeError, Failed };

template <class F> Outcome run(F& body, VALUE& result, char* message, std::size_t size) noexcept {
    try {
        result = body();
        return Outcome::Value;
    } catch (const type_error& e) {
        copyMessage(e.what(), message, size);
        return Outcome::TypeError;
    } catch (const std::exception& e) {
        try {
            reportError(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            reportError("unknown exception");
        } catch (...) {
        }
    }
    return Outcome::Failed;
}

} // namespace detail

// Runs a Ruby-callable body: its VALUE, or false after a C++ failure (reported), or a raised TypeError.
template <class F> VALUE boundary(F&& body) {
    VALUE result = Qfalse;
    char message[512];
    detail::Outcome outcome = detail::run(body, result, message, sizeof message);
    if (outcome == detail::Outcome::TypeError) rb_raise(rb_eTypeError, "%s", message);
    return outcome == detail::Outcome::Value ? result : Qfalse;
}

} // namespace rbx
