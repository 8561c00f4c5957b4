/*
 * Vector and matrix arithmetic on plain structs that the caller owns. The element at row r, column
 * c is stored at index c * 4 + r, and a point is treated as a column vector, so in a product a × b
 * the transform b acts first. Results go into out, which is usually also returned so that calls
 * can be nested. The vector functions, the product and the inverse finish reading their operands
 * before they write, so out may be one of them.
 */
#include "engine/render/mat4.h"

#include <cmath>
#include <cstring>

namespace engine {

kmVec3* kmVec3Set(kmVec3* out, float x, float y, float z)
{
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

kmVec3* kmVec3Subtract(kmVec3* out, const kmVec3* a, const kmVec3* b)
{
    return kmVec3Set(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

kmVec3* kmVec3Cross(kmVec3* out, const kmVec3* a, const kmVec3* b)
{
    // All three components are computed as arguments before kmVec3Set stores any, so out may be a
    // or b.
    return kmVec3Set(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

float kmVec3Length(const kmVec3* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

kmVec3* kmVec3Normalize(kmVec3* out, const kmVec3* v)
{
    float len = kmVec3Length(v);
    // Guards the division below. Only a length of exactly 0 is caught; for instance (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    if (len == 0.0f) {
        return kmVec3Set(out, 0.0f, 0.0f, 0.0f);
    }
    return kmVec3Set(out, v->x / len, v->y / len, v->z / len);
}

kmVec3* kmVec3Transform(kmVec3* out, const kmVec3* v, const kmMat4* m)
{
    // The point's fourth component is taken as 1, so the translation in a[12..14] is added in
    // full. The locals keep v intact until all three sums are done.
    const float* a = m->mat;
    float x = v->x * a[0] + v->y * a[4] + v->z * a[8] + a[12];
    float y = v->x * a[1] + v->y * a[5] + v->z * a[9] + a[13];
    float z = v->x * a[2] + v->y * a[6] + v->z * a[10] + a[14];
    return kmVec3Set(out, x, y, z);
}

kmMat4* kmMat4SetIdentity(kmMat4* m)
{
    std::memset(m->mat, 0, sizeof(m->mat));
    m->mat[0] = m->mat[5] = m->mat[10] = m->mat[15] = 1.0f;
    return m;
}

kmMat4* kmMat4Assign(kmMat4* out, const kmMat4* in)
{
    // memcpy must not be given overlapping ranges, so assigning a matrix to itself is skipped.
    if (out != in) {
        std::memcpy(out->mat, in->mat, sizeof(out->mat));
    }
    return out;
}

bool kmMat4AreEqual(const kmMat4* a, const kmMat4* b)
{
    for (int i = 0; i < 16; ++i) {
        // The tolerance is absolute up to magnitude 1 and relative above it: for 1000 in a, a
        // difference up to about 0.001 passes. It is scaled by a alone. The negated <= makes a NaN
        // count as different, which a plain > would miss.
        if (!(std::fabs(a->mat[i] - b->mat[i]) <= 1e-6f * std::fmax(1.0f, std::fabs(a->mat[i])))) {
            return false;
        }
    }
    return true;
}

kmMat4* kmMat4Product(kmMat4* out, const kmMat4* a, const kmMat4* b)
{
    // Work in a temporary so that out may be one of the operands.
    float r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Row `row` of a times column `col` of b; k steps along the row in strides of 4
                // and down the column in strides of 1.
                sum += a->mat[k * 4 + row] * b->mat[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    std::memcpy(out->mat, r, sizeof(r));
    return out;
}

kmMat4* kmMat4Translation(kmMat4* out, float x, float y, float z)
{
    kmMat4SetIdentity(out);
    out->mat[12] = x;
    out->mat[13] = y;
    out->mat[14] = z;
    return out;
}

kmMat4* kmMat4Scaling(kmMat4* out, float x, float y, float z)
{
    kmMat4SetIdentity(out);
    out->mat[0] = x;
    out->mat[5] = y;
    out->mat[10] = z;
    return out;
}

// A quarter turn gives c near 0 and s = 1, so mat[1] = 1 and mat[4] = -1, which takes (1, 0, 0) to
// (0, 1, 0).
kmMat4* kmMat4RotationZ(kmMat4* out, float radians)
{
    kmMat4SetIdentity(out);
    float c = std::cos(radians);
    float s = std::sin(radians);
    out->mat[0] = c;
    out->mat[1] = s;
    out->mat[4] = -s;
    out->mat[5] = c;
    return out;
}

kmMat4* kmMat4Inverse(kmMat4* out, const kmMat4* m)
{
    // Cofactor expansion; plenty for the handful of inversions per frame.
    const float* a = m->mat;
    // Holds the adjugate, the transposed cofactor matrix, which becomes the inverse once divided
    // by the determinant. A separate array is needed because every entry reads many elements of m,
    // and out may be m.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
        a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
        a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
        a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
        a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
        a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
        a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
        a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
        a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
        a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
        a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
        a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
        a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
        a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
        a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
        a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
        a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column using cofactors already computed. For a scaling by 2 on x, y
    // and z, det is 8 and inv[0] is 4, so the result's first element is 0.5.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0f) {
        return nullptr;
    }
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        out->mat[i] = inv[i] * invDet;
    }
    return out;
}

// Maps the box to -1..1 on each axis. With left 0 and right 480, mat[0] is 2/480 and mat[12] is
// -1, so x = 0 lands on -1 and x = 480 on 1. Depth is negated: z = -nearVal gives -1 and z =
// -farVal gives 1. The two bounds of each pair must differ, since their difference is a divisor.
kmMat4* kmMat4BuildOrthographic(
    kmMat4* out, float left, float right, float bottom, float top, float nearVal, float farVal)
{
    kmMat4SetIdentity(out);
    out->mat[0] = 2.0f / (right - left);
    out->mat[5] = 2.0f / (top - bottom);
    out->mat[10] = -2.0f / (farVal - nearVal);
    out->mat[12] = -((right + left) / (right - left));
    out->mat[13] = -((top + bottom) / (top - bottom));
    out->mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    return out;
}

kmMat4* kmMat4BuildPerspective(kmMat4* out, float fovY, float aspect, float zNear, float zFar)
{
    // Half the field of view, converted from degrees to radians.
    float r = (fovY / 2.0f) * 0.017453f;
    float deltaZ = zFar - zNear;
    float s = std::sin(r);
    // These three values are divisors below. The check precedes the first write, and the return
    // value does not tell the caller that nothing was built.
    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f) {
        return out;
    }
    float cotangent = std::cos(r) / s;
    kmMat4SetIdentity(out);
    out->mat[0] = cotangent / aspect;
    out->mat[5] = cotangent;
    // With zNear 1 and zFar 3, mat[10] is -2 and mat[14] is -3. A point at z = -1 gets depth -1
    // and w 1, one at z = -3 gets depth 3 and w 3, so after the divide they lie at -1 and 1.
    out->mat[10] = -(zFar + zNear) / deltaZ;
    out->mat[11] = -1.0f;
    out->mat[14] = -2.0f * zNear * zFar / deltaZ;
    // Clears the identity's 1 so that w is exactly -z.
    out->mat[15] = 0.0f;
    return out;
}

kmMat4* kmMat4BuildLookAt(kmMat4* out, const kmVec3* eye, const kmVec3* center, const kmVec3* up)
{
    kmVec3 f, upN, s, u;
    kmVec3Subtract(&f, center, eye);
    kmVec3Normalize(&f, &f);
    kmVec3Normalize(&upN, up);
    kmVec3Cross(&s, &f, &upN);
    // f and upN need not be perpendicular, so their cross product can be shorter than 1. u needs
    // no such step, being the cross product of two perpendicular unit vectors. An up parallel to
    // the view direction leaves no side vector to normalise.
    kmVec3Normalize(&s, &s);
    kmVec3Cross(&u, &s, &f);

    kmMat4 view;
    kmMat4SetIdentity(&view);
    // Rows s, u, -f in column-major storage.
    view.mat[0] = s.x;
    view.mat[4] = s.y;
    view.mat[8] = s.z;
    view.mat[1] = u.x;
    view.mat[5] = u.y;
    view.mat[9] = u.z;
    view.mat[2] = -f.x;
    view.mat[6] = -f.y;
    view.mat[10] = -f.z;

    kmMat4 translate;
    kmMat4Translation(&translate, -eye->x, -eye->y, -eye->z);
    // The translation acts first and moves the eye to the origin, then the axes are turned. With
    // eye (0, 0, 5), center at the origin and up (0, 1, 0), the rotation is the identity and the
    // center lands at z = -5.
    return kmMat4Product(out, &view, &translate);
}

}  // namespace engine
