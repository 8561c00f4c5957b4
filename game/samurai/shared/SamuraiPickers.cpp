// The samurai pickers' helpers: the player's samurai in the orders the
// lists take, the strip of picked samurai and the candidates' cells, and the
// card effects and the use-up request of a picker.
#include "game/samurai/shared/SamuraiPanels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiDetailHandOver.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/ProgressBar.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using JsonBox::JsonValue;

namespace samuraipanels {

namespace {

// The loading overlay of the pickers.
constexpr int kPickerOverlayTag = 128;

}  // namespace

// The reads chain without a test at any step: an unknown `uuid` gives a null value, and a member
// read from that is null again. That is why the callers here can index the result straight away.
const JsonValue& samuraiOf(const std::string& uuid)
{
    return player()["samuri"][uuid];
}

// Goes from the samurai's record to its "sid" and looks that up in the base table. For an unknown
// samurai the id is "".
const JsonValue& kindRowOf(const std::string& uuid)
{
    return rowOf(samuraiRows(), samuraiOf(uuid)["sid"].stringOrEmpty());
}

// "Rare" is kept as text. An empty one converts to 0, so an unknown samurai counts as below every
// positive rarity, including the limit in oneButtonChoice.
int rarityOf(const std::string& uuid)
{
    return std::atoi(kindRowOf(uuid)["Rare"].stringOrEmpty().c_str());
}

// The comparison must stay strict: std::sort requires that equal samurai compare false both ways,
// and `>=` would break that.
bool higherLevelFirst(const std::string& a, const std::string& b)
{
    return samuraiOf(a)["lv"].intOrZero() > samuraiOf(b)["lv"].intOrZero();
}

bool rarerFirst(const std::string& a, const std::string& b)
{
    return rarityOf(a) > rarityOf(b);
}

std::vector<std::string> playerSamuraiKeys(bool (*compare)(const std::string&, const std::string&))
{
    std::vector<std::string> keys;
    for (const auto& member : player()["samuri"].objectOrEmpty())
        keys.push_back(member.first);
    // std::sort is not stable, so samurai that compare equal may leave the order they were held
    // in. Without a comparison the held order stays untouched.
    if (compare)
        std::sort(keys.begin(), keys.end(), compare);
    return keys;
}

std::vector<std::string> samuraiKeysInOrder(int order)
{
    return playerSamuraiKeys(order == 0 ? higherLevelFirst : order == 1 ? rarerFirst : nullptr);
}

// Both casts accept null, so a null object, an object that is no node and a user object that is no
// string all read as "".
std::string userText(CCObject* object)
{
    CCNode* node = dynamic_cast<CCNode*>(object);
    CCString* text = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}

bool isFreeSamurai(const std::string& uuid)
{
    // The null test matters: an unknown samurai has an empty "duty" too, and would otherwise pass
    // that check as free.
    const JsonValue& samurai = samuraiOf(uuid);
    return !samurai.holdsNull() && !isInFormation(uuid) && samurai["duty"].stringOrEmpty().empty() &&
        !isInVassalPositions(uuid);
}

CCMenuItem* stripButton(CCNode* item)
{
    CCNode* menu = item ? item->getChildByTag(1) : nullptr;
    return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(2) : nullptr);
}

CCMenuItem* cellButton(CCNode* cell)
{
    CCNode* menu = cell ? cell->getChildByTag(4) : nullptr;
    return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(5) : nullptr);
}

// Searches the rows as buildCandidateCells leaves them: content at tag 0, cells at tags 0 to 2,
// the samurai's key as the button's user text. A placeholder not yet built has no content and is
// passed over. `uuid` must not be empty, since a button without a key reads as "" and would match.
CCMenuItem* candidateButton(HGVList* rows, const std::string& uuid)
{
    CCArray* built = rows ? rows->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; built && r < built->count(); ++r) {
        CCNode* content = static_cast<CCNode*>(built->objectAtIndex(r))->getChildByTag(0);
        for (int k = 0; content && k < 3; ++k) {
            CCMenuItem* button = cellButton(content->getChildByTag(k));
            if (button && userText(button) == uuid)
                return button;
        }
    }
    return nullptr;
}

void setCardPicture(CCNode* button, const std::string& uuid)
{
    CCMenuItemSprite* item = dynamic_cast<CCMenuItemSprite*>(button);
    CCSpriteFrame* frame = frameOfFile(smallPicturePath(samuraiOf(uuid)["sid"].stringOrEmpty()));
    // A kind without a picture file falls back to the placeholder image. If that does not load
    // either, the button keeps the picture it has.
    if (!frame)
        frame = frameOfFile("missing-texture.png");
    if (item && frame)
        item->setNormalImage(CCSprite::createWithSpriteFrame(frame));
}

namespace {

// Looks the frame up by name in the sprite-frame cache, so the sheet with the rarity frames has to
// be loaded first. The node is shown even when no frame was found, with the picture the layout
// gave it.
void showSmallRarity(CCNode* frame, const std::string& uuid)
{
    setFrame(frame, frameNamed(smallRarityFrame(kindRowOf(uuid)["Rare"].stringOrEmpty())));
    if (frame)
        frame->setVisible(true);
}

}  // namespace

// Each row carries its keys as its user object until the list asks for its content;
// buildCandidateCells reads them back from there. The old rows are gone even when this answers
// false.
bool fillCandidateRows(HGVList* rows, CCNode* owner, const std::vector<std::string>& uuids, CCObject* target,
    CCCallFuncNHandler build)
{
    if (!rows)
        return false;
    rows->removeAllItems();
    CCNode* sample = loadCCBPanel(
        "menu_merge_samuri_item.ccbi", owner, extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!sample)
        return false;
    const CCSize size = sample->getContentSize();
    // The sample is measured and never added to a parent, so its actions and scheduled calls are
    // stopped by hand here.
    sample->cleanup();
    // Steps by whole rows, the last one holding what is left: seven samurai give rows of 3, 3 and
    // 1.
    for (size_t i = 0; i < uuids.size(); i += 3) {
        CCArray* keys = CCArray::create();
        for (size_t k = i; k < i + 3 && k < uuids.size(); ++k)
            keys->addObject(CCString::create(uuids[k]));
        HGListNode* row = HGListNode::create();
        row->setContentSize(size);
        row->setShowCallback(target, build);
        row->setUserObject(keys);
        rows->addItem(row);
    }
    return true;
}

CCNode* buildCandidateCells(CCNode* row, CCNode* owner, CCObject* target, CCMenuHandler tapped)
{
    if (!row)
        return nullptr;
    // Clears what an earlier build left, so a second call does not stack contents. The keys
    // survive because they belong to the row itself, not to its children.
    row->removeAllChildrenWithCleanup(true);
    // Must come before the cells are filled, as showSmallRarity finds its frames by name in this
    // cache.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    CCNode* content = loadCCBPanel(
        "menu_merge_samuri_item.ccbi", owner, extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!content)
        return nullptr;
    // Tag 0 is where candidateButton looks for a row's content.
    row->addChild(content, 0, 0);
    CCArray* keys = dynamic_cast<CCArray*>(row->getUserObject());
    for (unsigned int k = 0; k < 3; ++k) {
        CCNode* cell = content->getChildByTag(static_cast<int>(k));
        // A short last row has fewer than three keys; the places past its end get null and are
        // hidden below.
        CCString* key = keys && k < keys->count() ? dynamic_cast<CCString*>(keys->objectAtIndex(k)) : nullptr;
        if (!cell)
            continue;
        if (!key) {
            cell->setVisible(false);
            continue;
        }
        const std::string uuid = key->getCString();
        const JsonValue& samurai = samuraiOf(uuid);
        CCMenuItem* button = cellButton(cell);
        if (button) {
            setCardPicture(button, uuid);
            // This text is the link between a card and its samurai: candidateButton compares it to
            // find the cell again.
            button->setUserObject(CCString::create(uuid));
            button->setHandler(target, tapped);
        }
        if (CCNode* mark = cell->getChildByTag(2))
            mark->setVisible(false);
        // A samurai on a post shows its duty mark and cannot be tapped, so it cannot be picked
        // from here.
        if (!samurai["duty"].stringOrEmpty().empty()) {
            if (CCNode* duty = cell->getChildByTag(3))
                duty->setVisible(true);
            if (button)
                button->setEnabled(false);
        }
        setLabel(cell->getChildByTag(6), "Lv." + std::to_string(samurai["lv"].intOrZero()));
        showSmallRarity(cell->getChildByTag(26), uuid);
    }
    return content;
}

void fillStripItem(CCNode* item, const std::string& uuid, CCObject* target, CCMenuHandler tapped)
{
    if (!item)
        return;
    setLabel(item->getChildByTag(3), "Lv." + std::to_string(samuraiOf(uuid)["lv"].intOrZero()));
    if (CCMenuItem* button = stripButton(item)) {
        setCardPicture(button, uuid);
        // stripKeys and removeFromStrip identify the item by this text.
        button->setUserObject(CCString::create(uuid));
        button->setHandler(target, tapped);
    }
    showSmallRarity(item->getChildByTag(26), uuid);
}

// Rebuilds the strip around the new item: with A and B held, adding C gives C, A, B. The items are
// copied into an array of their own first, because removeAllItems empties the container's
// children, and that array keeps them alive until they are added again.
void addFirstToStrip(HGHList* strip, CCNode* item)
{
    if (!strip || !item)
        return;
    CCArray* kept = CCArray::create();
    if (CCArray* items = strip->getContainer()->getChildren())
        kept->addObjectsFromArray(items);
    strip->removeAllItems();
    strip->addItem(item);
    for (unsigned int i = 0; i < kept->count(); ++i)
        strip->addItem(static_cast<CCNode*>(kept->objectAtIndex(i)));
}

std::vector<std::string> stripKeys(HGHList* strip)
{
    std::vector<std::string> keys;
    CCArray* items = strip ? strip->getContainer()->getChildren() : nullptr;
    // An item without a button or key still adds "", so positions in the answer match positions in
    // the strip.
    for (unsigned int i = 0; items && i < items->count(); ++i)
        keys.push_back(userText(stripButton(static_cast<CCNode*>(items->objectAtIndex(i)))));
    return keys;
}

void removeFromStrip(HGHList* strip, HGVList* rows, const std::string& uuid)
{
    if (!strip)
        return;
    CCNode* container = strip->getContainer();
    CCArray* kept = CCArray::create();
    CCArray* items = container->getChildren();
    for (unsigned int i = 0; items && i < items->count(); ++i) {
        CCNode* item = static_cast<CCNode*>(items->objectAtIndex(i));
        if (userText(stripButton(item)) != uuid)
            kept->addObject(item);
    }
    // Remembered before the rebuild and put back after it, so the glide to the start begins where
    // the player had scrolled to.
    const CCPoint at = container->getPosition();
    strip->removeAllItems();
    for (unsigned int i = 0; i < kept->count(); ++i)
        strip->addItem(static_cast<CCNode*>(kept->objectAtIndex(i)));
    container->setPosition(at);
    // Null when the samurai's row has not been built; then there is no cell to unmark.
    if (CCMenuItem* button = candidateButton(rows, uuid)) {
        button->setEnabled(true);
        // The button sits in a menu inside the cell, hence two parents up.
        CCNode* cell = button->getParent() ? button->getParent()->getParent() : nullptr;
        if (CCNode* mark = cell ? cell->getChildByTag(2) : nullptr)
            mark->setVisible(false);
    }
    container->runAction(CCMoveTo::create(0.33f, ccp(0, 0)));
}

NUIEffectsView* preparePicker(CCNode* panel, HGVList* rows, HGHList* strip)
{
    if (strip)
        strip->setClippingEnabled(true);
    if (rows) {
        rows->setKnobImage(nullptr);
        rows->setClippingEnabled(true);
    }
    // The lists are optional, but `panel` must exist: it is used without a test.
    NUIEffectsView* effects = NUIEffectsView::create(panel);
    if (effects)
        panel->addChild(effects, 0, 0);
    return effects;
}

// Climbs the path cellButton goes down: from the button to its menu, then to the cell.
CCNode* candidateMark(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* cell = menu ? menu->getParent() : nullptr;
    return cell ? cell->getChildByTag(2) : nullptr;
}

void addToStrip(HGHList* strip, const std::string& uuid, CCObject* target, CCMenuHandler tapped)
{
    // `target` serves twice, as the owner the layout is read for and as the receiver of the
    // button's taps.
    if (CCNode* item = loadCCBPanel("menu_merge_role_item.ccbi", target, library(), nullptr)) {
        fillStripItem(item, uuid, target, tapped);
        addFirstToStrip(strip, item);
    }
}

void playCardEffect(NUIEffectsView* effects, const CCPoint& at, const char* animation)
{
    if (effects)
        effects->playEffect("fx_merge_card", at, 1, animation, 0, 1.0f, 0, 0.0f);
}

void playStripEffects(NUIEffectsView* effects, HGHList* strip, std::initializer_list<const char*> animations)
{
    if (!strip)
        return;
    const CCPoint origin = strip->getPosition();
    const float middle = origin.y + 0.5f * strip->getContentSize().height;
    CCArray* items = strip->getContainer()->getChildren();
    unsigned int i = 0;
    // Ends with whichever runs out first, the animations or the items.
    for (const char* animation : animations) {
        if (!items || i >= items->count())
            break;
        const float width = static_cast<CCNode*>(items->objectAtIndex(i))->getContentSize().width;
        // The centre of item i, counted in widths from the strip's left: at x 20 with items 80
        // wide, the third (i = 2) gets 20 + 80 * 2.5 = 220. This holds for items of one width in a
        // strip that is not scrolled.
        playCardEffect(effects, ccp(origin.x + width * (static_cast<float>(i) + 0.5f), middle), animation);
        ++i;
    }
}

// Builds a patch with a null for each samurai and merges it into the server data: {"0": "a", "1":
// "b"} becomes {"samuri": {"a": null, "b": null}}. The keys of `used` play no part.
void forgetSamurai(const JsonValue& used)
{
    JsonValue gone;
    for (const auto& uuid : used.objectOrEmpty())
        gone["samuri"][uuid.second.stringOrEmpty()] = JsonValue();
    DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, gone);
}

void settlePickerOverlay(CCNode* panel, bool& pending, bool failed)
{
    // On a success with `pending` still set the overlay stays up, and only the flag is cleared. It
    // then covers the panel during the card effects, until clearAfterUseUp finds the flag false
    // and removes it.
    if (failed || !pending)
        panel->removeChildByTag(kPickerOverlayTag, true);
    pending = false;
}

void afterCardEffects(CCNode* panel, CCCallFuncHandler then)
{
    // The wait runs as an action of the panel, so a panel cleaned up within the 2 s never gets the
    // call. `then` must be a method of the panel's own class.
    panel->runAction(
        CCSequence::createWithTwoActions(CCDelayTime::create(2.0f), CCCallFunc::create(panel, then)));
}

// `net` must already hold its request, and neither it nor `panel` may be null.
void sendUseUp(CCNode* panel, NetModule* net, bool& pending)
{
    net->send();
    pending = true;
    showLoadingOverlay(panel, panel, kPickerOverlayTag, false, kPickerOverlayTag);
}

JsonValue numberedKeys(const std::vector<std::string>& keys)
{
    // Starts as an empty object, so no keys give {} and not null.
    JsonValue numbered(JsonBox::JsonObject {});
    for (size_t i = 0; i < keys.size(); ++i)
        numbered[std::to_string(i)] = JsonValue(keys[i]);
    return numbered;
}

std::vector<std::string> oneButtonChoice(const std::vector<std::string>& candidates, HGHList* strip)
{
    const std::vector<std::string> chosen = stripKeys(strip);
    std::vector<std::string> used;
    // Going through the candidates, not the strip, keeps their order and lists each candidate once
    // even when both conditions hold. A strip key that is no candidate is left out.
    for (const std::string& uuid : candidates)
        if (rarityOf(uuid) <= 3 || std::find(chosen.begin(), chosen.end(), uuid) != chosen.end())
            used.push_back(uuid);
    return used;
}

void playUseUpEffects(
    NUIEffectsView* effects, HGHList* strip, bool all, std::initializer_list<const char*> stripAnimations)
{
    SndModule::sharedSndModule()->playEffect("update");
    if (all) {
        // Divides pixel figures into points: at a scale factor of 2 the card plays at (120, 50).
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        playCardEffect(effects, ccp(240 / scale, 100 / scale), "fx5");
    } else {
        playStripEffects(effects, strip, stripAnimations);
    }
}

void finishUseUp(CCNode* panel, const ReplyStep& step, bool& pending, int usedAt)
{
    if (step.succeeded()) {
        step.mergeBaseData();
        settlePickerOverlay(panel, pending, false);
        // Done after the base data is merged, so the removal has the last word on these samurai.
        // `usedAt` is the place of the used keys among the request's values.
        if (usedAt >= 0)
            forgetSamurai(step.request()[static_cast<size_t>(usedAt)]);
    } else {
        step.showError(panel);
        settlePickerOverlay(panel, pending, true);
    }
    step.takeNews();
}

void clearAfterUseUp(CCNode* panel, bool& pending, HGHList* strip)
{
    // The flag was cleared when the reply settled, so if it is set now a newer request was sent
    // during the effects and the overlay belongs to that one.
    if (!pending)
        panel->removeChildByTag(kPickerOverlayTag, true);
    // Cleared even then: the newer reply finds no request pending and takes the overlay down
    // itself.
    pending = false;
    if (strip)
        strip->removeAllItems();
}

}  // namespace samuraipanels
