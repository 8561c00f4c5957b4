/*
 * Lays a trail of ageing points behind a moving head and draws it as a ribbon two vertices wide.
 * setPosition only records the head; the scheduled update then ages the points, closes the gaps
 * left by dead ones, perhaps appends the head, and refreshes edges and texture coordinates for
 * draw. All arrays are sized once by init, and m_uNuPoints tells how much of them is in use.
 * Points are kept oldest first, with vertices, colours and texture coordinates of point i at 2i
 * and 2i + 1.
 */
#include "engine/sprites/CCMotionStreak.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "engine/base/CCCommon.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCPointExtension.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"

namespace engine {

CCMotionStreak::CCMotionStreak() = default;

CCMotionStreak::~CCMotionStreak()
{
    CC_SAFE_RELEASE(m_pTexture);
}

CCMotionStreak* CCMotionStreak::create(
    float fade, float minSeg, float stroke, const ccColor3B& color, const char* path)
{
    CCMotionStreak* streak = new CCMotionStreak();
    if (!streak->initWithFadeTime(fade, minSeg, stroke, color, path)) {
        streak->release();
        return nullptr;
    }
    streak->autorelease();
    return streak;
}

CCMotionStreak* CCMotionStreak::create(
    float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture)
{
    CCMotionStreak* streak = new CCMotionStreak();
    if (!streak->initWithFadeTime(fade, minSeg, stroke, color, texture)) {
        streak->release();
        return nullptr;
    }
    streak->autorelease();
    return streak;
}

bool CCMotionStreak::initWithFadeTime(
    float fade, float minSeg, float stroke, const ccColor3B& color, const char* path)
{
    // A null path still gives a working streak: its points are laid and fade, but draw paints
    // nothing until setTexture supplies a texture.
    CCTexture2D* texture = path ? CCTextureCache::sharedTextureCache()->addImage(path) : nullptr;
    return initWithFadeTime(fade, minSeg, stroke, color, texture);
}

// Can be called again on a live streak, since it empties the trail and sizes every array anew. The
// fade test is written as a negation so that NaN is refused too.
bool CCMotionStreak::initWithFadeTime(
    float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture)
{
    // A fade time that is not positive (or absurdly long) gives no sane
    // point capacity.
    if (!(fade > 0) || fade > 3600) {
        CCConsoleLog("CCMotionStreak: fade time %g is not usable", fade);
        return false;
    }
    // The base version is named because this class's own setPosition would move the head and mark
    // the start as known, and update would then lay a point at the origin.
    CCNode::setPosition(CCPoint(0, 0));
    setAnchorPoint(CCPoint(0, 0));
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = CCPoint(0, 0);
    m_bFastMode = true;

    m_fMinSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // Kept squared, to be compared with squared distances without a root: a stroke of 20 with
    // minSeg -1 gives 4, stored as 16.
    m_fMinSeg *= m_fMinSeg;

    m_fStroke = stroke;
    m_fFadeDelta = 1.0f / fade;
    // Room for one point per update at 60 updates a second, plus two: a fade of 0.5 gives 32. At
    // higher rates the trail can fill up, and update then waits for points to die.
    m_uMaxPoints = static_cast<unsigned int>(fade * 60.0f) + 2;
    m_uNuPoints = 0;
    m_uPreviousNuPoints = 0;
    m_pointState.assign(m_uMaxPoints, 0.0f);
    m_pointVertexes.assign(m_uMaxPoints, CCPoint());
    m_vertices.assign(m_uMaxPoints * 2, ccVertex2F {0, 0});
    m_texCoords.assign(m_uMaxPoints * 2, ccTex2F {0, 0});
    m_colorPointer.assign(m_uMaxPoints * 2, ccColor4B {0, 0, 0, 0});

    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// Moves between two updates leave no trace of their own; update sees only the last one.
void CCMotionStreak::setPosition(const CCPoint& position)
{
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
}

void CCMotionStreak::setTexture(CCTexture2D* texture)
{
    if (texture == m_pTexture)
        return;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

void CCMotionStreak::tintWithColor(const ccColor3B& color)
{
    setColor(color);
    // Only slots in use need the new colour; later points take m_tColor when they are appended.
    for (unsigned int i = 0; i < m_uNuPoints * 2; ++i) {
        m_colorPointer[i].r = color.r;
        m_colorPointer[i].g = color.g;
        m_colorPointer[i].b = color.b;
    }
}

void CCMotionStreak::reset()
{
    // The arrays keep their size and old contents. Texture coordinates depend on the count alone,
    // so m_uPreviousNuPoints can stay as it is.
    m_uNuPoints = 0;
}

void CCMotionStreak::update(float dt)
{
    if (!m_bStartingPositionInitialized)
        return;
    // From here dt is a share of a point's life: 0.5 s at a fade of 2 s takes 0.25 off each state,
    // which starts at 1.
    dt *= m_fFadeDelta;

    unsigned int removed = 0;
    for (unsigned int i = 0; i < m_uNuPoints; ++i) {
        m_pointState[i] -= dt;
        if (m_pointState[i] <= 0) {
            ++removed;
            continue;
        }
        // Survivors slide down over the dead: with 2 removed, point 5 moves to slot 3. The target
        // never lies above the source, so no unread point is overwritten.
        const unsigned int at = i - removed;
        if (removed > 0) {
            m_pointState[at] = m_pointState[i];
            m_pointVertexes[at] = m_pointVertexes[i];
            m_vertices[at * 2] = m_vertices[i * 2];
            m_vertices[at * 2 + 1] = m_vertices[i * 2 + 1];
            for (unsigned int side = 0; side < 2; ++side) {
                ccColor4B& to = m_colorPointer[at * 2 + side];
                const ccColor4B& from = m_colorPointer[i * 2 + side];
                // Alpha is left out because it is recomputed from the state just below.
                to.r = from.r;
                to.g = from.g;
                to.b = from.b;
            }
        }
        // Truncates: a state of 0.5 gives alpha 127.
        const GLubyte alpha = static_cast<GLubyte>(static_cast<int>(m_pointState[at] * 255.0f));
        m_colorPointer[at * 2].a = alpha;
        m_colorPointer[at * 2 + 1].a = alpha;
    }
    m_uNuPoints -= removed;

    bool append = true;
    // A full trail must not grow, as the writes below would run past the arrays.
    if (m_uNuPoints >= m_uMaxPoints) {
        append = false;
    } else if (m_uNuPoints > 0) {
        const bool nearLast = ccpDistanceSQ(m_pointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        // Doubling the square allows about 1.41 times the distance: with a least distance of 4,
        // the head must be 4 from the last point and about 5.66 from the one before it.
        const bool nearOneBefore =
            m_uNuPoints > 1 && ccpDistanceSQ(m_pointVertexes[m_uNuPoints - 2], m_tPositionR) < m_fMinSeg * 2;
        append = !(nearLast || nearOneBefore);
    }
    if (append) {
        const unsigned int n = m_uNuPoints;
        m_pointVertexes[n] = m_tPositionR;
        m_pointState[n] = 1.0f;
        const ccColor4B full = {m_tColor.r, m_tColor.g, m_tColor.b, 255};
        m_colorPointer[n * 2] = full;
        m_colorPointer[n * 2 + 1] = full;
        // Fast mode works out the edges of the new point only and leaves older ones alone. The
        // first point gets none, as one point has no direction, so the second point's arrival
        // computes both.
        if (n > 0 && m_bFastMode) {
            if (n > 1)
                ccLineToTriangleStrip(m_pointVertexes.data(), m_fStroke, m_vertices.data(), n, 1);
            else
                ccLineToTriangleStrip(m_pointVertexes.data(), m_fStroke, m_vertices.data(), 0, 2);
        }
        ++m_uNuPoints;
    }
    // Outside fast mode the edges of the whole trail are recomputed on each update, even when no
    // point was added.
    if (!m_bFastMode && m_uNuPoints >= 2)
        ccLineToTriangleStrip(m_pointVertexes.data(), m_fStroke, m_vertices.data(), 0, m_uNuPoints);

    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints) {
        // Spreads the texture along the trail from the oldest point: 4 points get v = 0, 0.25, 0.5
        // and 0.75. This depends only on the count, so it is skipped while that is unchanged.
        const float step = 1.0f / static_cast<float>(m_uNuPoints);
        for (unsigned int i = 0; i < m_uNuPoints; ++i) {
            const float v = step * static_cast<float>(i);
            m_texCoords[i * 2] = ccTex2F {0, v};
            m_texCoords[i * 2 + 1] = ccTex2F {1, v};
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

void CCMotionStreak::draw()
{
    // Without a texture there is nothing to paint the ribbon with.
    if (m_uNuPoints <= 1 || !m_pTexture || !m_pShaderProgram)
        return;
    ccGLStateEnable(m_eGLServerState);
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);
    ccGLStateBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    ccGLStateBindTexture2D(m_pTexture->getName());

    // With no buffer bound, GL takes the pointers below as addresses in memory, so the vectors
    // must not be resized before glDrawArrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
    glVertexAttribPointer(ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_texCoords.data());
    glVertexAttribPointer(ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_colorPointer.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_uNuPoints * 2));
    ++ccDrawCallCount;
}

}  // namespace engine
