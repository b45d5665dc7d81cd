#pragma once
// Vector and matrix value types held in parameter maps: the kt::math vectors of colours, sizes and
// points, the projection matrix, and the storable sml::mat and math::vec forms of the value codec.

#include <cmath>
#include <cstddef>

namespace kt {
namespace math {

template <class T> struct vec2 {
    T x, y;
    constexpr vec2() : x(), y() {}
    constexpr vec2(T x_, T y_) : x(x_), y(y_) {}
    T& operator[](int i) { return i == 0 ? x : y; }
    const T& operator[](int i) const { return i == 0 ? x : y; }
    bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const vec2& o) const { return !(*this == o); }
};

template <class T> struct vec3 {
    T x, y, z;
    constexpr vec3() : x(), y(), z() {}
    constexpr vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    T& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vec3& o) const { return !(*this == o); }
};

// Colours are vec4<float> RGBA with components from 0 to 1.
template <class T> struct vec4 {
    T x, y, z, w;
    constexpr vec4() : x(), y(), z(), w() {}
    constexpr vec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    T& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    bool operator==(const vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const vec4& o) const { return !(*this == o); }
};

// Sixteen elements in OpenGL's order (column after column); default is the identity.
template <class T> struct matrix4x4 {
    T m[16];

    matrix4x4() {
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? T(1) : T(0);
    }
    explicit matrix4x4(const T* values) {
        for (int i = 0; i < 16; ++i)
            m[i] = values[i];
    }
    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
    T* data() { return m; }
    const T* data() const { return m; }

    // Product in memory order: r[4i+j] = sum_k this[4i+k] * o[4k+j], i.e. o x this in OpenGL's convention.
    matrix4x4 operator*(const matrix4x4& o) const {
        matrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                T s = T(0);
                for (int k = 0; k < 4; ++k)
                    s += m[4 * i + k] * o.m[4 * k + j];
                r.m[4 * i + j] = s;
            }
        return r;
    }

    // Inverse of an affine matrix; the identity for a matrix that is not affine or whose 3x3 block is
    // singular.
    matrix4x4 inverse() const {
        matrix4x4 r;
        const bool affine = std::fabs(double(m[15]) - 1.0) <= 1e-5 && std::fabs(double(m[3])) <= 1e-6 &&
                            std::fabs(double(m[7])) <= 1e-5 && std::fabs(double(m[11])) <= 1e-5;
        if (!affine) return r;
        auto a = [this](int row, int col) { return m[4 * row + col]; };
        const T c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
        const T c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
        const T c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
        const T det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
        if (std::fabs(double(det)) < 1e-7) return r;
        const T inv = T(1) / det;
        r.m[0] = c00 * inv;
        r.m[1] = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * inv;
        r.m[2] = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * inv;
        r.m[4] = c01 * inv;
        r.m[5] = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * inv;
        r.m[6] = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * inv;
        r.m[8] = c02 * inv;
        r.m[9] = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * inv;
        r.m[10] = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * inv;
        r.m[3] = r.m[7] = r.m[11] = T(0);
        r.m[15] = T(1);
        for (int j = 0; j < 3; ++j) {
            T s = T(0);
            for (int k = 0; k < 3; ++k)
                s += m[12 + k] * r.m[4 * k + j];
            r.m[12 + j] = -s;
        }
        return r;
    }

    bool operator==(const matrix4x4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const matrix4x4& o) const { return !(*this == o); }
};

} // namespace math
} // namespace kt

namespace sml {

// R x C matrix stored column after column; an R x 1 matrix is a column vector.
template <class T, int R, int C> struct mat {
    T m[R * C];

    mat() {
        for (int i = 0; i < R * C; ++i)
            m[i] = T();
    }
    T& operator()(int r, int c) { return m[c * R + r]; }
    const T& operator()(int r, int c) const { return m[c * R + r]; }
    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
    T* data() { return m; }
    const T* data() const { return m; }
    static constexpr int size() { return R * C; }
    bool operator==(const mat& o) const {
        for (int i = 0; i < R * C; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const mat& o) const { return !(*this == o); }
};

// Product of two 4x4 matrices, each element summed in index order.
template <class T> mat<T, 4, 4> prod(const mat<T, 4, 4>& a, const mat<T, 4, 4>& b) {
    mat<T, 4, 4> r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return r;
}

} // namespace sml

namespace math {

struct use_simd {};

namespace detail {
constexpr int lanes(int n) {
    return n == 3 ? 4 : n;
}
} // namespace detail

// N components in lanes(N) lanes: a three-component vector occupies four lanes, like a SIMD register.
template <class T, int N, class Mode = use_simd> struct alignas(sizeof(T) * detail::lanes(N)) vec {
    static constexpr int size = N;
    T v[detail::lanes(N)];

    vec() {
        for (int i = 0; i < detail::lanes(N); ++i)
            v[i] = T();
    }
    T& operator[](int i) { return v[i]; }
    const T& operator[](int i) const { return v[i]; }
    bool operator==(const vec& o) const {
        for (int i = 0; i < N; ++i)
            if (v[i] != o.v[i]) return false;
        return true;
    }
    bool operator!=(const vec& o) const { return !(*this == o); }
};

template <class T> struct QuaternionT {
    T r, i, j, k;
    QuaternionT() : r(), i(), j(), k() {}
    QuaternionT(T r_, T i_, T j_, T k_) : r(r_), i(i_), j(j_), k(k_) {}
    bool operator==(const QuaternionT& o) const { return r == o.r && i == o.i && j == o.j && k == o.k; }
    bool operator!=(const QuaternionT& o) const { return !(*this == o); }
};

template <class V> struct LinearSpace3 {
    typedef V Vector;
    V vx, vy, vz;
    bool operator==(const LinearSpace3& o) const { return vx == o.vx && vy == o.vy && vz == o.vz; }
    bool operator!=(const LinearSpace3& o) const { return !(*this == o); }
};

template <class L> struct AffineSpaceT {
    typedef typename L::Vector Vector;
    L l;      // linear part
    Vector p; // translation
    bool operator==(const AffineSpaceT& o) const { return l == o.l && p == o.p; }
    bool operator!=(const AffineSpaceT& o) const { return !(*this == o); }
};

typedef vec<float, 3, use_simd> Vec3fa;
typedef LinearSpace3<Vec3fa> LinearSpace3fa;
typedef AffineSpaceT<LinearSpace3fa> AffineSpace3fa;

} // namespace math
