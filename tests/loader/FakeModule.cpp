// Stands in for the extension module: records where and how often the loader started it, or raises the text
// of LIMNEX_FAKE_MODULE_RAISE as a failed start would.
#include <ruby.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) void Init_LimnexEx_2021_linux_x64_3_1_1() {
    if (const char* text = getenv("LIMNEX_FAKE_MODULE_RAISE")) rb_raise(rb_eRuntimeError, "%s", text);
    char folder[PATH_MAX];
    VALUE cwd = getcwd(folder, sizeof folder) ? rb_str_new_cstr(folder) : Qnil;
    rb_gv_set("$limnex_fake_module_cwd", cwd);
    VALUE count = rb_gv_get("$limnex_fake_module_starts");
    rb_gv_set("$limnex_fake_module_starts", INT2NUM(NIL_P(count) ? 1 : NUM2INT(count) + 1));
}
