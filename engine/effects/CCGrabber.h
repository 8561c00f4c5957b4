#ifndef ENGINE_EFFECTS_CCGRABBER_H
#define ENGINE_EFFECTS_CCGRABBER_H

#include <GLES2/gl2.h>

#include "engine/base/CCObject.h"

namespace engine {

class CCTexture2D;

// Redirects drawing into a texture through a frame buffer of its own, and
// puts the previous frame buffer and clear colour back afterwards.
class CCGrabber : public CCObject {
public:
    CCGrabber();
    ~CCGrabber() override;

    // Makes the texture the colour target of the grabber's frame buffer.
    void attachTexture(CCTexture2D* texture);
    // From here on, drawing lands in the attached texture, which starts
    // cleared to transparent black.
    void beginCapture(CCTexture2D* texture);
    void endCapture(CCTexture2D* texture);

    GLuint getFramebuffer() const { return m_framebuffer; }

private:
    GLuint m_framebuffer = 0;
    GLint m_previousFramebuffer = 0;
    GLfloat m_previousClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine

#endif
