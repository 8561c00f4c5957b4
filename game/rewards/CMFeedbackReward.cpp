/*
 * Shows one reward panel at a time inside a shared holder node. Entering the scene and tapping a
 * tab button both end in showTab, which removes the old panel, loads the new one and marks its
 * button. One number, m_type, ties it together: it is the row in the table of layouts, the tag of
 * the panel in the holder and the position of the button, so these three orders have to agree.
 */
#include "game/rewards/CMFeedbackReward.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/rewards/CMFeedbackRewardUpdate.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"

using namespace engine;
using namespace engine::extension;

namespace {

struct Tab {
    const char* file;
    const char* panelClass;
};

// Indexed by the kType constants: row 0 is the update tab, 1 the sign-in tab and 2 the limited
// one. A row moved here without its constant would open another tab's panel.
const Tab kTabs[] = {
    {"menu_feedback_reward_update.ccbi", "CMFeedbackRewardUpdate"},
    {"menu_feedback_reward_signin.ccbi", "CMFeedbackRewardSignIn"},
    {"menu_push_reward.ccbi", "MPushReward"},
};

}  // namespace

PANEL_BINDINGS(CMFeedbackReward, PanelBinding, PANEL_MEMBER(CMFeedbackReward, m_pMenuUpdate),
    PANEL_MEMBER(CMFeedbackReward, m_pMenSignIn), PANEL_MEMBER(CMFeedbackReward, m_pMenuLimited),
    PANEL_MEMBER(CMFeedbackReward, _tabContents),
    PANEL_MENU(CMFeedbackReward, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(CMFeedbackReward, "onSwitchTypeUpdate", onSwitchTypeUpdate),
    PANEL_MENU(CMFeedbackReward, "onSwitchTypeSignIn", onSwitchTypeSignIn),
    PANEL_MENU(CMFeedbackReward, "onSwitchTypeLimited", onSwitchTypeLimited))

CMFeedbackReward* CMFeedbackReward::create()
{
    return createPanelWithLayerInit<CMFeedbackReward>();
}

void CMFeedbackReward::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }

void CMFeedbackReward::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // A type outside 0 to 2 matches no case, so the form opens with an empty holder. The handlers
    // take a null sender because they don't read it.
    switch (m_type) {
    case kTypeUpdate:
        onSwitchTypeUpdate(nullptr);
        break;
    case kTypeSignIn:
        onSwitchTypeSignIn(nullptr);
        break;
    case kTypeLimited:
        onSwitchTypeLimited(nullptr);
        break;
    default:
        break;
    }
}

void CMFeedbackReward::onSceneExit()
{
    dropUnusedPictures();
    CCLayer::onSceneExit();
}

CCNode* CMFeedbackReward::currentTab()
{
    return _tabContents ? _tabContents->getChildByTag(m_type) : nullptr;
}

void CMFeedbackReward::onButtonCloseView(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMFeedbackReward::onSwitchTypeUpdate(CCObject*)
{
    showTab(kTypeUpdate);
}

void CMFeedbackReward::onSwitchTypeSignIn(CCObject*)
{
    showTab(kTypeSignIn);
}

void CMFeedbackReward::onSwitchTypeLimited(CCObject*)
{
    showTab(kTypeLimited);
}

void CMFeedbackReward::showTab(int type)
{
    playClickSound();
    CCMenuItemImage* buttons[] = {m_pMenuUpdate, m_pMenSignIn, m_pMenuLimited};
    // While the new panel loads no tab can be tapped; the loop at the end gives back every button
    // but the shown tab's.
    for (CCMenuItemImage* button : buttons)
        if (button)
            button->setEnabled(false);
    // This needs m_type to still name the old tab, so it has to run before the new type is stored.
    // On first entering there is nothing to remove yet.
    if (_tabContents && _tabContents->getChildByTag(m_type))
        _tabContents->removeChildByTag(m_type, true);
    m_type = type;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The loader has to be known to the library before the layout is read, since the layout names
    // its class.
    registerPanelLoader(library, kTabs[type].panelClass);
    CCNode* panel = loadCCBPanel(kTabs[type].file, this, library, nullptr);
    // Of the three tabs only this one is handed the form, over which it lays its loading overlay
    // during a claim.
    if (panel && type == kTypeUpdate)
        if (CMFeedbackRewardUpdate* update = dynamic_cast<CMFeedbackRewardUpdate*>(panel))
            update->setParentForm(this);
    // A page of the form: its tabs and its close beside it stay live.
    addPage(_tabContents, panel, 0, type);
    // For type 1, buttons 0 and 2 come back enabled and button 1 stays disabled, which is how the
    // current tab is marked.
    for (int i = 0; i < 3; ++i)
        if (buttons[i])
            buttons[i]->setEnabled(i != type);
}
