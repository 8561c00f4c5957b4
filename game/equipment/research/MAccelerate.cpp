/*
 * Lets the player spend or buy speed-up items for one building's upgrade. The marker sprites hold
 * the selection: selectItem shows one, selectedIndex reads it back, and both the countdown preview
 * and the big button depend on that. The button sends a use request when a stack of the selected
 * item exists and a purchase request otherwise. Each reply is merged into the player data before
 * anything is redrawn, because the counts and the finishing time are read from there.
 * setBuildingKey has to name the building before the countdown or a use request means anything.
 */
#include "game/equipment/research/MAccelerate.h"

#include <cstdio>
#include <ctime>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// What each item takes off the remaining time; the last one finishes it.
constexpr int kItemSeconds[] = {7200, 18000};

// The cast selects const access, so looking up a key cannot alter the shared shop table.
const JsonValue& shopRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage1)["shop"]["base"];
}

bool shows(CCNode* node)
{
    return node && node->isVisible();
}

// A price's currency picture on `icon`, a file of the game's pictures.
void showCurrencyPicture(CCSprite* icon, const char* picture)
{
    CCTexture2D* texture = icon ? CCTextureCache::sharedTextureCache()->addImage(picture) : nullptr;
    // A picture that fails to load leaves the icon as it was, and one already shown is not set
    // again on later refreshes.
    if (!texture || icon->getTexture() == texture)
        return;
    const CCSize size = texture->getContentSize();
    // The rectangle covers the whole texture, so the icon takes on the new picture's size instead
    // of cropping it to the old one.
    icon->setDisplayFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height)));
}

void runPulse(CCNode* marker)
{
    if (!marker)
        return;
    // One beat lasts half a second: a quarter to grow to 1.1 and a quarter to return to 1.0. The
    // return to full size lets the repeats join without a jump.
    marker->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(
        CCSequence::create(CCScaleTo::create(0.25f, 1.1f), CCScaleTo::create(0.25f, 1.0f), nullptr))));
}

}  // namespace

// The position in this array is the index used throughout: it matches the markers, the price
// labels and, for the first two, kItemSeconds. Reordering one means reordering the others.
const char* const MAccelerate::kItemIds[3] = {"301001", "301002", "301003"};

PANEL_BINDINGS(MAccelerate, PanelBinding, PANEL_MEMBER(MAccelerate, m_pSelectedIcon1),
    PANEL_MEMBER(MAccelerate, m_pSelectedIcon2), PANEL_MEMBER(MAccelerate, m_pSelectedIcon3),
    PANEL_MEMBER(MAccelerate, m_pLabelNum1), PANEL_MEMBER(MAccelerate, m_pLabelNum2),
    PANEL_MEMBER(MAccelerate, m_pLabelNum3), PANEL_MEMBER(MAccelerate, m_pSpriteCoin1),
    PANEL_MEMBER(MAccelerate, m_pSpriteCoin2), PANEL_MEMBER(MAccelerate, m_pSpriteCoin3),
    PANEL_MEMBER(MAccelerate, m_pLabelCoin1), PANEL_MEMBER(MAccelerate, m_pLabelCoin2),
    PANEL_MEMBER(MAccelerate, m_pLabelCoin3), PANEL_MEMBER(MAccelerate, m_pLabelCDCurr),
    PANEL_MEMBER(MAccelerate, m_pLabelCDAfterUsingItem), PANEL_MEMBER(MAccelerate, m_pLabelBigButton),
    PANEL_MENU(MAccelerate, "onDoNothing", onDoNothing),
    PANEL_MENU(MAccelerate, "onButtonSelect1", onButtonSelect1),
    PANEL_MENU(MAccelerate, "onButtonSelect2", onButtonSelect2),
    PANEL_MENU(MAccelerate, "onButtonSelect3", onButtonSelect3),
    PANEL_MENU(MAccelerate, "onButtonUse", onButtonUse),
    PANEL_MENU(MAccelerate, "onButtonCloseForm", onButtonCloseForm))

CCNode* MAccelerate::buildingPanelOn(CCNode* parent)
{
    return parent ? parent->getChildByTag(kBuildingPanelTag) : nullptr;
}

MAccelerate* MAccelerate::create()
{
    return createPanelWithoutInit<MAccelerate>();
}

void MAccelerate::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    refreshItems();
    // The timer rereads the finishing time every second, so a time changed by a reply shows up
    // without further calls. The first drawing for a building comes from setBuildingKey.
    scheduleTimer(CC_TIMER_HANDLER(MAccelerate::updateCountdown), 1.0f);
    // Hidden markers get the pulse too, so a later selection only has to switch visibility.
    for (CCNode* marker : {m_pSelectedIcon1, m_pSelectedIcon2, m_pSelectedIcon3})
        runPulse(marker);
}

// An item may lie in several stacks: stacks of 3 and 2 give 5. A stack without a number adds 0.
int MAccelerate::ownedCount(const std::string& iid)
{
    int count = 0;
    for (const auto& stack : playerData()["item"].objectOrEmpty())
        if (stack.second["iid"].stringOrEmpty() == iid)
            count += stack.second["num"].intOrZero();
    return count;
}

// A shop row's "uuid" holds the iid of the item it sells. The result points into the shared shop
// table, so it should be used at once and not kept across a change of that table.
const JsonValue* MAccelerate::shopRowOf(const std::string& iid)
{
    for (const JsonValue& row : shopRows().arrayOrEmpty())
        if (row["uuid"].stringOrEmpty() == iid)
            return &row;
    return nullptr;
}

GoodsPrice MAccelerate::shopPrice(const std::string& iid)
{
    const JsonValue* row = shopRowOf(iid);
    // Seconds since 0 on the server's clock are the current server time, which sets the moment the
    // price is taken for.
    return row ? goodsPriceAt(*row, static_cast<std::time_t>(getSecondsSinceServerTime(0))) : GoodsPrice();
}

const char* MAccelerate::currencyPicture(GoodsCurrency currency)
{
    switch (currency) {
    case GoodsCurrency::Coin:
        return "equipment/coin_icon.png";
    case GoodsCurrency::Kizuna:
        return "equipment/kizuna_icon.png";
    case GoodsCurrency::Gold:
    // None shares gold's picture, so an item without a shop row still gets a valid file name.
    case GoodsCurrency::None:
        break;
    }
    return "equipment/gold_icon.png";
}

const char* MAccelerate::shortOfKey(GoodsCurrency currency)
{
    // The server's own words for the coins and bonds it would refuse.
    switch (currency) {
    case GoodsCurrency::Coin:
        return "sys_error1100";
    case GoodsCurrency::Kizuna:
        return "sys_error1103";
    case GoodsCurrency::Gold:
    case GoodsCurrency::None:
        break;
    }
    return "item_hint_030";
}

CCNode* MAccelerate::priceLabel(int index) const
{
    CCNode* const labels[] = {m_pLabelCoin1, m_pLabelCoin2, m_pLabelCoin3};
    // An index outside 0 to 2 gives null instead of reading past the array; currencyIcon keeps the
    // same rule.
    return index >= 0 && index < 3 ? labels[index] : nullptr;
}

CCSprite* MAccelerate::currencyIcon(int index) const
{
    CCSprite* const icons[] = {m_pSpriteCoin1, m_pSpriteCoin2, m_pSpriteCoin3};
    return index >= 0 && index < 3 ? icons[index] : nullptr;
}

std::string MAccelerate::cityEntryOf(const std::string& key)
{
    // Temple and church share one building key but have separate city entries. A temple level of
    // -1 means the church was taken, so the time is read from there.
    if (key == "templechurch")
        return playerData()["city"]["temple"]["lv"].intOrZero() == -1 ? "church" : "temple";
    if (key == "samuraibase")
        return "samuri";
    return key;
}

// The sign carries the state: a finish 90 seconds ahead gives -90, and 0 or more means the upgrade
// is done. updateCountdown and refreshAfterUse both rely on this.
long long MAccelerate::secondsSinceFinish() const
{
    const JsonValue& entry = playerData()["city"][cityEntryOf(m_strBuildingKey)];
    return getSecondsSinceServerTime(entry["estimated"].wholeOrZero());
}

void MAccelerate::setBuildingKey(const std::string& key)
{
    m_strBuildingKey = key;
    updateCountdown();
}

int MAccelerate::selectedIndex() const
{
    // The third marker is not looked at: when neither of the first two shows, the answer is 2,
    // which mirrors how selectItem treats other indexes.
    return shows(m_pSelectedIcon1) ? 0 : shows(m_pSelectedIcon2) ? 1 : 2;
}

// Works in negative seconds and clamps at 0, so a finished upgrade never shows a negative time.
// With 10000 seconds left since is -10000: the first item leaves 2800, the second would overshoot
// to +8000 and shows 0, and the third shows 0 outright.
void MAccelerate::updateCountdown(float)
{
    long long since = secondsSinceFinish();
    if (since > 0)
        since = 0;
    setLabel(m_pLabelCDCurr, formatTimeHMS(static_cast<double>(-since)));
    const int index = selectedIndex();
    long long after = index < 2 ? since + kItemSeconds[index] : 0;
    if (after > 0)
        after = 0;
    setLabel(m_pLabelCDAfterUsingItem, formatTimeHMS(static_cast<double>(-after)));
}

void MAccelerate::refreshItems()
{
    CCNode* counts[] = {m_pLabelNum1, m_pLabelNum2, m_pLabelNum3};
    int owned[3];
    for (int i = 0; i < 3; ++i) {
        owned[i] = ownedCount(kItemIds[i]);
        const bool holds = owned[i] >= 1;
        // The count and the price take turns: a held item shows only its count, a missing one only
        // its price and currency.
        showNode(counts[i], holds);
        showNode(currencyIcon(i), !holds);
        showNode(priceLabel(i), !holds);
        if (holds) {
            setLabel(counts[i], std::to_string(owned[i]));
            continue;
        }
        const GoodsPrice price = shopPrice(kItemIds[i]);
        setLabel(priceLabel(i), std::to_string(price.charged()));
        showCurrencyPicture(currencyIcon(i), currencyPicture(price.currency));
    }
    // The first held item wins, so counts of 0, 2 and 1 select index 1. This also means a refresh
    // can move the player's selection.
    for (int i = 0; i < 3; ++i) {
        if (owned[i] >= 1) {
            selectItem(i, true);
            return;
        }
    }
    // With nothing held, the first item is selected with the buying caption.
    selectItem(0, false);
}

// The owned flag only picks the button's caption. onButtonUse searches the stacks itself, so a
// stale flag cannot turn a purchase into a use.
void MAccelerate::selectItem(int index, bool owned)
{
    setLabel(m_pLabelBigButton, getLocalizedString(owned ? "item_hint_070" : "item_hint_071"));
    showNode(m_pSelectedIcon1, index == 0);
    showNode(m_pSelectedIcon2, index == 1);
    showNode(m_pSelectedIcon3, index != 0 && index != 1);
}

void MAccelerate::onDoNothing(CCObject*)
{ }

void MAccelerate::onButtonSelect1(CCObject*)
{
    // The count is taken again on each press, so the caption follows the current player data.
    selectItem(0, ownedCount(kItemIds[0]) > 0);
}

void MAccelerate::onButtonSelect2(CCObject*)
{
    selectItem(1, ownedCount(kItemIds[1]) > 0);
}

void MAccelerate::onButtonSelect3(CCObject*)
{
    selectItem(2, ownedCount(kItemIds[2]) > 0);
}

void MAccelerate::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}

void MAccelerate::onButtonUse(CCObject*)
{
    // A second press while a use request is under way is ignored; otherwise one more item could be
    // spent before the first reply arrives. onUseItemResponse lifts the block on success and on
    // failure.
    if (m_bRequestPending)
        return;
    m_bRequestPending = true;
    playClickSound();
    const std::string iid = kItemIds[selectedIndex()];
    std::string uuid;
    // The first stack found is enough, as the request names one stack and not an amount.
    for (const auto& stack : playerData()["item"].objectOrEmpty()) {
        if (stack.second["iid"].stringOrEmpty() == iid) {
            uuid = stack.first;
            break;
        }
    }
    if (!uuid.empty()) {
        JsonValue building;
        building["building_name"] = m_strBuildingKey;
        const JsonValue name("backpack.use_item");
        const JsonValue stack(uuid);
        NetModule* net = NetModule::create(this, 0);
        // The values travel in the order name, stack, building. The reply handler reads the
        // stack's uuid back as request()[1], so that order has to hold.
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MAccelerate::onUseItemResponse), &name, &stack, &building, nullptr);
        net->send();
        showLoadingOverlay(this, this, 1, false);
        return;
    }
    // Nothing to use: the item is bought instead, at the price shown and in
    // its currency, and a purchase is never guarded.
    m_bRequestPending = false;
    const GoodsPrice price = shopPrice(iid);
    // The comparison is strict: with a price of 50, holding 50 passes and 40 is refused. Without a
    // currency there is no balance to compare, so the check is skipped.
    if (price.currency != GoodsCurrency::None &&
        playerData()["user"][goodsCurrencyMember(price.currency)].wholeOrZero() < price.charged()) {
        // The refusal can only be shown by a HUD parent; under another parent the press ends
        // without a message, but still sends nothing.
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->refreshUserInfo();
            hud->showRefusal(getLocalizedString(shortOfKey(price.currency)));
        }
        return;
    }
    const JsonValue* row = shopRowOf(iid);
    const std::string rowId = row ? (*row)["id"].stringOrEmpty() : std::string();
    NetModule* net = NetModule::create(this, 0);
    if (row)
        net->addRequest(this, NET_REPLY_HANDLER(MAccelerate::onBuyItemResponse), "shop.buy_normal",
            rowId.c_str(), nullptr);
    else
        net->addRequest(this, NET_REPLY_HANDLER(MAccelerate::onBuyItemResponse), "shop.buy_normal", nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, false);
}

void MAccelerate::onUseItemResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The used stack goes whole; "base_data" brings back what is left of it.
        const std::string uuid = step.request()[1].stringOrEmpty();
        JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
        // The stacks are edited in a copy and written back as a whole. This has to come before the
        // merge: erasing afterwards would also remove the remainder the server just returned.
        JsonBox::JsonObject items = playerData()["item"].objectOrEmpty();
        items.erase(uuid);
        player["item"] = JsonValue(items);
        step.mergeBaseData();
        std::printf("%s\n", playerData().toCompactString().c_str());
        if (CCNode* parent = getParent())
            if (CCNode* building = buildingPanelOn(parent))
                CityLinks::get().refreshBuildingTimers(building);
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
        // Last: the panel may close here.
        retain();
        // Reads the merged finishing time and may remove the panel from its parent. The extra
        // reference keeps the object alive for the member write and the news that follow.
        refreshAfterUse();
        m_bRequestPending = false;
        step.takeNews();
        // May destroy the panel, so no member is touched after it.
        release();
        return;
    }
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    if (NUIAlert* alert = step.showError(this, ReplyStep::kDefaultErrorKey, 128, 128))
        alert->setPosition(ccp(0, 0));
    step.takeNews();
    m_bRequestPending = false;
}

void MAccelerate::refreshAfterUse()
{
    // A negative value means time is still left, so the panel stays open for another item; from 0
    // on it closes.
    if (secondsSinceFinish() < 0)
        refreshItems();
    else
        removeFromParentAndCleanup(true);
}

// Buying does not use the item. The panel stays open with the counts redrawn, and another press is
// needed to spend what was bought.
void MAccelerate::onBuyItemResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->refreshUserInfo();
            removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
            const std::string rowId = step.request()[1].stringOrEmpty();
            std::string iid;
            for (const JsonValue& row : shopRows().arrayOrEmpty()) {
                // A string under "ID" is preferred, and "id" serves when there is none.
                const std::string id =
                    row["ID"].holdsString() ? row["ID"].stringOrEmpty() : row["id"].stringOrEmpty();
                // The request carries no row id when no row sold the item. Without the empty
                // check, a row lacking an id would match it.
                if (!rowId.empty() && id == rowId) {
                    iid = row["uuid"].stringOrEmpty();
                    break;
                }
            }
            hud->showMessage(itemrecords::localized(itemrecords::itemRow(iid), "name") +
                getLocalizedString("item_hint_100"));
        } else {
            removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
        }
        // Runs after the merge, so a newly bought item changes from price to count here.
        refreshItems();
    } else {
        if (NUIAlert* alert = step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1))
            alert->setPosition(ccp(0, 0));
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    }
    step.takeNews();
}
