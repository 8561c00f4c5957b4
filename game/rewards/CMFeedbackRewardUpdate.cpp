/*
 * Lists the headquarters level rewards and sends the player's claims to the server. Each row's
 * position in the table is kept as the tag of its claim button, and a tap turns that tag back into
 * the level id to send. The reply is merged into the player's data, from which the rows are then
 * rebuilt, so the claimed state is never kept in this tab. The parent form carries the loading
 * overlay, and alerts hang on that form's parent.
 */
#include "game/rewards/CMFeedbackRewardUpdate.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

const JsonValue& updateRows()
{
    // Both the rows and the claim handler read this array, so a button's tag means the same entry
    // only while the order of the table stays as it was when the rows were built.
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_singIn)["base"]["sing"]["up"];
}

}  // namespace

PANEL_BINDINGS(CMFeedbackRewardUpdate, PanelBinding, PANEL_MEMBER(CMFeedbackRewardUpdate, m_pItemList))

CMFeedbackRewardUpdate* CMFeedbackRewardUpdate::create()
{
    return createPanelWithLayerInit<CMFeedbackRewardUpdate>();
}

void CMFeedbackRewardUpdate::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pItemList)
        return;
    m_pItemList->setClippingEnabled(true);
    m_pItemList->setKnobImage(nullptr);
}

void CMFeedbackRewardUpdate::onSceneEnter()
{
    CCLayer::onSceneEnter();
    buildRewardList();
}

void CMFeedbackRewardUpdate::buildRewardList()
{
    if (!m_pItemList)
        return;
    // A successful claim calls this again, so the old rows go first; otherwise each reward would
    // be listed twice.
    m_pItemList->removeAllItems();
    const JsonValue& player = playerData();
    const JsonValue& claimed = player["upgrade"];
    const int hqLevel = player["city"]["hq"]["lv"].intOrZero();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // It rises once per row, and a failed load ends the loop instead of skipping an entry, so it
    // stays equal to the entry's position in the table.
    int index = 0;
    for (const JsonValue& entry : updateRows().arrayOrEmpty()) {
        CCNode* row = loadCCBPanel("menu_feedback_reward_update_item.ccbi", this, library, nullptr);
        if (!row)
            break;
        m_pItemList->addItem(row);
        CCNode* title = row->getChildByTag(6);
        setLabel(title, localized(entry, "name"));
        CCMenuItem* claim = dynamic_cast<CCMenuItem*>(childOf(row->getChildByTag(5), 4));
        if (claim) {
            claim->setHandler(this, CC_MENU_HANDLER(CMFeedbackRewardUpdate::onButtonGetUpgradeAward));
            // This replaces the layout's tag 4, by which the button was just found, so a later
            // search for 4 would miss it. The third row's button carries 2.
            claim->setTag(index);
            // Reaching the level is enough: at headquarters level 10 a level 10 reward can be
            // claimed, while one for level 11 is disabled.
            if (leadingNumber(entry["level"]) > hqLevel)
                claim->setEnabled(false);
        }
        // Only the integer 1 marks a reward as claimed; a level id without an entry leaves the row
        // open to claim.
        const JsonValue& done = claimed[textOf(entry["level_id"])];
        if (done.holdsInt() && done.intOrZero() == 1) {
            if (claim)
                claim->setEnabled(false);
            setLabel(title, getLocalizedString("item_hint_235"));
        }
        // "item1" to "item5" fill children 0 to 4, next to the button's holder at 5 and the title
        // at 6.
        for (int k = 1; k <= 5; ++k)
            fillItemSlot(row->getChildByTag(k - 1), entry["item" + std::to_string(k)], this,
                CC_MENU_HANDLER(CMFeedbackRewardUpdate::onButtonItemInfo));
        ++index;
    }
}

void CMFeedbackRewardUpdate::onButtonGetUpgradeAward(CCObject* sender)
{
    playClickSound();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    if (!button)
        return;
    const JsonBox::JsonArray& rows = updateRows().arrayOrEmpty();
    const int index = button->getTag();
    // The tag is checked before it is used as an index, the negative case first because the cast
    // to size_t would turn it into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
        return;
    const JsonValue name("present.getUpgradeAward");
    const JsonValue levelId = rows[static_cast<size_t>(index)]["level_id"];
    NetModule* net = NetModule::create(this, 0);
    // The values are passed by address and ended by a null: the method name first, then the level
    // id.
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMFeedbackRewardUpdate::onGetUpgradeAwardResponse), &name, &levelId, nullptr);
    net->send();
    // Without a form the request still goes out, only with no overlay.
    if (CCNode* form = getParentForm())
        showLoadingOverlay(form, this, kLoadingZOrder);
}

void CMFeedbackRewardUpdate::onGetUpgradeAwardResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    // The form may have gone while the request was out, so it is asked for again here and its
    // parent is read only if it exists.
    CCNode* form = getParentForm();
    CCNode* formParent = form ? form->getParent() : nullptr;
    if (!step.succeeded()) {
        step.showError(formParent, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag, this);
    } else {
        // The merge has to come before the rebuild, which reads "upgrade" from the player's data;
        // the other way round the claimed row would come back still claimable.
        step.mergeBaseData();
        buildRewardList();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(cityHudAbove(this))) {
            hud->refreshUserInfo();
            hud->showMessage(getLocalizedString("item_hint_101"));
        }
    }
    // Success and failure both pass here, so a refused claim doesn't leave the form covered.
    if (form)
        removeLoadingOverlay(form);
    step.takeNews();
}

void CMFeedbackRewardUpdate::onButtonItemInfo(CCObject* sender)
{
    playClickSound();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    if (!button || !button->getUserObject())
        return;
    CCNode* form = getParentForm();
    CCNode* formParent = form ? form->getParent() : nullptr;
    showAcceptAlert(formParent, this, itemDescriptionOf(sender), kAlertTag, kAlertTag);
}
