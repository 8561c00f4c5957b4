#include "game/flow/account/EditSlide.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "game/flow/account/TitleHost.h"

using namespace engine;

void EditSlide::begin(CCNode* panel, CCNode* title)
{
    if (m_editing++ != 0 || !panel)
        return;
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    m_panelRest = panel->getPosition();
    panel->stopAllActions();
    panel->runAction(CCMoveBy::create(kSlideSeconds, CCPoint(0.0f, height / 5.0f)));
    if (title) {
        m_titleRest = title->getPosition();
        title->stopAllActions();
        title->runAction(CCMoveBy::create(kSlideSeconds, CCPoint(0.0f, height * 0.125f)));
    }
}

void EditSlide::end(CCNode* panel, CCNode* title)
{
    if (m_editing-- != 1 || !panel)
        return;
    panel->stopAllActions();
    panel->runAction(CCMoveTo::create(kSlideSeconds, m_panelRest));
    if (title) {
        title->stopAllActions();
        title->runAction(CCMoveTo::create(kSlideSeconds, m_titleRest));
    }
}

CCNode* titleNodeUnder(CCNode* container)
{
    TitleHost* title = titleHostIn(container);
    return title ? title->getNodeTitle() : nullptr;
}
