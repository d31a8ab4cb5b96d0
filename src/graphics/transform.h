#pragma once
// Cameras and the world transform that scripts set: the view and projection
// setters of 3-D drawing, the world-matrix builders (set and add forms) and
// the stack of saved world matrices.  The 3-D switch and the drawing depth
// are in graphics.h (D3D_SetMode, D3D_SetDepth, D3D_ClearDepth).
//
// Angles are degrees.  "Add" forms compose after what the world matrix
// already holds (world := world x new, row vectors): adding a rotation and
// then a translation turns a model about its own origin and then moves it.
// Every matrix goes through Graphics::SetMatrix, so none of this has an
// effect before the device exists.

// Camera from eye towards target; the projection is left as it is.
void D3D_SetProjection(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                       float upY, float upZ);
// Camera plus a perspective projection (field of view in degrees).
void D3D_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                          float upY, float upZ, float angle, float aspect, float nearZ, float farZ);
// A 2-D-like camera over the rectangle with an orthographic projection (y grows downwards).
void D3D_SetProjectionOrtho(float x, float y, float width, float height, float angle);
// The same rectangle seen in perspective from width units in front of z = 0.
void D3D_SetProjectionPerspective(float x, float y, float width, float height, float angle);

void D3D_TransformSetIdentity();
void D3D_TransformSetTranslation(float x, float y, float z);
void D3D_TransformSetScaling(float x, float y, float z);
void D3D_TransformSetRotationX(float angle);
void D3D_TransformSetRotationY(float angle);
void D3D_TransformSetRotationZ(float angle);
void D3D_TransformSetRotationAxis(float axisX, float axisY, float axisZ, float angle);
void D3D_TransformAddTranslation(float x, float y, float z);
void D3D_TransformAddScaling(float x, float y, float z);
void D3D_TransformAddRotationX(float angle);
void D3D_TransformAddRotationY(float angle);
void D3D_TransformAddRotationZ(float angle);
void D3D_TransformAddRotationAxis(float axisX, float axisY, float axisZ, float angle);
