#pragma once
// Matrix helpers of the device's conventions: row vectors multiplied on the left, left-handed
// coordinates, projected depth from 0 (near) to 1 (far).
#include "Platform/GL/DeviceTypes.h"

#include <cmath>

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

// The vector products live here, below the engine, because the view and lighting helpers of the
// device need them too; the engine reaches them through Engine/EngineMath.
inline float Vec3Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divided by its length; a vector of length 0 gives 0.
inline Vector3 Vec3Normalize(const Vector3& v) {
    const float length = std::sqrt(Vec3Dot(v, v));
    if (length == 0.0f) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return Vector3{v.x / length, v.y / length, v.z / length};
}
// (v, 1) * m divided by its w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (v, 0) * m.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);

} // namespace Platform
