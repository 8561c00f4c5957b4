/*
 * Turns simple shapes and curves into flat arrays of x, y floats and draws them at once. The
 * public functions compute the vertices, directly or through drawPoints, and pass them to
 * drawVertices, which has preparePen bind the program and set its uniforms before the GL draw.
 * Colour and point size are file-level state without a lock, set beforehand and used by later
 * calls; the solid shapes take their colour as an argument instead. Drawing needs a current GL
 * context.
 */
#include "engine/render/CCDrawingPrimitives.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCPointArray.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"

namespace engine {

namespace {

ccColor4F s_color = {1.0f, 1.0f, 1.0f, 1.0f};
float s_pointSize = 1.0f;

// The program is looked up for every call: the shader cache can be dropped
// and rebuilt (the director's end purges it), so a pointer kept from an
// earlier call could outlive its program.
struct Pen {
    CCGLProgram* program = nullptr;
    // GL silently ignores an upload to location -1, so a uniform the program lacks does no harm.
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
};

// Makes the program ready for one draw: position is the only attribute requested, then matrix and
// colour are set, and the point size for GL_POINTS only. Returns false when the cache has no such
// program, and the caller then draws nothing.
bool preparePen(Pen* pen, const ccColor4F& color, bool points)
{
    pen->program = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_Position_uColor);
    if (!pen->program)
        return false;
    pen->colorLocation = pen->program->getUniformLocation("u_color");
    pen->pointSizeLocation = pen->program->getUniformLocation("u_pointSize");

    ccGLStateEnableVertexAttribs(ccAttribFlagPosition);
    // Bound before the uniforms are set, because glUniform calls act on the program in use.
    pen->program->bindProgram();
    pen->program->setMVPMatrixUniform();
    pen->program->setUniformVec4Array(pen->colorLocation, &color.r, 1);
    if (points)
        pen->program->setUniformFloat(pen->pointSizeLocation, s_pointSize);
    return true;
}

// Draws count vertices (x, y pairs) from client memory.
void drawVertices(GLenum mode, const float* xy, size_t count, const ccColor4F& color)
{
    if (count == 0 || !xy)
        return;
    Pen pen;
    if (!preparePen(&pen, color, mode == GL_POINTS))
        return;
    // Client arrays are read as buffer offsets while a buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed pairs. GL reads xy during glDrawArrays, so the array must stay
    // alive until that call returns.
    glVertexAttribPointer(ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, 0, xy);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++ccDrawCallCount;
}

void drawPoints(GLenum mode, const CCPoint* points, unsigned int n, const ccColor4F& color)
{
    if (!points || n == 0)
        return;
    // Repacked as plain floats, so the vertex format does not depend on how CCPoint is laid out.
    std::vector<float> xy(static_cast<size_t>(n) * 2);
    for (unsigned int i = 0; i < n; ++i) {
        xy[2 * i] = points[i].x;
        xy[2 * i + 1] = points[i].y;
    }
    drawVertices(mode, xy.data(), n, color);
}

}  // namespace

void ccDrawColor4F(float r, float g, float b, float a)
{
    s_color = {r, g, b, a};
}

void ccDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    s_color = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void ccPointSize(float size)
{
    // The scale is applied here, not at draw time: size 3 at scale 2 stores 6, and a later change
    // of scale has no effect until the size is set again.
    const float scale = CCRenderContext::getContentScaleFactor();
    s_pointSize = size * scale;
}

ccColor4F ccDrawGetColor()
{
    return s_color;
}

float ccDrawGetPointSize()
{
    return s_pointSize;
}

void ccDrawPoint(const CCPoint& point)
{
    const float xy[2] = {point.x, point.y};
    drawVertices(GL_POINTS, xy, 1, s_color);
}

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints)
{
    drawPoints(GL_POINTS, points, numberOfPoints, s_color);
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination)
{
    const float xy[4] = {origin.x, origin.y, destination.x, destination.y};
    drawVertices(GL_LINES, xy, 2, s_color);
}

// Drawn as four separate lines, each a draw call of its own, going round the corners and back to
// origin.
void ccDrawRect(CCPoint origin, CCPoint destination)
{
    ccDrawLine(CCPoint(origin.x, origin.y), CCPoint(destination.x, origin.y));
    ccDrawLine(CCPoint(destination.x, origin.y), CCPoint(destination.x, destination.y));
    ccDrawLine(CCPoint(destination.x, destination.y), CCPoint(origin.x, destination.y));
    ccDrawLine(CCPoint(origin.x, destination.y), CCPoint(origin.x, origin.y));
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color)
{
    // The corners go round the edge, as a triangle fan needs: (0,0) and (2,1) give (0,0), (2,0),
    // (2,1), (0,1). Swapping two neighbours would make the triangles overlap and leave a gap.
    const CCPoint vertices[4] = {
        origin,
        CCPoint(destination.x, origin.y),
        destination,
        CCPoint(origin.x, destination.y),
    };
    ccDrawSolidPoly(vertices, 4, color);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numberOfPoints, bool closePolygon)
{
    drawPoints(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numberOfPoints, s_color);
}

void ccDrawSolidPoly(const CCPoint* vertices, unsigned int numberOfPoints, ccColor4F color)
{
    drawPoints(GL_TRIANGLE_FAN, vertices, numberOfPoints, color);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
    bool drawLineToCenter, float scaleX, float scaleY)
{
    if (segments == 0)
        return;
    // One vertex per segment, one that repeats the first to close the outline, and one for the
    // centre. With 4 segments that is 6: slots 0 to 4 hold the outline, slot 5 the centre.
    const size_t count = static_cast<size_t>(segments) + 2;
    float* xy = static_cast<float*>(std::calloc(count * 2, sizeof(float)));
    if (!xy)
        return;
    const float coefficient = 6.2831855f / static_cast<float>(segments);
    for (size_t i = 0; i <= segments; ++i) {
        const float theta = angle + coefficient * static_cast<float>(i);
        xy[2 * i] = center.x + scaleX * radius * std::cos(theta);
        xy[2 * i + 1] = center.y + scaleY * radius * std::sin(theta);
    }
    // The centre is always stored, but it is drawn only when the count passed below includes it.
    xy[2 * (segments + static_cast<size_t>(1))] = center.x;
    xy[2 * (segments + static_cast<size_t>(1)) + 1] = center.y;
    drawVertices(GL_LINE_STRIP, xy, drawLineToCenter ? count : count - 1, s_color);
    std::free(xy);
}

void ccDrawCircle(
    const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void ccDrawQuadBezier(
    const CCPoint& origin, const CCPoint& control, const CCPoint& destination, unsigned int segments)
{
    if (segments == 0)
        return;
    // Samples the curve at equal steps of t. With 2 segments the vertices are at t = 0, at t =
    // 0.5, where the weights are 0.25, 0.5 and 0.25, and at the destination.
    std::vector<float> xy((static_cast<size_t>(segments) + 1) * 2);
    float t = 0.0f;
    for (size_t i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        xy[2 * i] = u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x;
        xy[2 * i + 1] = u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    // Written directly because t is a running sum: rounding could leave it slightly off 1 and the
    // curve short of its end.
    xy[2 * static_cast<size_t>(segments)] = destination.x;
    xy[2 * static_cast<size_t>(segments) + 1] = destination.y;
    drawVertices(GL_LINE_STRIP, xy.data(), static_cast<size_t>(segments) + 1, s_color);
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
    const CCPoint& destination, unsigned int segments)
{
    if (segments == 0)
        return;
    std::vector<float> xy((static_cast<size_t>(segments) + 1) * 2);
    float t = 0.0f;
    for (size_t i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = powf(u, 3.0f);
        const float b = 3.0f * t * u * u;
        const float c = 3.0f * t * t * u;
        const float d = t * t * t;
        xy[2 * i] = a * origin.x + b * control1.x + c * control2.x + d * destination.x;
        xy[2 * i + 1] = a * origin.y + b * control1.y + c * control2.y + d * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    xy[2 * static_cast<size_t>(segments)] = destination.x;
    xy[2 * static_cast<size_t>(segments) + 1] = destination.y;
    drawVertices(GL_LINE_STRIP, xy.data(), static_cast<size_t>(segments) + 1, s_color);
}

void ccDrawCardinalSpline(CCPointArray* points, float tension, unsigned int segments)
{
    if (!points || points->count() == 0 || segments == 0)
        return;
    const unsigned int n = points->count();
    std::vector<float> xy((static_cast<size_t>(segments) + 1) * 2);
    // The whole curve runs from 0 to 1 and is divided equally among the n points, so each span
    // covers 1 / n of it.
    const float deltaT = 1.0f / static_cast<float>(n);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        int p;
        float lt;
        // The end is handled apart: dividing would give p = n, one past the last span.
        if (dt == 1.0f) {
            p = static_cast<int>(n) - 1;
            lt = 1.0f;
        } else {
            // p is the span and lt the position within it, from 0 to 1. With 4 points and 8
            // segments, i = 3 gives dt = 0.375, so p = 1 and lt = 0.5.
            p = static_cast<int>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        // The indexes run from -1 at the start to n + 1 at the end, so this relies on
        // getControlPointAtIndex accepting values outside the list.
        CCPoint p0 = points->getControlPointAtIndex(p - 1);
        CCPoint p1 = points->getControlPointAtIndex(p);
        CCPoint p2 = points->getControlPointAtIndex(p + 1);
        CCPoint p3 = points->getControlPointAtIndex(p + 2);
        const CCPoint at = ccCardinalSplinePointAt(p0, p1, p2, p3, tension, lt);
        xy[2 * static_cast<size_t>(i)] = at.x;
        xy[2 * static_cast<size_t>(i) + 1] = at.y;
    }
    drawVertices(GL_LINE_STRIP, xy.data(), static_cast<size_t>(segments) + 1, s_color);
}

void ccDrawCatmullRom(CCPointArray* points, unsigned int segments)
{
    ccDrawCardinalSpline(points, 0.5f, segments);
}

}  // namespace engine
