// The samurai page's purchase replies (one draw and five), the collection
// book they may open, and the cards' reveal.
#include "game/shop/store/CMStoreSamuri.h"

#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/actions/CCNodeFade.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"
#include "game/ui/text/NUITextBox.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr int kTutorialDone = 10;  // progress above it: the forced tutorial is over
// Lowest rarity that gets special treatment: a drawn samurai of rarity 5 is noted in the store or
// becomes the book's focus, one of rarity 4 is passed over.
constexpr int kRareForNote = 5;
const char kRefusedPurchase[] = "購買武將失敗，請稍後再試";

}  // namespace

// Files the bought samurai under its own id in the shared player data, then merges base_data, and
// returns the "sid" that finds its row in the samurai table. An empty id skips the filing, so no
// entry with an empty key appears, but base_data is merged all the same.
std::string CMStoreSamuri::mergeSamurai(const JsonValue& response)
{
    const std::string key = response["data"]["id"].stringOrEmpty();
    JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
    if (!key.empty())
        player["samuri"][key] = response["data"]["data"];
    DatModule::mergeJson(player, response["base_data"]);
    return response["data"]["data"]["sid"].stringOrEmpty();
}

void CMStoreSamuri::refreshHud()
{
    if (NUIHud* hud = nearestHud(this))
        hud->refreshUserInfo();
}

// Handles the reply to a single draw. On success the loading overlay stays up while the card
// effect runs and comes down in onCardEffectDone, or in playEffect when no effect starts; on a
// refusal no effect follows, so it is removed here.
void CMStoreSamuri::onBuyOneResponse(NetModule*, JsonValue& reply)
{
    CMStore* store = getStore();
    // A refused purchase leaves the player's data, the news included, as it was.
    const ReplyStep step(reply, ReplyStep::OnRefusal::kNoTail);
    const JsonValue& response = step.response();
    if (!step.succeeded()) {
        // The error code is looked for in data first; a zero there falls back to err.
        int code = integerOf(response["data"]);
        if (code == 0)
            code = response["err"].intOrZero();
        alertOnHubParent(NetModule::getErrorTextOfCode(code, kRefusedPurchase));
        removeLoadingOverlay(hub());
        step.takeNews();
        return;
    }

    // Has to run before the lookups below: the samurai's own values are read back from the player
    // data by the id that mergeSamurai has just filed.
    const std::string baseId = mergeSamurai(response);
    const JsonValue& row = samuraiRow(baseId);
    const JsonValue& samurai = playerData()["samuri"][response["data"]["id"].stringOrEmpty()];
    SndModule::sharedSndModule()->playEffect("kaqia");
    const std::string nameKey = "Name" + DatModule::sharedDatModule()->getLanguageSuffix();
    // Starts from an empty value so that nothing of an earlier card remains. The name is stored
    // under the language's own key, which showCard builds in the same way to read it.
    m_cardInfo = JsonValue();
    m_cardInfo[nameKey] = row[nameKey].stringOrEmpty();
    m_cardInfo["rare"] = row["Rare"].stringOrEmpty();
    m_cardInfo["lead"] = decimal(samurai["led"]);
    m_cardInfo["power"] = decimal(samurai["pow"]);
    m_cardInfo["intel"] = decimal(samurai["int"]);
    m_cardInfo["image"] = row["Samurai_Ani"].stringOrEmpty();
    if (hub()) {
        const CCSize size = hub()->getContentSize();
        playCardEffect("fx_get_card", ccp(size.width / 2, size.height / 2), m_cardInfo);
    }
    showVoucherCount(m_nSelectedSlot, voucherCount(m_nSelectedSlot));

    // A progress of exactly 10 still counts as the tutorial, so the book and the rare note wait
    // until 11.
    if (tutorialProgress() > kTutorialDone) {
        m_newCollected = response["base_data"]["samurai_collect"];
        bool bookOpens = false;
        for (const auto& member : m_newCollected.objectOrEmpty()) {
            if (member.second["is_show"].intOrZero() == 1) {
                // showCollectionBook looks for its focus in m_newCards, so the single draw puts
                // its samurai in entry 0, where that search begins. One shown member is enough to
                // open the book, hence the break.
                m_newCards[std::size_t(0)]["sid"] = baseId;
                scheduleTimerOnce(CC_TIMER_HANDLER(CMStoreSamuri::showCollectionBook), kBookDelay);
                // The book is the purchase's last result: nothing is
                // bought or chosen before it opens.
                holdWindowFor(this, kBookDelay);
                bookOpens = true;
                break;
            }
        }
        // The rare note is the alternative to the book: when the book opens, a samurai of rarity 5
        // or more is given to it as its focus instead.
        if (!bookOpens && rarityOf(baseId) >= kRareForNote && store)
            store->noteRareSamurai(baseId);
    }
    if (store && store->m_bTutorialBuyOne)
        store->showSamuraiInfoForTutorial(baseId);
    if (store && store->m_bTutorialRunning)
        store->showSamuraiInfoForShadow(baseId);
    refreshHud();
    step.takeNews();
}

// Handles one of the five replies that make up a draw. Each success fills one entry of m_newCards,
// and the fifth reply starts the reveal of them all, so up to then nothing is shown but the alerts
// of refused purchases.
void CMStoreSamuri::onBuyFiveResponse(NetModule*, JsonValue& reply)
{
    CMStore* store = getStore();
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    // Every reply counts towards its draw, a refused one too, so that the
    // draw ends with its fifth and the next starts afresh.
    if (m_nReplyCount == 0)
        m_newCards = JsonValue();
    ++m_nReplyCount;
    // Entries fill from the back: the first reply gives 5 - 1 = 4, the fifth 5 - 5 = 0. The count
    // must already be raised here, or the first reply would land at 5, outside the draw.
    const std::size_t entry = static_cast<std::size_t>(kFive - m_nReplyCount);
    // A refused purchase leaves its entry without a "sid", which is how revealFiveDraw and
    // showFiveCards know to pass over it. If it is the fifth reply, it still has to start the
    // reveal of the others.
    if (!step.succeeded()) {
        alertOnHubParent(step.errorText("item_hint_099"));
        refreshHud();
        if (m_nReplyCount == kFive)
            revealFiveDraw();
        step.takeNews();
        return;
    }
    const std::string baseId = mergeSamurai(response);
    const JsonValue& row = samuraiRow(baseId);
    const JsonValue& samurai = playerData()["samuri"][response["data"]["id"].stringOrEmpty()];
    // Unlike the single card, this one keeps its name under the fixed key "name", which
    // showFiveCards hands to fillSamuraiCard.
    JsonValue card;
    card["sid"] = baseId;
    card["name"] = row["Name" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
    card["rare"] = row["Rare"].stringOrEmpty();
    card["lead"] = decimal(samurai["led"]);
    card["power"] = decimal(samurai["pow"]);
    card["intel"] = decimal(samurai["int"]);
    card["image"] = row["Samurai_Ani"].stringOrEmpty();
    m_newCards[entry] = card;

    // Gathers the members marked is_show from reply after reply, so that the book can present the
    // whole draw at once. An empty result later means that no book opens.
    if (tutorialProgress() > kTutorialDone) {
        for (const auto& member : response["base_data"]["samurai_collect"].objectOrEmpty())
            if (member.second["is_show"].intOrZero() == 1)
                m_newCollected[member.first] = member.second;
    }

    if (m_nReplyCount == kFive) {
        revealFiveDraw();
        // Only the first voucher link counts here: what the server used of it.
        const std::string link = slotAt(m_nSelectedSlot)["itemlink"].stringOrEmpty();
        // The player's items are not looked up by link but searched for a matching iid; if none is
        // left in the data, the count shown is 0.
        int left = 0;
        for (const auto& item : playerData()["item"].objectOrEmpty()) {
            if (item.second["iid"].stringOrEmpty() == link) {
                left = item.second["num"].intOrZero();
                break;
            }
        }
        showVoucherCount(m_nSelectedSlot, left);
        // Without a book, one rare samurai at most is noted. The search runs from entry 0, the
        // last reply's samurai, and stops at the first of rarity 5 or more.
        if (tutorialProgress() <= kTutorialDone || m_newCollected.objectOrEmpty().empty()) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(kFive); ++i) {
                const std::string sid = m_newCards[i]["sid"].stringOrEmpty();
                if (rarityOf(sid) >= kRareForNote) {
                    if (store)
                        store->noteRareSamurai(sid);
                    break;
                }
            }
        } else {
            scheduleTimerOnce(CC_TIMER_HANDLER(CMStoreSamuri::showCollectionBook), kBookDelay);
            holdWindowFor(this, kBookDelay);
        }
    }
    refreshHud();
    step.takeNews();
}

// Ends a five draw. The counter goes back to 0 before anything else, so the next reply begins a
// new draw even when this one has nothing to reveal.
void CMStoreSamuri::revealFiveDraw()
{
    m_nReplyCount = 0;
    bool drawn = false;
    // One entry with a "sid" is enough for the effect; after five refusals there is none, and the
    // overlay comes down without it.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFive); ++i)
        drawn = drawn || !static_cast<const JsonValue&>(m_newCards)[i]["sid"].stringOrEmpty().empty();
    CCNode* host = hub();
    if (!drawn || !host) {
        // Nothing to reveal: the store is free again at once.
        removeLoadingOverlay(host);
        return;
    }
    SndModule::sharedSndModule()->playEffect("kaqia");
    const CCSize size = host->getContentSize();
    playFiveCardEffect("fx_get_card", ccp(size.width / 2, size.height / 2), m_newCards);
}

// Runs from the timer set by either purchase reply, kBookDelay after it, and replaces the store
// with the collection book.
void CMStoreSamuri::showCollectionBook(float)
{
    CMStore* store = getStore();
    std::string focus;
    // Picks the first samurai of rarity 5 or more as the one the book turns to; with none in the
    // draw the focus stays an empty string.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFive); ++i) {
        const std::string sid = static_cast<const JsonValue&>(m_newCards)[i]["sid"].stringOrEmpty();
        if (rarityOf(sid) >= kRareForNote) {
            focus = sid;
            break;
        }
    }
    // The book is added to the hub's parent rather than to the hub, so it does not go away with
    // the store that closes beneath it.
    CCNode* parent = hub() ? hub()->getParent() : nullptr;
    registerPanelLoader(library(), "CMIllustration");
    CCNode* book = parent ? loadCCBPanel("menu_illustration.ccbi", this, library(), nullptr) : nullptr;
    if (book) {
        centerPanel(book);
        SamuraiLinks::get().setIllustrationFilter(book, m_newCollected);
        SamuraiLinks::get().setIllustrationFocus(book, focus);
        // The store closes under the book, which opens a new one when it
        // closes: that one shows the draw chosen here again.
        if (m_nSelectedSlot >= 0)
            SamuraiLinks::get().setIllustrationStoreDraw(book, integerOf(slotAt(m_nSelectedSlot)["id"]));
        parent->addChild(book, 1, 1);
    }
    // Closing comes last, once the book has been given the collection, the focus and the chosen
    // draw from this page. It also happens when the book could not be loaded.
    if (store)
        store->onButtonCloseView();
}

// --- The reveal ---

void CMStoreSamuri::playCardEffect(const std::string& name, const CCPoint& position, const JsonValue& card)
{
    // The display method goes in twice: onShowCard for the effect to call when the card is due,
    // and showCard itself for playEffect to call directly if no effect starts.
    playEffect(name, position, "run1", "run2", 0.8f, CC_CALLFUNCN_HANDLER(CMStoreSamuri::onShowCard),
        &CMStoreSamuri::showCard, card);
}

void CMStoreSamuri::playFiveCardEffect(
    const std::string& name, const CCPoint& position, const JsonValue& cards)
{
    playEffect(name, position, "run3", "run4", 3.0f, CC_CALLFUNCN_HANDLER(CMStoreSamuri::onShowFiveCards),
        &CMStoreSamuri::showFiveCards, cards);
}

// Starts the effect and keeps its cards until it asks for them. A tag of -1 means that no effect
// started, so no callback would come to show the cards or lift the overlay, and both are done on
// the spot.
void CMStoreSamuri::playEffect(const std::string& name, const CCPoint& position, const char* first,
    const char* second, float hold, CCCallFuncNHandler shown, RevealShow show, const JsonValue& cards)
{
    CCNode* host = hub();
    const int tag = m_effects.playReveal(host, name, position, first, second, hold, this, shown,
        CC_CALLFUNCN_HANDLER(CMStoreSamuri::onCardEffectDone));
    if (tag == -1) {
        // Without its effect the purchase still shows what it bought and
        // frees the store at once.
        (this->*show)(cards);
        removeLoadingOverlay(host);
        return;
    }
    // The callbacks receive nothing but the effect's node, so its tag is the key under which they
    // find their cards again.
    m_reveals[tag] = cards;
}

void CMStoreSamuri::onShowCard(CCNode* effect)
{
    if (effect)
        showCard(m_reveals[effect->getTag()]);
}

void CMStoreSamuri::onShowFiveCards(CCNode* effect)
{
    if (effect)
        showFiveCards(m_reveals[effect->getTag()]);
}

// Cleans up after an effect. The cards are dropped and the effect removed by the node's tag, and
// then the overlay is lifted, which ends the purchase for the player.
void CMStoreSamuri::onCardEffectDone(CCNode* node)
{
    if (!node)
        return;
    m_reveals.erase(node->getTag());
    m_effects.removeEffect(hub(), node->getTag());
    removeLoadingOverlay(hub());
}

// Last step of a card's action sequence: takes the faded card out of the hub.
void CMStoreSamuri::removeNode(CCNode* node)
{
    if (node)
        node->removeFromParentAndCleanup(true);
}

void CMStoreSamuri::showCard(const JsonValue& info)
{
    CCNode* host = hub();
    CCNode* card = host ? loadCCBPanel("samuri_card.ccbi", this, library(), nullptr) : nullptr;
    if (!card)
        return;
    centerPanel(card);
    const CCSize size = host->getContentSize();
    card->setPosition(ccp(size.width / 2, size.height / 2));
    openDialog(host, card, kCardTag, kCardTag);
    const std::string nameKey = "Name" + DatModule::sharedDatModule()->getLanguageSuffix();
    CCConsoleLog("name:::%s", nameKey.c_str());
    fillSamuraiCard(card, info, nameKey);
    // The card is up for 0.3 + 0.7 + 0.5 = 1.5 seconds and then removes itself through removeNode,
    // so nobody else has to keep track of it.
    card->runAction(CCSequence::create(
        CCSequence::create(CCNodeFadeIn::create(0.3f), CCDelayTime::create(0.7f), CCNodeFadeOut::create(0.5f),
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CMStoreSamuri::removeNode)), nullptr),
        nullptr));
}

// Lays out up to five small cards at fixed places, by entry number. A refused purchase or a card
// that fails to load leaves its place free; the others do not move up.
void CMStoreSamuri::showFiveCards(const JsonValue& cards)
{
    CCNode* host = hub();
    if (!host)
        return;
    const CCSize size = host->getContentSize();
    // Places are fractions of the hub's size: on a hub of 640 by 960, entry 0 sits at (160, 240),
    // and entry 4, the first reply's card, at the centre (320, 480).
    const CCPoint places[kFive] = {ccp(0.25f * size.width, 0.25f * size.height),
        ccp(0.75f * size.width, 0.75f * size.height), ccp(0.25f * size.width, 0.75f * size.height),
        ccp(0.75f * size.width, 0.25f * size.height), ccp(0.5f * size.width, 0.5f * size.height)};
    for (int i = 0; i < kFive; ++i) {
        const JsonValue& drawn = cards[static_cast<std::size_t>(i)];
        if (drawn["sid"].stringOrEmpty().empty())
            continue;
        CCNode* card = loadCCBPanel("samuri_card.ccbi", this, library(), nullptr);
        if (!card)
            continue;
        card->setPosition(places[i]);
        card->setScale(0.8f);
        openDialog(host, card, kCardTag, kCardTag);
        fillSamuraiCard(card, drawn, "name");
        // These cards stay for 0.3 + 2.7 + 0.5 = 3.5 seconds, each with its own sequence and its
        // own removal.
        card->runAction(CCSequence::create(CCNodeFadeIn::create(0.3f), CCDelayTime::create(2.7f),
            CCNodeFadeOut::create(0.5f),
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CMStoreSamuri::removeNode)), nullptr));
    }
}
