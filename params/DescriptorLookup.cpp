/*
 * Resolves binds and key paths to places inside descriptor lists and nested parameter maps, then
 * reads, edits or visits what is there. Descriptor paths move from list to list through
 * getParameterSubDefinitions, and the path forms of find, erase and insert build on
 * getSubDescriptorsByBindPath. Value paths move through maps held inside boost::any, repeating the
 * single-key getSubParameterMap. Returned references and pointers lead into the caller's own data,
 * so they last no longer than the element they point to. The state kept here is the shared empty
 * map and the size reader, which must be installed before getDescriptorSize can use it.
 */
#include "params/DescriptorLookup.h"

#include "base/StringUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kt {

// One object stands behind failed lookups that return a reference and take no fallback, so a write
// through such a result would show up in later failed lookups. The found flag is what tells it
// from a real map that happens to be empty.
parameter_map_t emptyParameterMap;

using detail::text;

namespace {
// Stays null until setDescriptorSizeReader is called, so it is tested before use.
bool (*g_sizeReader)(const boost::any&, math::vec2<int>&) = nullptr;

// The path must not be empty, since begin() + 1 would then pass the end; the caller returns early
// on an empty path.
std::vector<std::string> tail(const std::vector<std::string>& path) {
    return std::vector<std::string>(path.begin() + 1, path.end());
}
// Needs a non-empty path for the same reason as tail; its callers check for that first.
std::vector<std::string> parent(const std::vector<std::string>& path) {
    return std::vector<std::string>(path.begin(), path.end() - 1);
}
} // namespace

// A linear scan in which the first match wins: among alternatives sharing one bind, this gives the
// lowest index. Descriptors without a readable "bind" are passed over.
int getDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors) {
    for (int i = 0; i < descriptors.size(); ++i) {
        std::string b;
        if (get_param("bind", descriptors[i], b) && b == bind) return i;
    }
    return -1;
}

int getDescriptorByBind(const std::string& bind, const std::vector<parameter_map_t>& descriptors) {
    return getDescriptorByBind(bind, ParameterMapVector(descriptors));
}

parameter_map_t& getDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors,
                                     bool* found) {
    const int i = getDescriptorByBind(bind, descriptors);
    if (found) *found = i >= 0;
    return i >= 0 ? descriptors[i] : emptyParameterMap;
}

parameter_map_t& getDescriptorByBind(const std::string& bind, std::vector<parameter_map_t>& descriptors,
                                     bool* found) {
    // The view refers to the caller's vector, so the returned reference outlives this local
    // object.
    ParameterMapVector view(descriptors);
    return getDescriptorByBind(bind, view, found);
}

parameter_map_t getDescriptorCopyByBind(const std::string& bind,
                                        const std::vector<parameter_map_t>& descriptors) {
    const int i = getDescriptorByBind(bind, descriptors);
    // Returns a separate map in both cases, so the caller may change the result without touching
    // the list or emptyParameterMap.
    return i >= 0 ? descriptors[static_cast<size_t>(i)] : parameter_map_t();
}

int getDescriptorByDID(const std::string& descriptorName, const std::vector<parameter_map_t>& descriptors) {
    for (size_t i = 0; i < descriptors.size(); ++i) {
        std::string name;
        if (get_param("__descriptor_name__", descriptors[i], name) && name == descriptorName)
            return static_cast<int>(i);
    }
    return -1;
}

ParameterMapVector getSubDescriptorsByBindPath(const ParameterMapVector& descriptors,
                                               const std::vector<std::string>& bindPath,
                                               const std::string& descriptorName) {
    if (bindPath.empty()) return descriptors;
    // Each call consumes one path element and goes into the first match without coming back. For
    // {"a", "b"} it takes the first "a", searches that descriptor's sub-list for "b", then returns
    // the sub-list of "b" when the path is used up. If the first "a" holds no "b", a later
    // alternative "a" is not tried.
    for (int i = 0; i < descriptors.size(); ++i) {
        const parameter_map_t& d = descriptors[i];
        std::string bind;
        if (!get_param("bind", d, bind) || bind != bindPath[0]) continue;
        // The name is compared only when one element is left, so at earlier steps the first
        // descriptor with the right bind is taken whatever its name.
        if (bindPath.size() == 1 && !descriptorName.empty()) {
            std::string name;
            if (!get_param("__descriptor_name__", d, name) || name != descriptorName) continue;
        }
        // A matched descriptor without sub-definitions yields a view over
        // g_emptyDefinitionsVector, unlike the unbound view returned below when nothing matches.
        // insertDescriptorByBindPath has to test for both.
        return getSubDescriptorsByBindPath(getParameterSubDefinitions(d), tail(bindPath), descriptorName);
    }
    return ParameterMapVector();
}

parameter_map_t* getDescriptorByBindPath(const ParameterMapVector& descriptors,
                                         const std::vector<std::string>& bindPath,
                                         const std::string& descriptorName) {
    if (bindPath.empty()) return nullptr;
    // For {"a", "b"} this is the sub-list of "a", in which "b" is then looked up. A one-element
    // path has an empty parent, so the top list itself is searched and the descriptor name plays
    // no part.
    const ParameterMapVector list =
        getSubDescriptorsByBindPath(descriptors, parent(bindPath), descriptorName);
    // The last step goes by bind alone, so of several alternatives with this bind the first is
    // returned.
    const int i = getDescriptorByBind(bindPath.back(), list);
    return i < 0 ? nullptr : &list[i];
}

parameter_map_t* getDescriptorByBindPath(const std::vector<parameter_map_t>& descriptors,
                                         const std::vector<std::string>& bindPath,
                                         const std::string& descriptorName) {
    return getDescriptorByBindPath(ParameterMapVector(descriptors), bindPath, descriptorName);
}

void eraseDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors,
                           const std::string& descriptorName) {
    // The index advances only when nothing is erased, because erasing moves the next descriptor
    // into slot i. With binds a, a, b and "a" to remove, slot 0 is erased twice, then "b" is kept
    // and i becomes 1, the new size.
    for (int i = 0; i < descriptors.size();) {
        // This reference leads into the list, so the decision to remove is complete before erase
        // shifts the elements.
        const parameter_map_t& d = descriptors[i];
        std::string b;
        bool remove = get_param("bind", d, b) && b == bind;
        if (remove && !descriptorName.empty()) {
            std::string name;
            if (get_param("__descriptor_name__", d, name) && name != descriptorName) remove = false;
        }
        if (remove)
            descriptors.erase(static_cast<unsigned long>(i));
        else
            ++i;
    }
}

void eraseDescriptorByBindPath(const ParameterMapVector& descriptors,
                               const std::vector<std::string>& bindPath, const std::string& descriptorName) {
    if (bindPath.empty()) return;
    // The name is used twice: to choose among alternatives of the parent map, and as the filter on
    // what is erased there. With a one-element path only the filter applies.
    eraseDescriptorByBind(bindPath.back(),
                          getSubDescriptorsByBindPath(descriptors, parent(bindPath), descriptorName),
                          descriptorName);
}

bool insertDescriptorByBindPath(const ParameterMapVector& descriptors, const parameter_map_t& descriptor,
                                const std::vector<std::string>& bindPath, int position,
                                const std::string& descriptorName) {
    // Here the whole path names the map that receives the descriptor, whereas for erasing its last
    // element names the descriptor itself. An empty path is refused, although the lookup would
    // resolve it to the top list.
    if (bindPath.empty()) return false;
    const ParameterMapVector target = getSubDescriptorsByBindPath(descriptors, bindPath, descriptorName);
    // Unresolved sub-descriptor lookups view the shared empty list, which must stay empty.
    if (!target.valid() || target.list() == &g_emptyDefinitionsVector) return false;
    target.insert(descriptor, position);
    return true;
}

// Appends without looking for an existing descriptor of the same bind, so a second call with that
// bind adds another descriptor but replaces the value in `params`.
void addDescriptorAndParam(std::vector<parameter_map_t>& descriptors, parameter_map_t& params,
                           const std::wstring& name, const std::string& bind, const std::string& type,
                           const std::wstring& unit, const std::wstring& format,
                           const boost::any& defaultValue) {
    parameter_map_t d;
    d["name"] = name;
    d["bind"] = bind;
    d["__tag__"] = bind;
    d["type"] = type;
    d["unit"] = unit;
    d["format"] = format;
    d["default"] = defaultValue;
    descriptors.push_back(d);
    params[bind] = defaultValue;
}

// The map pointer is dereferenced at once and must not be null. Null comes back when the key gives
// no nested map.
const parameter_map_t* getSubParameterMap(const parameter_map_t* map, const std::string& key) {
    const parameter_map_t* sub = nullptr;
    get_param(key.c_str(), *map, sub);
    return sub;
}

parameter_map_t* getSubParameterMap(parameter_map_t* map, const std::string& key) {
    parameter_map_t* sub = nullptr;
    get_param(key.c_str(), *map, sub);
    return sub;
}

const parameter_map_t& getSubParameterMap(const parameter_map_t* map, const std::string& key,
                                          const parameter_map_t& fallback) {
    const parameter_map_t* sub = getSubParameterMap(map, key);
    return sub ? *sub : fallback;
}

parameter_map_t& getSubParameterMap(parameter_map_t* map, const std::string& key, parameter_map_t& fallback) {
    parameter_map_t* sub = getSubParameterMap(map, key);
    return sub ? *sub : fallback;
}

const parameter_map_t* getSubParameterMap(const parameter_map_t* map,
                                          const std::vector<std::string>& keyPath) {
    // The cast lets both versions share one walk. That walk only reads, and the result becomes
    // const again on return.
    return getSubParameterMap(const_cast<parameter_map_t*>(map), keyPath);
}

parameter_map_t* getSubParameterMap(parameter_map_t* map, const std::vector<std::string>& keyPath) {
    // An empty path gives null, not the starting map. Otherwise each key, including the last, has
    // to lead to a nested map: {"a", "b"} goes from map to its "a", then to the "b" inside that.
    if (keyPath.empty()) return nullptr;
    for (const std::string& key : keyPath) {
        map = getSubParameterMap(map, key);
        if (!map) return nullptr;
    }
    return map;
}

const parameter_map_t& getSubParameterMap(const parameter_map_t* map, const std::vector<std::string>& keyPath,
                                          const parameter_map_t& fallback) {
    const parameter_map_t* sub = getSubParameterMap(map, keyPath);
    return sub ? *sub : fallback;
}

parameter_map_t& getSubParameterMap(parameter_map_t* map, const std::vector<std::string>& keyPath,
                                    parameter_map_t& fallback) {
    parameter_map_t* sub = getSubParameterMap(map, keyPath);
    return sub ? *sub : fallback;
}

parameter_map_t& getSubParameterMap(const std::string& key, parameter_map_t& map, bool* found) {
    parameter_map_t* sub = getSubParameterMap(&map, key);
    if (found) *found = sub != nullptr;
    return sub ? *sub : emptyParameterMap;
}

const parameter_map_t& getSubParameterMap(const std::string& key, const parameter_map_t& map, bool* found) {
    const parameter_map_t* sub = getSubParameterMap(&map, key);
    if (found) *found = sub != nullptr;
    return sub ? *sub : emptyParameterMap;
}

bool hasParameter(const parameter_map_t& map, const std::vector<std::string>& keyPath) {
    const parameter_map_t* m = &map;
    // Walks all keys but the last, which may hold a value of any type. Writing i + 1 < size()
    // rather than i < size() - 1 avoids unsigned wrap-around on an empty path.
    for (size_t i = 0; i + 1 < keyPath.size(); ++i) {
        m = getSubParameterMap(m, keyPath[i]);
        if (!m) return false;
    }
    return !keyPath.empty() && m->count(keyPath.back()) > 0;
}

// Replaces the value under the last key or creates that key. The maps before it must already
// exist; when one is missing, false is returned with nothing changed.
bool setParameter(parameter_map_t& map, const std::vector<std::string>& keyPath, const boost::any& value) {
    parameter_map_t* m = &map;
    for (size_t i = 0; i + 1 < keyPath.size(); ++i) {
        m = getSubParameterMap(m, keyPath[i]);
        if (!m) return false;
    }
    if (keyPath.empty()) return false;
    (*m)[keyPath.back()] = value;
    return true;
}

// A nested match can win over one at the current level that sorts later: in {"a": {"z": 1}, "z":
// 2} a search for "z" finds 1, because "a" is entered first. `out` is left alone on failure.
bool findParameterByBind(parameter_map_t& map, const std::string& key, boost::any** out) {
    for (auto& entry : map) {
        if (entry.first == key) {
            *out = &entry.second;
            return true;
        }
        // The pointer form of any_cast gives null for another type instead of throwing, which
        // makes it a type test as well.
        if (auto* sub = boost::any_cast<parameter_map_t>(&entry.second))
            if (findParameterByBind(*sub, key, out)) return true;
    }
    return false;
}

// Visits values in descriptor order, not key order, and skips those without a descriptor.
// Alternatives that share a bind each report the same value.
void enumerateParameters(parameter_map_t& map, const ParameterMapVector& descriptors,
                         described_value_fn callback, bool multiMap) {
    for (int i = 0; i < descriptors.size(); ++i) {
        const parameter_map_t& d = descriptors[i];
        if (!has_param("bind", d) || !has_param("type", d)) continue;
        const std::string bind = text(d, "bind"), type = text(d, "type");
        std::vector<std::string> keys;
        if (!multiMap) {
            keys.push_back(bind);
        } else {
            // Entries of a multi-map are found by trying "bind 1" up to "bind n", where n is the
            // number of entries in the map. Gaps are skipped, and numbers above n are not tried.
            const size_t n = map.size();
            for (size_t k = 1; k <= n; ++k)
                keys.push_back(bind + " " + std::to_string(k));
        }
        for (const std::string& key : keys) {
            auto it = map.find(key);
            if (it == map.end()) continue;
            // The iterator is used again below, so the callback may change the value but must not
            // erase the entry. A nested map is fetched after the call, so a map the callback has
            // just put there is the one walked.
            callback(it->second, key, d);
            if (!parameterIsMapType(type)) continue;
            auto* sub = boost::any_cast<parameter_map_t>(&it->second);
            bool found = false;
            const ParameterMapVector subs = getParameterSubDefinitions(d, &found);
            if (sub && found) enumerateParameters(*sub, subs, callback, type == "multi_map");
        }
    }
}

void enumerateParameters(parameter_map_t& map, value_fn callback) {
    for (auto& entry : map) {
        // The callback runs before the descent, so a replaced value is walked in its new form. It
        // must not erase the entry being visited.
        callback(entry.second);
        if (auto* sub = boost::any_cast<parameter_map_t>(&entry.second)) enumerateParameters(*sub, callback);
    }
}

// `parent` is handed to the callback for top-level entries; one level down, the any that holds the
// nested map takes its place.
void enumerateParametersWithParent(boost::any& parent, parameter_map_t& map, value_with_parent_fn callback) {
    for (auto& entry : map) {
        callback(parent, entry.second);
        if (auto* sub = boost::any_cast<parameter_map_t>(&entry.second))
            enumerateParametersWithParent(entry.second, *sub, callback);
    }
}

void enumerateDescriptors(const ParameterMapVector& descriptors, descriptor_fn callback) {
    for (int i = 0; i < descriptors.size(); ++i) {
        parameter_map_t& d = descriptors[i];
        if (!has_param("bind", d) || !has_param("type", d)) continue;
        // The sub-list is fetched after the callback, so changes it makes to the descriptor take
        // effect in the descent. It must not add to or remove from the list being walked, since
        // `d` refers into it.
        callback(text(d, "bind"), d);
        bool found = false;
        const ParameterMapVector subs = getParameterSubDefinitions(d, &found);
        if (parameterIsMapType(text(d, "type")) && found) enumerateDescriptors(subs, callback);
    }
}

bool getDescriptorChoices(const parameter_map_t& descriptor, choices_t& out) {
    auto it = descriptor.find("choices");
    if (it == descriptor.end()) return false;
    if (const auto* wide = boost::any_cast<choices_t>(&it->second)) {
        out = *wide;
    } else if (const auto* narrow =
                   boost::any_cast<std::vector<std::pair<std::string, std::string>>>(&it->second)) {
        // Built aside and swapped in at the end, so `out` keeps its old content if a conversion
        // throws. Only the first text of each pair is converted; the second is copied as it is.
        choices_t converted;
        converted.reserve(narrow->size());
        for (const auto& c : *narrow)
            converted.emplace_back(UTF8ToStdString(c.first), c.second);
        out.swap(converted);
    }
    return true;
}

void setDescriptorSizeReader(bool (*reader)(const boost::any&, math::vec2<int>&)) {
    g_sizeReader = reader;
}

math::vec2<int> getDescriptorSize(const parameter_map_t& descriptor) {
    auto it = descriptor.find("size");
    if (it != descriptor.end()) {
        math::vec2<int> size;
        // The installed reader goes first. If there is none or it declines, a plain vec2<int> is
        // accepted, and a value of another type ends at (-1, -1).
        if (g_sizeReader && g_sizeReader(it->second, size)) return size;
        if (const auto* v = boost::any_cast<math::vec2<int>>(&it->second)) return *v;
    }
    return math::vec2<int>(-1, -1);
}

namespace {
// The number after the last blank of a key, read as leading decimal digits; false when there is none
// or it does not fit an int.
bool keyNumber(const std::string& key, long& n) {
    const size_t blank = key.rfind(' ');
    // A key that ends in a blank has no number.
    if (blank == std::string::npos || blank + 1 >= key.size()) return false;
    const char* start = key.c_str() + blank + 1;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(start, &end, 10);
    // The int limits are tested separately because long is wider than int on some platforms. "a
    // 2b" gives 2, "a x" is refused because no digit was read, and "a -3" gives -3, which the
    // caller turns down.
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    n = v;
    return true;
}
} // namespace

void getParameterMapsVector(const parameter_map_t& map, std::vector<parameter_map_t>& maps,
                            std::vector<std::string>* keys, bool ordered) {
    // Pointers into `map` are sorted out first, so nested maps are copied just once, when they are
    // appended.
    std::vector<const parameter_map_t*> found;
    std::vector<std::string> foundKeys;
    for (const auto& entry : map)
        if (const auto* sub = boost::any_cast<parameter_map_t>(&entry.second)) {
            found.push_back(sub);
            foundKeys.push_back(entry.first);
        }
    std::vector<size_t> order;
    if (!ordered) {
        for (size_t i = 0; i < found.size(); ++i)
            order.push_back(i);
    } else {
        // slots[n] holds the index in `found` of the map numbered n, or -1 for a gap.
        std::vector<long> slots;
        std::vector<size_t> unnumbered;
        for (size_t i = 0; i < found.size(); ++i) {
            long n;
            // The upper bound keeps one huge number from growing `slots` far beyond the number of
            // maps. For "a 1", "a 10", "a 2" in key order, 10 exceeds the 3 maps and goes to the
            // unnumbered ones, so the result is "a 1", "a 2", "a 10".
            if (keyNumber(foundKeys[i], n) && n >= 0 && n <= static_cast<long>(found.size())) {
                if (slots.size() <= static_cast<size_t>(n)) slots.resize(static_cast<size_t>(n) + 1, -1);
                // A second key with the same number keeps its place among the unnumbered ones.
                if (slots[static_cast<size_t>(n)] < 0) {
                    slots[static_cast<size_t>(n)] = static_cast<long>(i);
                    continue;
                }
            }
            unnumbered.push_back(i);
        }
        for (long s : slots)
            if (s >= 0) order.push_back(static_cast<size_t>(s));
        order.insert(order.end(), unnumbered.begin(), unnumbered.end());
    }
    for (size_t i : order) {
        maps.push_back(*found[i]);
        // Appended in step with `maps`, so equal indices match if both vectors had the same length
        // on entry.
        if (keys) keys->push_back(foundKeys[i]);
    }
}

} // namespace kt
