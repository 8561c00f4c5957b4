#include "game/ui/panels/EditSlide.h"

#include <algorithm>

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelNodes.h"
#include "game/ui/text/HGNativeFrame.h"

using namespace engine;

namespace {

void slideTo(CCNode* node, const CCPoint& to)
{
    node->stopAllActions();
    node->runAction(CCMoveTo::create(EditSlide::kSlideSeconds, to));
}

// Where `panel` stands raised `rise` from `rest`, but never so far that its
// frame (its largest picture smaller than the window) leaves the window's
// top; a frame already at the top stays at rest.
CCPoint raised(CCNode* panel, const CCPoint& rest, float rise)
{
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const CCRect frame = panelcheck::largestPicture(panel, window.width * window.height);
    CCNode* parent = panel->getParent();
    if (panelcheck::area(frame) <= 0 || !parent)
        return CCPoint(rest.x, rest.y + rise);
    // Screen points of the rest and of where the panel is now (it may still
    // be sliding back from an earlier edit).
    const CCPoint restOnScreen = parent->convertToWorldSpace(rest);
    const float topAtRest =
        frame.getMaxY() + restOnScreen.y - parent->convertToWorldSpace(panel->getPosition()).y;
    rise = std::max(0.0f, std::min(rise, window.height - topAtRest));
    return CCPoint(rest.x, parent->convertToNodeSpace(CCPoint(restOnScreen.x, restOnScreen.y + rise)).y);
}

}  // namespace

void EditSlide::begin(CCNode* panel, CCNode* title)
{
    if (m_editing++ != 0 || !panel)
        return;
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    // A keyboard that covers none of the window (the desktop's) leaves the
    // panel where the player sees it, so a tap on the next field finds it
    // where it was.
    const float rise = hgKeyboardRise(height * m_share);
    if (rise <= 0.0f)
        return;
    m_raised = true;
    if (!m_panelRestKnown) {
        m_panelRest = panel->getPosition();
        m_panelRestKnown = true;
    }
    slideTo(panel, raised(panel, m_panelRest, rise));
    if (title) {
        if (!m_titleRestKnown) {
            m_titleRest = title->getPosition();
            m_titleRestKnown = true;
        }
        slideTo(title, CCPoint(m_titleRest.x, m_titleRest.y + hgKeyboardRise(height * 0.125f)));
    }
}

void EditSlide::end(CCNode* panel, CCNode* title)
{
    if (m_editing == 0)
        return;
    if (--m_editing != 0 || !panel || !m_raised)
        return;
    m_raised = false;
    if (m_panelRestKnown)
        slideTo(panel, m_panelRest);
    if (title && m_titleRestKnown)
        slideTo(title, m_titleRest);
}

void EditSlide::leave(CCNode* title)
{
    if (m_editing == 0)
        return;
    m_editing = 0;
    if (!m_raised)
        return;
    m_raised = false;
    if (title && m_titleRestKnown) {
        title->stopAllActions();
        title->setPosition(m_titleRest);
    }
}
