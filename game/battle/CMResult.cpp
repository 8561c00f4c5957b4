/*
 * Runs a result panel that a tap closes, but not at once. nodeDidLoad switches the menu off,
 * onSceneEnter starts a delay, and enableMenu switches it on again, so a tap meant for the screen
 * before cannot dismiss the result unseen. onButtonClose then shrinks the panel and removes it.
 */
#include "game/battle/CMResult.h"

#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/menus/CCMenu.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/PanelMembers.h"

using namespace engine;
using namespace engine::extension;

CMResult::~CMResult()
{
    CC_SAFE_RELEASE(m_pScreenMenu);
    CC_SAFE_RELEASE(mAnimationManager);
}

CMResult* CMResult::create()
{
    return createPanelWithLayerInit<CMResult>();
}

void CMResult::setAnimationManager(CCBAnimationManager* manager)
{
    if (manager == mAnimationManager)
        return;
    // The new manager is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    CC_SAFE_RETAIN(manager);
    CC_SAFE_RELEASE(mAnimationManager);
    mAnimationManager = manager;
}

CCMenuHandler CMResult::resolveMenuItemSelector(CCObject* target, const char* name)
{
    if (target == this && name && std::strcmp(name, "onButtonClose") == 0)
        return CC_MENU_HANDLER(CMResult::onButtonClose);
    return nullptr;
}

ControlHandler CMResult::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

bool CMResult::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target != this || !name)
        return false;
    if (std::strcmp(name, "m_pScreenMenu") == 0) {
        // A node that is refused clears the member, so no earlier menu stays bound. The name still
        // counts as handled.
        if (!assignPanelMember(m_pScreenMenu, node, name))
            CC_SAFE_RELEASE_NULL(m_pScreenMenu);
        return true;
    }
    // The timelines come as a node-less member: the reader hands them over
    // through setAnimationManager.
    return std::strcmp(name, "mAnimationManager") == 0;
}

void CMResult::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pScreenMenu)
        m_pScreenMenu->setEnabled(false);
}

void CMResult::onSceneEnter()
{
    CCLayer::onSceneEnter();
    runAction(CCSequence::createWithTwoActions(CCDelayTime::create(kTapGuardSeconds),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CMResult::enableMenu))));
}

void CMResult::enableMenu()
{
    if (m_pScreenMenu)
        m_pScreenMenu->setEnabled(true);
}

void CMResult::onButtonClose(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    // Removal is the second step of the sequence, so the panel stays in the scene until it has
    // shrunk to nothing.
    runAction(CCSequence::createWithTwoActions(CCScaleTo::create(kShrinkSeconds, 0.0f), CCRemove::create()));
}

void CMResult::onSceneExit()
{
    CCLayer::onSceneExit();
    // Released on leaving the scene and set to null, so the destructor does not release it a
    // second time.
    CC_SAFE_RELEASE_NULL(mAnimationManager);
}
