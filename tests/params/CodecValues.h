/*
 * Builds one fixed parameter map for codec tests. The templates filled and lanes turn a start
 * value into matrices and vectors whose elements count up, so a swapped or dropped element changes
 * the result. everyStreamType puts these beside plain values, maps and lists, each under a key
 * made from its type id.
 */
#pragma once
// One value of every type the parameter-map codec can store on a stream, keyed by its type id.

#include "params/AnyMapIO.h"

#include <cstdio>

namespace codec_values {

// The element type is deduced from the matrix itself, so the start value converts to it. A 2 by 1
// float matrix started at 1.5 holds 1.5 and 2.5.
template <class M> M filled(typename std::remove_reference<decltype(M().m[0])>::type start) {
    M m;
    for (int i = 0; i < M::size(); ++i)
        m.m[i] = start + static_cast<decltype(start)>(i);
    return m;
}

template <class V> V lanes(typename std::remove_reference<decltype(V().v[0])>::type start) {
    V v;
    for (int i = 0; i < V::size; ++i)
        v.v[i] = start + static_cast<decltype(start)>(i);
    // The loop stops at v[2], but a three-lane vector also stores v[3]. Copying the last lane
    // there gives it a known value: a start of 1 stores 1, 2, 3, 3.
    if (V::size == 3) v.v[3] = v.v[2];
    return v;
}

inline kt::parameter_map_t everyStreamType() {
    using namespace iface;
    typedef math::vec<float, 3, math::use_simd> v3f;
    math::LinearSpace3<v3f> linear;
    linear.vx = lanes<v3f>(1.f);
    linear.vy = lanes<v3f>(4.f);
    linear.vz = lanes<v3f>(7.f);
    math::AffineSpaceT<math::LinearSpace3<v3f>> affine;
    affine.l = linear;
    affine.p = lanes<v3f>(-1.f);
    byte_vector_t bytes;
    bytes.push_back(1);
    bytes.push_back(0xFF);
    uany_map_t umap;
    umap[ustring("u")] = 5;
    kt::parameter_map_t nested{{"n", std::string("nested")}};

    kt::parameter_map_t m;
    // Ids are padded to two digits, so 1 becomes "t01" and the keys sort as text in id order.
    auto put = [&m](int id, const boost::any& v) {
        char key[8];
        std::snprintf(key, sizeof key, "t%02d", id);
        m[key] = v;
    };
    put(1, std::string("caf\xC3\xA9"));
    put(2, true);
    put(3, -123456);
    put(4, 0.25f);
    put(5, filled<sml::mat<float, 2, 1>>(1.5f));
    put(6, filled<sml::mat<float, 3, 1>>(2.5f));
    put(7, filled<sml::mat<float, 4, 1>>(3.5f));
    put(8, filled<sml::mat<float, 3, 3>>(4.5f));
    put(9, filled<sml::mat<float, 3, 4>>(5.5f));
    put(10, filled<sml::mat<float, 4, 4>>(6.5f));
    put(11, filled<sml::mat<int, 2, 1>>(-2));
    put(12, filled<sml::mat<int, 3, 1>>(-3));
    put(13, filled<sml::mat<int, 4, 1>>(-4));
    put(14, -0.125);
    put(15, filled<sml::mat<double, 2, 1>>(1.25));
    put(16, filled<sml::mat<double, 3, 1>>(2.25));
    put(17, filled<sml::mat<double, 4, 1>>(3.25));
    put(18, filled<sml::mat<double, 3, 3>>(4.25));
    put(19, filled<sml::mat<double, 3, 4>>(5.25));
    put(20, filled<sml::mat<double, 4, 4>>(6.25));
    put(21, lanes<math::vec<int, 2, math::use_simd>>(10));
    put(22, lanes<math::vec<int, 3, math::use_simd>>(20));
    put(23, lanes<math::vec<int, 4, math::use_simd>>(30));
    put(24, lanes<math::vec<float, 2, math::use_simd>>(0.5f));
    put(25, lanes<math::vec<float, 3, math::use_simd>>(1.5f));
    put(26, lanes<math::vec<float, 4, math::use_simd>>(2.5f));
    put(27, math::QuaternionT<float>(1.f, 2.f, 3.f, 4.f));
    put(28, linear);
    put(29, affine);
    // This value needs more than 32 bits, so a narrowed read or write would change it.
    put(31, -9000000000LL);
    put(40, nested);
    put(41, std::vector<kt::parameter_map_t>{nested, kt::parameter_map_t()});
    put(42, ustring("unique"));
    put(43, umap);
    put(44, std::vector<uany_map_t>{umap});
    put(45, bytes);
    put(46, std::vector<boost::any>{1, std::string("a"), nested});
    return m;
}

} // namespace codec_values
