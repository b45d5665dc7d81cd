// The ambient-occlusion layer's way to the sibling extension: the host's extension list and the sibling's
// top-level module, every call protected, so that a sibling that raises only makes the layer fail.
#include "host/RubyUmbrantBridge.h"

#include "host/RubyCall.h"
#include "host/SketchUpExtension.h"
#include "layers/sources/UmbrantBridge.h"

#include <boost/make_shared.hpp>

namespace {

// Folds false into nil, so that callers need a single test for an absent module.
VALUE siblingModule(const std::string& name) {
    VALUE module = rbx::constant(rb_cObject, name.c_str());
    return module == Qfalse ? Qnil : module;
}

// Lists become Ruby arrays in the same order. A kind that the switch does not name becomes nil.
VALUE toRuby(const limnex::UmbrantValue& value) {
    switch (value.kind) {
    case limnex::UmbrantValue::Integer:
        return LL2NUM(value.integer);
    case limnex::UmbrantValue::Float:
        return DBL2NUM(value.real);
    case limnex::UmbrantValue::String:
        return rbx::utf8(value.text);
    case limnex::UmbrantValue::Integers: {
        VALUE list = rb_ary_new();
        for (long long v : value.integers)
            rb_ary_push(list, LL2NUM(v));
        return list;
    }
    case limnex::UmbrantValue::Floats: {
        VALUE list = rb_ary_new();
        for (double v : value.reals)
            rb_ary_push(list, DBL2NUM(v));
        return list;
    }
    }
    return Qnil;
}

// Holds no state: the module is looked up by name on each call, so a sibling that is loaded after
// start-up is found without being announced.
class RubyUmbrantBridge : public limnex::UmbrantBridge {
public:
    // Asks the host's extension list by registered name. An extension can be listed without being
    // loaded, so this does not replace moduleDefined.
    bool isRegistered(const std::string& registeredName) override {
        VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
        if (NIL_P(sketchup)) return false;
        VALUE found = rbx::call(rbx::call(sketchup, "extensions"), "[]", {rbx::utf8(registeredName)});
        return RTEST(found);
    }
    bool moduleDefined(const std::string& moduleName) override { return !NIL_P(siblingModule(moduleName)); }
    bool respondsTo(const std::string& moduleName, const std::string& method) override {
        VALUE module = siblingModule(moduleName);
        return !NIL_P(module) && rbx::call(module, "respond_to?", {rbx::utf8(method)}) == Qtrue;
    }
    // Does nothing when the module is absent. An exception in the sibling is not reported to the
    // caller, since the success flag is not asked for.
    void initializeAPI(const std::string& moduleName) override {
        VALUE module = siblingModule(moduleName);
        if (!NIL_P(module)) rbx::call(module, "initializeAPI", {rbx::utf8("Limnex"), Qnil});
    }
    // Strings are appended to what the caller passed in, and entries that are not strings are
    // skipped. True therefore means that the list could be read, not that it held a preset.
    bool getPresets(const std::string& moduleName, std::vector<std::string>& presets) override {
        VALUE module = siblingModule(moduleName);
        if (NIL_P(module)) return false;
        bool ok = false;
        // The flag tells a call that raised from one that returned nil.
        VALUE list = rbx::call(module, "getPresets", {}, &ok);
        long long count = 0;
        if (!ok || !rbx::toInt(rbx::call(list, "count"), count)) return false;
        for (long long i = 0; i < count; ++i) {
            std::string text;
            if (rbx::toString(rbx::call(list, "at", {LL2NUM(i)}), text)) presets.push_back(text);
        }
        return true;
    }
    // Sorts the sibling's reply into four answers: false is Refused, a number below zero is
    // Negative, any other number is Accepted, and an exception or a reply that is no number is
    // Failed. So -1 gives Negative and 0 gives Accepted.
    Answer renderFrameStart(const std::string& moduleName, const std::string& path,
                            const limnex::UmbrantRequest& request, int rendererId) override {
        VALUE module = siblingModule(moduleName);
        SketchUpExtension* extension = theExtension();
        if (NIL_P(module) || !extension || !extension->m_module) return Failed;
        // The Method object of our module function; kept in a class variable so that it outlives the call.
        VALUE callback = Qnil;
        // Looking up the method raises a NameError when the module has no function of that name,
        // so the lookup is protected as well.
        if (!rbx::protect([&] {
                callback = rb_obj_method(extension->m_module, ID2SYM(rb_intern("AOProgressCallback")));
            }))
            return Failed;
        // There is one slot, so each request replaces the handle of the one before it.
        rbx::setClassVariable(extension->m_module, "@@AORenderProgressCallbackHandle", callback);
        VALUE hash = rb_hash_new();
        for (const auto& [key, value] : request)
            rb_hash_aset(hash, rbx::utf8(key), toRuby(value));
        bool ok = false;
        VALUE answer = rbx::call(module, "renderFrameStart",
                                 {rbx::utf8(path), hash, callback, INT2NUM(rendererId)}, &ok);
        if (!ok) return Failed;
        // Tested ahead of the conversions, because false is a proper answer here and not an
        // unreadable number.
        if (answer == Qfalse) return Refused;
        double number = 0.0;
        long long whole = 0;
        if (rbx::toInt(answer, whole))
            number = double(whole);
        else if (!rbx::toDouble(answer, number))
            return Failed;
        return number < 0.0 ? Negative : Accepted;
    }
};

} // namespace

void installRubyUmbrantBridge() {
    limnex::setUmbrantBridge(boost::make_shared<RubyUmbrantBridge>());
}
