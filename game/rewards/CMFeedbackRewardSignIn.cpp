/*
 * Builds the sign-in tab on entering the scene, joining the sign-in table held by DatModule with
 * the signed-in day count in the player's data. The table gives the rows and the extra reward,
 * while the count decides which rows show their stamp. Taps on an item or on the extra reward open
 * an alert or a samurai panel on the city HUD above, not inside the tab.
 */
#include "game/rewards/CMFeedbackRewardSignIn.h"

#include <unistd.h>

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

const JsonValue& signInTable()
{
    // The cast picks the const lookup, so reading a key can't change the shared table.
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_singIn)["base"]["sing"];
}

const JsonValue& addedReward()
{
    // Only the first entry of "added" is used. The result is a reference, so an empty list needs
    // an object that outlives the call, and callers can look up keys in it without a check of
    // their own.
    const JsonBox::JsonArray& added = signInTable()["added"].arrayOrEmpty();
    return added.empty() ? sharedNullValue() : added[0];
}

}  // namespace

PANEL_BINDINGS(CMFeedbackRewardSignIn, PanelBinding, PANEL_MEMBER(CMFeedbackRewardSignIn, m_pItemList),
    PANEL_MEMBER(CMFeedbackRewardSignIn, m_pMergeSprite), PANEL_MEMBER(CMFeedbackRewardSignIn, m_pDescLabel),
    PANEL_MEMBER(CMFeedbackRewardSignIn, m_pCountLabel),
    PANEL_MENU(CMFeedbackRewardSignIn, "onButtonMergeInfo", onButtonMergeInfo))

CMFeedbackRewardSignIn* CMFeedbackRewardSignIn::create()
{
    return createPanelWithLayerInit<CMFeedbackRewardSignIn>();
}

void CMFeedbackRewardSignIn::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The list is bound from the layout and may be null, which buildTab checks again before adding
    // rows.
    if (!m_pItemList)
        return;
    m_pItemList->setClippingEnabled(true);
    m_pItemList->setKnobImage(nullptr);
}

void CMFeedbackRewardSignIn::onSceneEnter()
{
    CCLayer::onSceneEnter();
    buildTab();
}

void CMFeedbackRewardSignIn::buildTab()
{
    // The picture is looked for in the writable folder, where files fetched at run time can lie.
    // The sprite made from it only lends its frame to the one already in the layout, which keeps
    // its place and parent.
    const std::string picture = CCFileUtils::sharedFileUtils()->getWriteablePath() + "download/ad/added.png";
    // Without the downloaded picture the layout's own stays.
    if (access(picture.c_str(), R_OK) == 0)
        if (CCSprite* added = CCSprite::create(picture.c_str()))
            if (m_pMergeSprite)
                m_pMergeSprite->setDisplayFrame(added->displayFrame());
    // A player with no sign-in record counts as 0 days, so a row for day 1 stays without its
    // stamp.
    const int signedDays = playerData()["signin"]["num"].intOrZero();
    if (m_pCountLabel)
        m_pCountLabel->setString(std::to_string(signedDays).c_str());
    if (m_pDescLabel)
        m_pDescLabel->setString(localized(addedReward(), "desc").c_str());
    // The checks come one by one, so the count and the description are still filled when the
    // layout has no list.
    if (!m_pItemList)
        return;

    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    for (const JsonValue& stamp : signInTable()["stamp"].arrayOrEmpty()) {
        CCNode* row = loadCCBPanel("menu_feedback_reward_signin_item.ccbi", this, library, nullptr);
        // Each row uses the same layout, so the first failed load ends the list instead of trying
        // the remaining stamps.
        if (!row)
            break;
        m_pItemList->addItem(row);
        // In the row layout tags 0 to 3 are the item slots, 4 the stamp mark and 5 the name.
        setLabel(row->getChildByTag(5), localized(stamp, "name"));
        // Days compare as numbers: day "10" is not stamped by 2 days.
        if (leadingNumber(stamp["day"]) <= signedDays)
            showNode(row->getChildByTag(4), true);
        // Table keys count from 1 but slot tags from 0: "item1" fills child 0 and "item4" child 3,
        // just short of the stamp mark at 4.
        for (int k = 1; k <= 4; ++k)
            fillItemSlot(row->getChildByTag(k - 1), stamp["item" + std::to_string(k)], this,
                CC_MENU_HANDLER(CMFeedbackRewardSignIn::onButtonItemInfo));
    }
}

void CMFeedbackRewardSignIn::onButtonItemInfo(CCObject* sender)
{
    playClickSound();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // A button without a user object has no item to describe, so the tap ends with the click
    // sound.
    if (!button || !button->getUserObject())
        return;
    showAcceptAlert(cityHudAbove(this), this, itemDescriptionOf(sender), kInfoTag, kInfoTag);
}

void CMFeedbackRewardSignIn::onButtonMergeInfo(CCObject*)
{
    playClickSound();
    const std::string samuraiId = textOf(addedReward()["samurai_id"]);
    // The panel is hung on the HUD, so without one nothing is loaded.
    CCNode* hud = cityHudAbove(this);
    if (!hud)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MIllustrationInfo");
    CCNode* info = loadCCBPanel("menu_illustration_info.ccbi", this, library, nullptr);
    if (!info)
        return;
    centerPanel(info);
    hud->addChild(info, kInfoTag, kInfoTag);
    SamuraiLinks::get().showSamuraiCard(info, samuraiId);
}
