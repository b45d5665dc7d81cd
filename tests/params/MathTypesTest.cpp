/*
 * Checks matrix products, inverses and element order against formulas written out by hand, and the
 * sizes of the vector types, whose padding decides how they lie in memory.
 */
#include "params/MathTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(Matrix4x4, ProductInMemoryOrder) {
    float a[16], b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float(16 - i);
    }
    // The entries are small whole numbers, which float holds exactly, so the sums can be compared
    // without a tolerance.
    const kt::math::matrix4x4<float> ma(a), mb(b), r = ma * mb;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            EXPECT_EQ(r[4 * i + j], s);
        }
    // A default-constructed matrix is the identity.
    EXPECT_EQ(ma * kt::math::matrix4x4<float>(), ma);
}

TEST(Matrix4x4, InverseOfAffineMatrix) {
    // Rotation-and-scale block with a translation in OpenGL's column order.
    const float m[16] = {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 4, 0, 5, -3, 7, 1};
    const kt::math::matrix4x4<float> a(m), inv = a.inverse(), id = a * inv;
    // Indexes 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id[i], i % 5 == 0 ? 1.f : 0.f, 1e-6) << i;
}

TEST(Matrix4x4, InverseFallsBackToIdentity) {
    // The fourth entries of the columns are 0, 0, -1, 0 instead of 0, 0, 0, 1, so the matrix is
    // not affine.
    float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
    EXPECT_EQ(kt::math::matrix4x4<float>(perspective).inverse(), kt::math::matrix4x4<float>());
    // The second column is twice the first, so the determinant is 0.
    float singular[16] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(kt::math::matrix4x4<float>(singular).inverse(), kt::math::matrix4x4<float>());
}

TEST(SimdVec, ThreeComponentsOccupyFourLanes) {
    EXPECT_EQ(sizeof(math::vec<float, 3, math::use_simd>), 16u);
    EXPECT_EQ(sizeof(math::vec<int, 2, math::use_simd>), 8u);
    EXPECT_EQ(sizeof(math::AffineSpace3fa), 64u);
    EXPECT_EQ(sizeof(sml::mat<double, 3, 4>), 96u);
}

TEST(SmlMat, ElementAccessAndProduct) {
    sml::mat<double, 4, 4> a, b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a(r, c) = r * 4 + c;
            b(r, c) = r == c ? 2 : 0;
        }
    const auto p = sml::prod(a, b);
    EXPECT_EQ(p(1, 2), 2 * a(1, 2));
    EXPECT_EQ(a.data()[1], a(1, 0)); // column after column
}

} // namespace
