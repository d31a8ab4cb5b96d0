/*
 * Checks the vector helpers and the 4x4 float matrix helpers: basic vector arithmetic,
 * multiplication in row-vector order, the three fixed-axis rotations compared with the
 * arbitrary-axis rotation, a look-at view and three projections. Transform multiplies a row vector
 * with w = 1 by a matrix whose translation sits in elements 12 to 14, so tests can check what a
 * matrix does to points and not only the values of its elements.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/matrix.h"

namespace {

// Trigonometric results in float are not exact, for example cos 90 degrees is not quite zero.
constexpr float kTolerance = 1e-5f;

void ExpectMatrixNear(const float* actual, const float* expected) {
    for (int i = 0; i < kMatrixSize; ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << "element " << i;
}

// Row vector times matrix, with w = 1.
Vec3 Transform(const Vec3& v, const float* m) {
    // Elements are stored row by row: m[4 * row + col], so m[4] is row 1, column 0.
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
}

void ExpectVecNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, kTolerance);
    EXPECT_NEAR(a.y, b.y, kTolerance);
    EXPECT_NEAR(a.z, b.z, kTolerance);
}

const float kIdentity[kMatrixSize] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST(Vector, BasicOperations) {
    Vec3 a{1, 2, 3}, b{4, 5, 6};
    ExpectVecNear(Vec3_Subtract(a, b), {-3, -3, -3});
    EXPECT_FLOAT_EQ(Vec3_Dot(a, b), 32.0f);
    ExpectVecNear(Vec3_Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    // (3, 0, 4) has length 5, giving (0.6, 0, 0.8).
    ExpectVecNear(Vec3_Normalized({3, 0, 4}), {0.6f, 0, 0.8f});
    Vec3 zero{0, 0, 0};
    Vec3_Normalize(&zero);  // no direction to keep: stays zero, no NaN
    ExpectVecNear(zero, {0, 0, 0});
}

TEST(Matrix, MultiplyUsesRowVectorOrder) {
    float a[kMatrixSize], b[kMatrixSize], out[kMatrixSize];
    for (int i = 0; i < kMatrixSize; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(16 - i);
    }
    Matrix_Multiply(out, a, b);
    // Row 0 of a is (1, 2, 3, 4); column 0 of b is (16, 12, 8, 4).
    EXPECT_FLOAT_EQ(out[0], 1 * 16 + 2 * 12 + 3 * 8 + 4 * 4);
    // out[7] is row 1 of a, (5, 6, 7, 8), times column 3 of b, (13, 9, 5, 1).
    EXPECT_FLOAT_EQ(out[7], 5 * 13 + 6 * 9 + 7 * 5 + 8 * 1);
    Matrix_Multiply(a, a, kIdentity);  // output aliasing an input
    // a[i] is i + 1, so multiplying by the identity must leave a[5] at 6 even though the output is
    // the same array as an input.
    EXPECT_FLOAT_EQ(a[5], 6.0f);
    Matrix_Transpose(out, a);
    // Transposing swaps across the diagonal: out[1] takes a[4], which is 5, and out[4] takes a[1],
    // which is 2.
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[4], 2.0f);
}

TEST(Matrix, RotationsTurnTheAxesTheDocumentedWay) {
    float m[kMatrixSize];
    Matrix_RotationZ(m, 90);
    EXPECT_NEAR(m[1], -1.0f, kTolerance);  // m[1] = -s
    EXPECT_NEAR(m[4], 1.0f, kTolerance);   // m[4] = s
    // With m[1] at -1, rotating +x by 90 degrees about Z gives -y.
    ExpectVecNear(Transform({1, 0, 0}, m), {0, -1, 0});
    Matrix_RotationX(m, 90);
    EXPECT_NEAR(m[6], -1.0f, kTolerance);
    EXPECT_NEAR(m[9], 1.0f, kTolerance);
    Matrix_RotationY(m, 90);
    EXPECT_NEAR(m[2], 1.0f, kTolerance);
    EXPECT_NEAR(m[8], -1.0f, kTolerance);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
}

TEST(Matrix, RotationAxisMatchesTheCoordinateRotations) {
    const float angles[] = {30.0f, -75.0f, 180.0f};
    for (float degrees : angles) {
        float axis[kMatrixSize], fixed[kMatrixSize];
        // The axis form turns the other way from the three fixed-axis forms.
        Matrix_RotationAxis(axis, {0, 0, 5}, degrees);  // normalised first
        Matrix_RotationZ(fixed, -degrees);
        ExpectMatrixNear(axis, fixed);
        Matrix_RotationAxis(axis, {0, 2, 0}, degrees);
        Matrix_RotationY(fixed, -degrees);
        ExpectMatrixNear(axis, fixed);
        // The axis is normalised to -x; turning about -x reverses the sense once more, so this
        // form matches RotationX with the same angle.
        Matrix_RotationAxis(axis, {-3, 0, 0}, degrees);  // a negative axis turns back again
        Matrix_RotationX(fixed, degrees);
        ExpectMatrixNear(axis, fixed);
    }
}

TEST(Matrix, LookAtMovesTheEyeToTheOriginLookingDownZ) {
    float m[kMatrixSize];
    Vec3 eye{1, 2, 3};
    Matrix_LookAt(m, eye, {1, 2, 10}, {0, 1, 0});
    ExpectVecNear(Transform(eye, m), {0, 0, 0});
    // The target lies 7 units ahead of the eye along +z, so it lands at z = 7.
    ExpectVecNear(Transform({1, 2, 10}, m), {0, 0, 7});
    ExpectVecNear(Transform({2, 2, 3}, m), {1, 0, 0});  // left-handed: +x stays to the right
    ExpectVecNear(Transform({1, 3, 3}, m), {0, 1, 0});
}

TEST(Matrix, Projections) {
    float m[kMatrixSize];
    Matrix_Ortho(m, 2, 2, 0, 1);
    // A 2-by-2 view with depths 0 to 1 gives scales of 1 and offsets of 0, which is the identity.
    ExpectMatrixNear(m, kIdentity);

    Matrix_PerspectiveFov(m, static_cast<float>(M_PI) / 2, 2.0f, 1.0f, 101.0f);
    // For a 90 degree field of view the y scale is 1 and the x scale is 1 / aspect = 0.5; the
    // depth terms are 101 / 100 = 1.01 and -1 * 101 / 100 = -1.01.
    const float fov[kMatrixSize] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
    ExpectMatrixNear(m, fov);

    Matrix_Perspective(m, 4, 8, 2, 6);
    // For width 4, height 8 and near 2, the scales are 2 * 2 / 4 = 1 and 2 * 2 / 8 = 0.5; the
    // depth terms are 6 / (6 - 2) = 1.5 and -2 * 6 / 4 = -3.
    const float persp[kMatrixSize] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.5f, 1, 0, 0, -3, 0};
    ExpectMatrixNear(m, persp);
}
