// Ruby binding of the stand-in's view: Hostsim::Native::GLView and a few module functions.
//
// Ruby raises with a long jump that skips C++ destructors, so every function here works in two phases:
// first the Ruby arguments are converted while only trivially destructible locals exist (a raise there
// leaks nothing), then the C++ work runs inside guarded(), which turns any exception into a Ruby
// exception after the C++ objects of that work are gone. The one call back into Ruby, the host's timers
// while a modal loop runs, goes through rb_protect, so no Ruby error unwinds through GLib's frames.

#include "hostsim/native/GlView.h"
#include "hostsim/native/ImageFile.h"
#include "hostsim/native/Shading.h"

#include <glib.h>
#include <ruby.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Nil until Init_hostsim_native sets it. guarded() and the argument checks raise through it, so it
// has to be set before any bound method can run.
VALUE g_error = Qnil; // Hostsim::Native::Error

// Runs the C++ half of a binding function and hands back its value. A caught exception is only
// noted inside the handlers; the Ruby raise waits until the try block is over, because a long jump
// out of a handler would skip destroying the exception object and leave the C++ runtime's handler
// state unfinished.
template <class Body> VALUE guarded(Body&& body) {
    VALUE message = Qnil;
    VALUE result = Qnil;
    bool outOfMemory = false;
    try {
        result = body();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::exception& e) {
        // The text is copied into a Ruby string here because what() points into the exception,
        // which is gone once the handler ends.
        message = rb_str_new_cstr(e.what());
    } catch (...) {
        message = rb_str_new_cstr("hostsim: unknown native failure");
    }
    // As Ruby itself does when an allocation fails, so that callers can tell memory from other faults.
    if (outOfMemory) rb_memerror();
    if (!NIL_P(message)) rb_exc_raise(rb_exc_new_str(g_error, message));
    return result;
}

// Called by Ruby's garbage collector for a view that was never closed. viewClose clears the
// pointer first, so a closed view is not deleted a second time.
void freeView(void* p) {
    delete static_cast<hostsim::GlView*>(p);
}

// The address of this record is the type tag that rb_check_typeddata compares, so another class's
// object is refused with a TypeError. There is no mark function: a Ruby object stored inside
// GlView would be invisible to the collector. The flag lets freeView run during the sweep itself,
// so the destructor must not call into Ruby.
const rb_data_type_t kViewType = {"Hostsim::Native::GLView",
                                  {nullptr, freeView, nullptr, nullptr, {nullptr}},
                                  nullptr,
                                  nullptr,
                                  RUBY_TYPED_FREE_IMMEDIATELY};

// The object starts with a null pointer and viewInitialize fills it in. Until then viewOf refuses
// it, for instance when a subclass forgets to call super.
VALUE viewAllocate(VALUE klass) {
    return TypedData_Wrap_Struct(klass, &kViewType, nullptr);
}

// Raises for a foreign object and for a null pointer, which means either closed or not yet
// initialised. As it raises, call it before guarded() and before any local with a destructor
// exists.
hostsim::GlView* viewOf(VALUE self) {
    auto* view = static_cast<hostsim::GlView*>(rb_check_typeddata(self, &kViewType));
    if (!view) rb_raise(g_error, "hostsim: the view is closed");
    return view;
}

// NUM2INT raises for a non-number and for a value beyond int. Zero passes, so the C++ side has to
// cope with an empty size.
int toSize(VALUE v) {
    int n = NUM2INT(v);
    if (n < 0) rb_raise(rb_eArgError, "hostsim: negative size");
    return n;
}

// N comes from the destination array, so the length check follows the field's type: a projection
// needs exactly 16 entries. A bad element raises half way, with the earlier ones already stored.
template <size_t N> void readFloats(VALUE array, std::array<float, N>& out, const char* what) {
    Check_Type(array, T_ARRAY);
    if (RARRAY_LEN(array) != static_cast<long>(N))
        rb_raise(rb_eArgError, "hostsim: %s needs %d numbers", what, int(N));
    for (size_t i = 0; i < N; ++i)
        out[i] = static_cast<float>(NUM2DBL(rb_ary_entry(array, static_cast<long>(i))));
}

// [shaders, projection(16), model_view(16), background(4), fog, fog_start, fog_end, fog_color(3)]
void readSetup(VALUE array, hostsim::FrameSetup& setup) {
    // The entries are taken by position, so their order must match the Ruby side. The length is
    // checked first because rb_ary_entry gives nil past the end, which would quietly read as false
    // for the two flags.
    Check_Type(array, T_ARRAY);
    if (RARRAY_LEN(array) != 8) rb_raise(rb_eArgError, "hostsim: frame setup needs 8 entries");
    // RTEST follows Ruby's truth: only nil and false are false, so a 0 passed here switches
    // shaders on.
    setup.shaders = RTEST(rb_ary_entry(array, 0));
    readFloats(rb_ary_entry(array, 1), setup.projection, "projection");
    readFloats(rb_ary_entry(array, 2), setup.modelView, "model view");
    readFloats(rb_ary_entry(array, 3), setup.background, "background");
    setup.fog = RTEST(rb_ary_entry(array, 4));
    setup.fogStart = static_cast<float>(NUM2DBL(rb_ary_entry(array, 5)));
    setup.fogEnd = static_cast<float>(NUM2DBL(rb_ary_entry(array, 6)));
    readFloats(rb_ary_entry(array, 7), setup.fogColor, "fog colour");
}

// A packed string of native floats ("f*"), checked to hold whole vertices of `stride` floats.
void checkFloats(VALUE& str, long stride) {
    // StringValue may replace the argument with the result of its to_str, hence the reference
    // parameter: the caller must go on with the converted string.
    StringValue(str);
    // With a stride of 3 a vertex takes 12 bytes, so 24 bytes pass and 20 raise. An empty string
    // passes as zero vertices.
    if (RSTRING_LEN(str) % static_cast<long>(stride * sizeof(float)) != 0)
        rb_raise(rb_eArgError, "hostsim: packed vertex data of the wrong length");
}

// Copies the bytes, so the vector no longer depends on the Ruby string. It allocates and may
// throw, which is why it is called inside guarded(). Run checkFloats first: a rest shorter than
// one float would be dropped silently here.
std::vector<float> floatsOf(VALUE str) {
    std::vector<float> v(static_cast<size_t>(RSTRING_LEN(str)) / sizeof(float));
    // memcpy avoids relying on the string's buffer being aligned for floats. An empty vector may
    // have a null data pointer, which memcpy must not be given.
    if (!v.empty()) std::memcpy(v.data(), RSTRING_PTR(str), v.size() * sizeof(float));
    return v;
}

VALUE viewInitialize(VALUE self, VALUE width, VALUE height, VALUE title) {
    const int w = toSize(width), h = toSize(height);
    // Raises if the title contains a null byte. The pointer leads into the Ruby string itself, not
    // to a copy.
    const char* t = StringValueCStr(title);
    // A second initialize would overwrite the pointer and leak the first view.
    if (DATA_PTR(self)) rb_raise(g_error, "hostsim: view already initialised");
    return guarded([&] {
        // If the constructor throws, the pointer stays null and the object behaves like a closed
        // view.
        DATA_PTR(self) = new hostsim::GlView(w, h, t);
        return self;
    });
}

// Checks the type directly instead of using viewOf, so closing twice does nothing the second time
// rather than raising.
VALUE viewClose(VALUE self) {
    auto* view = static_cast<hostsim::GlView*>(rb_check_typeddata(self, &kViewType));
    // Cleared before the delete, so that neither a later method call nor the collector can reach
    // the old pointer, even if the delete ends in an exception.
    DATA_PTR(self) = nullptr;
    return guarded([&] {
        delete view;
        return Qnil;
    });
}

// This and the next two getters call the view outside guarded(), so the C++ accessors behind them
// must not throw.
VALUE viewWidth(VALUE self) {
    return INT2NUM(viewOf(self)->width());
}
VALUE viewHeight(VALUE self) {
    return INT2NUM(viewOf(self)->height());
}
VALUE viewFd(VALUE self) {
    return INT2NUM(viewOf(self)->connectionFd());
}

VALUE viewResize(VALUE self, VALUE width, VALUE height) {
    hostsim::GlView* view = viewOf(self);
    const int w = toSize(width), h = toSize(height);
    return guarded([&] {
        view->resize(w, h);
        return Qnil;
    });
}

// Returns an array of [kind, width, height] with kind as a symbol, empty when nothing has
// happened. The size is passed on for each kind, also for close.
VALUE viewPollEvents(VALUE self) {
    hostsim::GlView* view = viewOf(self);
    VALUE result = rb_ary_new();
    return guarded([&] {
        for (const hostsim::Event& e : view->pollEvents()) {
            // Anything that is neither Exposed nor Resized is reported as close, so a new event
            // kind needs its own branch here.
            const char* kind = e.kind == hostsim::Event::Exposed   ? "expose"
                               : e.kind == hostsim::Event::Resized ? "resize"
                                                                   : "close";
            rb_ary_push(result, rb_ary_new_from_args(3, ID2SYM(rb_intern(kind)), INT2NUM(e.width),
                                                     INT2NUM(e.height)));
        }
        return result;
    });
}

VALUE viewSetMesh(VALUE self, VALUE triangles, VALUE edges, VALUE overlay) {
    hostsim::GlView* view = viewOf(self);
    // Lengths must be multiples of 72 bytes for triangles (18 floats) and 48 for edges and overlay
    // (12 floats). All three are checked before the first copy is made, since a raise after that
    // would leak it.
    checkFloats(triangles, 18);
    checkFloats(edges, 12);
    checkFloats(overlay, 12);
    return guarded([&] {
        view->setMesh(floatsOf(triangles), floatsOf(edges), floatsOf(overlay));
        return Qnil;
    });
}

VALUE viewBeginFrame(VALUE self, VALUE setupArray) {
    hostsim::GlView* view = viewOf(self);
    // This local is alive while readSetup may raise, so FrameSetup has to stay trivially
    // destructible; a string or vector member would leak on a bad argument.
    hostsim::FrameSetup setup;
    readSetup(setupArray, setup);
    return guarded([&] {
        view->beginFrame(setup);
        return Qnil;
    });
}

VALUE viewDrawLines(VALUE self, VALUE xyz, VALUE rgba, VALUE width, VALUE strip) {
    hostsim::GlView* view = viewOf(self);
    // Three floats per point, 12 bytes. The points are copied only inside guarded(), after the
    // colour and width conversions that may still raise.
    checkFloats(xyz, 3);
    std::array<float, 4> color{};
    readFloats(rgba, color, "colour");
    const float w = static_cast<float>(NUM2DBL(width));
    const bool asStrip = RTEST(strip);
    return guarded([&] {
        view->drawLines(floatsOf(xyz), color, w, asStrip);
        return Qnil;
    });
}

VALUE viewEndFrame(VALUE self) {
    hostsim::GlView* view = viewOf(self);
    return guarded([&] {
        view->endFrame();
        return Qnil;
    });
}

// Builds the [width, height, channels, pixels] array that screenshots and read_png return.
// rb_str_new copies the bytes, so the vector may go away afterwards.
VALUE pictureValue(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    return rb_ary_new_from_args(
        4, INT2NUM(width), INT2NUM(height), INT2NUM(channels),
        rb_str_new(reinterpret_cast<const char*>(pixels.data()), static_cast<long>(pixels.size())));
}

VALUE viewRenderOffscreen(VALUE self, VALUE setupArray, VALUE width, VALUE height, VALUE antialias,
                          VALUE alpha) {
    hostsim::GlView* view = viewOf(self);
    hostsim::FrameSetup setup;
    readSetup(setupArray, setup);
    const int w = toSize(width), h = toSize(height);
    const bool aa = RTEST(antialias), withAlpha = RTEST(alpha);
    // Decides the buffer size below, where the size_t cast comes first so the product is not
    // formed in int: 20000 x 30000 x 4 is 2.4 billion bytes, more than an int holds.
    const int channels = withAlpha ? 4 : 3;
    // Rendered straight into the Ruby string: at print size each copy of the picture is half a gigabyte.
    VALUE pixels = rb_str_new(nullptr, static_cast<long>(static_cast<size_t>(w) * h * channels));
    return guarded([&] {
        // The renderer writes into the string's own buffer, which has room for exactly w * h *
        // channels bytes. The string is made before guarded(), so a failed allocation raises while
        // there is nothing to destroy.
        view->renderOffscreen(setup, w, h, aa, withAlpha, reinterpret_cast<uint8_t*>(RSTRING_PTR(pixels)));
        return rb_ary_new_from_args(4, INT2NUM(w), INT2NUM(h), INT2NUM(channels), pixels);
    });
}

VALUE viewRenderDepth(VALUE self, VALUE setupArray, VALUE width, VALUE height) {
    hostsim::GlView* view = viewOf(self);
    hostsim::FrameSetup setup;
    readSetup(setupArray, setup);
    const int w = toSize(width), h = toSize(height);
    return guarded([&] {
        std::vector<float> depth = view->renderDepthOffscreen(setup, w, h);
        // The string holds raw native floats, four bytes each, to be read in Ruby with
        // unpack("f*"). It is the packed form that ambient_occlusion takes as its first argument.
        return rb_str_new(reinterpret_cast<const char*>(depth.data()),
                          static_cast<long>(depth.size() * sizeof(float)));
    });
}

VALUE viewReadColor(VALUE self, VALUE x, VALUE y, VALUE width, VALUE height) {
    hostsim::GlView* view = viewOf(self);
    // Only the size is checked for a negative value; the origin may be negative and goes to the
    // view as given.
    const int px = NUM2INT(x), py = NUM2INT(y), w = toSize(width), h = toSize(height);
    return guarded([&] {
        std::vector<uint8_t> pixels = view->readColor(px, py, w, h);
        return rb_str_new(reinterpret_cast<const char*>(pixels.data()), static_cast<long>(pixels.size()));
    });
}

VALUE viewReadDepth(VALUE self, VALUE x, VALUE y, VALUE width, VALUE height) {
    hostsim::GlView* view = viewOf(self);
    const int px = NUM2INT(x), py = NUM2INT(y), w = toSize(width), h = toSize(height);
    return guarded([&] {
        std::vector<float> depth = view->readDepth(px, py, w, h);
        // The length is given in bytes, not floats: a 10 x 10 area with one float per pixel makes
        // 400.
        return rb_str_new(reinterpret_cast<const char*>(depth.data()),
                          static_cast<long>(depth.size() * sizeof(float)));
    });
}

VALUE viewScreenshot(VALUE self) {
    hostsim::GlView* view = viewOf(self);
    return guarded([&] {
        int w = 0, h = 0;
        // screenshot() fills w and h through references, so they are valid only after this call.
        std::vector<uint8_t> rgb = view->screenshot(w, h);
        return pictureValue(w, h, 3, rgb);
    });
}

VALUE viewGlInfo(VALUE self) {
    hostsim::GlView* view = viewOf(self);
    return guarded([&] {
        std::string info = view->glInfo();
        return rb_str_new(info.data(), static_cast<long>(info.size()));
    });
}

// The 16 values keep their storage order and are widened to Ruby floats; nothing is transposed.
VALUE matrixValue(const hostsim::Matrix& m) {
    VALUE a = rb_ary_new_capa(16);
    for (float v : m)
        rb_ary_push(a, DBL2NUM(v));
    return a;
}

VALUE viewCurrentMatrices(VALUE self) {
    hostsim::GlView* view = viewOf(self);
    return guarded([&] {
        hostsim::GlView::Matrices m = view->currentMatrices();
        VALUE h = rb_hash_new();
        rb_hash_aset(h, ID2SYM(rb_intern("program")), INT2NUM(m.program));
        // The three matrices are put in the hash whichever value this flag has, so their presence
        // does not tell whether uniforms were found.
        rb_hash_aset(h, ID2SYM(rb_intern("uniforms")), m.hasUniforms ? Qtrue : Qfalse);
        rb_hash_aset(h, ID2SYM(rb_intern("mvp")), matrixValue(m.mvp));
        rb_hash_aset(h, ID2SYM(rb_intern("model_view")), matrixValue(m.modelView));
        rb_hash_aset(h, ID2SYM(rb_intern("projection")), matrixValue(m.projection));
        return h;
    });
}

VALUE viewGlState(VALUE self) {
    hostsim::GlView* view = viewOf(self);
    return guarded([&] {
        VALUE h = rb_hash_new();
        // Each name maps to an array, even for a single number. The keys are strings here, unlike
        // the symbols of current_matrices.
        for (const auto& entry : view->glState()) {
            VALUE values = rb_ary_new();
            for (double v : entry.second)
                rb_ary_push(values, DBL2NUM(v));
            rb_hash_aset(h, rb_str_new_cstr(entry.first.c_str()), values);
        }
        return h;
    });
}

VALUE writePicture(VALUE, VALUE path, VALUE width, VALUE height, VALUE channels, VALUE pixels) {
    const char* file = StringValueCStr(path);
    // The channel count is only converted, not limited to 3 or 4 at this point.
    const int w = toSize(width), h = toSize(height), c = NUM2INT(channels);
    StringValue(pixels);
    return guarded([&] {
        // The picture is passed as a view on the Ruby string's bytes, without a copy, so the
        // pointer is good only for the length of this call. The real byte count goes along with
        // the dimensions.
        hostsim::writePicture(
            file, hostsim::PictureView{w, h, c, reinterpret_cast<const uint8_t*>(RSTRING_PTR(pixels)),
                                       static_cast<size_t>(RSTRING_LEN(pixels))});
        return Qtrue;
    });
}

VALUE readPng(VALUE, VALUE path) {
    const char* file = StringValueCStr(path);
    return guarded([&] {
        hostsim::Picture p = hostsim::readPng(file);
        return pictureValue(p.width, p.height, p.channels, p.pixels);
    });
}

// ambient_occlusion(depth_floats, width, height,
//                   [near, far, perspective, radius, samples, gain, opacity, [r, g, b]]) -> RGB string
VALUE ambientOcclusion(VALUE, VALUE depth, VALUE width, VALUE height, VALUE settingsArray) {
    // Checks only for whole floats. Whether there are width * height of them is tested by
    // hostsim::ambientOcclusion, whose exception guarded() turns into a Native::Error.
    checkFloats(depth, 1);
    const int w = toSize(width), h = toSize(height);
    Check_Type(settingsArray, T_ARRAY);
    if (RARRAY_LEN(settingsArray) != 8) rb_raise(rb_eArgError, "hostsim: occlusion settings need 8 entries");
    // Holds only numbers and a fixed array, so a raise in the conversions below leaks nothing.
    hostsim::OcclusionSettings s;
    s.nearPlane = static_cast<float>(NUM2DBL(rb_ary_entry(settingsArray, 0)));
    s.farPlane = static_cast<float>(NUM2DBL(rb_ary_entry(settingsArray, 1)));
    s.perspective = RTEST(rb_ary_entry(settingsArray, 2));
    s.radius = NUM2INT(rb_ary_entry(settingsArray, 3));
    s.samples = NUM2INT(rb_ary_entry(settingsArray, 4));
    s.gain = static_cast<float>(NUM2DBL(rb_ary_entry(settingsArray, 5)));
    s.opacity = static_cast<float>(NUM2DBL(rb_ary_entry(settingsArray, 6)));
    VALUE background = rb_ary_entry(settingsArray, 7);
    Check_Type(background, T_ARRAY);
    if (RARRAY_LEN(background) != 3) rb_raise(rb_eArgError, "hostsim: background needs 3 numbers");
    // Out-of-range colours are pinned rather than wrapped by the narrowing cast: 300 becomes 255
    // and -5 becomes 0.
    for (long i = 0; i < 3; ++i)
        s.background[i] = static_cast<uint8_t>(std::clamp(NUM2INT(rb_ary_entry(background, i)), 0, 255));
    return guarded([&] {
        std::vector<uint8_t> rgb = hostsim::ambientOcclusion(floatsOf(depth), w, h, s);
        return rb_str_new(reinterpret_cast<const char*>(rgb.data()), static_cast<long>(rgb.size()));
    });
}

// A counter, not a flag, because an event handler run by the pump may call pump_glib again, and
// the inner call's end must not hide the outer one.
int g_pumping = 0;        // pump_glib calls under way
VALUE g_modalTick = Qnil; // the Ruby block that runs the host's due timers
// The GLib id of the modal timer. GLib's ids are above zero, so 0 means that none has been added.
guint g_modalSource = 0;

// One pass over GLib's default main context, so that GTK (and wxWidgets on it) gets its events.
VALUE pumpGlib(VALUE, VALUE limit) {
    // Converted before the counter goes up, because a raise here would otherwise leave g_pumping
    // too high.
    const int max = NUM2INT(limit);
    int dispatched = 0;
    ++g_pumping;
    // The limit keeps sources that are ready again at once from holding the host's loop. Zero or
    // less dispatches nothing. The iteration does not block, and one of them may run several
    // sources, so the result counts passes rather than events.
    while (dispatched < max && g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
        ++dispatched;
    }
    --g_pumping;
    return INT2NUM(dispatched);
}

// Has the shape rb_protect asks for; its argument is unused. Any object that answers to call will
// do as the block.
VALUE callModalTick(VALUE) {
    return rb_funcall(g_modalTick, rb_intern("call"), 0);
}

// Dispatched by whoever iterates GLib. At the pump's own level the host's loop runs its timers itself;
// anywhere else a modal loop (a dialog's, nested in the pump or started by Ruby code) holds the thread,
// and the host keeps its timers firing there.
gboolean modalTick(gpointer) {
    // Directly under pump_glib the depth is 1, so the tick is skipped. In a dialog opened by a
    // handler of that pump the depth is 2, and in modal_loop started outside the pump g_pumping is
    // 0; both run the block.
    if ((g_pumping > 0 && g_main_depth() <= 1) || NIL_P(g_modalTick)) return G_SOURCE_CONTINUE;
    int state = 0;
    // GLib does not dispatch a source again while its callback is running, so a loop nested inside
    // the block gets no ticks from this timer.
    rb_protect(callModalTick, Qnil, &state);
    if (state) {
        VALUE error = rb_errinfo();
        // Taken off Ruby's current-error slot, so the handled error does not show up in later code
        // as still pending.
        rb_set_errinfo(Qnil);
        VALUE text =
            rb_protect([](VALUE e) { return rb_funcall(e, rb_intern("inspect"), 0); }, error, &state);
        // inspect is Ruby code too and may fail or return something other than a string; then
        // nothing is printed. The timer goes on in either case.
        if (!state && RB_TYPE_P(text, T_STRING))
            fprintf(stderr, "hostsim: error in a timer during a modal loop: %s\n", StringValueCStr(text));
        rb_set_errinfo(Qnil);
    }
    return G_SOURCE_CONTINUE;
}

// modal_timers = block: the block runs every few milliseconds while a modal loop runs.
VALUE setModalTimers(VALUE, VALUE block) {
    // Assigning nil stops the calls, while the GLib source stays and is used again by the next
    // block.
    g_modalTick = block;
    // Added once, at 5 ms, however often the block is replaced; a second source would double the
    // ticks.
    if (!g_modalSource) g_modalSource = g_timeout_add(5, modalTick, nullptr);
    return block;
}

// Runs a nested GLib loop for the given seconds, as a native modal dialog does.
VALUE modalLoop(VALUE, VALUE seconds) {
    const double s = NUM2DBL(seconds);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Negative times count as 0 and fractions of a millisecond are cut: 0.25 gives 250 ms, 0.0015
    // gives 1 ms. It is added before the loop runs, as nothing else here would end the loop.
    g_timeout_add(
        static_cast<guint>(std::max(0.0, s) * 1000.0),
        [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            // Runs once only, so the loop pointer is not used again after the unref below.
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return Qnil;
}

} // namespace

// Ruby finds this function by name, Init_ plus the library's file name. C linkage keeps the name
// unmangled, and the visibility attribute exports it even when symbols are hidden by default.
extern "C" __attribute__((visibility("default"))) void Init_hostsim_native() {
    VALUE hostsim = rb_define_module("Hostsim");
    VALUE native = rb_define_module_under(hostsim, "Native");
    g_error = rb_define_class_under(native, "Error", rb_eRuntimeError);
    // The collector does not look into C++ globals, so the variable's address is registered. The
    // same call for g_modalTick covers whichever block is stored there later.
    rb_gc_register_address(&g_error);
    // The last number counts Ruby arguments without self, so it is one less than the C++
    // parameters. RUBY_METHOD_FUNC casts the signature away, so the compiler will not notice a
    // mismatch.
    rb_define_module_function(native, "write_picture", RUBY_METHOD_FUNC(writePicture), 5);
    rb_define_module_function(native, "read_png", RUBY_METHOD_FUNC(readPng), 1);
    rb_define_module_function(native, "pump_glib", RUBY_METHOD_FUNC(pumpGlib), 1);
    rb_gc_register_address(&g_modalTick);
    rb_define_module_function(native, "modal_timers=", RUBY_METHOD_FUNC(setModalTimers), 1);
    rb_define_module_function(native, "modal_loop", RUBY_METHOD_FUNC(modalLoop), 1);
    rb_define_module_function(native, "ambient_occlusion", RUBY_METHOD_FUNC(ambientOcclusion), 4);

    VALUE view = rb_define_class_under(native, "GLView", rb_cObject);
    // Makes GLView.new start from viewAllocate's null pointer; without it the object would not
    // carry kViewType and viewOf would refuse it.
    rb_define_alloc_func(view, viewAllocate);
    rb_define_method(view, "initialize", RUBY_METHOD_FUNC(viewInitialize), 3);
    rb_define_method(view, "close", RUBY_METHOD_FUNC(viewClose), 0);
    rb_define_method(view, "width", RUBY_METHOD_FUNC(viewWidth), 0);
    rb_define_method(view, "height", RUBY_METHOD_FUNC(viewHeight), 0);
    rb_define_method(view, "fd", RUBY_METHOD_FUNC(viewFd), 0);
    rb_define_method(view, "resize", RUBY_METHOD_FUNC(viewResize), 2);
    rb_define_method(view, "poll_events", RUBY_METHOD_FUNC(viewPollEvents), 0);
    rb_define_method(view, "set_mesh", RUBY_METHOD_FUNC(viewSetMesh), 3);
    rb_define_method(view, "begin_frame", RUBY_METHOD_FUNC(viewBeginFrame), 1);
    rb_define_method(view, "draw_lines", RUBY_METHOD_FUNC(viewDrawLines), 4);
    rb_define_method(view, "end_frame", RUBY_METHOD_FUNC(viewEndFrame), 0);
    rb_define_method(view, "render_offscreen", RUBY_METHOD_FUNC(viewRenderOffscreen), 5);
    rb_define_method(view, "render_depth", RUBY_METHOD_FUNC(viewRenderDepth), 3);
    rb_define_method(view, "read_color", RUBY_METHOD_FUNC(viewReadColor), 4);
    rb_define_method(view, "read_depth", RUBY_METHOD_FUNC(viewReadDepth), 4);
    rb_define_method(view, "screenshot", RUBY_METHOD_FUNC(viewScreenshot), 0);
    rb_define_method(view, "gl_info", RUBY_METHOD_FUNC(viewGlInfo), 0);
    rb_define_method(view, "current_matrices", RUBY_METHOD_FUNC(viewCurrentMatrices), 0);
    rb_define_method(view, "gl_state", RUBY_METHOD_FUNC(viewGlState), 0);
}
