/*
 * Keeps the draw call count and the content scale, replacing any non-positive or NaN factor with
 * 1.
 */
#include "engine/render/CCRenderContext.h"

namespace engine {

unsigned long ccDrawCallCount = 0;

namespace {
float s_contentScaleFactor = 1.0f;
}

float CCRenderContext::getContentScaleFactor()
{
    return s_contentScaleFactor;
}

void CCRenderContext::setContentScaleFactor(float factor)
{
    s_contentScaleFactor = factor > 0.0f ? factor : 1.0f;
}

}  // namespace engine
