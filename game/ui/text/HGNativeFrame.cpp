/*
 * Converts between the scene's design points, whose origin is at the bottom left, and the view's
 * points, whose origin is at the top left. Frames and font sizes go to the view with the same
 * factor, view scale over content scale, while the keyboard's height comes back with its inverse.
 */
#include "game/ui/text/HGNativeFrame.h"

#include <algorithm>

#include "engine/base/CCAffineTransform.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

using namespace engine;

HGNativeFrame hgNativeFrameOfNode(CCNode* node)
{
    HGNativeFrame frame;
    if (!node)
        return frame;
    const CCSize& size = node->getContentSize();
    const CCRect box =
        CCRectApplyAffineTransform(CCRect(0.0f, 0.0f, size.width, size.height), node->nodeToWorldTransform());

    CCDirector* director = CCDirector::sharedDirector();
    const float windowHeight = static_cast<float>(static_cast<int>(director->getWinSize().height));
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (CCEGLViewProtocol* view = director->getOpenGLView()) {
        scaleX = view->getScaleX();
        scaleY = view->getScaleY();
    }
    const float contentScale = director->getContentScaleFactor();

    const float x = box.origin.x * scaleX / contentScale;
    // The box's bottom edge, measured down from the window's top. With a window 640 high, scale
    // 0.5, content scale 1 and a box at y 100, it is (640 - 100) * 0.5 = 270.
    const float flippedY = (windowHeight - box.origin.y) * scaleY / contentScale;
    const float width = box.size.width * scaleX / contentScale;
    const float height = box.size.height * scaleY / contentScale;

    frame.x = static_cast<int>(x);
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    // The top edge is the cut bottom less the cut height, so y plus height lands exactly on the
    // cut bottom: a box 40 high gives 270 - 20 = 250.
    frame.y = static_cast<int>(flippedY) - frame.height;
    return frame;
}

bool hgResignGLView()
{
    if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView())
        view->setKeyboardVisible(false);
    return true;
}

float hgKeyboardRise(float wanted)
{
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLViewProtocol* view = director->getOpenGLView();
    // The scale is a divisor below, so zero must leave here.
    if (!view || wanted <= 0.0f || view->getScaleY() <= 0.0f)
        return 0.0f;
    // The view's points to the scene's, as hgNativeFrameOfNode goes the
    // other way.
    const float covered = view->getKeyboardHeight() * director->getContentScaleFactor() / view->getScaleY();
    // With 600 covered, a wish for 200 stays 200 and one for 700 becomes 600.
    return std::min(wanted, covered);
}

float hgNativeFontSize(float fontSize)
{
    CCDirector* director = CCDirector::sharedDirector();
    float scaleY = 1.0f;
    if (CCEGLViewProtocol* view = director->getOpenGLView())
        scaleY = view->getScaleY() > 0.0f ? view->getScaleY() : 1.0f;
    const float contentScale = director->getContentScaleFactor();
    return contentScale > 0.0f ? fontSize * scaleY / contentScale : fontSize;
}
