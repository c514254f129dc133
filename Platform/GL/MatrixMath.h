#pragma once
// Matrix helpers of the device's conventions: row vectors multiplied on the left, left-handed
// coordinates, projected depth from 0 (near) to 1 (far).
#include "Platform/GL/DeviceTypes.h"

namespace Platform {

Matrix MatrixMultiply(const Matrix& a, const Matrix& b); // a then b: p * a * b
Matrix MatrixTranspose(const Matrix& m);
// The inverse, or the identity when m is singular.
Matrix MatrixInverse(const Matrix& m);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);

Vector3 Vec3Normalize(const Vector3& v);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
float Vec3Dot(const Vector3& a, const Vector3& b);
// (v, 1) * m divided by its w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (v, 0) * m.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);

} // namespace Platform
