// View, projection and world-matrix setters over the device's matrices.
#include "graphics/transform.h"

#include <cmath>

#include "foundation/matrix.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"

namespace {

// The far plane of the 2-D-like projections.
constexpr float kFarPlane = 32000.0f;
// How far the orthographic camera stands in front of the plane z = 0.
constexpr float kOrthoCameraDistance = 16000.0f;
// Pi as the single-precision value the orthographic set-up turns degrees with.
constexpr double kPiSingle = 3.1415927;

void SetWorld(const float matrix[kMatrixSize]) { Graphics::SetMatrix(Graphics::kMatrixWorld, matrix); }

// world := world x matrix
void AddToWorld(const float matrix[kMatrixSize])
{
    float world[kMatrixSize];
    Graphics::GetMatrix(Graphics::kMatrixWorld, world);
    Matrix_Multiply(world, world, matrix);
    SetWorld(world);
}

// What a set form or an add form does with the matrix it built.
using WorldUpdate = void (*)(const float matrix[kMatrixSize]);

void Translation(float out[kMatrixSize], float x, float y, float z)
{
    Matrix_Identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void Scaling(float out[kMatrixSize], float x, float y, float z)
{
    Matrix_Identity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

void ByVector(void (*build)(float*, float, float, float), float x, float y, float z, WorldUpdate update)
{
    float m[kMatrixSize];
    build(m, x, y, z);
    update(m);
}

void ByAngle(void (*build)(float*, float), float angle, WorldUpdate update)
{
    float m[kMatrixSize];
    build(m, angle);
    update(m);
}

// Every caller turns the axis rotation by the negated angle, so that it turns
// the same way as the rotations about X, Y and Z.
void ByAxis(float axisX, float axisY, float axisZ, float angle, WorldUpdate update)
{
    float m[kMatrixSize];
    Matrix_RotationAxis(m, Vec3{axisX, axisY, axisZ}, -angle);
    update(m);
}

void SetView(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    float view[kMatrixSize];
    Matrix_LookAt(view, eye, target, up);
    Graphics::SetMatrix(Graphics::kMatrixView, view);
}

void SetProjectionMatrix(const float matrix[kMatrixSize]) { Graphics::SetMatrix(Graphics::kMatrixProjection, matrix); }

}  // namespace

void D3D_SetProjection(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                       float upY, float upZ)
{
    SetView(Vec3{eyeX, eyeY, eyeZ}, Vec3{targetX, targetY, targetZ}, Vec3{upX, upY, upZ});
}

void D3D_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                          float upY, float upZ, float angle, float aspect, float nearZ, float farZ)
{
    SetView(Vec3{eyeX, eyeY, eyeZ}, Vec3{targetX, targetY, targetZ}, Vec3{upX, upY, upZ});
    float projection[kMatrixSize];
    Matrix_PerspectiveFov(projection, angle * kDegreesToRadians, aspect, nearZ, farZ);
    SetProjectionMatrix(projection);
    GR_Set_Projection_Set(false);
}

void D3D_SetProjectionOrtho(float x, float y, float width, float height, float angle)
{
    const double a = -double(angle) * kPiSingle / 180.0;
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const Vec3 up = {float(std::sin(a)), float(std::cos(a)), 0.0f};
    SetView(Vec3{cx, cy, -kOrthoCameraDistance}, Vec3{cx, cy, 0.0f}, up);
    float projection[kMatrixSize];
    // The height is negated so that y grows downwards, as in 2-D drawing.
    Matrix_Ortho(projection, width, -height, 1.0f, kFarPlane);
    SetProjectionMatrix(projection);
    GR_Set_Projection_Set(true);
}

void D3D_SetProjectionPerspective(float x, float y, float width, float height, float angle)
{
    const float a = -angle * kDegreesToRadians;
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const Vec3 up = {std::sin(a), std::cos(a), 0.0f};
    SetView(Vec3{cx, cy, -width}, Vec3{cx, cy, 0.0f}, up);
    float projection[kMatrixSize];
    Matrix_Perspective(projection, width / width, height / width, 1.0f, kFarPlane);
    SetProjectionMatrix(projection);
    GR_Set_Projection_Set(false);
}

// ---------------------------------------------------------------------------
// World matrix: set forms, then add forms

void D3D_TransformSetIdentity()
{
    float m[kMatrixSize];
    Matrix_Identity(m);
    SetWorld(m);
}

void D3D_TransformSetTranslation(float x, float y, float z) { ByVector(Translation, x, y, z, SetWorld); }
void D3D_TransformSetScaling(float x, float y, float z) { ByVector(Scaling, x, y, z, SetWorld); }
void D3D_TransformSetRotationX(float angle) { ByAngle(Matrix_RotationX, angle, SetWorld); }
void D3D_TransformSetRotationY(float angle) { ByAngle(Matrix_RotationY, angle, SetWorld); }
void D3D_TransformSetRotationZ(float angle) { ByAngle(Matrix_RotationZ, angle, SetWorld); }
void D3D_TransformSetRotationAxis(float axisX, float axisY, float axisZ, float angle)
{
    ByAxis(axisX, axisY, axisZ, angle, SetWorld);
}

void D3D_TransformAddTranslation(float x, float y, float z) { ByVector(Translation, x, y, z, AddToWorld); }
void D3D_TransformAddScaling(float x, float y, float z) { ByVector(Scaling, x, y, z, AddToWorld); }
void D3D_TransformAddRotationX(float angle) { ByAngle(Matrix_RotationX, angle, AddToWorld); }
void D3D_TransformAddRotationY(float angle) { ByAngle(Matrix_RotationY, angle, AddToWorld); }
void D3D_TransformAddRotationZ(float angle) { ByAngle(Matrix_RotationZ, angle, AddToWorld); }
void D3D_TransformAddRotationAxis(float axisX, float axisY, float axisZ, float angle)
{
    ByAxis(axisX, axisY, axisZ, angle, AddToWorld);
}
