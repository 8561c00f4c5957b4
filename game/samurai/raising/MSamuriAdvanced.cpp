/*
 * Raises a samurai's promotion level by using up another samurai of the same kind or an
 * advancement card. The left card shows the samurai as it is, the right one as it would be a level
 * higher, and the strip lists the usable materials. selectMaterial marks an entry with a tagged
 * sprite, and onButtonAdvanced finds that sprite to learn what to send. Whichever request goes
 * out, onAdvanceReply plays the effects, and onEffectsDone redraws the panel two seconds later.
 * m_strSamuraiKey has to be set before the panel enters the scene.
 */
#include "game/samurai/raising/MSamuriAdvanced.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGHList.h"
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

// Tag of the sprite that marks the chosen entry. It must differ from the tags the entry's layout
// uses, such as 3 for the count, or clearing the selection would remove one of those.
constexpr int kSelectionTag = 4;
// Highest level the cards show in stars and stats.
constexpr int kMaxStars = 5;
// The user object of the advancement card's entry.
const char kCardEntry[] = "0";

// Frames looked up by name come from the shared cache, so this runs before the rarity, star and
// selection frames are asked for.
void loadInfoSheet()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
}

// Adds sprite frame `name` to `parent`, centred on it; nothing without the
// frame.
void addCentredFrame(CCNode* parent, const std::string& name, int zOrder)
{
    CCSpriteFrame* frame = frameNamed(name);
    CCSprite* sprite = frame ? CCSprite::createWithSpriteFrame(frame) : nullptr;
    if (!parent || !sprite)
        return;
    const CCSize size = parent->getContentSize();
    sprite->setPosition(ccp(size.width / 2, size.height / 2));
    parent->addChild(sprite, zOrder);
}

// Adds the columns "star1" to "star<stars>" to the base value, as the rows hold the gain of a
// single step. Base "100" with 5 for star1 and 7 for star2 gives "112" at two stars. Missing or
// unreadable values count as 0.
std::string sumText(const std::string& base, const JsonValue& row, int stars, const char* column)
{
    int total = std::atoi(base.c_str());
    for (int k = 1; k <= stars; ++k)
        total += std::atoi(row["star" + std::to_string(k)][column].stringOrEmpty().c_str());
    // The longest int, "-2147483648", takes 11 characters and the closing zero, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", total);
    return text;
}

// The materials' entries that hold children, in list order.
std::vector<CCNode*> entries(HGHList* list)
{
    std::vector<CCNode*> found;
    CCArray* items = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; items && i < items->count(); ++i) {
        CCNode* entry = static_cast<CCNode*>(items->objectAtIndex(i));
        // Entries without children are skipped, so that callers see just those with content;
        // onAdvanceReply counts positions on this basis.
        if (entry->getChildrenCount() > 0)
            found.push_back(entry);
    }
    return found;
}

}  // namespace

PANEL_BINDINGS(MSamuriAdvanced, PanelBinding, PANEL_MEMBER(MSamuriAdvanced, m_pHListSamuri),
    PANEL_MEMBER(MSamuriAdvanced, m_pNodeLeft), PANEL_MEMBER(MSamuriAdvanced, m_pNodeRight),
    PANEL_MENU(MSamuriAdvanced, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSamuriAdvanced, "onButtonAdvanced", onButtonAdvanced))

MSamuriAdvanced* MSamuriAdvanced::create()
{
    return createPanelWithLayerInit<MSamuriAdvanced>();
}

void MSamuriAdvanced::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pHListSamuri)
        m_pHListSamuri->setClippingEnabled(true);
    if ((m_pEffectsView = NUIEffectsView::create(this)))
        addChild(m_pEffectsView);
}

void MSamuriAdvanced::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // Refreshes on entering, because the samurai's key is not known yet while the layout is being
    // loaded through create.
    refreshPanel();
}

void MSamuriAdvanced::onSceneExit()
{
    CCLayer::onSceneExit();
    CCNode* parent = getParent();
    // A parent that is not running means the whole scene is going away, so the samurai list is
    // opened just when this panel alone was removed.
    if (!parent || !parent->isRunning())
        return;
    registerPanelLoader(library(), "MSamuriList");
    if (CCNode* list = loadCCBPanel("menu_samuri_list.ccbi", this, library(), nullptr)) {
        centerPanel(list);
        parent->addChild(list, 1000, 1000);
    }
}

// Returns a pointer into the shared table, not a copy, so the caller must not delete it. Null when
// no row has this rarity; the first match wins.
const JsonValue* MSamuriAdvanced::findPromotionRow(const std::string& rare)
{
    const JsonValue& table = DatModule::sharedDatModule()->_promotion;
    for (const JsonValue& row : table["promotionBase"]["base"].arrayOrEmpty())
        if (row["rare"].stringOrEmpty() == rare)
            return &row;
    return nullptr;
}

// The stats of kind `sid` at `stars` stars. Below one star, or for a rarity without a promotion
// row, the kind's base texts come back unchanged.
MSamuriAdvanced::Stats MSamuriAdvanced::getAdvancedStats(const std::string& sid, int stars)
{
    const JsonValue& kind = rowOf(samuraiRows(), sid);
    const JsonValue* row = stars < 1 ? nullptr : findPromotionRow(kind["Rare"].stringOrEmpty());
    if (!row)
        return {kind["Pow"].stringOrEmpty(), kind["Led"].stringOrEmpty(), kind["Int"].stringOrEmpty()};
    // The values fill Stats by position, so their order, Pow, Led, Int, has to agree with the
    // order of its fields here and in the return above.
    return {sumText(kind["Pow"].stringOrEmpty(), *row, stars, "Pow"),
        sumText(kind["Led"].stringOrEmpty(), *row, stars, "Led"),
        sumText(kind["Int"].stringOrEmpty(), *row, stars, "Int")};
}

// Both conditions have to hold, and both are compared as text, as the table's values are read as
// strings.
bool MSamuriAdvanced::isAdvancementCard(const std::string& iid)
{
    const JsonValue& row = rowOf(itemRows(), iid);
    return row["type"].stringOrEmpty() == "8" && row["equip"]["subtype"].stringOrEmpty() == "14";
}

// Redraws both cards and the materials from the player's data. At promotion 2 the left card shows
// 2 and the right 3; at 5 the right one is asked for 6, which showCard caps, so both show 5.
void MSamuriAdvanced::refreshPanel()
{
    const JsonValue& samurai = samuraiOf(m_strSamuraiKey);
    const std::string sid = samurai["sid"].stringOrEmpty();
    const int level = samurai["promotion"].intOrZero();
    showCard(m_pNodeLeft, sid, level);
    showCard(m_pNodeRight, sid, level + 1);
    fillMaterials(sid);
}

// Fills one card: name in tag 1, intelligence in 2, power in 3, leadership in 4, background and
// badge in 0 and 5, and the portrait inside the holder in 6. It returns early without a portrait,
// as the stars are drawn on that.
void MSamuriAdvanced::showCard(CCNode* card, const std::string& sid, int level)
{
    if (!card)
        return;
    const int stars = std::min(level, kMaxStars);
    const JsonValue& kind = rowOf(samuraiRows(), sid);
    setLabel(card->getChildByTag(1), localized(kind, "Name"));
    const Stats stats = getAdvancedStats(sid, stars);
    setLabel(card->getChildByTag(4), stats.leadership);
    setLabel(card->getChildByTag(3), stats.power);
    setLabel(card->getChildByTag(2), stats.intelligence);
    loadInfoSheet();
    const RarityFrames frames = rarityFrames(kind["Rare"].stringOrEmpty());
    setFrame(card->getChildByTag(0), frameNamed(frames.background));
    setFrame(card->getChildByTag(5), frameNamed(frames.badge));
    CCNode* holder = card->getChildByTag(6);
    CCNode* portrait = holder ? holder->getChildByTag(0) : nullptr;
    if (!portrait)
        return;
    setFrame(portrait, frameOfFile(portraitPath(sid)));
    // A refill draws the stars again.
    portrait->removeAllChildrenWithCleanup(true);
    // Level 0 draws no stars; higher levels use one picture holding the whole number of them.
    if (stars > 0)
        addCentredFrame(portrait, "ui__samuri_star_big_" + std::to_string(stars) + ".png", 0);
}

// Rebuilds the strip: first one entry for the advancement cards, if the player has any, then the
// usable samurai. Removing the old entries also drops the selection, which lives in them as a
// sprite.
void MSamuriAdvanced::fillMaterials(const std::string& sid)
{
    loadInfoSheet();
    if (!m_pHListSamuri)
        return;
    m_pHListSamuri->removeAllItems();
    const int promotion = samuraiOf(m_strSamuraiKey)["promotion"].intOrZero();
    std::vector<std::string> keys;
    for (const auto& member : player()["samuri"].objectOrEmpty()) {
        const std::string& key = member.first;
        // A material must be another samurai of the same kind that is free to be used up. The
        // panel's own samurai has the same kind, so it has to be ruled out by key.
        if (key == m_strSamuraiKey || member.second["sid"].stringOrEmpty() != sid || !isFreeSamurai(key))
            continue;
        // One promoted further than the panel's samurai is left out: at promotion 2, materials of
        // level 0, 1 and 2 are listed and one of level 3 is not.
        if (member.second["promotion"].intOrZero() <= promotion)
            keys.push_back(key);
    }
    int cards = 0;
    for (const auto& item : player()["item"].objectOrEmpty()) {
        if (!isAdvancementCard(item.second["iid"].stringOrEmpty()))
            continue;
        // The cards may be spread over several items, whose numbers are added for one entry: 3 and
        // 4 show as 7. The key kept below is the one onButtonAdvanced sends.
        cards += item.second["num"].intOrZero();
        m_strCardItemKey = item.first;
    }
    if (cards > 0) {
        if (CCNode* entry = loadCCBPanel("menu_merge_role_item.ccbi", this, library(), nullptr)) {
            CCMenuItem* button = stripButton(entry);
            CCMenuItemSprite* picture = dynamic_cast<CCMenuItemSprite*>(button);
            if (CCSpriteFrame* frame = frameOfFile("wnjjl.png"))
                if (picture)
                    picture->setNormalImage(CCSprite::createWithSpriteFrame(frame));
            if (button) {
                button->setHandler(this, CC_MENU_HANDLER(MSamuriAdvanced::selectMaterial));
                // Sets the card entry apart from the samurai entries, whose buttons carry the
                // samurai's key; onButtonAdvanced compares against this value.
                button->setUserObject(CCString::create(kCardEntry));
            }
            setLabel(entry->getChildByTag(3), std::to_string(cards));
            m_pHListSamuri->addItem(entry);
        }
    }
    for (const std::string& key : keys) {
        CCNode* entry = loadCCBPanel("menu_merge_role_item.ccbi", this, library(), nullptr);
        if (!entry)
            continue;
        m_pHListSamuri->addItem(entry);
        fillStripItem(entry, key, this, CC_MENU_HANDLER(MSamuriAdvanced::selectMaterial));
        const int level = samuraiOf(key)["promotion"].intOrZero();
        // The high order keeps the small star picture above the entry's own contents.
        if (level > 0)
            addCentredFrame(entry, "ui__samuri_star_small_" + std::to_string(level) + ".png", 100);
    }
}

// Moves the selection to the pressed entry. It is cleared from all entries first, so one at most
// is chosen; if the frame or the entry cannot be found, nothing stays chosen. The entry is two
// parents above the button, with the menu in between.
void MSamuriAdvanced::selectMaterial(CCObject* sender)
{
    playClickSound();
    for (CCNode* entry : entries(m_pHListSamuri))
        entry->removeChildByTag(kSelectionTag, true);
    loadInfoSheet();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* entry = menu ? menu->getParent() : nullptr;
    CCSpriteFrame* frame = frameNamed("ui__daily_bonus__selected" + languageSuffix() + ".png");
    if (!entry || !frame)
        return;
    CCSprite* selection = CCSprite::createWithSpriteFrame(frame);
    const CCSize size = entry->getContentSize();
    selection->setPosition(ccp(size.width / 2, size.height / 2));
    entry->addChild(selection, 0, kSelectionTag);
}

// Sends the chosen material, or nothing when no entry is marked. The card goes out as an item used
// on this samurai, another samurai as the second key of an advance request; both replies come to
// onAdvanceReply.
void MSamuriAdvanced::onButtonAdvanced(CCObject*)
{
    playClickSound();
    CCNode* chosen = nullptr;
    for (CCNode* entry : entries(m_pHListSamuri))
        if (!chosen && entry->getChildByTag(kSelectionTag))
            chosen = entry;
    if (!chosen)
        return;
    const std::string material = userText(stripButton(chosen));
    NetModule* net = NetModule::create(this, 0);
    if (material == kCardEntry) {
        const JsonValue name("backpack.use_item");
        const JsonValue card(m_strCardItemKey);
        JsonValue target;
        target["samurai_uuid"] = JsonValue(m_strSamuraiKey);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MSamuriAdvanced::onAdvanceReply), &name, &card, &target, nullptr);
    } else {
        const JsonValue name("samurai.advance");
        const JsonValue key(m_strSamuraiKey);
        const JsonValue used(material);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MSamuriAdvanced::onAdvanceReply), &name, &key, &used, nullptr);
    }
    net->send();
    // Stays up until a failed reply, or until onEffectsDone has redrawn the panel after a success.
    showLoadingOverlay(this, this, kOverlayTag, false, kOverlayTag);
}

void MSamuriAdvanced::onAdvanceReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (!step.succeeded()) {
        // The error goes to the parent, not to this panel, while the overlay being removed next is
        // a child of the panel.
        step.showError(getParent(), ReplyStep::kDefaultErrorKey, 1001, 1001, this);
        removeChildByTag(kOverlayTag, true);
        step.takeNews();
        return;
    }
    // The player's data changes here, but the strip keeps its old entries until onEffectsDone, so
    // the selected one can still be found for its effect.
    step.mergeBaseData();
    if (m_pEffectsView && m_pHListSamuri) {
        const CCPoint list = m_pHListSamuri->getPosition();
        const float y = list.y + m_pHListSamuri->getContentSize().height / 2;
        int j = 0;
        for (CCNode* entry : entries(m_pHListSamuri)) {
            if (!entry->getChildByTag(kSelectionTag)) {
                ++j;
                continue;
            }
            // Centre of the selected entry, with j entries of equal width before it. With the list
            // at x 100, a width of 80 and j = 2, this is 100 + 2.5 * 80 = 300.
            const float x = list.x + (static_cast<float>(j) + 0.5f) * entry->getContentSize().width;
            m_pEffectsView->playEffect("fx_merge_card", ccp(x, y), 1, "fx1", 0, 1.0f, 0, 0.0f);
            break;
        }
        if (CCNode* background = m_pNodeLeft ? m_pNodeLeft->getChildByTag(0) : nullptr)
            m_pEffectsView->playEffect(
                "fx_merge_card", background->getPosition(), 1, "run", 0, 1.0f, 0, 0.0f);
    }
    // Runs even when no effect could be played, since onEffectsDone is what takes the overlay away
    // after a success.
    runAction(CCSequence::createWithTwoActions(CCDelayTime::create(2.0f),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(MSamuriAdvanced::onEffectsDone))));
    step.takeNews();
}

// Redraws under the overlay and removes it last, so the player does not get the strip back with
// the material just used.
void MSamuriAdvanced::onEffectsDone()
{
    refreshPanel();
    removeChildByTag(kOverlayTag, true);
}

void MSamuriAdvanced::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Leads to onSceneExit, which puts the samurai list in this panel's place.
    removeFromParentAndCleanup(true);
}
