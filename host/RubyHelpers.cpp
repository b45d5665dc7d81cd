/*
 * Reads the host's active model, view, path, scene times and attribute dictionaries by calling
 * Ruby methods by name. Functions that are given no model or entity begin with getActiveModel and
 * return their own "none" answer when it is nil. The model is asked for afresh on each call and
 * never kept, so two calls can see different models. getPageTime first gathers the times of all
 * scenes and then adds them up to the wanted page.
 */
#include "host/RubyHelpers.h"

#include "host/RubyCall.h"

#include <ruby/encoding.h>

#include <cstring>

namespace {

VALUE sketchup() {
    return rbx::constant(rb_cObject, "Sketchup");
}

// The fallback stands in for nil, which is also what a failed host call gives, and for other
// values that are not numbers.
float toFloat(VALUE value, float fallback) {
    double d = 0;
    return rbx::toDouble(value, d) ? float(d) : fallback;
}

} // namespace

// Drops byte sequences that are not valid UTF-8.
std::string validUtf8(const std::string& in) {
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = in[i];
        // The top bits of the first byte give the length: 0xC3 starts two bytes and 0xE2 three. A
        // continuation byte such as 0x82 cannot start a sequence and gets 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= in.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(in[i + k]) >> 6) == 2;
        if (ok) out.append(in, i, n);
        // After a bad sequence only one byte is skipped, so a good character behind it survives:
        // from C3 41 the C3 is dropped and the 41, an "A", is kept.
        i += ok ? n : 1;
    }
    return out;
}

VALUE getActiveModel() {
    VALUE s = sketchup();
    if (NIL_P(s)) return Qnil;
    // Without a model the host answers false (older hosts nil after a close); both mean none.
    VALUE model = rbx::call(s, "active_model");
    return RTEST(model) ? model : Qnil;
}

VALUE getActiveView() {
    VALUE model = getActiveModel();
    return NIL_P(model) ? Qnil : rbx::call(model, "active_view");
}

void refreshViewport() {
    VALUE view = getActiveView();
    if (!NIL_P(view)) rbx::call(view, "invalidate");
}

std::string getModelGUID(VALUE model) {
    if (NIL_P(model)) return "";
    std::string guid;
    // A failed call or an answer that is not a String leaves guid empty, the same result as for no
    // model.
    rbx::toString(rbx::call(model, "guid"), guid);
    return guid;
}

std::string getActiveModelGUID() {
    return getModelGUID(getActiveModel());
}

VALUE rb_enc_str_new_2(const char* text, const char* encoding) {
    VALUE result = Qnil;
    rbx::protect([&] {
        result = rb_str_new_cstr(text);
        // This only labels the string and converts nothing, so the bytes must already be in that
        // encoding.
        rb_enc_associate_index(result, rb_enc_find_index(encoding));
    });
    return result;
}

bool getActiveModelPath(boost::filesystem::path& out) {
    VALUE model = getActiveModel();
    if (NIL_P(model)) return false;
    std::string path;
    if (!rbx::toString(rbx::call(model, "path"), path)) return false;
    path = validUtf8(path);
    // parent_path splits at backslashes only on Windows; with forward slashes "C:\a\b.skp" gives
    // the folder "C:/a" on either platform.
    for (char& c : path)
        if (c == '\\') c = '/';
    // An empty path from the host still returns true, with out empty.
    out = path;
    return true;
}

bool getActiveModelFolder(boost::filesystem::path& out) {
    boost::filesystem::path path;
    if (!getActiveModelPath(path)) return false;
    out = path.parent_path();
    return true;
}

float getPageTransitionTime() {
    VALUE model = getActiveModel();
    if (NIL_P(model)) return 0.0f;
    VALUE provider = rbx::call(rbx::call(model, "options"), "[]", {rbx::utf8("PageOptions")});
    if (NIL_P(provider)) return 0.0f;
    return toFloat(rbx::call(provider, "[]", {rbx::utf8("TransitionTime")}), 0.0f);
}

// Gives the seconds from the start of the animation to the page, or to the end of its delay with
// includeDelay. Take three scenes with delays 2, 3, 4 and transitions 1, 1.5, 2. Page 2 starts at
// 2 + 1.5 + 3 + 2 = 8.5 and its delay ends at 12.5. With scene 1 in parentheses it starts at 2 + 2
// = 4.
float getPageTime(int page, bool includeDelay) {
    VALUE model = getActiveModel();
    if (NIL_P(model)) return -1.0f;
    VALUE pages = rbx::call(model, "pages");
    VALUE options = rbx::call(model, "options");
    float transition = getPageTransitionTime();
    float delay = 1.0f;
    VALUE slideshow = NIL_P(options) ? Qnil : rbx::call(options, "[]", {rbx::utf8("SlideshowOptions")});
    if (!NIL_P(slideshow)) delay = toFloat(rbx::call(slideshow, "[]", {rbx::utf8("SlideTime")}), delay);
    // With transitions switched off the host moves from scene to scene at once.
    VALUE pageOptions = NIL_P(options) ? Qnil : rbx::call(options, "[]", {rbx::utf8("PageOptions")});
    // Only an explicit false switches transitions off; a missing or unreadable option leaves them
    // on.
    const bool transitions =
        NIL_P(pageOptions) || rbx::call(pageOptions, "[]", {rbx::utf8("ShowTransition")}) != Qfalse;

    long long count = 0;
    if (NIL_P(pages) || !rbx::toInt(rbx::call(pages, "count"), count)) return -1.0f;
    // This check must precede the indexing of scenes below.
    if (page < 0 || page >= count) return -1.0f;

    // A scene's transition time is the time of the move into it, so the move after a scene is the next
    // counted scene's; a scene whose label is in parentheses is left out of the animation.
    struct Scene {
        bool counted;
        float delay, transition;
    };
    std::vector<Scene> scenes(static_cast<size_t>(count));
    for (long long k = 0; k < count; ++k) {
        VALUE scene = rbx::call(pages, "[]", {LL2NUM(k)});
        std::string label;
        rbx::toString(rbx::call(scene, "label"), label);
        Scene& s = scenes[size_t(k)];
        // "(Draft)" is left out; a lone "(" is counted, because two characters are needed.
        s.counted = !(label.size() >= 2 && label.front() == '(' && label.back() == ')');
        const float d = toFloat(rbx::call(scene, "delay_time"), -1.0f);
        const float t = toFloat(rbx::call(scene, "transition_time"), -1.0f);
        // A negative or unreadable time takes the model-wide value, while a scene's own 0 is kept.
        s.delay = d < 0 ? delay : d;
        s.transition = !transitions ? 0.0f : t < 0 ? transition : t;
    }

    // A scene left out of the animation is shown at no time of it: the walk would run on to the end.
    if (includeDelay && !scenes[size_t(page)].counted) return -1.0f;
    float total = 0.0f;
    for (size_t k = 0; k < scenes.size(); ++k) {
        // The move into this page was already added by the counted scene before it. For a left-out
        // page that move leads to the next counted scene, so the sum is that scene's start.
        if (long(k) == page && !includeDelay) break;
        if (!scenes[k].counted) continue;
        total += scenes[k].delay;
        if (long(k) == page) break;
        // Skips left-out scenes to find the one really moved to. After the last counted scene
        // nothing is found and no transition is added, so there is no move back to the first.
        for (size_t next = k + 1; next < scenes.size(); ++next) {
            if (!scenes[next].counted) continue;
            total += scenes[next].transition;
            break;
        }
    }
    return total;
}

std::vector<std::string> getPageNames() {
    std::vector<std::string> names;
    VALUE model = getActiveModel();
    if (NIL_P(model)) return names;
    VALUE pages = rbx::call(model, "pages");
    long long count = 0;
    if (NIL_P(pages) || !rbx::toInt(rbx::call(pages, "count"), count)) return names;
    for (long long k = 0; k < count; ++k) {
        std::string name;
        // An unreadable name is kept as an empty string, so that positions in the list still match
        // the host's page numbers.
        rbx::toString(rbx::call(rbx::call(pages, "[]", {LL2NUM(k)}), "name"), name);
        names.push_back(name);
    }
    return names;
}

VALUE getDictionary(VALUE entity, const std::string& name, bool create) {
    // Only real Ruby booleans are passed on. A nil answer can mean no such dictionary or a failed
    // call.
    return rbx::call(entity, "attribute_dictionary", {rbx::utf8(name), create ? Qtrue : Qfalse});
}

VALUE getDictionary(const std::string& name, bool create) {
    VALUE model = getActiveModel();
    return NIL_P(model) ? Qnil : getDictionary(model, name, create);
}

void deleteDictionary(VALUE entity, const std::string& name) {
    VALUE dictionaries = rbx::call(entity, "attribute_dictionaries");
    // With no dictionaries at all there is nothing to delete, and calling delete on nil would
    // report an error.
    if (!NIL_P(dictionaries)) rbx::call(dictionaries, "delete", {rbx::utf8(name)});
}

void deleteDictionary(const std::string& name) {
    VALUE model = getActiveModel();
    if (!NIL_P(model)) deleteDictionary(model, name);
}

VALUE getDictionaryAttribute(VALUE entity, const std::string& dictionary, const std::string& key) {
    // A missing attribute and a call that raised both come back as nil; the String overload below
    // turns either into false.
    return rbx::call(entity, "get_attribute", {rbx::utf8(dictionary), rbx::utf8(key)});
}

bool getDictionaryAttribute(VALUE entity, const std::string& dictionary, const std::string& key,
                            std::string& out) {
    return rbx::toString(getDictionaryAttribute(entity, dictionary, key), out);
}

VALUE setDictionaryAttribute(VALUE entity, const std::string& dictionary, const std::string& key,
                             VALUE value) {
    // Returns the host's answer, or nil when it raised; setDictAttr relies on that difference.
    return rbx::call(entity, "set_attribute", {rbx::utf8(dictionary), rbx::utf8(key), value});
}
