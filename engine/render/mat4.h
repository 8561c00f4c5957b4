#pragma once
// 4x4 matrices and 3-vectors for the drawing code. Matrices are 16 floats in
// column-major order, the layout GL expects (translation in elements 12..14).

namespace engine {

struct kmVec3 {
    float x;
    float y;
    float z;
};

struct kmMat4 {
    float mat[16];
};

kmVec3* kmVec3Set(kmVec3* out, float x, float y, float z);
kmVec3* kmVec3Subtract(kmVec3* out, const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Cross(kmVec3* out, const kmVec3* a, const kmVec3* b);
float kmVec3Length(const kmVec3* v);
// A zero vector stays zero.
kmVec3* kmVec3Normalize(kmVec3* out, const kmVec3* v);
// out = m × (v, 1), without the perspective divide.
kmVec3* kmVec3Transform(kmVec3* out, const kmVec3* v, const kmMat4* m);

kmMat4* kmMat4SetIdentity(kmMat4* m);
kmMat4* kmMat4Assign(kmMat4* out, const kmMat4* in);
bool kmMat4AreEqual(const kmMat4* a, const kmMat4* b);
// out = a × b; out may alias a or b.
kmMat4* kmMat4Product(kmMat4* out, const kmMat4* a, const kmMat4* b);
kmMat4* kmMat4Translation(kmMat4* out, float x, float y, float z);
kmMat4* kmMat4Scaling(kmMat4* out, float x, float y, float z);
// Rotation about the z axis by radians (counter-clockwise seen from +z).
kmMat4* kmMat4RotationZ(kmMat4* out, float radians);
// Null when the matrix is singular (out is left unchanged then).
kmMat4* kmMat4Inverse(kmMat4* out, const kmMat4* m);

// The matrix glOrtho would build.
kmMat4* kmMat4BuildOrthographic(
    kmMat4* out, float left, float right, float bottom, float top, float nearVal, float farVal);
// The matrix gluPerspective would build, fovY in degrees. Leaves out untouched
// and returns it when far equals near, the aspect is 0 or the half angle's sine is 0.
kmMat4* kmMat4BuildPerspective(kmMat4* out, float fovY, float aspect, float zNear, float zFar);
// The matrix gluLookAt would build.
kmMat4* kmMat4BuildLookAt(kmMat4* out, const kmVec3* eye, const kmVec3* center, const kmVec3* up);

}  // namespace engine
