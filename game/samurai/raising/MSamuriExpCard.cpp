/*
 * Turns the bag's experience cards into a scrolling list and sends the picked ones to be used on
 * one samurai. Everything starts at setSamurai, which stores the samurai's key, draws it and
 * builds the list; a tap in the list then adds a tile to the strip or takes it out. The tiles in
 * the strip are the sole record of what is chosen, and the preview, the empty note and the confirm
 * button read it afresh through chosenKeys. A successful reply plays its effects first and
 * rebuilds the list and preview afterwards.
 */
#include "game/samurai/raising/MSamuriExpCard.h"

#include <cstdlib>
#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// The row layout tags its cells 0 to 2, so the slot number in a group is also the tag of its cell.
constexpr int kCardsPerRow = 3;
// Item types are compared as text, so this is a string and not a number.
const char kCardType[] = "7";

// The row of the item table a card of the bag stands for.
const JsonValue& cardRow(const JsonValue& item)
{
    return rowOf(itemRows(), item["iid"].stringOrEmpty());
}

const JsonValue& bagItem(const std::string& key)
{
    return player()["item"][key];
}

// The null test comes first, so an entry without content is turned down before its item row is
// looked up.
bool isExperienceCard(const JsonValue& item)
{
    return !item.holdsNull() && cardRow(item)["type"].stringOrEmpty() == kCardType;
}

// Collects keys in the order the bag's object yields them; that order decides which cards share a
// row and what the use-all button sends.
std::vector<std::string> experienceCardKeys()
{
    std::vector<std::string> keys;
    for (const auto& entry : player()["item"].objectOrEmpty())
        if (isExperienceCard(entry.second))
            keys.push_back(entry.first);
    return keys;
}

// Falls back to the placeholder picture when the card's own image gives no frame. The result can
// still be null if the placeholder gives none either, which is why dressCard tests it.
CCSpriteFrame* cardIconFrame(const JsonValue& row)
{
    CCSpriteFrame* frame = frameOfFile(getDownloadPath("item/" + row["image"]["imageicon"].stringOrEmpty()));
    return frame ? frame : frameOfFile("missing-texture.png");
}

// Rarities 9 and 99 have a frame picture per language, the others share one. Rarity "5" gives
// "ui_info_r5.png", while "9" gives "ui_info_r9", then the language suffix, then ".png".
std::string cardFrameName(const JsonValue& row)
{
    const std::string rare = row["equip"]["rare"].stringOrEmpty();
    const bool localizedFrame = rare == "9" || rare == "99";
    return "ui_info_r" + rare + (localizedFrame ? languageSuffix() : std::string()) + ".png";
}

// Dresses a card button and its frame for the card `key` of the bag.
void dressCard(CCNode* button, CCNode* frame, const std::string& key, CCObject* target, CCMenuHandler handler)
{
    const JsonValue& row = cardRow(bagItem(key));
    if (CCMenuItemSprite* item = dynamic_cast<CCMenuItemSprite*>(button)) {
        if (CCSpriteFrame* icon = cardIconFrame(row))
            item->setNormalImage(CCSprite::createWithSpriteFrame(icon));
        // The key rides on the button itself: the tap handlers, chosenKeys and unchooseCard all
        // read it back from there, so a card button without it could not be matched to its card.
        item->setUserObject(CCString::create(key));
        item->setHandler(target, handler);
    }
    if (frame) {
        setFrame(frame, frameNamed(cardFrameName(row)));
        frame->setVisible(true);
    }
}

}  // namespace

MSamuriExpCard::MSamuriExpCard() = default;

// Just the two use buttons are bound here; the lists, labels and close button stand in the
// bindings of SamuraiFeedPanel, named as the base.
PANEL_BINDINGS(MSamuriExpCard, SamuraiFeedPanel,
    PANEL_MENU(MSamuriExpCard, "onButtonConfirm", onButtonConfirm),
    PANEL_MENU(MSamuriExpCard, "onOneButton", onOneButton))

MSamuriExpCard* MSamuriExpCard::create()
{
    return createPanelWithLayerInit<MSamuriExpCard>();
}

void MSamuriExpCard::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void MSamuriExpCard::onSceneExit()
{
    CCLayer::onSceneExit();
    // The list comes back only when the panel alone is leaving; when its
    // whole screen goes (the parent has already stopped running) there is
    // nothing to come back to.
    CCNode* parent = getParent();
    if (!parent || !parent->isRunning())
        return;
    registerPanelLoader(library(), "MVassalList");
    CCNode* list = loadCCBPanel("menu_vassal_list.ccbi", parent, library(), nullptr);
    if (!list)
        return;
    // The mode is set before addChild, because adding to a running parent makes the list enter the
    // scene at once.
    list->setUserObject(CCString::create("expcard"));
    centerPanel(list);
    parent->addChild(list, 1000, 1000);
}

// The key must be stored before updatePreview, which reads it, and the layout must already be
// loaded, since the labels and lists filled here come from it.
void MSamuriExpCard::setSamurai(const std::string& key)
{
    m_samuriKey = key;
    showSamurai(key);
    buildCardList();
    updatePreview();
}

void MSamuriExpCard::buildCardList()
{
    if (!m_pVListSamuri)
        return;
    m_pVListSamuri->removeAllItems();
    const std::vector<std::string> keys = experienceCardKeys();
    showListEmptyNote(m_pVListSamuri, keys.empty(), "expcard_list_empty");
    // The row layout is read once up front only for its size; each row's
    // content is built when it first scrolls into view.
    CCNode* sample = loadCCBPanel("menu_merge_samuri_item.ccbi", m_pHListSamuri, library(), nullptr);
    if (!sample)
        return;
    const CCSize rowSize = sample->getContentSize();
    // The sample never joins the scene, so its actions and timers are stopped by hand.
    sample->cleanup();
    // Seven keys give three placeholders, starting at keys 0, 3 and 6, and the last one holds a
    // single key.
    for (size_t first = 0; first < keys.size(); first += kCardsPerRow) {
        HGListNode* placeholder = HGListNode::create();
        placeholder->setContentSize(rowSize);
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(MSamuriExpCard::buildCardRow));
        // The keys travel as a list, so a key of any length finds its card.
        CCArray* group = CCArray::create();
        for (size_t i = first; i < keys.size() && i < first + kCardsPerRow; ++i)
            group->addObject(CCString::create(keys[i]));
        placeholder->setUserObject(group);
        m_pVListSamuri->addItem(placeholder);
    }
}

// Called with the placeholder when it is first shown. The row goes in under tag 0, where
// unchooseCard looks for it; a placeholder not yet shown has no such child.
void MSamuriExpCard::buildCardRow(CCNode* placeholder)
{
    if (!placeholder)
        return;
    CCNode* row = loadCCBPanel("menu_merge_samuri_item.ccbi", m_pHListSamuri, library(), nullptr);
    if (!row)
        return;
    placeholder->addChild(row, 0, 0);
    CCArray* group = dynamic_cast<CCArray*>(placeholder->getUserObject());
    for (int slot = 0; slot < kCardsPerRow; ++slot) {
        CCNode* cell = row->getChildByTag(slot);
        if (!cell)
            continue;
        CCString* key = group && static_cast<unsigned int>(slot) < group->count()
            ? dynamic_cast<CCString*>(group->objectAtIndex(slot))
            : nullptr;
        // A last group that is not full leaves its remaining cells without a key: with one card in
        // it, slots 1 and 2 are hidden.
        if (!key || key->length() == 0) {
            cell->setVisible(false);
            continue;
        }
        dressCard(childPath(cell, 4, 5), cell->getChildByTag(26), key->getCString(), this,
            CC_MENU_HANDLER(MSamuriExpCard::onCardTapped));
        const JsonValue& item = bagItem(key->getCString());
        setLabel(cell->getChildByTag(6), std::to_string(item["num"].intOrZero()));
        // Under the count, the card's name from the item table, as the bag
        // names its items, and the experience one card gives.
        setLabel(cell->getChildByTag(7),
            fillTextTemplate(getLocalizedString("ui_expcard_gives"),
                {itemName(item["iid"].stringOrEmpty()), cardRow(item)["exchange"].stringOrEmpty()}));
    }
}

// Works as a toggle, with the cell's mark telling whether the card is in the strip. The mark is
// found by climbing from the button to its menu and then to the cell, so it depends on that
// nesting in the row layout.
void MSamuriExpCard::onCardTapped(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    const std::string key = userText(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* slot = menu ? menu->getParent() : nullptr;
    CCNode* mark = slot ? slot->getChildByTag(2) : nullptr;
    if (!mark || !m_pHListSamuri)
        return;
    if (mark->isVisible()) {
        unchooseCard(key);
        return;
    }
    // The tile is loaded before anything changes, so a failed load leaves strip and mark as they
    // were.
    CCNode* tile = loadCCBPanel("menu_merge_role_item.ccbi", this, library(), nullptr);
    if (!tile)
        return;
    // A copy is needed because getChildren gives the container's live array, which removeAllItems
    // empties; the copy also retains the tiles meanwhile. The new tile is added first and the old
    // ones after it, which puts the newest in front.
    CCArray* kept = CCArray::createWithArray(m_pHListSamuri->getContainer()->getChildren());
    m_pHListSamuri->removeAllItems();
    mark->setVisible(true);
    setLabel(tile->getChildByTag(3), "Lv." + std::to_string(bagItem(key)["lv"].intOrZero()));
    dressCard(childPath(tile, 1, 2), tile->getChildByTag(26), key, this,
        CC_MENU_HANDLER(MSamuriExpCard::onChosenCardTapped));
    m_pHListSamuri->addItem(tile);
    for (unsigned int i = 0; kept && i < kept->count(); ++i)
        m_pHListSamuri->addItem(static_cast<CCNode*>(kept->objectAtIndex(i)));
    updatePreview();
}

void MSamuriExpCard::onChosenCardTapped(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    if (button && button->getUserObject())
        unchooseCard(userText(sender));
}

// Reads the keys off the tiles' buttons, at tags 1 then 2 in the tile layout. A missing or empty
// strip gives an empty result.
std::vector<std::string> MSamuriExpCard::chosenKeys() const
{
    std::vector<std::string> keys;
    CCArray* tiles = m_pHListSamuri ? m_pHListSamuri->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; tiles && i < tiles->count(); ++i)
        keys.push_back(userText(childPath(static_cast<CCNode*>(tiles->objectAtIndex(i)), 1, 2)));
    return keys;
}

// Serves both a second tap in the list and a tap in the strip. It rebuilds the strip without the
// tile, then clears the mark in the list so the card can be chosen again.
void MSamuriExpCard::unchooseCard(const std::string& key)
{
    if (!m_pHListSamuri)
        return;
    CCNode* container = m_pHListSamuri->getContainer();
    CCArray* kept = CCArray::create();
    CCArray* tiles = container->getChildren();
    for (unsigned int i = 0; tiles && i < tiles->count(); ++i) {
        CCNode* tile = static_cast<CCNode*>(tiles->objectAtIndex(i));
        if (userText(childPath(tile, 1, 2)) != key)
            kept->addObject(tile);
    }
    // Remembered across the rebuild so the slide to the origin below starts from where the player
    // had scrolled the strip.
    const CCPoint position = container->getPosition();
    m_pHListSamuri->removeAllItems();
    for (unsigned int i = 0; i < kept->count(); ++i)
        m_pHListSamuri->addItem(static_cast<CCNode*>(kept->objectAtIndex(i)));
    container->setPosition(position);

    CCArray* rows = m_pVListSamuri ? m_pVListSamuri->getContainer()->getChildren() : nullptr;
    bool found = false;
    for (unsigned int r = 0; rows && r < rows->count() && !found; ++r) {
        // Null for a row that has not been built yet; such a row is passed over.
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
        for (int slot = 0; row && slot < kCardsPerRow && !found; ++slot) {
            CCNode* cell = row->getChildByTag(slot);
            if (!cell || userText(childPath(cell, 4, 5)) != key)
                continue;
            if (CCNode* mark = cell->getChildByTag(2))
                mark->setVisible(false);
            found = true;
        }
    }
    updatePreview();
    container->runAction(
        CCSequence::createWithTwoActions(CCMoveTo::create(0.33f, ccp(0, 0)), CCDelayTime::create(0)));
}

void MSamuriExpCard::updatePreview()
{
    // The use button sends nothing without a chosen card: the empty strip
    // says where the cards come from (the card list says when there is
    // none).
    showListEmptyNote(
        m_pHListSamuri, chosenKeys().empty() && !experienceCardKeys().empty(), "expcard_strip_empty");
    // The experience is stored as text, and text that is no number counts as 0. Two cards with
    // "100" and "250" preview a gain of 350; an empty strip previews 0.
    int sum = 0;
    for (const std::string& key : chosenKeys())
        sum += std::atoi(cardRow(bagItem(key))["exchange"].stringOrEmpty().c_str());
    showPreview(m_samuriKey, sum);
}

void MSamuriExpCard::onButtonConfirm(CCObject*)
{
    std::vector<std::string> keys = chosenKeys();
    if (!keys.empty())
        sendCards(keys, false);
}

// Ignores the strip and takes every experience card from the bag as it stands now.
void MSamuriExpCard::onOneButton(CCObject*)
{
    std::vector<std::string> keys = experienceCardKeys();
    if (!keys.empty())
        sendCards(keys, true);
}

// Both buttons send the same request and differ just in the reply handler, which is how the reply
// later knows whether all cards were used. The nullptr ends the list of values.
void MSamuriExpCard::sendCards(const std::vector<std::string>& keys, bool all)
{
    const JsonValue cards = numberedKeys(keys);
    const JsonValue name("backpack.use_expcard");
    const JsonValue samurai(m_samuriKey);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this,
        all ? NET_REPLY_HANDLER(MSamuriExpCard::onUseAllCardsResponse)
            : NET_REPLY_HANDLER(MSamuriExpCard::onUseCardsResponse),
        &name, &cards, &samurai, nullptr);
    sendUseUp(this, net, m_bKeepLoading);
}

void MSamuriExpCard::onUseCardsResponse(NetModule*, JsonValue& reply)
{
    onCardsResponse(reply, false);
}

void MSamuriExpCard::onUseAllCardsResponse(NetModule*, JsonValue& reply)
{
    onCardsResponse(reply, true);
}

// The strip is left filled here because the effects are given it to play on; refreshing waits
// until they are over. finishUseUp runs for a failed reply too.
void MSamuriExpCard::onCardsResponse(JsonValue& reply, bool all)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        playUseUpEffects(m_pEffectsView, m_pHListSamuri, all, {"fx1", "fx2"});
        if (m_pSpriteRareBg)
            playCardEffect(m_pEffectsView, m_pSpriteRareBg->getPosition(), "run");
        afterCardEffects(this, CC_CALLFUNC_HANDLER(MSamuriExpCard::refreshAfterMerge));
    }
    finishUseUp(this, step, m_bKeepLoading, -1);
}

// The rows are built anew because used cards may have left the bag, and the preview comes last
// since it depends on the strip's content.
void MSamuriExpCard::refreshAfterMerge()
{
    clearAfterUseUp(this, m_bKeepLoading, m_pHListSamuri);
    buildCardList();
    updatePreview();
}
