/*
 * Builds default parameter values from descriptors and answers questions about the descriptors
 * themselves: their sub-lists, read-only state, grouping and active alternative. Nested work
 * passes through getParameterSubDefinitions, which finds a sub-list in the shared dictionary or
 * inside the descriptor. Dictionary entries must therefore be added before descriptors that refer
 * to them are used. Alternatives share a bind and are told apart by "__descriptor_name__", which
 * makeDefault writes into the nested value and getActiveDescriptorID later reads back.
 */
#include "params/Descriptors.h"

namespace kt {

std::map<std::string, std::map<std::string, std::vector<parameter_map_t>>> g_definitionsDictionary;
// Stands in for a missing sub-list. Its address is compared elsewhere to detect that case, and it
// must stay empty because unrelated lookups share it.
std::vector<parameter_map_t> g_emptyDefinitionsVector;
std::map<std::string, std::string> g_parametersDisplayTypeMap;

namespace detail {
std::string text(const parameter_map_t& map, const char* key) {
    std::string s;
    get_param(key, map, s);
    return s;
}
} // namespace detail

using detail::text;

bool parameterIsMapType(const std::string& type) {
    return type == "parameter_map" || type == "multi_map";
}

bool makeDefault(parameter_map_t& params, const ParameterMapVector& descriptors, bool keepExisting,
                 bool nested) {
    if (!keepExisting) {
        // Read before the clear, since the name records which alternative this map was built from.
        const std::string name = text(params, "__descriptor_name__");
        params.clear();
        params["__descriptor_name__"] = name;
    }
    // Names are collected over the whole list before anything is applied, so a stored map built
    // from a later alternative is recognised when an earlier one is processed.
    std::map<std::string, std::set<std::string>> alternatives;
    for (int i = 0; i < descriptors.size(); ++i) {
        const parameter_map_t& d = descriptors[i];
        if (text(d, "type") == "parameter_map")
            alternatives[text(d, "bind")].insert(text(d, "__descriptor_name__"));
    }
    static const std::set<std::string> none;
    std::set<std::string> done;
    bool changed = false;
    for (int i = 0; i < descriptors.size(); ++i) {
        const parameter_map_t& d = descriptors[i];
        auto it = alternatives.find(text(d, "bind"));
        // The |= form calls makeDefault for each descriptor; a short-circuiting || would stop
        // filling after the first change.
        changed |=
            makeDefault(params, d, keepExisting, it == alternatives.end() ? none : it->second, done, nested);
    }
    return changed;
}

bool makeDefault(parameter_map_t& params, const parameter_map_t& descriptor, bool keepExisting,
                 const std::set<std::string>& alternativeNames, std::set<std::string>& doneBinds,
                 bool nested) {
    const std::string bind = text(descriptor, "bind");
    const std::string type = text(descriptor, "type");
    if (!parameterIsMapType(type)) {
        // With keepExisting a present value stays, whatever its type. Without it, a later plain
        // descriptor with the same bind overwrites an earlier default.
        if (keepExisting && params.count(bind)) return false;
        auto def = descriptor.find("default");
        if (def == descriptor.end()) return false;
        params[bind] = def->second;
        return true;
    }
    // The first map-type descriptor handled for a bind settles it, and later alternatives are
    // skipped.
    if (!nested || doneBinds.count(bind)) return false;

    // Works on a copy of the nested map, so `params` stays as it was if the decision below is not
    // to store. A held value of another type is ignored and the copy starts empty.
    parameter_map_t value;
    auto held = params.find(bind);
    if (held != params.end())
        if (const auto* map = boost::any_cast<parameter_map_t>(&held->second)) value = *map;
    bool changed = false;
    // A multi_map gets no entries by default, only its name.
    if (type == "parameter_map")
        changed = makeDefault(value, getParameterSubDefinitions(descriptor), keepExisting, true);

    const std::string stored = text(value, "__descriptor_name__");
    const std::string mine = text(descriptor, "__descriptor_name__");
    doneBinds.insert(bind);

    // With own name "A" and alternatives {"A", "B"}: a stored "A" is written back only if defaults
    // were added, an unnamed map is taken over as "A", a stored "B" is left alone, and an unknown
    // "C" is relabelled "A" with its entries kept.
    bool store;
    if (changed && stored == mine)
        store = true;
    else if (stored.empty())
        store = true;
    else if (stored == mine || alternativeNames.count(stored))
        store = false;
    else
        store = true;
    if (!store) return false;
    value["__descriptor_name__"] = mine;
    params[bind] = value;
    return true;
}

ParameterMapVector getParameterSubDefinitions(const parameter_map_t& descriptor, bool* found) {
    auto setFound = [found](bool f) {
        if (found) *found = f;
    };
    const std::pair<std::string, std::string>* ref = nullptr;
    // A reference takes precedence over inline lists: when it cannot be resolved, the result is
    // the empty list even if the descriptor also has "parameter_map".
    if (get_param("parameter_map_ref", descriptor, ref)) {
        auto outer = g_definitionsDictionary.find(ref->first);
        if (outer != g_definitionsDictionary.end()) {
            auto inner = outer->second.find(ref->second);
            if (inner != outer->second.end()) {
                setFound(true);
                // The view leads to the dictionary's own list, so a change through it reaches all
                // descriptors with the same reference.
                return ParameterMapVector(inner->second);
            }
        }
        setFound(false);
        return ParameterMapVector(g_emptyDefinitionsVector);
    }
    const char* key = has_param("parameter_map", descriptor) ? "parameter_map" : "grid_cols";
    ParameterMapVector view(key, descriptor);
    if (view.valid()) {
        setFound(true);
        return view;
    }
    setFound(false);
    return ParameterMapVector(g_emptyDefinitionsVector);
}

void addParameterDictionaryEntry(const std::pair<std::string, std::string>& name,
                                 const std::vector<parameter_map_t>& descriptors) {
    // Stores a copy and replaces an earlier list under the same pair of names.
    g_definitionsDictionary[name.first][name.second] = descriptors;
}

// Marks nested descriptors as well as this one. Sub-lists reached by reference are marked in the
// dictionary, which affects other descriptors that refer to them.
void makeReadOnly(parameter_map_t& descriptor) {
    const std::string type = text(descriptor, "type");
    if (parameterIsMapType(type)) {
        const ParameterMapVector subs = getParameterSubDefinitions(descriptor);
        for (int i = 0; i < subs.size(); ++i)
            makeReadOnly(subs[i]);
    } else if (type == "parameter_vector") {
        // For a vector, "parameter_map" holds the single descriptor of its elements, not a list.
        parameter_map_t* element = nullptr;
        if (get_param("parameter_map", descriptor, element)) makeReadOnly(*element);
    }
    descriptor["read_only"] = true;
}

void makeReadOnly(const ParameterMapVector& descriptors) {
    for (int i = 0; i < descriptors.size(); ++i)
        makeReadOnly(descriptors[i]);
}

bool isReadOnly(const parameter_map_t& descriptor) {
    const std::string type = text(descriptor, "type");
    // A map type is judged by its sub-descriptors alone; its own "read_only" flag is not
    // consulted.
    if (parameterIsMapType(type)) return isReadOnly(getParameterSubDefinitions(descriptor));
    if (type == "parameter_vector") {
        const parameter_map_t* element = nullptr;
        if (get_param("parameter_map", descriptor, element)) return isReadOnly(*element);
    }
    bool readOnly = false;
    get_param("read_only", descriptor, readOnly);
    return readOnly;
}

bool isReadOnly(const ParameterMapVector& descriptors) {
    for (int i = 0; i < descriptors.size(); ++i)
        if (!isReadOnly(descriptors[i])) return false;
    // An empty list counts as read-only, and so does a map descriptor without sub-definitions.
    return true;
}

std::map<std::string, std::string>& getParametersDisplayTypeMap() {
    // Filled on first use. Entries added directly to the global before that would keep these from
    // being inserted.
    if (g_parametersDisplayTypeMap.empty()) {
        g_parametersDisplayTypeMap["gained_color"] = "Color";
        g_parametersDisplayTypeMap["image_texture"] = "Texture";
        g_parametersDisplayTypeMap["irregular_spectrum"] = "Irregular spectrum";
    }
    return g_parametersDisplayTypeMap;
}

void getParametersDisplayTypeName(std::string& type) {
    const auto& names = getParametersDisplayTypeMap();
    auto it = names.find(type);
    if (it != names.end()) type = it->second;
}

// Returns the group index for the descriptor's bind, adding an empty group when the bind is new;
// the caller records the descriptor in it. Descriptors without a bind share the group of the empty
// text.
int groupDescriptorsByBind(const parameter_map_t& descriptor, std::vector<std::vector<int>>& groups,
                           std::map<std::string, int>& groupOfBind) {
    const std::string bind = text(descriptor, "bind");
    auto it = groupOfBind.find(bind);
    if (it != groupOfBind.end()) return it->second;
    groups.emplace_back();
    const int index = static_cast<int>(groups.size()) - 1;
    groupOfBind[bind] = index;
    return index;
}

void groupDescriptorsByBind(const ParameterMapVector& descriptors, std::vector<std::vector<int>>& groups) {
    groups.clear();
    std::map<std::string, int> groupOfBind;
    // Binds a, b, a give the groups {0, 2} and {1}. The inner call may grow `groups`, but it
    // finishes before the element is picked.
    for (int i = 0; i < descriptors.size(); ++i)
        groups[static_cast<size_t>(groupDescriptorsByBind(descriptors[i], groups, groupOfBind))].push_back(i);
}

int getActiveDescriptorID(const ParameterMapVector& descriptors, const std::vector<int>& group,
                          const parameter_map_t& params) {
    if (group.empty()) return -1;
    // A sole descriptor is active without a look at the stored value.
    if (group.size() == 1) return group[0];
    const std::string bind = text(descriptors[group[0]], "bind");
    std::string active;
    const parameter_map_t* stored = nullptr;
    if (get_param(bind.c_str(), params, stored)) active = text(*stored, "__descriptor_name__");
    auto held = params.find(bind);
    for (int index : group) {
        const parameter_map_t& d = descriptors[index];
        if (parameterIsMapType(text(d, "type"))) {
            // Requiring the name to be present keeps an unnamed descriptor from matching when
            // nothing is stored and `active` is empty.
            if (has_param("__descriptor_name__", d) && text(d, "__descriptor_name__") == active) return index;
        } else {
            auto def = d.find("default");
            // Plain alternatives are told apart by the type of their default: a stored std::string
            // selects the one whose default is a std::string, not the one with a double.
            if (held != params.end() && def != d.end() && held->second.type() == def->second.type())
                return index;
        }
    }
    // With no match, the first alternative serves as the fallback.
    return group[0];
}

void getActiveDescriptorIDs(const ParameterMapVector& descriptors,
                            const std::vector<std::vector<int>>& groups, const parameter_map_t& params,
                            std::vector<int>& ids) {
    ids.clear();
    // Yields one id per group in the same order, with -1 for an empty group.
    for (const auto& group : groups)
        ids.push_back(getActiveDescriptorID(descriptors, group, params));
}

} // namespace kt
