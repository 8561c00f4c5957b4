/*
 * Turns a percentage into a small vertex list that covers part of a sprite, and draws it with the
 * sprite's own texture and blend function. Shapes are worked out in unit coordinates, (0, 0) at
 * the bottom left and (1, 1) at the top right, and makeVertex maps them onto the sprite's quad.
 * setPercentage is what triggers a build; setters that make the list's layout invalid just empty
 * it, and draw skips an empty list. Both builders reuse the list while its length still fits,
 * rewriting only the vertices that move.
 */
#include "engine/sprites/CCProgressTimer.h"

#include <cfloat>
#include <cstddef>

#include <GLES2/gl2.h>

#include "engine/base/CCPointExtension.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

namespace {

const float kTwoPi = 6.2831855f;
// Corners of the unit square in bit pairs: clockwise from top right.
const unsigned int kCornerBits = 0x4B;

}  // namespace

CCProgressTimer::CCProgressTimer() = default;

CCProgressTimer::~CCProgressTimer()
{
    if (m_pSprite)
        m_pSprite->release();
}

CCProgressTimer* CCProgressTimer::create(CCSprite* sprite)
{
    CCProgressTimer* timer = new CCProgressTimer();
    if (!timer->initWithProgressSprite(sprite)) {
        delete timer;
        return nullptr;
    }
    timer->autorelease();
    return timer;
}

bool CCProgressTimer::initWithProgressSprite(CCSprite* sprite)
{
    setPercentage(0.0f);
    // Emptied after setPercentage because, on a timer already in use, that call can build a list
    // from the old sprite and type.
    m_vertexData.clear();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1.0f, 1.0f));
    setSprite(sprite);
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    return true;
}

// The early return also skips the build: a timer at 40 whose sprite was swapped stays empty when
// given 40 again and is built by the next different value.
void CCProgressTimer::setPercentage(float percentage)
{
    if (percentage == m_fPercentage)
        return;
    m_fPercentage = clampf(percentage, 0.0f, 100.0f);
    refreshVertices();
}

void CCProgressTimer::setSprite(CCSprite* sprite)
{
    if (sprite == m_pSprite)
        return;
    if (sprite)
        sprite->retain();
    if (m_pSprite)
        m_pSprite->release();
    m_pSprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : CCSize(0.0f, 0.0f));
    // The old vertices hold positions and texture coordinates of the previous sprite's quad.
    m_vertexData.clear();
}

void CCProgressTimer::setType(int type)
{
    if (type == m_eType)
        return;
    m_vertexData.clear();
    m_eType = type;
}

void CCProgressTimer::setReverseProgress(bool reverse)
{
    if (reverse == m_bReverseDirection)
        return;
    m_bReverseDirection = reverse;
    // The corners run the other way and the bar needs a different number of
    // vertices: the old list cannot be reused.
    m_vertexData.clear();
}

void CCProgressTimer::setReverseDirection(bool reverse)
{
    setReverseProgress(reverse);
}

// buildRadialVertices casts its ray from this point and counts on it lying within the unit square.
void CCProgressTimer::setMidpoint(const CCPoint& point)
{
    m_tMidpoint = ccpClamp(point, CCPoint(0.0f, 0.0f), CCPoint(1.0f, 1.0f));
}

void CCProgressTimer::setColor(const ccColor3B& color)
{
    if (m_pSprite)
        m_pSprite->setColor(color);
    // The vertices carry copies of the sprite's colour, so they have to be brought up to date
    // after the sprite changes.
    refreshVertexColours();
}

const ccColor3B& CCProgressTimer::getColor()
{
    return m_pSprite ? m_pSprite->getColor() : m_tNoColor;
}

uint8_t CCProgressTimer::getOpacity()
{
    return m_pSprite ? m_pSprite->getOpacity() : 0;
}

void CCProgressTimer::setOpacity(uint8_t opacity)
{
    if (m_pSprite)
        m_pSprite->setOpacity(opacity);
    refreshVertexColours();
}

// --- geometry ------------------------------------------------------------------------

CCPoint CCProgressTimer::vertexAt(const CCPoint& alpha) const
{
    if (!m_pSprite)
        return CCPoint(0.0f, 0.0f);
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.vertices.x, quad.bl.vertices.y);
    const CCPoint max(quad.tr.vertices.x, quad.tr.vertices.y);
    // Blends between the quad's bottom left and top right corners, which assumes an upright
    // rectangle: on a quad from (0, 0) to (80, 40), alpha (0.25, 1) gives (20, 40).
    return CCPoint(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

ccTex2F CCProgressTimer::texCoordAt(const CCPoint& alpha) const
{
    if (!m_pSprite)
        return ccTex2F {0.0f, 0.0f};
    CCPoint a = alpha;
    // A rotated texture rect is stored turned by a quarter, so the sprite's horizontal axis runs
    // along v. Alpha (0.25, 1) is therefore looked up as (1, 0.25).
    if (m_pSprite->isTextureRectRotated())
        a = CCPoint(alpha.y, alpha.x);
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const ccTex2F min = quad.bl.texCoords;
    const ccTex2F max = quad.tr.texCoords;
    return ccTex2F {min.u * (1.0f - a.x) + max.u * a.x, min.v * (1.0f - a.y) + max.v * a.y};
}

// Gives the corners in the order in which the pie passes them. Each corner takes two bits, y in
// the lower and x in the upper: index 1 reads bits 3 and 2 of 0x4B, 1 and 0, which is the bottom
// right. In reverse the pairs are read from the top down, so index 0 is the top left and index 3
// the top right.
CCPoint CCProgressTimer::cornerAt(unsigned int index) const
{
    if (index > 3)
        return CCPoint(0.0f, 0.0f);
    unsigned int xBit;
    unsigned int yBit;
    if (m_bReverseDirection) {
        xBit = 7 - 2 * index;
        yBit = 6 - 2 * index;
    } else {
        xBit = 2 * index + 1;
        yBit = 2 * index;
    }
    return CCPoint(
        static_cast<float>((kCornerBits >> xBit) & 1u), static_cast<float>((kCornerBits >> yBit) & 1u));
}

ccV2F_C4B_T2F CCProgressTimer::makeVertex(const CCPoint& alpha) const
{
    ccV2F_C4B_T2F vertex {};
    const CCPoint position = vertexAt(alpha);
    vertex.vertices = ccVertex2F {position.x, position.y};
    vertex.texCoords = texCoordAt(alpha);
    // The top left corner's colour serves for the whole shape, so differing corner colours on the
    // sprite are not carried over.
    if (m_pSprite)
        vertex.colors = m_pSprite->getQuad().tl.colors;
    return vertex;
}

void CCProgressTimer::refreshVertexColours()
{
    if (!m_pSprite || m_vertexData.empty())
        return;
    const ccColor4B colour = m_pSprite->getQuad().tl.colors;
    for (ccV2F_C4B_T2F& vertex : m_vertexData)
        vertex.colors = colour;
}

// A type that is neither of the two builds nothing, and draw issues no call for it either.
void CCProgressTimer::refreshVertices()
{
    if (m_eType == kCCProgressTimerTypeRadial)
        buildRadialVertices();
    else if (m_eType == kCCProgressTimerTypeBar)
        buildBarVertices();
}

// Builds a triangle fan: the midpoint, 12 o'clock, the corners already passed, then the point
// where the ray at the current percentage leaves the square. At 25 % around the centre the ray
// points right and hits (1, 0.5) after passing one corner, which makes 4 vertices.
void CCProgressTimer::buildRadialVertices()
{
    if (!m_pSprite)
        return;
    const float alpha = m_fPercentage / 100.0f;
    // A positive angle turns anticlockwise, so the clockwise pie uses the rest of the circle: 25 %
    // becomes a turn of 270 degrees, the same as 90 clockwise.
    const float angle = kTwoPi * (m_bReverseDirection ? alpha : 1.0f - alpha);
    const CCPoint topMid(m_tMidpoint.x, 1.0f);
    const CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    unsigned int index = 0;
    CCPoint hit;
    // 0 % and 100 % give the same ray, so the angle cannot tell them apart. They are set directly:
    // index 0 gives an empty fan, index 4 one that passes all four corners and returns to 12
    // o'clock.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        // i is also the number of corners passed before that edge, so the winning i becomes index.
        // The top edge is visited twice, as the first and as the last.
        for (unsigned int i = 0; i <= 4; ++i) {
            CCPoint edgeA = cornerAt(i % 4);
            CCPoint edgeB = cornerAt((i + 3) % 4);
            // The top edge is split at 12 o'clock into its first and last piece.
            if (i == 0)
                edgeB = ccpLerp(edgeA, edgeB, 1.0f - m_tMidpoint.x);
            else if (i == 4)
                edgeA = ccpLerp(edgeA, edgeB, 1.0f - m_tMidpoint.x);
            float s = 0.0f;
            float t = 0.0f;
            if (!ccpLineIntersect(edgeA, edgeB, m_tMidpoint, percentagePt, &s, &t))
                continue;
            // The two top pieces lie on one line and give the same t, so only s, the place along
            // the piece, tells which was hit. Whole edges need no such test: from inside a square,
            // the nearest edge line ahead is the edge hit.
            if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f))
                continue;
            // A negative t lies behind the midpoint, on the opposite side of the pie's moving
            // edge.
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        // t is measured in lengths from the midpoint to percentagePt, so scaling that vector by it
        // lands on the edge.
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), minT));
    }

    const size_t count = index + 3;
    // While the ray stays on one edge the count is unchanged and the passed corners are kept.
    // Crossing a corner changes the count and refills the list.
    if (m_vertexData.size() != count) {
        m_vertexData.assign(count, ccV2F_C4B_T2F {});
        m_vertexData[0] = makeVertex(m_tMidpoint);
        m_vertexData[1] = makeVertex(topMid);
        for (unsigned int k = 0; k < index; ++k)
            m_vertexData[k + 2] = makeVertex(cornerAt(k));
    }
    refreshVertexColours();
    // Written on each build, as this vertex moves with each percentage; makeVertex gives it the
    // current colour.
    m_vertexData[count - 1] = makeVertex(hit);
}

// Works out the box that the percentage covers, then makes one strip of it or, in reverse, the two
// strips beside it. With rate (1, 0), midpoint (0, 0.5) and 25 %, the half size is (0.125, 0.5).
// The box runs from x -0.125 to 0.125 and is pushed to 0 to 0.25, so the bar grows from the left
// edge at full height.
void CCProgressTimer::buildBarVertices()
{
    if (!m_pSprite)
        return;
    const float alpha = m_fPercentage / 100.0f;
    // This is half the box's size. A rate of 0 on an axis keeps the box at full size there, a rate
    // of 1 lets it grow from nothing.
    const CCPoint offset = ccpMult(CCPoint((1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x,
                                       (1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y),
        0.5f);
    CCPoint min = ccpSub(m_tMidpoint, offset);
    CCPoint max = ccpAdd(m_tMidpoint, offset);
    // Keep the box's size while pushing it inside the unit square.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    if (!m_bReverseDirection) {
        if (m_vertexData.size() != 4)
            m_vertexData.assign(4, ccV2F_C4B_T2F {});
        // Top before bottom, left before right: the zigzag order that a triangle strip needs to
        // form a rectangle.
        m_vertexData[0] = makeVertex(CCPoint(min.x, max.y));
        m_vertexData[1] = makeVertex(CCPoint(min.x, min.y));
        m_vertexData[2] = makeVertex(CCPoint(max.x, max.y));
        m_vertexData[3] = makeVertex(CCPoint(max.x, min.y));
    } else {
        if (m_vertexData.size() != 8) {
            // Vertices 0, 1, 6 and 7 are the sprite's outer corners. They do not depend on the
            // percentage, so they are written only when the list is created.
            m_vertexData.assign(8, ccV2F_C4B_T2F {});
            m_vertexData[0] = makeVertex(CCPoint(0.0f, 1.0f));
            m_vertexData[1] = makeVertex(CCPoint(0.0f, 0.0f));
            m_vertexData[6] = makeVertex(CCPoint(1.0f, 1.0f));
            m_vertexData[7] = makeVertex(CCPoint(1.0f, 0.0f));
        }
        // Vertices 0 to 3 form the left strip and 4 to 7 the right one. With a full-height box
        // from x 0.375 to 0.625, they cover 0 to 0.375 and 0.625 to 1.
        m_vertexData[2] = makeVertex(CCPoint(min.x, max.y));
        m_vertexData[3] = makeVertex(CCPoint(min.x, min.y));
        m_vertexData[4] = makeVertex(CCPoint(max.x, max.y));
        m_vertexData[5] = makeVertex(CCPoint(max.x, min.y));
    }
    // The outer corners may be left from an earlier build, so this gives them the sprite's present
    // colour.
    refreshVertexColours();
}

void CCProgressTimer::draw()
{
    if (m_vertexData.empty() || !m_pSprite || !m_pShaderProgram)
        return;
    ccGLStateEnable(m_eGLServerState);
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    // Blend function and texture are read from the sprite at each draw, so changing them there
    // needs no rebuild.
    const ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLStateBlendFunc(blend.src, blend.dst);
    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);
    CCTexture2D* texture = m_pSprite->getTexture();
    ccGLStateBindTexture2D(texture ? texture->getName() : 0);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    // The vertices are interleaved in one vector, so each attribute starts at its own field's
    // offset and steps by the whole struct.
    const char* base = reinterpret_cast<const char*>(m_vertexData.data());
    glVertexAttribPointer(
        ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(
        ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ccV2F_C4B_T2F, colors));
    glVertexAttribPointer(
        ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV2F_C4B_T2F, texCoords));

    const GLsizei count = static_cast<GLsizei>(m_vertexData.size());
    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, count);
        ++ccDrawCallCount;
    } else if (m_eType == kCCProgressTimerTypeBar) {
        if (!m_bReverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
            ++ccDrawCallCount;
        } else {
            // Two calls of 4 vertices each: a single strip of 8 would also fill the box between
            // the two parts.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, count / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, count / 2);
            ccDrawCallCount += 2;
        }
    }
}

}  // namespace engine
