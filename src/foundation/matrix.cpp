/*
 * Builds the 3-vector helpers and the 4x4 row-major matrices that the drawing code chains
 * together: rotations, a view matrix and three projections. Every builder writes all 16 elements
 * of `out`, starting from zero or identity, so earlier contents never leak through. Multiply and
 * Transpose build the result in a local array and copy it at the end, which is what lets `out`
 * alias an input.
 */
#include "foundation/matrix.h"

#include <cmath>
#include <cstring>

namespace {

void Matrix_Zero(float out[kMatrixSize]) { memset(out, 0, sizeof(float) * kMatrixSize); }

void CopyMatrix(float out[kMatrixSize], const float in[kMatrixSize]) {
    memcpy(out, in, sizeof(float) * kMatrixSize);
}

// Rotation about a coordinate axis: the two elements on the diagonal that
// the rotation touches get the cosine, `minusSine` gets -s and `plusSine` s.
void AxisRotation(float out[kMatrixSize], float degrees, int cos1, int cos2, int minusSine, int plusSine) {
    // Angles arrive in degrees; the single-precision product is what sin and cos receive.
    float radians = degrees * kDegreesToRadians;
    float c = std::cos(radians);
    float s = std::sin(radians);
    Matrix_Identity(out);
    out[cos1] = c;
    out[cos2] = c;
    out[minusSine] = -s;
    out[plusSine] = s;
}

// The depth terms shared by both perspective forms.
void PerspectiveDepth(float out[kMatrixSize], float nearZ, float farZ) {
    // With out[11] = 1 the clip w becomes view z, so after the divide near maps to depth 0 and far
    // to 1; e.g. near 1, far 10 gives out[10] = 10/9 and out[14] = -10/9, so z = 10 yields 10, and
    // 10 / 10 = 1.
    out[10] = farZ / (farZ - nearZ);
    out[11] = 1.0f;
    out[14] = -nearZ * farZ / (farZ - nearZ);
}

}  // namespace

Vec3 Vec3_Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float Vec3_Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Vec3_Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void Vec3_Normalize(Vec3* v) {
    float squared = Vec3_Dot(*v, *v);
    // A zero vector has no direction; scaling it by 1/0 would only make NaNs.
    if (squared == 0.0f) return;
    float scale = 1.0f / std::sqrt(squared);
    v->x *= scale;
    v->y *= scale;
    v->z *= scale;
}

Vec3 Vec3_Normalized(const Vec3& v) {
    Vec3 result = v;
    Vec3_Normalize(&result);
    return result;
}

void Matrix_Identity(float out[kMatrixSize]) {
    Matrix_Zero(out);
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void Matrix_Multiply(float out[kMatrixSize], const float a[kMatrixSize], const float b[kMatrixSize]) {
    // Summing straight into `out` would overwrite elements of a or b still needed when `out`
    // aliases one of them.
    float result[kMatrixSize];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            result[r * 4 + c] = sum;
        }
    }
    CopyMatrix(out, result);
}

void Matrix_Transpose(float out[kMatrixSize], const float m[kMatrixSize]) {
    // In-place transposition would overwrite elements before they are swapped, hence the local
    // copy.
    float result[kMatrixSize];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result[c * 4 + r] = m[r * 4 + c];
    }
    CopyMatrix(out, result);
}

void Matrix_RotationAxis(float out[kMatrixSize], const Vec3& axis, float degrees) {
    // t = 1 - cos weights the axis outer product; e.g. axis (0,0,1) reduces this to the same
    // elements Matrix_RotationZ sets.
    Vec3 n = Vec3_Normalized(axis);
    float radians = degrees * kDegreesToRadians;
    float c = std::cos(radians);
    float s = std::sin(radians);
    float t = 1.0f - c;
    Matrix_Zero(out);
    out[0] = t * n.x * n.x + c;
    out[1] = t * n.x * n.y + s * n.z;
    out[2] = t * n.x * n.z - s * n.y;
    out[4] = t * n.x * n.y - s * n.z;
    out[5] = t * n.y * n.y + c;
    out[6] = t * n.y * n.z + s * n.x;
    out[8] = t * n.x * n.z + s * n.y;
    out[9] = t * n.y * n.z - s * n.x;
    out[10] = t * n.z * n.z + c;
    out[15] = 1.0f;
}

void Matrix_RotationX(float out[kMatrixSize], float degrees) { AxisRotation(out, degrees, 5, 10, 6, 9); }

void Matrix_RotationY(float out[kMatrixSize], float degrees) { AxisRotation(out, degrees, 0, 10, 8, 2); }

// For 90 degrees out[1] = -1 and out[4] = 1, so the row vector (1,0,0) becomes (0,-1,0).
void Matrix_RotationZ(float out[kMatrixSize], float degrees) { AxisRotation(out, degrees, 0, 5, 1, 4); }

void Matrix_LookAt(float out[kMatrixSize], const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 f = Vec3_Normalized(Vec3_Subtract(target, eye));
    // When up is parallel to the view direction the cross product is zero and stays zero after
    // normalising, so r and u are zero columns.
    Vec3 r = Vec3_Normalized(Vec3_Cross(up, f));
    Vec3 u = Vec3_Cross(f, r);
    // Columns hold the right, up and forward axes; the last row's negated dot products move the
    // eye to the origin.
    const float rows[kMatrixSize] = {r.x, u.x, f.x, 0.0f, r.y, u.y, f.y, 0.0f, r.z, u.z, f.z, 0.0f,
                                     -Vec3_Dot(r, eye), -Vec3_Dot(u, eye), -Vec3_Dot(f, eye), 1.0f};
    CopyMatrix(out, rows);
}

void Matrix_PerspectiveFov(float out[kMatrixSize], float fov, float aspect, float nearZ, float farZ) {
    // The cotangent of half the field of view: a fov of pi/2 gives ys = 1.
    float ys = 1.0f / std::tan(fov / 2.0f);
    Matrix_Zero(out);
    out[0] = ys / aspect;
    out[5] = ys;
    PerspectiveDepth(out, nearZ, farZ);
}

void Matrix_Perspective(float out[kMatrixSize], float width, float height, float nearZ, float farZ) {
    Matrix_Zero(out);
    out[0] = 2.0f * nearZ / width;
    out[5] = 2.0f * nearZ / height;
    PerspectiveDepth(out, nearZ, farZ);
}

void Matrix_Ortho(float out[kMatrixSize], float width, float height, float nearZ, float farZ) {
    Matrix_Zero(out);
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    // Depth becomes (z - near) / (far - near): 0 at near, 1 at far, with w left at 1.
    out[10] = 1.0f / (farZ - nearZ);
    out[14] = nearZ / (nearZ - farZ);
    out[15] = 1.0f;
}
