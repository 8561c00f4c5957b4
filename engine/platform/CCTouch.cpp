/*
 * Keeps a touch's current and previous points in view coordinates and converts them to a
 * bottom-left origin only when asked. The conversion uses the shell's hook when one is set,
 * otherwise the active view's height.
 */
#include "engine/platform/CCTouch.h"

#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCEGLViewProtocol.h"

namespace engine {

namespace {

CCPoint toGL(const CCPoint& p)
{
    const auto& convert = ccShellHooks().convertToGL;
    if (convert) {
        return convert(p);
    }
    // Without a director the window height is the view's design height.
    CCEGLViewProtocol* view = CCEGLViewProtocol::activeView();
    float height = view != nullptr ? view->getSize().height : 0.0f;
    return CCPoint(p.x, height - p.y);
}

}  // namespace

void CCTouch::setTouchInfo(int id, float x, float y)
{
    m_nId = id;
    // Must come before the new coordinates are stored, or both points would be equal and getDelta
    // would give zero.
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
}

CCPoint CCTouch::getLocationInView() const
{
    return m_point;
}

CCPoint CCTouch::getPreviousLocationInView() const
{
    return m_prevPoint;
}

CCPoint CCTouch::getLocation() const
{
    return toGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const
{
    return toGL(m_prevPoint);
}

CCPoint CCTouch::getDelta() const
{
    CCPoint now = getLocation();
    CCPoint before = getPreviousLocation();
    // With the fallback conversion and height 640, moving from view y 100 to 130 gives 510 - 540 =
    // -30.
    return CCPoint(now.x - before.x, now.y - before.y);
}

}  // namespace engine
