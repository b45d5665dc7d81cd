/*
 * Carries native calls into Ruby and turns Ruby errors into plain results. protect passes the
 * address of its body through rb_protect to trampoline; after an error it takes the text, clears
 * the error, reports it and returns false. eval uses the interpreter's own protected form but
 * shares that error path. The conversions test the value's type before they read it.
 */
#include "host/RubyCall.h"

#include <ruby/encoding.h>

#include <climits>
#include <map>
#include <vector>

namespace rbx {

namespace {

std::function<void(const std::string&)>& sink() {
    // Built on first use, so it is ready whatever the order in which static objects start.
    static std::function<void(const std::string&)> s;
    return s;
}

VALUE trampoline(VALUE arg) {
    (*reinterpret_cast<const std::function<void()>*>(arg))();
    return Qnil;
}

// The message of the pending Ruby error; called right after rb_protect reported one.
std::string pendingErrorText() {
    VALUE error = rb_errinfo();
    std::string text;
    int state = 0;
    // full_message is itself a Ruby call and may raise, so it gets its own protection and a fixed
    // text to fall back on.
    VALUE message = rb_protect([](VALUE e) -> VALUE { return rb_funcall(e, rb_intern("full_message"), 0); },
                               error, &state);
    if (state == 0 && RB_TYPE_P(message, T_STRING)) {
        text.assign(RSTRING_PTR(message), RSTRING_LEN(message));
    } else {
        text = "Ruby error";
    }
    // Clears the first error and any raised while its text was made; otherwise it would stay
    // visible to later Ruby code.
    rb_set_errinfo(Qnil);
    return text;
}

} // namespace

void setErrorSink(std::function<void(const std::string&)> s) {
    sink() = std::move(s);
}

void reportError(const std::string& text) {
    if (sink()) sink()(text);
}

bool protect(const std::function<void()>& body, std::string* error) {
    int state = 0;
    // The body travels as a plain address, which stays valid because rb_protect returns before
    // protect does.
    rb_protect(trampoline, reinterpret_cast<VALUE>(&body), &state);
    if (state == 0) return true;
    std::string text = pendingErrorText();
    reportError(text);
    if (error) *error = text;
    return false;
}

ID intern(const char* name) {
    static std::map<std::string, ID> ids;
    auto found = ids.find(name);
    if (found != ids.end()) return found->second;
    ID id = rb_intern(name);
    ids.emplace(name, id);
    return id;
}

VALUE call(VALUE recv, const char* method, std::initializer_list<VALUE> args, bool* ok) {
    std::vector<VALUE> argv(args);
    ID id = intern(method);
    VALUE result = Qnil;
    bool done = protect([&] { result = rb_funcallv(recv, id, int(argv.size()), argv.data()); });
    // Both a method that returned nil and one that raised give nil; only ok tells them apart.
    if (ok) *ok = done;
    return done ? result : Qnil;
}

VALUE eval(const char* source, bool* ok) {
    int state = 0;
    VALUE result = rb_eval_string_protect(source, &state);
    if (state != 0) reportError(pendingErrorText());
    if (ok) *ok = state == 0;
    return state == 0 ? result : Qnil;
}

VALUE constant(VALUE scope, const char* name) {
    VALUE result = Qnil;
    ID id = intern(name);
    if (!protect([&] {
            // Asking first makes a missing constant a quiet nil instead of a reported error.
            if (rb_const_defined(scope, id)) result = rb_const_get(scope, id);
        }))
        return Qnil;
    return result;
}

VALUE classVariable(VALUE module, const char* name) {
    VALUE result = Qnil;
    ID id = intern(name);
    protect([&] {
        if (rb_cvar_defined(module, id)) result = rb_cvar_get(module, id);
    });
    return result;
}

void setClassVariable(VALUE module, const char* name, VALUE value) {
    ID id = intern(name);
    protect([&] { rb_cvar_set(module, id, value); });
}

VALUE utf8(const std::string& text) {
    return rb_enc_str_new(text.data(), long(text.size()), rb_utf8_encoding());
}

bool toInt(VALUE value, long long& out) {
    if (RB_FIXNUM_P(value)) {
        out = FIX2LONG(value);
        return true;
    }
    if (RB_TYPE_P(value, T_BIGNUM)) {
        long long v = 0;
        // A Bignum beyond 64 bits raises here, so it is reported and out keeps its value.
        if (!protect([&] { v = rb_big2ll(value); })) return false;
        out = v;
        return true;
    }
    if (RB_FLOAT_TYPE_P(value)) {
        double d = rb_float_value(value);
        // double(LLONG_MAX) rounds up to 2^63, which no long long holds, hence the strict upper
        // bound. The negated test also refuses NaN. Accepted values lose their fraction: 2.9 gives
        // 2 and -2.9 gives -2.
        if (!(d >= double(LLONG_MIN) && d < double(LLONG_MAX))) return false;
        out = static_cast<long long>(d);
        return true;
    }
    return false;
}

bool toDouble(VALUE value, double& out) {
    if (RB_FLOAT_TYPE_P(value)) {
        out = rb_float_value(value);
        return true;
    }
    long long i = 0;
    // Integers go through long long, so one outside 64 bits is refused, and one above 2^53 may be
    // rounded.
    if (RB_INTEGER_TYPE_P(value) && toInt(value, i)) {
        out = double(i);
        return true;
    }
    return false;
}

bool toString(VALUE value, std::string& out) {
    if (!RB_TYPE_P(value, T_STRING)) return false;
    out.assign(RSTRING_PTR(value), size_t(RSTRING_LEN(value)));
    return true;
}

} // namespace rbx
