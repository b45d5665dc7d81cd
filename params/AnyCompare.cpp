/*
 * Decides which of two boost::any values comes first. any_compare settles differing held types by
 * their interned type names; for equal types it finds a function in a table built on first use.
 * That any_compare_fn unwraps both values and passes them to before, which picks a Rule
 * specialisation. The rules for maps and lists call back into before or any_compare for their
 * elements, so nested values follow the same path. One type list drives both the explicit
 * instantiations and the table, which keeps the two in step.
 */
#include "params/AnyCompare.h"

#include <boost/core/demangle.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace iface {

namespace {

// Element rule: the first position where one element is less decides; equal or NaN positions pass.
template <class T> bool elementsBefore(const T* a, const T* b, int n) {
    // {1, 5, 2} against {1, 3, 9} ties at index 0 and stops at index 1, where 3 < 5 gives false.
    // {NaN, 1} against {0, 2} passes the NaN, since both tests fail, and index 1 gives true.
    for (int i = 0; i < n; ++i) {
        if (a[i] < b[i]) return true;
        if (b[i] < a[i]) return false;
    }
    return false;
}

// Component rule: the first position where the components are unequal decides (a NaN decides too).
template <class T> bool componentsBefore(const T* a, const T* b, int n) {
    // Here {NaN, 1} against {0, 2} stops at index 0, because NaN == 0 is false, and returns NaN <
    // 0, which is false; swapping the arguments gives false too.
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return a[i] < b[i];
    return false;
}

template <class It, class Less> bool listBefore(It a, It aEnd, It b, It bEnd, Less less) {
    for (; a != aEnd && b != bEnd; ++a, ++b) {
        if (less(*a, *b)) return true;
        if (less(*b, *a)) return false;
    }
    // Reached when the shared part ties. A proper prefix comes first, so {1, 2} is before {1, 2,
    // 3}; lists that end together give false, so a list is not before its own copy.
    return a == aEnd && b != bEnd;
}

// Orders by address. The casts matter because < on pointers to unrelated objects has no specified
// result, while integers compare normally.
bool handleBefore(const void* a, const void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// A class template and not a set of functions, because matrices, vectors and containers need
// partial specialisation, which functions lack. It is declared ahead of before so that the
// specialisations can recurse through that function.
template <class T> struct Rule;

template <class T> bool before(const T& a, const T& b) {
    return Rule<T>::before(a, b);
}

template <class T> struct Rule {
    static bool before(const T& a, const T& b) { return a < b; }
};

template <> struct Rule<std::string> {
    static bool before(const std::string& a, const std::string& b) {
        // Bytes compare as unsigned, so non-ASCII text sorts after ASCII whether or not char is
        // signed: the byte 0xC3 counts as 195, not as -61.
        return listBefore(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    }
};

template <class T, int R, int C> struct Rule<sml::mat<T, R, C>> {
    static bool before(const sml::mat<T, R, C>& a, const sml::mat<T, R, C>& b) {
        return elementsBefore(a.m, b.m, R * C);
    }
};

template <class T, int N> struct Rule<math::vec<T, N, math::use_simd>> {
    static bool before(const math::vec<T, N, math::use_simd>& a, const math::vec<T, N, math::use_simd>& b) {
        // Passes N and not the number of stored lanes, so the fourth lane of a three-component
        // SIMD vector has no say.
        return componentsBefore(a.v, b.v, N);
    }
};

template <> struct Rule<math::QuaternionT<float>> {
    static bool before(const math::QuaternionT<float>& a, const math::QuaternionT<float>& b) {
        const float x[4] = {a.r, a.i, a.j, a.k}, y[4] = {b.r, b.i, b.j, b.k};
        return elementsBefore(x, y, 4);
    }
};

typedef math::vec<float, 3, math::use_simd> v3f;
typedef math::LinearSpace3<v3f> linear3f;

template <> struct Rule<linear3f> {
    static bool before(const linear3f& a, const linear3f& b) {
        const v3f x[3] = {a.vx, a.vy, a.vz}, y[3] = {b.vx, b.vy, b.vz};
        // vy counts only when vx ties, and vz only when both do. When a NaN decides inside a
        // vector, both directions are false, so listBefore takes that vector as a tie and moves
        // on. The iface:: is needed because plain before would name this struct's own member.
        return listBefore(x, x + 3, y, y + 3, iface::before<v3f>);
    }
};

template <> struct Rule<math::AffineSpaceT<linear3f>> {
    static bool before(const math::AffineSpaceT<linear3f>& a, const math::AffineSpaceT<linear3f>& b) {
        if (iface::before(a.l, b.l)) return true;
        if (iface::before(b.l, a.l)) return false;
        return iface::before(a.p, b.p);
    }
};

template <class K> struct Rule<std::map<K, boost::any>> {
    static bool before(const std::map<K, boost::any>& a, const std::map<K, boost::any>& b) {
        return listBefore(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
            // {a: 1, b: 2} is before {a: 1, c: 0}: the first entries tie, then key b against c
            // decides and the values 2 and 0 are not looked at. Values under equal keys may hold
            // different types, hence any_compare.
            if (iface::before(x.first, y.first)) return true;
            if (iface::before(y.first, x.first)) return false;
            return any_compare(x.second, y.second);
        });
    }
};

template <class E, class A> struct Rule<std::vector<E, A>> {
    static bool before(const std::vector<E, A>& a, const std::vector<E, A>& b) {
        return listBefore(a.begin(), a.end(), b.begin(), b.end(), iface::before<E>);
    }
};

template <> struct Rule<ustring> {
    // Follows the addresses of the interned texts, not their letters, so the order can differ
    // between runs and must not be stored or shown.
    static bool before(const ustring& a, const ustring& b) { return handleBefore(a.c_str(), b.c_str()); }
};

template <> struct Rule<boost::any> {
    static bool before(const boost::any& a, const boost::any& b) { return any_compare(a, b); }
};

template <> struct Rule<iptr<i_unknown_t>> {
    static bool before(const iptr<i_unknown_t>& a, const iptr<i_unknown_t>& b) {
        return handleBefore(a.get(), b.get());
    }
};

} // namespace

template <class T> bool any_compare_fn(const boost::any& a, const boost::any& b) {
    // Casting to a reference reads the held value in place, so comparing large maps does not copy
    // them.
    return before(boost::any_cast<const T&>(a), boost::any_cast<const T&>(b));
}

// A row is a statement, so the formatter keeps one row a line.
#define LIMNEX_COMPARE_TYPES(X)                                                                              \
    X(std::string);                                                                                          \
    X(bool);                                                                                                 \
    X(int);                                                                                                  \
    X(float);                                                                                                \
    X(sml::mat<float, 2, 1>);                                                                                \
    X(sml::mat<float, 3, 1>);                                                                                \
    X(sml::mat<float, 4, 1>);                                                                                \
    X(sml::mat<float, 3, 3>);                                                                                \
    X(sml::mat<float, 3, 4>);                                                                                \
    X(sml::mat<float, 4, 4>);                                                                                \
    X(sml::mat<int, 2, 1>);                                                                                  \
    X(sml::mat<int, 3, 1>);                                                                                  \
    X(sml::mat<int, 4, 1>);                                                                                  \
    X(double);                                                                                               \
    X(sml::mat<double, 2, 1>);                                                                               \
    X(sml::mat<double, 3, 1>);                                                                               \
    X(sml::mat<double, 4, 1>);                                                                               \
    X(sml::mat<double, 3, 3>);                                                                               \
    X(sml::mat<double, 3, 4>);                                                                               \
    X(sml::mat<double, 4, 4>);                                                                               \
    X(math::vec<int, 2, math::use_simd>);                                                                    \
    X(math::vec<int, 3, math::use_simd>);                                                                    \
    X(math::vec<int, 4, math::use_simd>);                                                                    \
    X(math::vec<float, 2, math::use_simd>);                                                                  \
    X(math::vec<float, 3, math::use_simd>);                                                                  \
    X(math::vec<float, 4, math::use_simd>);                                                                  \
    X(math::QuaternionT<float>);                                                                             \
    X(linear3f);                                                                                             \
    X(math::AffineSpaceT<linear3f>);                                                                         \
    X(long long);                                                                                            \
    X(kt::parameter_map_t);                                                                                  \
    X(std::vector<kt::parameter_map_t>);                                                                     \
    X(ustring);                                                                                              \
    X(uany_map_t);                                                                                           \
    X(std::vector<uany_map_t>);                                                                              \
    X(byte_vector_t);                                                                                        \
    X(std::vector<boost::any>);                                                                              \
    X(iptr<i_unknown_t>);

// Variadic because the preprocessor splits sml::mat<float, 2, 1> at its commas; __VA_ARGS__ joins
// the pieces again. The semicolon comes from the list row. The template's body is visible only
// here, so other translation units link against these instantiations.
#define LIMNEX_INSTANTIATE(...)                                                                              \
    template bool any_compare_fn<__VA_ARGS__>(const boost::any&, const boost::any&)
LIMNEX_COMPARE_TYPES(LIMNEX_INSTANTIATE)
#undef LIMNEX_INSTANTIATE

bool any_compare(const boost::any& a, const boost::any& b) {
    // An empty value has the type void, so against a filled one it is ordered by type name and
    // does not throw.
    const ustring ta = detail::type_to_ustring(a.type()), tb = detail::type_to_ustring(b.type());
    if (ta < tb) return true;
    if (tb < ta) return false;
    typedef std::function<bool(const boost::any&, const boost::any&)> rule_t;
    // Filled once, by the first call that gets past the type test; the language makes other
    // threads wait for that, and afterwards the table is only read.
    static const std::unordered_map<ustring, rule_t> compare_fn_map = [] {
        std::unordered_map<ustring, rule_t> table;
#define LIMNEX_RULE_ROW(...) table[detail::type_to_ustring(typeid(__VA_ARGS__))] = any_compare_fn<__VA_ARGS__>
        LIMNEX_COMPARE_TYPES(LIMNEX_RULE_ROW)
#undef LIMNEX_RULE_ROW
        return table;
    }();
    auto it = compare_fn_map.find(ta);
    if (it == compare_fn_map.end())
        throw std::runtime_error("can't find the proper any_compare for " +
                                 boost::core::demangle(a.type().name()));
    return it->second(a, b);
}

} // namespace iface
