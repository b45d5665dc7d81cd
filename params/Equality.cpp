/*
 * Decides whether parameter values have changed, guided by their descriptors, and folds nested
 * parameter maps into others. Comparing two maps walks the descriptor list, looks up the key each
 * descriptor binds and hands both held values to the overload for single values, which picks a
 * test by the descriptor's type and recurses for maps, grids and vectors. Entries that no
 * descriptor binds are not looked at, and a type without a test counts as different.
 */
#include "params/Equality.h"

#include "base/StringUtils.h"
#include "params/DescriptorLookup.h"
#include "params/Grid.h"

#include <cmath>

namespace kt {

using detail::text;

namespace {

template <class T> const T* held(const boost::any& v) {
    return boost::any_cast<T>(&v);
}

bool textEqual(const boost::any& a, const boost::any& b) {
    const std::string* na = held<std::string>(a);
    const std::wstring* wa = held<std::wstring>(a);
    const std::string* nb = held<std::string>(b);
    const std::wstring* wb = held<std::wstring>(b);
    if ((!na && !wa) || (!nb && !wb)) return false;
    if (na && nb) return *na == *nb;
    if (wa && wb) return *wa == *wb;
    // Reached only with one narrow and one wide text. The narrow one is converted first, so "abc"
    // and L"abc" are equal.
    return na ? UTF8ToStdString(*na) == *wb : *wa == UTF8ToStdString(*nb);
}

// NaN equals NaN here, unlike with ==. Otherwise a cell holding NaN, which the grid code reads as
// a range marker, would look changed in each comparison, even against its own copy.
template <class T> bool floatEqual(const boost::any& a, const boost::any& b) {
    const T* x = held<T>(a);
    const T* y = held<T>(b);
    return x && y && (*x == *y || (std::isnan(*x) && std::isnan(*y)));
}

template <class T> bool exactEqual(const boost::any& a, const boost::any& b) {
    const T* x = held<T>(a);
    const T* y = held<T>(b);
    return x && y && *x == *y;
}

bool gridEqual(const boost::any& a, const boost::any& b, const parameter_map_t& descriptor) {
    const ParameterMapVector ra(a), rb(b);
    if (!ra.valid() || !rb.valid() || ra.size() != rb.size()) return false;
    const ParameterMapVector columns("grid_cols", descriptor);
    for (int i = 0; i < ra.size(); ++i)
        if (!equal(ra[i], rb[i], columns, false)) return false;
    return true;
}

bool vectorEqual(const boost::any& a, const boost::any& b, const parameter_map_t& descriptor) {
    const parameter_map_t* item = nullptr;
    if (!get_param("parameter_map", descriptor, item)) return false;
    if (const auto* x = held<std::vector<boost::any>>(a)) {
        const auto* y = held<std::vector<boost::any>>(b);
        if (!y || x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i) {
            const parameter_map_t* mx = held<parameter_map_t>((*x)[i]);
            const parameter_map_t* my = held<parameter_map_t>((*y)[i]);
            if (!mx || !my || !comapareVectorItem(*mx, *my, *item)) return false;
        }
        return true;
    }
    if (const auto* x = held<std::vector<parameter_map_t>>(a)) {
        const auto* y = held<std::vector<parameter_map_t>>(b);
        if (!y || x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!comapareVectorItem((*x)[i], (*y)[i], *item)) return false;
        return true;
    }
    return false;
}

// Plots are equal when their "__seed__" numbers match; other entries are not compared. The address
// test comes first so that a plot without a seed still equals itself, whereas a copy of it does
// not.
bool plotEqual(const boost::any& a, const boost::any& b) {
    if (&a == &b) return true;
    const parameter_map_t* x = held<parameter_map_t>(a);
    const parameter_map_t* y = held<parameter_map_t>(b);
    int sx = 0, sy = 0;
    return x && y && get_param("__seed__", *x, sx) && get_param("__seed__", *y, sy) && sx == sy;
}

} // namespace

bool equal(const boost::any& a, const boost::any& b, const parameter_map_t& descriptor) {
    const std::string type = text(descriptor, "type");
    // A "string" may be held narrow on one side and wide on the other, so it skips this test and
    // textEqual sorts out the forms. Other types, "file" included, must hold the same C++ type.
    if (type != "string" && a.type() != b.type()) return false;
    if (parameterIsMapType(type)) {
        const parameter_map_t* x = held<parameter_map_t>(a);
        const parameter_map_t* y = held<parameter_map_t>(b);
        if (!x || !y) return false;
        std::string nx, ny;
        if (get_param("__descriptor_name__", *x, nx) && get_param("__descriptor_name__", *y, ny) && nx != ny)
            return false;
        return equal(*x, *y, getParameterSubDefinitions(descriptor), type == "multi_map");
    }
    if (type == "string" || type == "file") return textEqual(a, b);
    if (type == "float") return floatEqual<float>(a, b);
    if (type == "double") return floatEqual<double>(a, b);
    if (type == "int") return exactEqual<int>(a, b);
    // A flag may be held as bool or int. The int form compares numbers, not truth, so 1 and 2
    // differ.
    if (type == "bool") return exactEqual<bool>(a, b) || exactEqual<int>(a, b);
    if (type == "point2" || type == "vec2") return exactEqual<math::vec2<float>>(a, b);
    if (type == "vec3") return exactEqual<math::vec3<float>>(a, b);
    if (type == "color") {
        const auto* x = held<math::vec4<float>>(a);
        const auto* y = held<math::vec4<float>>(b);
        return x && y && x->x == y->x && x->y == y->y && x->z == y->z;
    }
    if (type == "choice") return exactEqual<std::string>(a, b);
    if (type == "separator") return true;
    if (type == "string_list") return exactEqual<std::vector<std::wstring>>(a, b);
    if (type == "grid") return gridEqual(a, b, descriptor);
    if (type == "parameter_vector") return vectorEqual(a, b, descriptor);
    if (type == "plot") return plotEqual(a, b);
    return false;
}

bool comapareVectorItem(const parameter_map_t& a, const parameter_map_t& b,
                        const parameter_map_t& valueDescriptor) {
    auto na = a.find("name"), nb = b.find("name");
    if (na == a.end() || nb == b.end() || na->second.type() != nb->second.type()) return false;
    if (!exactEqual<std::wstring>(na->second, nb->second) && !exactEqual<std::string>(na->second, nb->second))
        return false;
    auto va = a.find("value"), vb = b.find("value");
    if (va == a.end() || vb == b.end()) return false;
    return equal(va->second, vb->second, valueDescriptor);
}

// N counts whole maps, not the entries of one bind, so it is an upper bound for keys numbered from
// 1 without gaps. With 2 entries in a and 3 in b the list is "", " 1", " 2", " 3"; a key numbered
// above N is not looked up.
void generateMultimapPostfixes(const parameter_map_t& a, const parameter_map_t& b, bool multiMap,
                               std::vector<std::string>& postfixes) {
    postfixes.assign(1, std::string());
    if (!multiMap) return;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 1; i <= n; ++i)
        postfixes.push_back(" " + std::to_string(i));
}

bool equal(const parameter_map_t& a, const parameter_map_t& b, const ParameterMapVector& descriptors,
           bool multiMap) {
    std::vector<std::string> postfixes;
    generateMultimapPostfixes(a, b, multiMap, postfixes);
    for (int i = 0; i < descriptors.size(); ++i)
        if (!equal(a, b, descriptors[i], postfixes)) return false;
    return true;
}

// A key must be in both maps or in neither. With bind "curve" and postfixes "" and " 1", the keys
// "curve" and "curve 1" are looked up; "curve 1" in a alone gives false, while a key absent from
// both is passed over.
bool equal(const parameter_map_t& a, const parameter_map_t& b, const parameter_map_t& descriptor,
           const std::vector<std::string>& keyPostfixes) {
    const std::string bind = text(descriptor, "bind");
    for (const std::string& postfix : keyPostfixes) {
        const std::string key = bind + postfix;
        auto x = a.find(key), y = b.find(key);
        if ((x == a.end()) != (y == b.end())) return false;
        if (x == a.end()) continue;
        if (!equal(x->second, y->second, descriptor)) return false;
    }
    return true;
}

// Descriptors are compared by position, so a reordered list differs. The starting values stand in
// for absent entries: a descriptor without "visible" matches one that sets it to true.
bool equal(const ParameterMapVector& a, const ParameterMapVector& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const parameter_map_t& x = a[i];
        const parameter_map_t& y = b[i];
        const std::string type = text(x, "type");
        if (type != text(y, "type")) return false;
        std::wstring nx, ny;
        get_param("name", x, nx);
        get_param("name", y, ny);
        if (nx != ny) return false;
        bool vx = true, vy = true;
        get_param("visible", x, vx);
        get_param("visible", y, vy);
        if (vx != vy) return false;
        if (parameterIsMapType(type) && !equal(getParameterSubDefinitions(x), getParameterSubDefinitions(y)))
            return false;
    }
    return true;
}

void copy(const std::vector<boost::any>& source, std::vector<parameter_map_t>& target) {
    target.clear();
    for (const boost::any& v : source)
        if (const parameter_map_t* m = held<parameter_map_t>(v)) target.push_back(*m);
}

// Here the source wins, whereas the merges below use insert, which keeps what the target already
// has. {a:1} written over {a:2, b:3} gives {a:1, b:3}.
void insertOverwrite(const parameter_map_t& source, parameter_map_t& target) {
    for (const auto& entry : source)
        target[entry.first] = entry.second;
}

namespace {
// Appends the source's sub-descriptors to the list the target descriptor owns, if it owns one.
void appendSubDescriptors(const ParameterMapVector& source, parameter_map_t& targetDescriptor) {
    bool found = false;
    const ParameterMapVector target = getParameterSubDefinitions(targetDescriptor, &found);
    // The handle can refer to the shared empty list; appending there would add descriptors for
    // every user of that list.
    if (found && target.list() != &g_emptyDefinitionsVector) target.append(source);
}
} // namespace

bool mergeParameterMap(const parameter_map_t& sourceDescriptor, const boost::any& sourceValue,
                       parameter_map_t& targetDescriptor, boost::any& targetValue) {
    const parameter_map_t* source = held<parameter_map_t>(sourceValue);
    if (!source) return false;
    appendSubDescriptors(getParameterSubDefinitions(sourceDescriptor), targetDescriptor);
    const std::string type = text(targetDescriptor, "type");
    if (type == "parameter_map") {
        parameter_map_t* target = boost::any_cast<parameter_map_t>(&targetValue);
        if (!target) return false;
        target->insert(source->begin(), source->end());
        return true;
    }
    if (type == "grid") {
        auto* rows = boost::any_cast<std::vector<parameter_map_t>>(&targetValue);
        if (!rows) return false;
        // The conversion rewrites its argument, hence the copy. The source is known to be a map
        // here, so the result is a list of one row and the cast below cannot throw. Only row 0 of
        // the target can gain entries.
        boost::any sourceRows = sourceValue;
        parameterMapToGridParameterRow(sourceRows);
        const auto& from = boost::any_cast<const std::vector<parameter_map_t>&>(sourceRows);
        for (size_t i = 0; i < from.size() && i < rows->size(); ++i)
            (*rows)[i].insert(from[i].begin(), from[i].end());
        return true;
    }
    return true;
}

// Lifts the entries of the map under bind into its parent and removes the nested level: {a:1,
// sub:{a:2, b:3}} with bind "sub" becomes {a:1, b:3}. The tests all come before the first change,
// so a false result leaves the parent as it was.
bool mergeSubParameterMap(const std::string& bind, parameter_map_t& parentDescriptor,
                          boost::any& parentValue) {
    if (text(parentDescriptor, "type") != "parameter_map") return false;
    parameter_map_t* parent = boost::any_cast<parameter_map_t>(&parentValue);
    if (!parent) return false;
    parameter_map_t* nested = nullptr;
    if (!get_param(bind.c_str(), *parent, nested)) return false;
    const ParameterMapVector subs = getParameterSubDefinitions(parentDescriptor);
    const int index = getDescriptorByBind(bind, subs);
    if (index < 0) return false;
    // A copy, because appending to the parent's list below may move the elements that subs refers
    // to.
    const parameter_map_t descriptor = subs[index];
    if (text(descriptor, "type") != "parameter_map") return false;
    appendSubDescriptors(getParameterSubDefinitions(descriptor), parentDescriptor);
    // nested points into the parent, which the loop extends and the erase cuts down, so its
    // entries are copied first.
    const parameter_map_t values = *nested;
    for (const auto& entry : values)
        parent->insert(entry);
    parent->erase(bind);
    eraseDescriptorByBind(bind, getParameterSubDefinitions(parentDescriptor), "");
    return true;
}

} // namespace kt
