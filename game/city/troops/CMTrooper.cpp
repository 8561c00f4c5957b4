/*
 * Shows the troop tree of a samurai and spends a bag item to change its troop. setSamuraiKey loads
 * the tree and the details; a delayed update then walks the tree, gives every slot an icon and
 * queues it, and buildNextModel puts the animated models on the icons one tick at a time. A slot's
 * tag is its troop id, so selection, lock state and item lookup all start from that tag. A
 * successful reply to Confirm rebuilds the panel through setSamuraiKey. Leaving the screen empties
 * the panel and puts the next one on the parent, if that is still running.
 */
#include "game/city/troops/CMTrooper.h"

#include <cstdlib>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Used both for the wait before the slots are filled and for the window hold after a successful
// reply, so the hold covers that wait.
constexpr float kFillDelay = 0.1f;
// These three are looked up in a slot's container. They must stay below kFirstSlotTag, or the tree
// walks would take such nodes for troop slots.
constexpr int kHighlightTag = 1;
constexpr int kFrameTag = 2;
constexpr int kCountTag = 3;
constexpr int kPointerTag = 0;
// isLocked leaves these four open whatever troop the samurai has.
const char* const kFirstTroops[] = {"1001", "2001", "3001", "4001"};

// Table cells are text, but a number read as its decimal text does no harm.
std::string textOf(const JsonValue& value)
{
    if (value.holdsInt())
        return std::to_string(value.intOrZero());
    return value.stringOrEmpty();
}

// A table's row of `id` (compared as text) among table["base"]["base"]; a
// shared null when there is none.
const JsonValue& tableRow(const JsonValue& table, const std::string& id)
{
    // Static because a reference to it is returned and must outlive the call.
    static const JsonValue none;
    const JsonValue* row = getRowById(table["base"]["base"], id);
    return row ? *row : none;
}

const JsonValue& soldierRow(const std::string& troopId)
{
    return tableRow(DatModule::sharedDatModule()->_soldierBase, troopId);
}

const JsonValue& treeRow(const std::string& troopId)
{
    return tableRow(DatModule::sharedDatModule()->_stree, troopId);
}

std::string localized(const JsonValue& row, const std::string& key)
{
    return row[key + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
}

void purgeUnusedPictures()
{
    dropUnusedPictures();
}

// The animated model of a troop, playing "idle" when the animation has it
// and standing still otherwise; null when its files cannot be read.
CCHierarchiesSprite* troopModel(const std::string& troopId)
{
    const JsonValue& row = soldierRow(troopId);
    const std::string sprites = row["Sprites"].stringOrEmpty();
    const std::string hanims = row["Hanims"].stringOrEmpty();
    // An unknown troop id ends here too, since its row is the shared null and both names come out
    // empty.
    if (sprites.empty() || hanims.empty())
        return nullptr;
    const std::string sheet = getDownloadPath(sprites);
    const std::string animations = getDownloadPath(hanims);
    const std::string images = getDownloadPath("anim/");
    CCHierarchiesSprite* model = new CCHierarchiesSprite();
    if (!model->initWithFiles(sheet.c_str(), animations.c_str(), nullptr, images.c_str())) {
        CCConsoleLog(
            "CMTrooper: no model for troop %s (%s, %s)", troopId.c_str(), sheet.c_str(), animations.c_str());
        model->release();
        return nullptr;
    }
    model->autorelease();
    if (CCHierarchiesAnimate* idle = CCHierarchiesAnimate::create("idle", model->animation()))
        model->runAction(CCRepeatForever::create(idle));
    model->setFlipX(true);
    // Cancels the content scale: at a factor of 2 the model is drawn at 0.5.
    model->setScale(1.0f / CCDirector::sharedDirector()->getContentScaleFactor());
    return model;
}

CCSprite* troopIcon(const std::string& troopId)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kUiSheet);
    const std::string rank = soldierRow(troopId)["Rank"].stringOrEmpty();
    // Rank "3" asks for "item___rare3.png". A rank without a frame falls back to
    // "item___rare0.png", and failing that to an empty sprite, so fillSlot has something to place.
    CCSpriteFrame* frame = frames->spriteFrameByName(("item___rare" + rank + ".png").c_str());
    if (!frame)
        frame = frames->spriteFrameByName("item___rare0.png");
    return frame ? CCSprite::createWithSpriteFrame(frame) : CCSprite::create();
}

// The pointer of a tutorial shadow nudges to the right and back for ever.
void nudgePointer(CCNode* shadow)
{
    CCNode* pointer = shadow ? shadow->getChildByTag(kPointerTag) : nullptr;
    if (!pointer)
        return;
    // The two moves add up to zero (+10, then -10), so the pointer does not drift however long it
    // repeats.
    pointer->runAction(
        CCRepeatForever::create(static_cast<CCActionInterval*>(CCSequence::createWithTwoActions(
            CCMoveBy::create(0.5f, ccp(10, 0)), CCMoveBy::create(0.25f, ccp(-10, 0))))));
}

// The slot's container: the slot is a menu item in a menu in it.
CCNode* containerOf(CCNode* slot)
{
    CCNode* menu = slot ? slot->getParent() : nullptr;
    return menu ? menu->getParent() : nullptr;
}

}  // namespace

CMTrooper::CMTrooper()
{
    // create returns an autoreleased array; the retain keeps it until the destructor releases it.
    m_pIconQueue = CCArray::create();
    m_pIconQueue->retain();
}

CMTrooper::~CMTrooper()
{
    CC_SAFE_RELEASE(m_pIconQueue);
}

CMTrooper* CMTrooper::create()
{
    return createPanelWithLayerInit<CMTrooper>();
}

PANEL_BINDINGS(CMTrooper, PanelBinding, PANEL_MEMBER(CMTrooper, m_pLabelName),
    PANEL_MEMBER(CMTrooper, m_pLabelAtk), PANEL_MEMBER(CMTrooper, m_pLabelDef),
    PANEL_MEMBER(CMTrooper, m_pLabelSpd), PANEL_MEMBER(CMTrooper, m_pLabelDesc),
    PANEL_MEMBER(CMTrooper, m_pLabelSkill), PANEL_MEMBER(CMTrooper, m_pNodeIcon),
    PANEL_MEMBER(CMTrooper, m_pListContent), PANEL_MENU(CMTrooper, "onDoNothing", onDoNothing),
    PANEL_MENU(CMTrooper, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMTrooper, "onButtonConfirm", onButtonConfirm))

void CMTrooper::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pListContent)
        return;
    m_pListContent->setKnobImage(nullptr);
    m_pListContent->setClippingEnabled(true);
    m_pListContent->pagingEnabled = false;
}

std::string CMTrooper::treeLayoutOf(const std::string& troopId)
{
    // The first character picks the layout: "2001" gives "menu_trooper_item2.ccbi", while an empty
    // id or one starting outside 1 to 4 gives "menu_trooper_item5.ccbi".
    const char line = troopId.empty() ? '5' : troopId[0];
    const char digit = line >= '1' && line <= '4' ? line : '5';
    return std::string("menu_trooper_item") + digit + ".ccbi";
}

int CMTrooper::heldCount(const std::string& itemId)
{
    if (itemId.empty())
        return 0;
    // Several bag entries may hold the same item: entries of 3 and 2 count as 5.
    int count = 0;
    for (const auto& entry : playerData()["item"].objectOrEmpty())
        if (textOf(entry.second["iid"]) == itemId)
            count += entry.second["num"].intOrZero();
    return count;
}

std::string CMTrooper::lastEntryOf(const std::string& itemId)
{
    std::string key;
    if (itemId.empty())
        return key;
    // There is no early exit: each later match overwrites the key, which leaves the last one.
    for (const auto& entry : playerData()["item"].objectOrEmpty())
        if (textOf(entry.second["iid"]) == itemId)
            key = entry.first;
    return key;
}

void CMTrooper::setSamuraiKey(const std::string& key)
{
    m_selectedTroopId.clear();
    // onUseItemReply passes m_samuraiKey itself, so `key` may be this very member; it must not be
    // cleared before this line.
    m_samuraiKey = key;
    m_currentTroopId = textOf(playerData()["samuri"][key]["tid"]);
    // A copy of the row, kept for isLocked, which reads the next troop ids from it when the slots
    // are filled.
    m_currentTreeRow = treeRow(m_currentTroopId);

    CCNode* tree = loadCCBPanel(treeLayoutOf(m_currentTroopId).c_str(), this, library(), nullptr);
    if (m_pListContent) {
        // The old tree goes before the purge, so that its pictures no longer count as used by the
        // list.
        m_pListContent->removeAllItems();
        purgeUnusedPictures();
        if (tree)
            m_pListContent->addItem(tree);
    }
    // The slots are filled a moment after the tree is in the list, not while
    // it loads.
    scheduleTimerOnce(CC_TIMER_HANDLER(CMTrooper::update), kFillDelay);

    // For these ranks the container is put at y 0. If it is still there when the slots are filled,
    // fillSlot also queues the icons in reverse order.
    const std::string rank = soldierRow(m_currentTroopId)["Rank"].stringOrEmpty();
    if (m_pListContent && (rank == "3" || rank == "4"))
        m_pListContent->getContainer()->setPosition(ccp(0, 0));
    // This makes the current troop the selected one, so Confirm works from its row until a slot is
    // tapped.
    showTroop(m_currentTroopId);
}

void CMTrooper::update(float)
{
    // Icons of an earlier tree may still be queued; without this, models would be built for slots
    // that are no longer shown.
    m_pIconQueue->removeAllObjects();
    if (m_pListContent)
        fillSlots(m_pListContent->getContainer());
    // One model per frame: building them all at once would stall a frame.
    unscheduleTimer(CC_TIMER_HANDLER(CMTrooper::buildNextModel));
    scheduleTimer(CC_TIMER_HANDLER(CMTrooper::buildNextModel));
}

void CMTrooper::fillSlots(CCNode* node)
{
    if (!node)
        return;
    // Children come before the node itself, so the icon that fillSlot adds to a slot is not walked
    // in the same pass.
    if (CCArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i)
            fillSlots(static_cast<CCNode*>(children->objectAtIndex(i)));
    }
    if (node->getTag() < kFirstSlotTag)
        return;
    // The marker is replaced by the real id, for example 100000 by 2001, because fillSlot and
    // onTroopSelected read the tag as a troop id.
    if (node->getTag() == kCurrentSlotTag)
        node->setTag(std::atoi(m_currentTroopId.c_str()));
    fillSlot(node);
}

bool CMTrooper::isLocked(const std::string& troopId) const
{
    // With troop 1001 and a nextid1 of 1002, the open ones are 1001, 1002 and the other first
    // troops; 1003 is locked unless another next id names it. A missing next id reads as "" and
    // matches no slot.
    for (const char* first : kFirstTroops)
        if (troopId == first)
            return false;
    if (troopId == m_currentTroopId)
        return false;
    for (const char* next : {"nextid1", "nextid2", "nextid3", "nextid4"})
        if (textOf(m_currentTreeRow[next]) == troopId)
            return false;
    return true;
}

void CMTrooper::fillSlot(CCNode* slot)
{
    const std::string troopId = std::to_string(slot->getTag());
    const std::string itemId = textOf(treeRow(troopId)["titem"]);

    CCSprite* icon = troopIcon(troopId);
    const CCSize slotSize = slot->getContentSize();
    icon->setPosition(ccp(slotSize.width / 2, slotSize.height / 2));
    slot->addChild(icon);
    // buildNextModel gets only the icon from the queue and reads the troop id back from here.
    icon->setUserObject(CCString::create(troopId));
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(slot))
        item->setHandler(this, CC_MENU_HANDLER(CMTrooper::onTroopSelected));
    // At y 0 each icon goes to the front, so the slots walked last get their models first; at any
    // other position the models follow the walk order.
    const bool atTop = m_pListContent && m_pListContent->getContainer()->getPositionY() == 0;
    if (atTop)
        m_pIconQueue->insertObject(icon, 0);
    else
        m_pIconQueue->addObject(icon);

    // A slot that is not inside a menu in a container keeps its icon and handler but has no count
    // or frame to set.
    CCNode* container = containerOf(slot);
    if (!container)
        return;
    setLabel(container->getChildByTag(kCountTag), std::to_string(heldCount(itemId)));
    CCNode* frame = container->getChildByTag(kFrameTag);
    showNode(frame, isLocked(troopId));
    // From here on only the samurai's own troop is handled: the frame that marks locked troops
    // elsewhere becomes its pulsing selection frame.
    if (troopId != m_currentTroopId || !frame)
        return;
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kUiSheet);
    CCSprite* sprite = dynamic_cast<CCSprite*>(frame);
    CCSpriteFrame* selected = frames->spriteFrameByName("programmable_box_selected.png");
    if (sprite && selected)
        sprite->setDisplayFrame(selected);
    frame->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(
        CCSequence::createWithTwoActions(CCScaleTo::create(0.25f, 1.1f), CCScaleTo::create(0.25f, 1.0f)))));
    // The current troop is never locked, so showNode was told to hide this frame above; it has to
    // be shown again.
    frame->setVisible(true);
}

void CMTrooper::buildNextModel(float)
{
    // Covers a tree without slots, where the timer starts on an empty queue.
    if (m_pIconQueue->count() == 0) {
        unscheduleTimer(CC_TIMER_HANDLER(CMTrooper::buildNextModel));
        return;
    }
    CCNode* icon = static_cast<CCNode*>(m_pIconQueue->objectAtIndex(0));
    CCString* troopId = dynamic_cast<CCString*>(icon->getUserObject());
    // When no model can be made, the icon keeps its plain rank picture. It still leaves the queue
    // below, so it is not tried again.
    if (CCHierarchiesSprite* model = troopId ? troopModel(troopId->getCString()) : nullptr) {
        const CCSize size = icon->getContentSize();
        model->setPosition(ccp(size.width / 2, size.height / 5));
        icon->removeAllChildrenWithCleanup(true);
        icon->addChild(model);
    }
    // Removed only now, because the queue's reference keeps the icon alive while it is being
    // worked on.
    m_pIconQueue->removeObjectAtIndex(0);
    if (m_pIconQueue->count() == 0)
        unscheduleTimer(CC_TIMER_HANDLER(CMTrooper::buildNextModel));
}

// Walks the tree as fillSlots does. The highlight belongs to the slot's container, not to the
// slot, so it is reached through containerOf.
void CMTrooper::hideHighlights(CCNode* node)
{
    if (!node)
        return;
    if (CCArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i)
            hideHighlights(static_cast<CCNode*>(children->objectAtIndex(i)));
    }
    if (node->getTag() < kFirstSlotTag)
        return;
    if (CCNode* container = containerOf(node))
        showNode(container->getChildByTag(kHighlightTag), false);
}

// Every slot has this handler, locked ones included, so their details can be viewed as well. All
// highlights are hidden first, which leaves just the tapped slot marked.
void CMTrooper::onTroopSelected(CCObject* sender)
{
    CCNode* slot = dynamic_cast<CCNode*>(sender);
    if (!slot)
        return;
    if (m_pListContent)
        hideHighlights(m_pListContent->getContainer());
    if (CCNode* container = containerOf(slot))
        showNode(container->getChildByTag(kHighlightTag), true);
    showTroop(std::to_string(slot->getTag()));
    if (tutorialMode)
        showShadow("menu_trooper_shadow2.ccbi");
}

void CMTrooper::showShadow(const char* file)
{
    // Shadows share the tag of the loading overlay, so this takes away the previous shadow, or an
    // overlay found under that tag, before the new one is added.
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    CCNode* shadow = loadCCBPanel(file, this, library(), nullptr);
    if (!shadow)
        return;
    addChild(shadow, 1, LoadingLayer::kLoadingOverlayTag);
    nudgePointer(shadow);
}

void CMTrooper::showTroop(const std::string& troopId)
{
    // Confirm looks up the needed item from this id, so showing a troop also chooses it.
    m_selectedTroopId = troopId;
    const JsonValue& row = soldierRow(troopId);
    setText(m_pLabelName, localized(row, "Name"));
    setText(m_pLabelAtk, textOf(row["BAtk"]));
    setText(m_pLabelDef, textOf(row["BDef"]));
    setText(m_pLabelSpd, textOf(row["BSpd"]));
    setText(m_pLabelDesc, localized(row, "Desc"));
    setText(m_pLabelSkill, getTroopSkillLine(troopId));
    CCHierarchiesSprite* model = troopModel(troopId);
    // The node is emptied only once there is a new model; otherwise the previous one stays in
    // place.
    if (model && m_pNodeIcon) {
        m_pNodeIcon->removeAllChildrenWithCleanup(true);
        m_pNodeIcon->addChild(model);
    }
}

void CMTrooper::onDoNothing(CCObject*)
{ }

void CMTrooper::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Removal leads to onSceneExit, which opens the panel to return to.
    removeFromParentAndCleanup(true);
}

void CMTrooper::onButtonConfirm(CCObject*)
{
    // Goes from the selected troop to its needed item, and from that to the key of a bag entry. In
    // the tutorial the request is sent even if no entry is found, with an empty key.
    const std::string itemKey = lastEntryOf(textOf(treeRow(m_selectedTroopId)["titem"]));
    if (itemKey.empty() && !tutorialMode) {
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->showRefusal(getLocalizedString("item_hint_094"));
        return;
    }
    playClickSound();
    const JsonValue request("backpack.use_item");
    const JsonValue item(itemKey);
    JsonValue target;
    target["samurai_uuid"] = m_samuraiKey;
    NetModule* net = NetModule::create(this, 0);
    // The order of the values matters: the item key goes second, and onUseItemReply reads it back
    // as request()[1]. The null ends the list.
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMTrooper::onUseItemReply), &request, &item, &target, nullptr);
    net->send();
    // Blocks the panel until onUseItemReply takes the overlay off, which it does on both outcomes.
    showLoadingOverlay(this, this, 1);
}

void CMTrooper::onUseItemReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    CCNode* parent = getParent();
    // Kept alive while the tutorial closes it.
    retain();
    // Held too, because removing this panel below runs onSceneExit and the parent is still used
    // after that.
    if (parent)
        parent->retain();
    // Any other non-zero result is a refusal here.
    if (step.response()["result"].intOrZero() == 1) {
        const std::string itemKey = textOf(step.request()[1]);
        JsonValue& items = DatModule::sharedDatModule()->_userDataServer["item"];
        if (items.holdsObject())
            items.objectRef().erase(itemKey);
        step.mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
            hud->showMessage(getLocalizedString("item_hint_069"));
        // Must follow the erase and the merge: it reads the samurai's troop id afresh, and the
        // slots then count the remaining items.
        setSamuraiKey(m_samuraiKey);
        scheduleTimerOnce(CC_TIMER_HANDLER(CMTrooper::update), kFillDelay);
        // The troops are shown anew a moment later: no slot is chosen before.
        holdWindowFor(this, kFillDelay);
        removeLoadingOverlay(this);
    } else {
        step.showError(parent, "item_hint_096", kOverPanelZOrder, kOverPanelTag, this);
        removeLoadingOverlay(this);
    }
    step.takeNews();
    // Runs after success and refusal alike. The samurai's panel goes first, so when this panel is
    // removed its onSceneExit finds nothing to refresh under kPanelTag and goes straight on to the
    // tutorial.
    if (tutorialMode && parent) {
        parent->removeChildByTag(kPanelTag, true);
        parent->removeChildByTag(kOverPanelTag, true);
    }
    if (parent)
        parent->release();
    // Balances the retain at the top. It may destroy the panel, so no member may be touched after
    // it.
    release();
}

// Reads tutorialMode, so the opener must set it before adding the panel to a running parent.
void CMTrooper::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (!tutorialMode)
        return;
    showShadow("menu_trooper_shadow1.ccbi");
    // Keeps the tree from moving under the shadow and its pointer.
    if (m_pListContent)
        m_pListContent->scrollEnabled = false;
}

void CMTrooper::onSceneExit()
{
    CCLayer::onSceneExit();
    // Needed for the rest of the method, which therefore relies on running before the panel is
    // detached from its parent.
    CCNode* parent = getParent();
    if (parent) {
        if (CCNode* below = parent->getChildByTag(kPanelTag))
            SamuraiLinks::get().refreshSamuraiList(below);
    }
    // The queue retains its icons; were it not emptied before the purge, icons still waiting for a
    // model would keep their pictures in use.
    m_pIconQueue->removeAllObjects();
    removeAllChildrenWithCleanup(true);
    purgeUnusedPictures();
    // A parent that is leaving the screen too (the scene is being replaced)
    // gets no panel to come back to.
    if (!parent || !parent->isRunning())
        return;
    if (tutorialMode) {
        registerPanelLoader(library(), "CMTutorial");
        CCNode* tutorial = loadCCBPanel("tutorial.ccbi", this, library(), nullptr);
        if (!tutorial)
            return;
        centerPanel(tutorial);
        FlowLinks::get().runTutorialStep(tutorial, 23);
        parent->addChild(tutorial, 1, 1);
        return;
    }
    // File and class name must be chosen by the same tests, since the loader registered for the
    // class is there to build that file. A target of -2 gives "menu_vassal.ccbi" with "MVassal";
    // any value other than -1 and -2 gives the vassal list.
    const char* file = returnTarget == kReturnSamuraiList ? "menu_samuri_list.ccbi"
        : returnTarget == kReturnVassal                   ? "menu_vassal.ccbi"
                                                          : "menu_vassal_list.ccbi";
    const char* className = returnTarget == kReturnSamuraiList ? "MSamuriList"
        : returnTarget == kReturnVassal                        ? "MVassal"
                                                               : "MVassalList";
    registerPanelLoader(library(), className);
    CCNode* panel = loadCCBPanel(file, this, library(), nullptr);
    if (!panel)
        return;
    centerPanel(panel);
    // Takes the tag under which onSceneExit looks for the panel below, so a trooper opened over it
    // later can refresh it.
    parent->addChild(panel, kPanelZOrder, kPanelTag);
}
