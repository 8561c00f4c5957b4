#ifndef ENGINE_SCENE_CCDRAWINGPRIMITIVES_H
#define ENGINE_SCENE_CCDRAWINGPRIMITIVES_H

// Immediate drawing of points, lines, polygons, circles and curves in the
// current model-view and projection, meant for a node's draw. They share one
// process-wide colour (white at start) and point size (1), draw from client
// memory with the built-in "ShaderPosition_uColor" program and leave the blend
// function and the bound texture alone. Each call is one GL draw call.

#include <cstdint>

#include "engine/base/CCGeometry.h"
#include "engine/render/ccTypes.h"

namespace engine {

class CCPointArray;

void ccDrawColor4F(float r, float g, float b, float a);
// Each byte / 255.
void ccDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: the size in pixels is size × the content scale factor.
void ccPointSize(float size);

void ccDrawPoint(const CCPoint& point);
void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);
void ccDrawLine(const CCPoint& origin, const CCPoint& destination);
// Outline of the axis-aligned rectangle between the two corners.
void ccDrawRect(CCPoint origin, CCPoint destination);
// Filled in its own colour; the shared colour is neither used nor changed.
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
void ccDrawPoly(const CCPoint* vertices, unsigned int numberOfPoints, bool closePolygon);
// A convex polygon filled as a triangle fan, in its own colour.
void ccDrawSolidPoly(const CCPoint* vertices, unsigned int numberOfPoints, ccColor4F color);
// Outline of an ellipse of radius × (scaleX, scaleY) starting at angle
// (radians), optionally with a last line back to the centre.
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
    bool drawLineToCenter, float scaleX, float scaleY);
void ccDrawCircle(
    const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void ccDrawQuadBezier(
    const CCPoint& origin, const CCPoint& control, const CCPoint& destination, unsigned int segments);
void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
    const CCPoint& destination, unsigned int segments);

// A smooth curve through the control points (see ccCardinalSplinePointAt),
// as segments + 1 vertices; nothing for an empty list or no segments.
void ccDrawCardinalSpline(CCPointArray* points, float tension, unsigned int segments);
// The cardinal spline of tension 0.5.
void ccDrawCatmullRom(CCPointArray* points, unsigned int segments);

// Read back by tests and tools: the shared state.
ccColor4F ccDrawGetColor();
float ccDrawGetPointSize();

}  // namespace engine

#endif
