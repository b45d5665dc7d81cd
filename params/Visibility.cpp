/*
 * Decides whether a descriptor is shown by checking its own flag, then its bool conditions, then
 * two choice conditions, and last the content of a grid; the first check that fails hides it. A
 * condition names another descriptor by its bind, and that one is evaluated in the same way, so
 * the functions call each other recursively. They share a path of the descriptors under
 * evaluation, which starts empty for each public call.
 */
#include "params/Visibility.h"

#include "params/DescriptorLookup.h"
#include "params/ParameterMapVector.h"

#include <algorithm>
#include <set>

namespace kt {

namespace {

// The chain of descriptors being evaluated, outermost first. They are recognised by address, so
// the descriptor list must not be changed or reallocated during an evaluation.
typedef std::vector<const parameter_map_t*> path_t;

bool visible(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& descriptors,
             const parameter_map_t& params, path_t& path);

// Visibility of the descriptor a condition refers to; one already being evaluated closes a cycle and
// counts as hidden, which keeps the recursion finite.
bool referencedVisible(const parameter_map_t& referenced, const std::vector<parameter_map_t>& descriptors,
                       const parameter_map_t& params, path_t& path) {
    if (std::find(path.begin(), path.end(), &referenced) != path.end()) return false;
    return visible(referenced, descriptors, params, path);
}

// Returns a pointer into the list, or null when no descriptor has this bind.
const parameter_map_t* findByBind(const std::string& bind, const std::vector<parameter_map_t>& descriptors) {
    const int i = getDescriptorByBind(bind, descriptors);
    return i < 0 ? nullptr : &descriptors[static_cast<size_t>(i)];
}

bool boolConditionsHide(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& descriptors,
                        const parameter_map_t& params, path_t& path) {
    std::vector<std::string> binds;
    const std::vector<std::string>* list = nullptr;
    if (get_param("visible_bool_cond", descriptor, list)) binds = *list;
    std::string single;
    if (get_param("visible_bool_cond", descriptor, single)) binds.push_back(single);

    bool expected = false;
    // Without a readable expected value there is nothing to compare with, so the bool conditions
    // hide nothing.
    if (!get_param("visible_bool_cond_val", descriptor, expected)) return false;
    std::string op = "and";
    get_param("visible_bool_cond_op", descriptor, op);

    size_t failures = 0;
    for (const std::string& bind : binds) {
        if (bind.empty()) continue;
        const parameter_map_t* referenced = findByBind(bind, descriptors);
        // A bind with no descriptor, or with a hidden one, fails whatever value the parameters
        // hold for it.
        if (!referenced || !referencedVisible(*referenced, descriptors, params, path)) {
            ++failures;
            continue;
        }
        bool value = true;
        // A current parameter value takes precedence over the default of the referenced
        // descriptor.
        if (!get_param(bind.c_str(), params, value)) get_param("default", *referenced, value);
        if (value != expected) ++failures;
    }
    // With two binds of which one fails, "and" hides the descriptor and "or" keeps it. An operator
    // other than these two hides nothing.
    if (op == "and") return failures > 0;
    if (op == "or") return failures == binds.size();
    return false;
}

bool choiceConditionHides(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& descriptors,
                          const parameter_map_t& params, path_t& path, const char* condKey,
                          const char* valKey, const char* nValKey) {
    std::string bind;
    if (!get_param(condKey, descriptor, bind) || bind.empty()) return false;
    const parameter_map_t* referenced = findByBind(bind, descriptors);
    // Unlike in the bool conditions, a bind with no descriptor does not hide by itself; the
    // comparison then rests on the parameters alone.
    if (referenced && !referencedVisible(*referenced, descriptors, params, path)) return true;

    std::string single;
    const std::set<std::string>* set = nullptr;
    static const std::set<std::string> noSet;
    bool shown;
    // The first readable form decides, so the excluded values are ignored when wanted values are
    // present. A condition with neither hides the descriptor.
    if (get_param(valKey, descriptor, single)) {
        shown = true;
    } else if (get_param(valKey, descriptor, set)) {
        shown = true;
    } else if (get_param(nValKey, descriptor, single)) {
        shown = false;
    } else if (get_param(nValKey, descriptor, set)) {
        shown = false;
    } else {
        return true;
    }
    if (!set) set = &noSet;

    std::string current;
    if (!get_param(bind.c_str(), params, current) && referenced) get_param("default", *referenced, current);
    const bool matches = current == single || set->count(current) > 0;
    // For wanted values a and b, a current c does not match and hides; for an excluded c, the same
    // current value matches and hides.
    return shown ? !matches : matches;
}

bool visible(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& descriptors,
             const parameter_map_t& params, path_t& path) {
    if (!isDescriptorVisible(descriptor)) return false;
    path.push_back(&descriptor);
    // Removes the entry on every return below. The path thus holds only open evaluations, and two
    // conditions may refer to the same descriptor without this being taken for a cycle.
    struct Pop {
        path_t& p;
        ~Pop() { p.pop_back(); }
    } pop{path};

    if (boolConditionsHide(descriptor, descriptors, params, path)) return false;
    if (choiceConditionHides(descriptor, descriptors, params, path, "visible_choice_cond",
                             "visible_choice_cond_val", "visible_choice_cond_n_val"))
        return false;
    if (choiceConditionHides(descriptor, descriptors, params, path, "visible_choice_cond_2",
                             "visible_choice_cond_val_2", "visible_choice_cond_n_val_2"))
        return false;

    std::string type, bind;
    get_param("type", descriptor, type);
    get_param("bind", descriptor, bind);
    if (type == "grid") {
        // A grid is hidden here only if its parameter is set and holds no entries; a missing or
        // unset parameter leaves it visible.
        auto it = params.find(bind);
        if (it != params.end() && !it->second.empty() && ParameterMapVector(it->second).empty()) return false;
    }
    return true;
}

} // namespace

bool isDescriptorVisible(const parameter_map_t& descriptor) {
    bool v = true;
    get_param("visible", descriptor, v);
    return v;
}

bool isDescriptorVisible(const parameter_map_t& descriptor, const std::vector<parameter_map_t>& descriptors,
                         const parameter_map_t& params) {
    path_t path;
    return visible(descriptor, descriptors, params, path);
}

bool getVisibilityConditionsBind(const parameter_map_t& descriptor, std::vector<std::string>& binds) {
    // Earlier content is discarded, and a bind named by several conditions appears once for each
    // of them.
    binds.clear();
    std::string text;
    if (get_param("visible_bool_cond", descriptor, text)) binds.push_back(text);
    const std::vector<std::string>* list = nullptr;
    if (get_param("visible_bool_cond", descriptor, list))
        binds.insert(binds.end(), list->begin(), list->end());
    if (get_param("visible_choice_cond", descriptor, text)) binds.push_back(text);
    return !binds.empty();
}

} // namespace kt
