/*
 * Builds and edits the lineup panel up to the choice of a formation. Entering the panel copies the
 * player's samurai and "corp" into working members, fills a strip with placeholders and a list
 * with the player's formations, then paints the positions. Taps on a formation change only the
 * working "corp", and the views are repainted from it. The visible mark in the formation list is
 * itself state: the positions are painted for whichever formation is marked, so marks must be
 * brought up to date first. Samurai travel between views as keys stored in the user object of the
 * dragged node.
 */
#include "game/samurai/lineup/MHqFormation.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/ccTypes.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

// Before C++17 a static constexpr member needs this definition outside the class as soon as
// something binds a reference to it, or the link fails.
constexpr int MHqFormation::kPositions;
constexpr int MHqFormation::kAlertTag;
constexpr int MHqFormation::kPointerTag;

namespace {

constexpr int kPlacesPerFormation = 7;  // "b1" … "b7"

// Anything that is not a CCString, null included, reads as "", so callers can test for an empty
// key instead of checking types.
std::string textOf(CCObject* object)
{
    CCString* text = dynamic_cast<CCString*>(object);
    return text ? std::string(text->getCString()) : std::string();
}

const JsonValue& formationRows()
{
    const JsonValue& table = DatModule::sharedDatModule()->_formation;
    return table["formation"]["base"];
}

// The picture belongs to the kind, not to the owned samurai: a record whose "sid" is "12" gives
// "char/isa12.png" under the download path.
std::string collectionPicturePath(const JsonValue& samurai)
{
    return getDownloadPath("char/isa" + samurai["sid"].stringOrEmpty() + ".png");
}

// The unlock hint of a locked position, by the last of "b1" … "b7" naming it.
const char* unlockHint(int place)
{
    switch (place) {
    case 1:
    case 2:
        return "科技Lv.1";
    case 3:
        return "科技Lv.3";
    case 4:
        return "科技Lv.5";
    case 5:
        return "科技Lv.7";
    case 6:
        return "科技Lv.10";
    default:
        return "科技Lv.11";
    }
}

// The position a formation row's place "b<place>" names; 0 when none.
int placePosition(const JsonValue& row, int place)
{
    // A missing or empty column goes through atoi as "" and gives 0, which no position uses
    // because positions start at 1.
    return std::atoi(row["b" + std::to_string(place)].stringOrEmpty().c_str());
}

}  // namespace

std::string MHqFormation::userText(CCNode* node)
{
    return node ? textOf(node->getUserObject()) : std::string();
}

// Returns a reference into the player's data, not a copy. Edits belong in _corp; this one stays as
// the lineup to compare with and to start over from.
const JsonValue& MHqFormation::serverCorp()
{
    return player()["corp"];
}

// Two steps: the player's key leads to the record, and the record's "sid" to the table row.
// Several owned samurai may therefore share one row.
const JsonValue& MHqFormation::samuraiRowOfKey(const std::string& key)
{
    return rowOf(samuraiRows(), player()["samuri"][key]["sid"].stringOrEmpty());
}

MHqFormation::MHqFormation() = default;

PANEL_BINDINGS(MHqFormation, PanelBinding, PANEL_MEMBER(MHqFormation, m_pHListSamuri),
    PANEL_MEMBER(MHqFormation, m_pVListFormation), PANEL_MEMBER(MHqFormation, m_pNodeFamily),
    PANEL_MEMBER(MHqFormation, m_pLabelName), PANEL_MEMBER(MHqFormation, m_pLabelLevel),
    PANEL_MEMBER(MHqFormation, m_pLabelExp), PANEL_MEMBER(MHqFormation, m_pLabelTrooper),
    PANEL_MEMBER(MHqFormation, m_pLabelLeaderShip), PANEL_MEMBER(MHqFormation, m_pLabelAtk),
    PANEL_MEMBER(MHqFormation, m_pLabelDef), PANEL_MEMBER(MHqFormation, m_pLabelSkillTitle),
    PANEL_MEMBER(MHqFormation, m_pNodeSkills), PANEL_MEMBER(MHqFormation, m_pLabelSkill1),
    PANEL_MEMBER(MHqFormation, m_pLabelSkill2), PANEL_MEMBER(MHqFormation, m_pLabelSkill3),
    PANEL_MEMBER(MHqFormation, m_pNodeSamuris), PANEL_MEMBER(MHqFormation, m_pLabelSamuri1),
    PANEL_MEMBER(MHqFormation, m_pLabelSamuri2), PANEL_MEMBER(MHqFormation, m_pLabelSamuri3),
    PANEL_MEMBER(MHqFormation, m_pSpriteAchieved), PANEL_MEMBER(MHqFormation, m_pLabelDefAdd),
    PANEL_MEMBER(MHqFormation, m_pLabelAtkAdd), PANEL_MEMBER(MHqFormation, m_pLabelDefence),
    PANEL_MEMBER(MHqFormation, m_pLabelPower), PANEL_MEMBER(MHqFormation, m_pLabelIntelligent),
    PANEL_MEMBER(MHqFormation, m_pLayerExp), PANEL_MEMBER(MHqFormation, m_pMenuSpots),
    PANEL_MEMBER(MHqFormation, m_pDroppable), PANEL_MEMBER(MHqFormation, m_pButtonSkillRight),
    PANEL_MEMBER(MHqFormation, m_pSpriteUp), PANEL_MEMBER(MHqFormation, m_pSpriteDown),
    PANEL_MEMBER(MHqFormation, m_pLevelText), PANEL_MENU(MHqFormation, "onButtonClose", onButtonClose),
    PANEL_MENU(MHqFormation, "onButtonConfirm", onButtonConfirm),
    PANEL_MENU(MHqFormation, "onButtonFormationSelected", onButtonFormationSelected),
    PANEL_MENU(MHqFormation, "onButtonSamuriSelected", onButtonSamuriSelected),
    PANEL_MENU(MHqFormation, "onButtonSpotSelected", onButtonSpotSelected),
    PANEL_MENU(MHqFormation, "onButtonSkillRight", onButtonSkillRight))

MHqFormation* MHqFormation::create()
{
    return createPanelWithOwnInit<MHqFormation>();
}

bool MHqFormation::init()
{
    return NUIForm::init();
}

void MHqFormation::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pHListSamuri) {
        m_pHListSamuri->setClippingEnabled(true);
        // A samurai dragged up out of the strip must not drag the strip along.
        m_pHListSamuri->dragOutsideEnabled = false;
    }
    if (m_pVListFormation)
        m_pVListFormation->setKnobImage(nullptr);
    if (m_pDroppable)
        m_pDroppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MHqFormation::onDropOnRemoveArea));
}

std::string MHqFormation::corpAt(const std::string& member) const
{
    return static_cast<const JsonValue&>(_corp)[member].stringOrEmpty();
}

// Spots are tagged from 0 while positions count from 1, so position 1 is tag 0 and position 5 is
// tag 4. The result is null for a position out of range or a layout without that spot, and callers
// have to allow for it.
HGDroppableMenuItemImage* MHqFormation::getSpot(int position) const
{
    if (!m_pMenuSpots || position < 1 || position > kPositions)
        return nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(m_pMenuSpots->getChildByTag(position - 1));
}

int MHqFormation::samuraiPlaceholderCount() const
{
    return m_pHListSamuri ? static_cast<int>(m_pHListSamuri->getContainer()->getChildrenCount()) : 0;
}

// The working copy has to be loaded first, since the strip is filled from _samuri and both the
// formation marks and the positions read _corp.
void MHqFormation::onSceneEnter()
{
    NUIForm::onSceneEnter();
    loadLineupData();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");

    // The cell layout is read once for its size; each cell is built when the
    // strip first shows it.
    if (m_pHListSamuri) {
        // This sample is only measured and never joins the panel. Without its size the empty
        // placeholders would have no extent for the strip to lay out.
        if (CCNode* sample = loadCCBPanel("menu_form_role_item.ccbi", this, library(), nullptr)) {
            const CCSize cellSize = sample->getContentSize();
            sample->cleanup();
            for (const auto& entry : static_cast<const JsonValue&>(_samuri).objectOrEmpty()) {
                // A key can remain with a null record; it gets no cell here, just as
                // refreshPositions treats it as an empty position.
                if (entry.second.holdsNull())
                    continue;
                HGListNode* placeholder = HGListNode::create();
                placeholder->setContentSize(cellSize);
                placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(MHqFormation::buildSamuraiCell));
                // The key is all a placeholder carries. buildSamuraiCell looks the record up by it
                // when the cell is needed.
                placeholder->setUserObject(CCString::create(entry.first));
                m_pHListSamuri->addItem(placeholder);
            }
        }
    }

    if (m_pVListFormation) {
        m_pVListFormation->setClippingEnabled(true);
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
        // Each member's name is a formation id and its value the number of places open to the
        // player, which positionState reads later. Formations absent from here are not listed.
        for (const auto& entry : player()["formation"].objectOrEmpty()) {
            const std::string& id = entry.first;
            CCNode* item = loadCCBPanel("menu_form_formation_item.ccbi", this, library(), nullptr);
            if (!item)
                continue;
            setLabel(item->getChildByTag(2), localized(rowOf(formationRows(), id), "name"));
            // The path down through tags 4 and 5 mirrors the climb of two parents in
            // onButtonFormationSelected. A layout that nests the button differently breaks both.
            if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childPath(item, 4, 5)))
                button->setHandler(this, CC_MENU_HANDLER(MHqFormation::onButtonFormationSelected));
            item->setUserObject(CCString::create(id));
            m_pVListFormation->addItem(item);
            // The node with tag 3 is the selection mark, and its visibility is what
            // getSelectedFormationId reads back.
            showNode(item->getChildByTag(3), id == corpAt("formation"));
            setFrame(item->getChildByTag(1), frameNamed("ui__formation__te" + id + ".png"));
        }
    }

    // The marks go before the positions, because refreshPositions asks the list which formation is
    // marked.
    resetSamuraiCells();
    refreshFormationMarks();
    refreshPositions();
    showSamuraiDetails(corpAt("leader"));
    showNode(m_pVListFormation, true);
    showNode(m_pSpriteUp, true);
    showNode(m_pSpriteDown, true);
    showNode(m_pNodeSkills, true);
    showNode(m_pNodeFamily, false);

    // With fewer than two samurai in the strip there is nothing to walk through, so the pointer
    // stays away and the fifth position stays usable.
    if (_tutorialMode && samuraiPlaceholderCount() >= 2) {
        showPointer("menu_form_shadow.ccbi");
        setEnabled(getSpot(5), false);
    }
}

// A panel without a parent has nobody to notify. Otherwise a city HUD gets its tutorial resumed,
// and a parent that is a NUIHud repaints the user's figures.
void MHqFormation::onSceneExit()
{
    NUIForm::onSceneExit();
    CCNode* parent = getParent();
    if (!parent)
        return;
    CityLink& city = CityLinks::get();
    if (city.isCityHud(parent))
        city.resumeTutorial(parent);
    if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
        hud->refreshUserInfo();
}

// The previous pointer is removed under the same tag first, so at most one is on the panel. If the
// new layout fails to load, none remains.
void MHqFormation::showPointer(const char* file)
{
    removeChildByTag(kPointerTag, true);
    CCNode* pointer = loadCCBPanel(file, this, library(), nullptr);
    if (!pointer)
        return;
    addChild(pointer, 1, kPointerTag);
    if (CCNode* hand = pointer->getChildByTag(0)) {
        // The hand moves 10 to the right in half a second and back in a quarter. The two moves
        // cancel out, so repeating them forever does not make it drift.
        hand->runAction(CCRepeatForever::create(CCSequence::createWithTwoActions(
            CCMoveBy::create(0.5f, ccp(10, 0)), CCMoveBy::create(0.25f, ccp(-10, 0)))));
    }
}

// Both assignments copy, which discards unsaved edits along with the old working copy. The cells
// and positions keep showing the old state until they are refreshed.
void MHqFormation::loadLineupData()
{
    _samuri = player()["samuri"];
    _corp = serverCorp();
}

// Runs as the show callback of a strip placeholder and fills it from the working copies. The new
// cell is complete before the old one is removed, so a layout that fails to load leaves the
// placeholder as it was.
void MHqFormation::buildSamuraiCell(CCNode* placeholder)
{
    if (!placeholder)
        return;
    const std::string key = userText(placeholder);
    const JsonValue& record = static_cast<const JsonValue&>(_samuri)[key];
    const JsonValue& row = rowOf(samuraiRows(), record["sid"].stringOrEmpty());
    CCNode* cell = loadCCBPanel("menu_form_role_item.ccbi", this, library(), nullptr);
    if (!cell)
        return;
    setLabel(cell->getChildByTag(2), localized(row, "Name"));
    setLabel(cell->getChildByTag(3), "Lv." + std::to_string(record["lv"].intOrZero()));
    if (CCNode* frame = cell->getChildByTag(26)) {
        setFrame(frame, frameNamed(smallRarityFrame(row["Rare"].stringOrEmpty())));
        frame->setVisible(true);
    }

    // A picture that cannot be loaded is replaced by the stock one, and failing that by an empty
    // sprite, so the slot still holds a node that carries the key.
    CCSpriteFrame* picture = frameOfFile(collectionPicturePath(record));
    if (!picture)
        picture = frameOfFile("missing-texture.png");
    CCSprite* portrait = picture ? CCSprite::createWithSpriteFrame(picture) : CCSprite::create();
    // The key rides on the dragged node itself, so whoever receives the node can tell which
    // samurai it is without knowing the cell.
    portrait->setUserObject(CCString::create(key));

    HGDroppableMenuItemImage* slot = dynamic_cast<HGDroppableMenuItemImage*>(childPath(cell, 4, 5));
    if (slot) {
        if (picture)
            slot->setNormalImage(CCSprite::createWithSpriteFrame(picture));
        slot->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MHqFormation::onDropOnSamuraiCell));
        slot->setChangeCallback(this, HG_DROP_CHANGE_HANDLER(MHqFormation::onSlotContentChanged));
        const CCSize size = slot->getContentSize();
        portrait->setPosition(ccp(size.width / 2, size.height / 2));
        // Filling the slot is not a choice by the player, and the flag lets onSlotContentChanged
        // tell the two apart. The earlier value is put back instead of false, so a build that
        // happens inside onRefreshTimer does not end that rebuild's protection early.
        const bool rebuilding = m_rebuilding;
        m_rebuilding = true;
        slot->setDraggable(portrait);
        m_rebuilding = rebuilding;

        // Compared with the working copy, not the saved lineup, so a samurai just placed is
        // blocked and one just removed is free again.
        bool inLineup = false;
        for (int position = 1; position <= kPositions; ++position)
            inLineup = inLineup || corpAt(position) == key;
        // A samurai already in the lineup cannot be dragged in again.
        showNode(cell->getChildByTag(1), inLineup);
        bool enabled = !inLineup;
        // A samurai with a duty shows its own mark and cannot be dragged, even when it stands in
        // no position.
        if (!record["duty"].stringOrEmpty().empty()) {
            showNode(cell->getChildByTag(6), true);
            enabled = false;
        }
        // The tutorial walks the player through dragging the third samurai.
        CCNode* container = m_pHListSamuri ? m_pHListSamuri->getContainer() : nullptr;
        // Index 2 is the third placeholder; with three or more in the strip all others are
        // disabled. The rule only takes away: a third samurai already in the lineup or on duty
        // stays disabled too.
        if (_tutorialMode && container && container->getChildrenCount() >= 3 &&
            container->getChildren()->indexOfObject(placeholder) != 2)
            enabled = false;
        slot->setEnabled(enabled);
    }

    // A placeholder can be filled many times, after each reset, so the old cell has to go or cells
    // would pile up in it.
    placeholder->removeAllChildrenWithCleanup(true);
    placeholder->addChild(cell);
}

// Only forgets that the cells were shown; the strip then calls buildSamuraiCell again for those it
// shows. Call it after changing _corp, or the in-lineup marks and the dragging rules stay out of
// date.
void MHqFormation::resetSamuraiCells()
{
    CCArray* placeholders = m_pHListSamuri ? m_pHListSamuri->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; placeholders && i < placeholders->count(); ++i) {
        if (HGListNode* placeholder = dynamic_cast<HGListNode*>(placeholders->objectAtIndex(i)))
            placeholder->resetShown();
    }
}

// Carries the working copy's formation over to the list. When it matches no item, no mark is left
// visible and getSelectedFormationId falls back to its default.
void MHqFormation::refreshFormationMarks()
{
    CCArray* items = m_pVListFormation ? m_pVListFormation->getContainer()->getChildren() : nullptr;
    const std::string chosen = corpAt("formation");
    for (unsigned int i = 0; items && i < items->count(); ++i) {
        CCNode* item = static_cast<CCNode*>(items->objectAtIndex(i));
        showNode(item->getChildByTag(3), userText(item) == chosen);
    }
}

// Answers from the list as displayed, not from _corp, taking the first item with a visible mark.
// The result is only as current as the last refresh of the marks.
std::string MHqFormation::getSelectedFormationId() const
{
    CCArray* items = m_pVListFormation ? m_pVListFormation->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; items && i < items->count(); ++i) {
        CCNode* item = static_cast<CCNode*>(items->objectAtIndex(i));
        CCNode* mark = item->getChildByTag(3);
        if (mark && mark->isVisible())
            return userText(item);
    }
    return kDefaultFormation;
}

// A formation row maps places to positions: "b3" holding "6" means the third place to open stands
// at position 6. The places are searched for the position asked about, and the player's count of
// open places decides. With "b3" = "6" and a count of 2, position 6 is Locked with the hint of
// place 3, "科技Lv.3"; with a count of 3 it is Open. A position no place names is Outside.
MHqFormation::PositionState MHqFormation::positionState(
    const std::string& formation, int position, std::string* hint)
{
    if (hint)
        hint->clear();
    const JsonValue& row = rowOf(formationRows(), formation);
    // A formation the player does not have counts as 0 open places, so each position it names
    // comes out Locked.
    const int open = player()["formation"][formation].intOrZero();
    int last = 0;
    for (int place = 1; place <= kPlacesPerFormation; ++place) {
        if (placePosition(row, place) != position)
            continue;
        // One open place is enough, even if a later place names the same position again.
        if (place <= open)
            return PositionState::Open;
        last = place;
    }
    if (last == 0)
        return PositionState::Outside;
    if (hint)
        *hint = unlockHint(last);
    return PositionState::Locked;
}

// Fills each spot from the working copy and sets what it accepts according to the marked
// formation. It can be repeated freely, since contents, state and hint are set anew for each spot.
void MHqFormation::refreshPositions()
{
    const std::string leader = corpAt("leader");
    const std::string formation = getSelectedFormationId();
    for (int position = 1; position <= kPositions; ++position) {
        HGDroppableMenuItemImage* spot = getSpot(position);
        if (!spot)
            continue;
        const std::string key = corpAt(position);
        const JsonValue& record = static_cast<const JsonValue&>(_samuri)[key];
        // A key whose record is gone is shown as an empty position; the key itself stays in _corp.
        if (key.empty() || record.holdsNull()) {
            spot->setDraggable(nullptr);
        } else if (CCNode* item = loadCCBPanel("menu_form_samuri_item.ccbi", this, library(), nullptr)) {
            setFrame(item->getChildByTag(0), frameOfFile(collectionPicturePath(record)));
            item->setUserObject(CCString::create(key));
            // The leader's mark follows the "leader" member, not a fixed position, so it moves
            // with the samurai.
            showNode(item->getChildByTag(2), key == leader);
            const JsonValue& row = rowOf(samuraiRows(), record["sid"].stringOrEmpty());
            setLabel(item->getChildByTag(1), "Lv." + std::to_string(record["lv"].intOrZero()));
            if (CCNode* frame = item->getChildByTag(26)) {
                setFrame(frame, frameNamed(smallRarityFrame(row["Rare"].stringOrEmpty())));
                frame->setVisible(true);
            }
            const CCSize size = spot->getContentSize();
            // Anchored at its middle and placed at half the spot's size, the item is centred
            // whatever its own size.
            item->setAnchorPoint(ccp(0.5f, 0.5f));
            item->setPosition(ccp(size.width / 2, size.height / 2));
            spot->setDraggable(item);
        }

        std::string hint;
        CCNode* hintLabel = m_pLevelText ? m_pLevelText->getChildByTag(position - 1) : nullptr;
        switch (positionState(formation, position, &hint)) {
        case PositionState::Open:
            spot->setVisible(true);
            spot->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MHqFormation::onDropOnPosition));
            spot->setChangeCallback(this, HG_DROP_CHANGE_HANDLER(MHqFormation::onSlotContentChanged));
            spot->setEnabled(true);
            break;
        case PositionState::Locked:
            // A locked position stays visible so that its hint has something to belong to, but it
            // takes no input.
            spot->setEnabled(false);
            spot->setVisible(true);
            break;
        case PositionState::Outside:
            spot->setVisible(false);
            break;
        }
        // The hint is "" for open and outside positions, which also wipes the text left by the
        // formation shown before.
        setLabel(hintLabel, hint);
    }
    // The tutorial keeps the fifth position out of play for as long as it
    // shows its pointers, rebuilds included.
    if (_tutorialMode && samuraiPlaceholderCount() >= 2)
        setEnabled(getSpot(5), false);
}

// Repaints the views from _corp without reloading it, so unsaved edits survive. The marks come
// before the positions that depend on them.
void MHqFormation::refreshAll()
{
    resetSamuraiCells();
    refreshFormationMarks();
    refreshPositions();
}

void MHqFormation::scheduleRefresh()
{
    // A drop is still settling its node when the handler answers: the views
    // are rebuilt on the next tick, once.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    scheduleTimerOnce(CC_TIMER_HANDLER(MHqFormation::onRefreshTimer), 0);
}

// The request flag is cleared first, so a change made during the rebuild can ask for another tick.
// m_rebuilding takes over from it, leaving no gap in which a slot change could replace the dropped
// samurai's details.
void MHqFormation::onRefreshTimer(float)
{
    m_refreshScheduled = false;
    m_rebuilding = true;
    refreshAll();
    m_rebuilding = false;
    if (!m_droppedKey.empty())
        showSamuraiDetails(m_droppedKey);
}

// Makes the details follow whatever lands in a slot. A slot being emptied passes no node: the
// remembered drop is forgotten, but the details stay as they are.
void MHqFormation::onSlotContentChanged(HGDroppableMenuItemImage*, CCNode* node)
{
    // After a drop its node settles and the rebuild places every samurai
    // anew, some of the cells a frame later: the details keep the samurai
    // dragged until the player touches another.
    if (!m_droppedKey.empty() && (m_rebuilding || m_refreshScheduled))
        return;
    m_droppedKey.clear();
    if (node && node->getUserObject())
        showSamuraiDetails(userText(node));
}

void MHqFormation::onButtonSamuriSelected(CCObject* sender)
{
    playClickSound();
    // A tap ends the hold that the last drop had on the details, so later slot changes are
    // followed again.
    m_droppedKey.clear();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // The sender is a button inside the cell's menu, so its grandparent is the cell. From there
    // the slot is found by tags, and the key is read from the node the slot holds now; an empty
    // slot changes nothing.
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* cell = menu ? menu->getParent() : nullptr;
    HGDroppableMenuItemImage* slot = dynamic_cast<HGDroppableMenuItemImage*>(childPath(cell, 4, 5));
    CCNode* content = slot ? slot->getDraggable() : nullptr;
    if (content && content->getUserObject())
        showSamuraiDetails(userText(content));
}

void MHqFormation::onButtonSpotSelected(CCObject* sender)
{
    playClickSound();
    m_droppedKey.clear();
    // Here the sender is the spot itself, so no climb is needed.
    HGDroppableMenuItemImage* slot = dynamic_cast<HGDroppableMenuItemImage*>(sender);
    CCNode* content = slot ? slot->getDraggable() : nullptr;
    if (content && content->getUserObject())
        showSamuraiDetails(userText(content));
}

// Moves the mark to the tapped formation and lays the samurai out again for it in the working
// copy. Nothing is sent from here.
void MHqFormation::onButtonFormationSelected(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* tapped = menu ? menu->getParent() : nullptr;
    if (!tapped)
        return;
    CCArray* items = m_pVListFormation ? m_pVListFormation->getContainer()->getChildren() : nullptr;
    // All marks are cleared before the tapped one is shown, because getSelectedFormationId takes
    // the first visible mark it meets.
    for (unsigned int i = 0; items && i < items->count(); ++i)
        showNode(static_cast<CCNode*>(items->objectAtIndex(i))->getChildByTag(3), false);
    showNode(tapped->getChildByTag(3), true);
    const std::string formation = userText(tapped);

    const JsonValue& saved = serverCorp();
    // Returning to the saved formation brings back the whole saved lineup, so trying another
    // formation and coming back leaves no difference.
    if (formation == saved["formation"].stringOrEmpty()) {
        loadLineupData();
    } else {
        _corp["formation"] = formation;
        // The leader comes from the working copy and sits under its own member, so clearing the
        // numbered positions does not lose it.
        const std::string commander = corpAt("leader");
        for (int position = 1; position <= kPositions; ++position)
            _corp[std::to_string(position)] = "";
        const JsonValue& row = rowOf(formationRows(), formation);
        // A place whose column names no valid position is dropped, which keeps members such as "0"
        // from being written to the working copy.
        auto placeAt = [&](int place, const std::string& key) {
            const int position = placePosition(row, place);
            if (position >= 1 && position <= kPositions)
                _corp[std::to_string(position)] = key;
        };
        // The leader gets the first place, and the others queue up from the second.
        placeAt(1, commander);
        const int open = player()["formation"][formation].intOrZero();
        // The other places are filled from the saved lineup, not from the
        // edits: a switch starts over from what the server holds.
        int place = 2;
        // Saved samurai keep their order but close the gaps. With 3 open places, leader "12" and
        // saved positions 1 to 4 holding "11", "12", "13" and "14", the leader takes "b1", "11"
        // takes "b2" and "13" takes "b3"; then place is 4 and the loop stops, leaving "14" out.
        for (int position = 1; position <= kPositions && place <= open && place <= kPlacesPerFormation;
             ++position) {
            const std::string key = saved[std::to_string(position)].stringOrEmpty();
            // The leader already stands at the first place and would otherwise appear twice.
            if (key.empty() || key == commander)
                continue;
            placeAt(place, key);
            ++place;
        }
    }
    // The marks were set by hand above, so the positions can be painted at once. The cells follow,
    // since who is in the lineup may have changed.
    refreshPositions();
    resetSamuraiCells();
}
