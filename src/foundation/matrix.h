#pragma once
// The 3-vector and 4x4 matrix routines of the drawing code.
//
// A matrix is 16 floats in row-major order used with row vectors
// (v' = v x M), so the translation sits in elements 12, 13 and 14.  These
// matrices are left-handed, as the view and projection set-up expects.
// Every output may alias an input.

struct Vec3 {
    float x;
    float y;
    float z;
};

constexpr int kMatrixSize = 16;
// Degrees to radians, as a single-precision constant.
constexpr float kDegreesToRadians = 0.017453292f;

Vec3 Vec3_Subtract(const Vec3& a, const Vec3& b);
float Vec3_Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3_Cross(const Vec3& a, const Vec3& b);
// Scales to length 1 through 1 / sqrt(squared length); a zero vector stays zero.
void Vec3_Normalize(Vec3* v);
Vec3 Vec3_Normalized(const Vec3& v);

void Matrix_Identity(float out[kMatrixSize]);
// out = a x b: out[r][c] = sum over k of a[r][k] * b[k][c].
void Matrix_Multiply(float out[kMatrixSize], const float a[kMatrixSize], const float b[kMatrixSize]);
void Matrix_Transpose(float out[kMatrixSize], const float m[kMatrixSize]);

// Rotation by `degrees` about an axis (normalised first) or a coordinate axis.
void Matrix_RotationAxis(float out[kMatrixSize], const Vec3& axis, float degrees);
void Matrix_RotationX(float out[kMatrixSize], float degrees);
void Matrix_RotationY(float out[kMatrixSize], float degrees);
void Matrix_RotationZ(float out[kMatrixSize], float degrees);

// Left-handed view matrix looking from eye at target.
void Matrix_LookAt(float out[kMatrixSize], const Vec3& eye, const Vec3& target, const Vec3& up);
// Perspective projection with a vertical field of view in radians.
void Matrix_PerspectiveFov(float out[kMatrixSize], float fov, float aspect, float nearZ, float farZ);
// Perspective projection from the view volume's width and height at the near plane.
void Matrix_Perspective(float out[kMatrixSize], float width, float height, float nearZ, float farZ);
void Matrix_Ortho(float out[kMatrixSize], float width, float height, float nearZ, float farZ);
