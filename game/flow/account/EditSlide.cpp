/*
 * Moves a panel and the title node up while a field is edited and back when editing stops. A
 * counter pairs the begins with the ends, so only the first begin and the last end start a move.
 * Targets are computed from the stored rest positions, not from where a node happens to be in
 * mid-slide.
 */
#include "game/flow/account/EditSlide.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "game/flow/account/TitleHost.h"

using namespace engine;

namespace {

void slideTo(CCNode* node, const CCPoint& to)
{
    // A slide still running would pull against the new one.
    node->stopAllActions();
    node->runAction(CCMoveTo::create(EditSlide::kSlideSeconds, to));
}

}  // namespace

void EditSlide::begin(CCNode* panel, CCNode* title)
{
    // The edit is counted even without a panel, so that its end still matches.
    if (m_editing++ != 0 || !panel)
        return;
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    if (!m_panelRestKnown) {
        m_panelRest = panel->getPosition();
        m_panelRestKnown = true;
    }
    // In a window 640 high the panel rises by 128 and the title by 80.
    slideTo(panel, CCPoint(m_panelRest.x, m_panelRest.y + height / 5.0f));
    if (title) {
        if (!m_titleRestKnown) {
            m_titleRest = title->getPosition();
            m_titleRestKnown = true;
        }
        slideTo(title, CCPoint(m_titleRest.x, m_titleRest.y + height * 0.125f));
    }
}

void EditSlide::end(CCNode* panel, CCNode* title)
{
    if (m_editing == 0)
        return;
    if (--m_editing != 0 || !panel)
        return;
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
    if (title && m_titleRestKnown) {
        title->stopAllActions();
        title->setPosition(m_titleRest);
    }
}

CCNode* titleNodeUnder(CCNode* container)
{
    TitleHost* title = titleHostIn(container);
    return title ? title->getNodeTitle() : nullptr;
}
