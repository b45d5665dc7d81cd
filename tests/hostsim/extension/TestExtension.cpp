// A native extension as small as an extension can be: its tool paints a yellow block into the view's
// bottom-left corner from draw(view), with GL, while the host's context is current. A GLib timeout
// stands for a toolkit's events: it only advances when the host's loop runs GLib's main context.

#include <GL/gl.h>
#include <glib.h>
#include <ruby.h>

namespace {

struct Call {
    VALUE receiver;
    const char* method;
};

VALUE invoke(VALUE data) {
    const Call* call = reinterpret_cast<const Call*>(data);
    return rb_funcall(call->receiver, rb_intern(call->method), 0);
}

// Calls into Ruby without letting a Ruby exception jump over our frames; failure is a value.
bool protectedCall(VALUE receiver, const char* method, VALUE& result) {
    Call call{receiver, method};
    int state = 0;
    result = rb_protect(invoke, reinterpret_cast<VALUE>(&call), &state);
    if (state != 0) {
        rb_set_errinfo(Qnil);
        return false;
    }
    return true;
}

VALUE drawOverlay(VALUE, VALUE view) {
    VALUE width = Qnil, height = Qnil;
    if (!protectedCall(view, "vpwidth", width) || !protectedCall(view, "vpheight", height)) return Qfalse;
    if (!FIXNUM_P(width) || !FIXNUM_P(height) || FIX2INT(width) < 120 || FIX2INT(height) < 80) return Qfalse;
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 10, 100, 60);
    glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    return Qtrue;
}

int g_glibTicks = 0;

gboolean onGlibTimeout(gpointer) {
    ++g_glibTicks;
    return G_SOURCE_CONTINUE;
}

VALUE glibTicks(VALUE) {
    return INT2NUM(g_glibTicks);
}

const char* kToolSource = R"(
module HostsimTestExtension
  class Tool
    attr_reader :draws
    def initialize; @draws = 0; end
    def activate; Sketchup.active_model.active_view.invalidate; end
    def draw(view)
      @draws += 1 if HostsimTestExtension.draw_overlay(view)
    end
  end
  TOOL = Tool.new
  Sketchup.active_model.select_tool(TOOL)
end
)";

} // namespace

extern "C" __attribute__((visibility("default"))) void Init_hostsim_test_extension() {
    VALUE module = rb_define_module("HostsimTestExtension");
    rb_define_module_function(module, "draw_overlay", RUBY_METHOD_FUNC(drawOverlay), 1);
    rb_define_module_function(module, "glib_ticks", RUBY_METHOD_FUNC(glibTicks), 0);
    g_timeout_add(10, onGlibTimeout, nullptr);
    int state = 0;
    rb_eval_string_protect(kToolSource, &state);
    if (state != 0) {
        VALUE error = rb_errinfo();
        rb_set_errinfo(Qnil);
        rb_exc_raise(error);
    }
}
