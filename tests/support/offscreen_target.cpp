/*
 * Builds a frame buffer backed by a texture and sets the engine's matrices to match its pixels.
 * startPixelView() joins the two: it makes the target, loads the projection and then clears. The
 * target owns both GL names, with 0 for none, so release() may be called again without effect.
 */
#include "support/offscreen_target.h"

#include <GLES2/gl2.h>

#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"

namespace vmtest {

bool OffscreenTarget::create(int width, int height)
{
    // Without this, a second create() would overwrite the names of the earlier texture and frame
    // buffer and leak them.
    release();
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Null data only reserves the storage; the pixels are undefined until something clears or
    // draws them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    glViewport(0, 0, width, height);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenTarget::release()
{
    if (m_framebuffer == 0 && m_texture == 0)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
    m_framebuffer = 0;
    m_texture = 0;
}

void loadPixelProjection(int width, int height, float nearPlane, float farPlane)
{
    engine::kmGLMatrixMode(engine::KM_GL_PROJECTION);
    engine::kmGLLoadIdentity();
    engine::kmMat4 ortho;
    engine::kmMat4BuildOrthographic(
        &ortho, 0, static_cast<float>(width), 0, static_cast<float>(height), nearPlane, farPlane);
    engine::kmGLMultMatrix(&ortho);
    engine::kmGLMatrixMode(engine::KM_GL_MODELVIEW);
    engine::kmGLLoadIdentity();
}

bool startPixelView(OffscreenTarget& target, int width, int height)
{
    engine::ccGLStateInvalidate();
    if (!target.create(width, height))
        return false;
    loadPixelProjection(width, height, -1, 1);
    engine::ccGLStateProjectionChanged();
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

}  // namespace vmtest
