/*
 * Builds, combines and inverts 4x4 float matrices and carries vectors through them. Each function
 * returns a fresh value and keeps no state, so calls can come in any order. Elements are
 * m[row][column] and a vector is a row on the left, which puts translations in row 3. The point
 * and direction transforms both go through Vec4Transform and differ in the w they feed it.
 */
#include "Platform/GL/MatrixMath.h"

#include <cmath>

namespace Platform {

// Element [r][c] is row r of a times column c of b. The sums go into a separate matrix, so the
// result may be assigned over either operand.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix result{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[r][k] * b.m[k][c];
            }
            result.m[r][c] = sum;
        }
    }
    return result;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix result{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result.m[r][c] = m.m[c][r];
        }
    }
    return result;
}

Matrix MatrixInverse(const Matrix& matrix) {
    // Cofactors in double precision, so that ill-conditioned transforms lose little.
    double m[16];
    // Flattened row by row: index 14 is row 3, column 2.
    for (int i = 0; i < 16; ++i) {
        m[i] = matrix.m[i / 4][i % 4];
    }
    double inv[16];
    // inv becomes the adjugate, the cofactors already transposed: inv[4], at row 1, column 0, is
    // the cofactor of m[1], at row 0, column 1. No later step may transpose again.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along row 0, whose cofactors stand in the first column of inv: 0, 4, 8 and 12.
    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero counts as singular: a uniform scale of 0.001 has a determinant of about
    // 1e-9 and is still inverted. A NaN or infinite element makes the determinant non-finite and
    // gives the identity too.
    if (determinant == 0.0 || !std::isfinite(determinant)) {
        return Matrix::Identity();
    }
    Matrix result{};
    for (int i = 0; i < 16; ++i) {
        result.m[i / 4][i % 4] = static_cast<float>(inv[i] / determinant);
    }
    return result;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix m = Matrix::Identity();
    // Row 3 is multiplied by the vector's w, so points (w = 1) move and directions (w = 0) do not.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix m = Matrix::Identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// Rodrigues' formula, with the angle in radians; its terms hold only for a unit axis, hence the
// normalising. About (0, 0, 1) by a quarter turn, s = 1 and c = 0, so m[0][1] = 1 and (1, 0, 0)
// turns to (0, 1, 0). A zero axis leaves just cos(angle) on the diagonal.
Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
    const Vector3 v = Vec3Normalize(axis);
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    Matrix m = Matrix::Identity();
    m.m[0][0] = t * v.x * v.x + c;
    m.m[0][1] = t * v.x * v.y + s * v.z;
    m.m[0][2] = t * v.x * v.z - s * v.y;
    m.m[1][0] = t * v.x * v.y - s * v.z;
    m.m[1][1] = t * v.y * v.y + c;
    m.m[1][2] = t * v.y * v.z + s * v.x;
    m.m[2][0] = t * v.x * v.z + s * v.y;
    m.m[2][1] = t * v.y * v.z - s * v.x;
    m.m[2][2] = t * v.z * v.z + c;
    return m;
}

// fovY is the full vertical angle in radians; aspect is width over height. zNear and zFar must
// differ.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    Matrix m{};
    m.m[0][0] = xScale;
    m.m[1][1] = yScale;
    m.m[2][2] = zFar / (zFar - zNear);
    // Copies view-space z into w, so the later division by w makes distant things smaller. The
    // matrix starts from zeros, not the identity, because m[3][3] must stay 0 for w to be z alone.
    m.m[2][3] = 1.0f;
    // Shifts depth so that the near plane lands on 0. With planes at 1 and 101, z = 1 gives 1.01 -
    // 1.01 = 0, and z = 101 gives (102.01 - 1.01) / 101 = 1.
    m.m[3][2] = -zNear * zFar / (zFar - zNear);
    return m;
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix m = Matrix::Identity();
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = 2.0f / height;
    // Depth is linear here, as w stays 1: with planes at 1 and 5, z = 3 gives 0.75 - 0.25 = 0.5.
    m.m[2][2] = 1.0f / (zFar - zNear);
    m.m[3][2] = zNear / (zNear - zFar);
    return m;
}

// The camera's axes go into the columns, which is the inverse (transpose) of its rotation, and row
// 3 moves the eye to the origin. y needs no normalising, being the cross product of two
// perpendicular unit vectors. When up is parallel to the view direction, or at equals eye, x and y
// become zero and the matrix flattens the scene.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    const Vector3 z = Vec3Normalize(Vector3{at.x - eye.x, at.y - eye.y, at.z - eye.z});
    const Vector3 x = Vec3Normalize(Vec3Cross(up, z));
    const Vector3 y = Vec3Cross(z, x);
    Matrix m = Matrix::Identity();
    m.m[0][0] = x.x;
    m.m[1][0] = x.y;
    m.m[2][0] = x.z;
    m.m[0][1] = y.x;
    m.m[1][1] = y.y;
    m.m[2][1] = y.z;
    m.m[0][2] = z.x;
    m.m[1][2] = z.y;
    m.m[2][2] = z.z;
    m.m[3][0] = -Vec3Dot(x, eye);
    m.m[3][1] = -Vec3Dot(y, eye);
    m.m[3][2] = -Vec3Dot(z, eye);
    return m;
}

Vector4 Vec4Transform(const Vector4& v, const Matrix& m) {
    Vector4 r{};
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
    const Vector4 r = Vec4Transform(Vector4{v.x, v.y, v.z, 1.0f}, m);
    // A w of 0 has no finite point; dividing by 1 instead returns the coordinates undivided.
    const float w = r.w != 0.0f ? r.w : 1.0f;
    return Vector3{r.x / w, r.y / w, r.z / w};
}

// With w = 0, row 3 drops out. The result is not normalised, so a scaling matrix changes its
// length.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
    const Vector4 r = Vec4Transform(Vector4{v.x, v.y, v.z, 0.0f}, m);
    return Vector3{r.x, r.y, r.z};
}

} // namespace Platform
