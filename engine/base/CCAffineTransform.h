#ifndef ENGINE_BASE_CCAFFINETRANSFORM_H
#define ENGINE_BASE_CCAFFINETRANSFORM_H

#include "engine/base/CCGeometry.h"

namespace engine {

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

inline constexpr CCAffineTransform ccIdentityAffineTransform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
CCAffineTransform CCAffineTransformMakeIdentity();

CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
// No translation: sizes are extents, not positions.
CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);
// The axis-aligned bounds of the four transformed corners.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t);

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float x, float y);
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
// angle in radians.
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float angle);
// t1 applied first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
// A singular transform is not detected: its inverse holds infinities.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

// Writes the 16 floats of the column-major 4 × 4 GL matrix of t into m.
void ccAffineToGLMatrix(const CCAffineTransform& t, float* m);

}  // namespace engine

#endif  // ENGINE_BASE_CCAFFINETRANSFORM_H
