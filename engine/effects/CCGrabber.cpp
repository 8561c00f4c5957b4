/*
 * Wraps one GL frame buffer that draws into a texture. attachTexture must come before the first
 * capture, and each beginCapture needs its endCapture, because the binding and clear colour saved
 * by the first are what the second puts back.
 */
#include "engine/effects/CCGrabber.h"

#include "engine/render/CCTexture2D.h"

namespace engine {

CCGrabber::CCGrabber()
{
    glGenFramebuffers(1, &m_framebuffer);
}

CCGrabber::~CCGrabber()
{
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
}

void CCGrabber::attachTexture(CCTexture2D* texture)
{
    // Attach outside a capture: beginCapture keeps its saved binding in this same member.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->getName() : 0, 0);
    // An incomplete buffer only means nothing is captured; drawing goes on.
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
}

void CCGrabber::beginCapture(CCTexture2D* texture)
{
    if (texture != nullptr)
        texture->markContentChanged();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The clear colour belongs to the whole GL context, so it is read before being replaced.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_previousClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::endCapture(CCTexture2D* texture)
{
    if (texture != nullptr)
        texture->markContentChanged();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    glClearColor(
        m_previousClearColor[0], m_previousClearColor[1], m_previousClearColor[2], m_previousClearColor[3]);
}

}  // namespace engine
