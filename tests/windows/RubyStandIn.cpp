// A stand-in for the host's Ruby DLL: the few functions through which the loader calls the module's entry and
// describes what it raised. Like Ruby's own build with MinGW, a raise is a jump to the innermost protect.
#include <cstdint>
#include <cstring>

typedef std::uint64_t VALUE;
typedef std::uint64_t ID;

namespace {

const VALUE Qfalse = 0;
const VALUE Qtrue = 0x14;
const VALUE Qnil = 0x08;
const int kTagRaise = 6;
const int kTagThrow = 7;
const ID kMessage = 1;

struct Object {
    bool exception;
    const char* className;
    const char* message; // null: asking for it raises
};
Object exceptionClass = {false, "Class", nullptr};
Object raised[] = {
    {true, "RuntimeError", "the start failed"},
    {true, "NoMemoryError", nullptr},
    {false, "Symbol", nullptr},
};
Object noMethod = {true, "NoMethodError", "undefined method 'message'"};
Object text = {false, "String", nullptr};

VALUE valueOf(Object& object) {
    return VALUE(&object);
}
Object& objectOf(VALUE value) {
    return *reinterpret_cast<Object*>(value);
}

struct Frame {
    void* buffer[5];
    Frame* outer;
};
Frame* innermost = nullptr;
int jumpState = 0;
VALUE error = Qnil;

} // namespace

extern "C" {

__declspec(dllexport) VALUE rb_eException = valueOf(exceptionClass);

__declspec(dllexport) VALUE rb_protect(VALUE (*function)(VALUE), VALUE argument, int* state) {
    Frame frame;
    frame.outer = innermost;
    innermost = &frame;
    VALUE result = Qnil;
    if (__builtin_setjmp(frame.buffer) == 0) {
        result = function(argument);
        *state = 0;
    } else {
        *state = jumpState;
    }
    innermost = frame.outer;
    return result;
}

__declspec(dllexport) void rb_jump_tag(int state) {
    jumpState = state;
    __builtin_longjmp(innermost->buffer, 1);
}

__declspec(dllexport) VALUE rb_errinfo() {
    return error;
}

__declspec(dllexport) void rb_set_errinfo(VALUE value) {
    error = value;
}

__declspec(dllexport) VALUE rb_obj_is_kind_of(VALUE object, VALUE type) {
    return type == rb_eException && objectOf(object).exception ? Qtrue : Qfalse;
}

__declspec(dllexport) const char* rb_obj_classname(VALUE object) {
    return objectOf(object).className;
}

__declspec(dllexport) ID rb_intern(const char* name) {
    return std::strcmp(name, "message") == 0 ? kMessage : 0;
}

__declspec(dllexport) VALUE rb_funcallv(VALUE receiver, ID method, int, const VALUE*) {
    const Object& object = objectOf(receiver);
    if (method != kMessage || !object.exception || !object.message) {
        error = valueOf(noMethod);
        rb_jump_tag(kTagRaise);
    }
    text.message = object.message;
    return valueOf(text);
}

__declspec(dllexport) const char* rb_string_value_cstr(volatile VALUE* value) {
    return objectOf(*value).message;
}

// Raises an error (0), an error whose message raises (1), or throws what is not an error (2).
__declspec(dllexport) void limnex_raise(int kind) {
    error = valueOf(raised[kind]);
    rb_jump_tag(kind == 2 ? kTagThrow : kTagRaise);
}

} // extern "C"
