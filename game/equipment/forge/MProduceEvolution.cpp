/*
 * Runs the evolution panel, where two slots are filled by dragging from a list and the pair is
 * sent to the server. The icons in the slots are the sole record of the choice: slotUuid reads
 * them back for the list filter, the preview and the request. An accepted drop schedules
 * refreshPreview, which updates the figures and then refills the list to suit the slots. The mode
 * has to be settled in onSceneEnter before the first fill. A reply is merged into the player's
 * data before the panel is refreshed from it.
 */
#include "game/equipment/forge/MProduceEvolution.h"

#include <set>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/horses/MHorseList.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/equipment/shared/ProducePanel.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace itemrecords;

namespace {

// The evolution table's row for evolving an item of rarity `rare` to level `n`.
const JsonValue& evolutionRow(const std::string& rare, int n)
{
    // The cast picks the const operator[], so reading a missing key can't add an entry to the
    // shared table.
    const JsonValue& table = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_evolutionBase);
    // The row id joins rarity, two zeros and level: rarity "3" and level 2 give "3002".
    const JsonValue* row = getRowById(table["base"]["base"], rare + "00" + std::to_string(n));
    // A missing row comes back as the shared null value, so the caller can index the result
    // without a check.
    return row ? *row : sharedNullValue();
}

}  // namespace

PANEL_BINDINGS(MProduceEvolution, PanelBinding, PANEL_MEMBER(MProduceEvolution, m_pDroppable1),
    PANEL_MEMBER(MProduceEvolution, m_pDroppable2), PANEL_MEMBER(MProduceEvolution, m_pMenu1),
    PANEL_MEMBER(MProduceEvolution, m_pMenu2), PANEL_MEMBER(MProduceEvolution, m_pItemList),
    PANEL_MEMBER(MProduceEvolution, m_pLabelBasePropName),
    PANEL_MEMBER(MProduceEvolution, m_pLabelBasePropCurr),
    PANEL_MEMBER(MProduceEvolution, m_pLabelBasePropNext),
    PANEL_MEMBER(MProduceEvolution, m_pLabelBasePropName1),
    PANEL_MEMBER(MProduceEvolution, m_pLabelBasePropCurr1),
    PANEL_MEMBER(MProduceEvolution, m_pLabelBasePropNext1),
    PANEL_MEMBER(MProduceEvolution, m_pLabelProduceCost),
    PANEL_MEMBER(MProduceEvolution, m_pLabelEvolutionGold),
    PANEL_MEMBER(MProduceEvolution, m_pLabelSuccessRate), PANEL_MEMBER(MProduceEvolution, m_pLabelArmTitle),
    PANEL_MEMBER(MProduceEvolution, m_pLabelHorseTitle), PANEL_MEMBER(MProduceEvolution, m_pLayerEffect),
    PANEL_MEMBER(MProduceEvolution, m_pSpriteEffect), PANEL_MEMBER(MProduceEvolution, m_pLabelUpgrade),
    PANEL_MENU(MProduceEvolution, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MProduceEvolution, "onButtonEvolution", onButtonEvolution),
    PANEL_MENU(MProduceEvolution, "onButtonEvolutionGold", onButtonEvolutionGold))

MProduceEvolution* MProduceEvolution::create()
{
    return createPanelWithLayerInit<MProduceEvolution>();
}

// Claims the touch; the moved, ended and cancelled handlers are empty, so the panel itself does
// nothing more with it.
bool MProduceEvolution::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void MProduceEvolution::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    ProducePanel::readyItemList(m_pItemList);
    // List cells get a different handler, set as they are filled, so a drop is judged by where it
    // lands.
    for (HGDroppableMenuItemImage* slot : {m_pDroppable1, m_pDroppable2})
        if (slot)
            slot->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MProduceEvolution::onSlotAccept));
    m_pEffectsView = NUIEffectsView::create(this);
    if (m_pEffectsView && m_pLayerEffect)
        m_pLayerEffect->addChild(m_pEffectsView, kEffectsViewTag, kEffectsViewTag);
}

void MProduceEvolution::onSceneEnter()
{
    CCLayer::onSceneEnter();
    CCNode* parent = getParent();
    // The horse list is recognised by both its tag and its type, as a sibling of this panel.
    // Without it the mode keeps its default of 0.
    if (parent && dynamic_cast<MHorseList*>(parent->getChildByTag(1000))) {
        m_nMode = 1;
        setLabel(m_pLabelBasePropName, getLocalizedString("str_lb_build_speed"));
        setLabel(m_pLabelBasePropName1, getLocalizedString("str_lb_build_soldier"));
    }
    showNode(m_pLabelArmTitle, m_nMode == 0);
    showNode(m_pLabelHorseTitle, m_nMode == 1);
    // The second row of figures belongs to horses, which show two values where equipment shows
    // one.
    for (CCNode* label : {m_pLabelBasePropName1, m_pLabelBasePropCurr1, m_pLabelBasePropNext1})
        showNode(label, m_nMode == 1);
    // Comes last because the fill filters by m_nMode.
    fillItemList();
}

// Gives the uuid carried by the icon in the slot. As slot() treats whatever isn't 1 as the second
// slot, callers should pass 1 or 2.
std::string MProduceEvolution::slotUuid(int which) const
{
    HGDroppableMenuItemImage* holder = slot(which);
    return holder ? uuidOfNode(holder->getDraggable()) : std::string();
}

// Rebuilds the list from the player's items, narrowed by what the slots hold. With both slots
// empty it offers the whole equipment or horse stock, depending on the mode; a filled slot limits
// that to the same kind, and a filled first slot also lets evolution materials in.
void MProduceEvolution::fillItemList()
{
    const std::set<std::string> equipped =
        ProducePanel::wornItems(m_nMode == 0 ? 1 : 5, m_nMode == 0 ? 4 : 5);
    const std::string first = slotUuid(1);
    const std::string second = slotUuid(2);
    // The kind is the item's iid, so two owned copies of one item have different uuids but the
    // same kind.
    const std::string firstKind = first.empty() ? "" : item(first)["iid"].stringOrEmpty();
    const std::string secondKind = second.empty() ? "" : item(second)["iid"].stringOrEmpty();
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    ProducePanel::ItemCells cells(m_pItemList, this);
    int listed = 0;
    for (const auto& member : items().objectOrEmpty()) {
        const std::string& uuid = member.first;
        const JsonValue& owned = member.second;
        const JsonValue& row = itemRow(owned["iid"].stringOrEmpty());
        const bool candidate = m_nMode == 0 ? isEquipmentRow(row) : isHorseRow(row);
        // The id key is spelled "id" in some rows and "ID" in others, so the second spelling is
        // tried when the first holds no string.
        const std::string id =
            row["id"].holdsString() ? row["id"].stringOrEmpty() : row["ID"].stringOrEmpty();
        bool material = false;
        if (candidate) {
            // With kind 1203 in the first slot, a candidate of kind 1204 is left out. An empty
            // slot sets no condition.
            if ((!first.empty() && id != firstKind) || (!second.empty() && id != secondKind))
                continue;
        } else if (!first.empty() && isEvolutionMaterialRow(row)) {
            // Materials wait for the first slot to be filled, since they serve as the second half
            // of a pair.
            material = true;
        } else {
            continue;
        }
        const bool worn = equipped.count(uuid) > 0;
        // Filled when the row is read: the figures are the item's then.
        ++listed;
        // The captures are copies because the callback may run after this loop has moved on. It
        // looks the item up again by uuid and doesn't hold on to the entry found here.
        const bool read = cells.add(uuid, [this, uuid, material, worn](CCNode* cell) {
            const JsonValue& entry = item(uuid);
            setLabel(cell->getChildByTag(1), localized(itemRow(entry["iid"].stringOrEmpty()), "name"));
            // Material cells get neither a level nor a worn mark.
            if (!material) {
                setLabel(cell->getChildByTag(2), "Lv." + std::to_string(entry["lv"].intOrZero()));
                showNode(cell->getChildByTag(5), worn);
            }
            HGDroppableMenuItemImage* droppable = ProducePanel::cellDroppable(cell);
            if (!droppable)
                return;
            droppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MProduceEvolution::onListCellAccept));
            ProducePanel::showItemOnCell(droppable, uuid);
        });
        // A false result ends the fill early and leaves the empty note untouched.
        if (!read)
            return;
    }
    showListEmptyNote(
        m_pItemList, listed == 0, m_nMode == 0 ? "ui_evolution_list_empty" : "ui_evolution_horse_list_empty");
}

void MProduceEvolution::refuse(const std::string& key)
{
    showAcceptAlert(this, this, getLocalizedString(key), 1, 1);
}

// Decides whether a dragged item may enter a slot and, if so, puts a new icon there. The item's
// own conditions are tested first, then its match with the other slot, so the first failure
// decides which message appears. Nothing in the target changes before the checks have passed.
bool MProduceEvolution::onSlotAccept(
    HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage* target)
{
    const std::string uuid = uuidOfNode(node);
    const JsonValue& owned = item(uuid);
    const JsonValue& row = itemRow(owned["iid"].stringOrEmpty());
    const bool material = isEvolutionMaterialRow(row);
    // An item other than a material needs rarity 3 or more, level 20 or more and an evolution
    // level below 3. Rarity 3, level 20, evolution 2 just passes; level 19 is refused with
    // sys_error7017.
    if (!material) {
        if (intColumn(row["equip"]["rare"]) <= 2) {
            refuse("sys_error7016");
            return false;
        }
        if (owned["lv"].intOrZero() <= 19) {
            refuse("sys_error7017");
            return false;
        }
        if (evolutionLevel(owned) >= 3) {
            refuse("sys_error7018");
            return false;
        }
    }
    const char* pairing = m_nMode == 1 ? "sys_error7119" : "sys_error7019";
    // Finds the opposite slot: a drop on slot 1 is checked against 2 and the reverse. Zero means
    // the target is neither slot, and the drop is turned down without a message.
    const int other = target == m_pDroppable1 ? 2 : target == m_pDroppable2 ? 1 : 0;
    if (other == 0)
        return false;
    const std::string held = slotUuid(other);
    if (!held.empty()) {
        // One owned item can't fill both slots; this is refused silently.
        if (held == uuid)
            return false;
        // Into the second slot a material pairs with anything.
        const bool paired = (other == 1 && material) || evolutionLevel(item(held)) == evolutionLevel(owned);
        // Just the evolution levels are compared here; the kind is narrowed by the filter in
        // fillItemList.
        if (!paired) {
            refuse(pairing);
            return false;
        }
    }
    CCSprite* icon = createOwnedItemIcon(uuid);
    const CCSize size = target->getContentSize();
    icon->setPosition(ccp(size.width / 2, size.height / 2));
    target->setDraggable(icon);
    // The refresh removes the list's rows, and the dragged icon may have come from one of them.
    // The half-second timer moves that work out of the drop callback.
    scheduleTimerOnce(CC_TIMER_HANDLER(MProduceEvolution::refreshPreview), 0.5f);
    // True just for a drag from one slot to the other. A drop from the list returns false even
    // though the slot has been filled by now.
    return source == (target == m_pDroppable1 ? m_pDroppable2 : m_pDroppable1);
}

// List cells take no drops, so icons can be dragged out of them but not onto them.
bool MProduceEvolution::onListCellAccept(HGDroppableMenuItemImage*, CCNode*, HGDroppableMenuItemImage*)
{
    return false;
}

// Shows what the next evolution would bring, reading the first slot or, if that is empty, the
// second. It serves as the timer callback after a drop and is also called directly after a reply.
void MProduceEvolution::refreshPreview(float)
{
    std::string uuid = slotUuid(1);
    if (uuid.empty())
        uuid = slotUuid(2);
    // With both slots empty the list is refilled and the last figures stay on the labels.
    if (uuid.empty()) {
        fillItemList();
        return;
    }
    const JsonValue& owned = item(uuid);
    const JsonValue& equip = itemRow(owned["iid"].stringOrEmpty())["equip"];
    const int batk = intColumn(equip["batk"]);
    const int bdef = intColumn(equip["bdef"]);
    const int bhp = intColumn(equip["bhp"]);
    const int bspd = intColumn(equip["bspd"]);
    const bool evolved = !owned["evolution"].holdsNull();
    // n is the evolution level being aimed at. An item without an evolution entry aims at 1 with
    // no bonus; one at evolution level 1 aims at 2.
    const int n = evolved ? evolutionLevel(owned) + 1 : 1;
    const int bonus = evolved ? evolutionBonus(owned) : 0;
    const int added = intColumn(evolutionRow(equip["rare"].stringOrEmpty(), n)["base_add1"]);

    auto showRow = [](CCNode* name, CCNode* now, CCNode* next, const char* key, int value, int add) {
        setLabel(name, getLocalizedString(key));
        setLabel(now, std::to_string(value) + ">");
        setLabel(next, std::to_string(value + add));
    };
    // The branch follows the item's columns and not m_nMode. The pair bspd and bhp has to be
    // tested first, because a horse also has the bhp that the last branch looks for.
    if (bspd != 0 && bhp != 0) {
        showRow(m_pLabelBasePropName, m_pLabelBasePropCurr, m_pLabelBasePropNext, "str_lb_build_speed",
            bspd + bonus, added);
        showRow(m_pLabelBasePropName1, m_pLabelBasePropCurr1, m_pLabelBasePropNext1, "str_lb_build_soldier",
            bhp + bonus, added);
    } else if (batk != 0) {
        showRow(m_pLabelBasePropName, m_pLabelBasePropCurr, m_pLabelBasePropNext, "item_hint_034",
            batk + bonus, added);
    } else if (bdef != 0) {
        showRow(m_pLabelBasePropName, m_pLabelBasePropCurr, m_pLabelBasePropNext, "item_hint_033",
            bdef + bonus, added);
    } else if (bhp != 0) {
        showRow(m_pLabelBasePropName, m_pLabelBasePropCurr, m_pLabelBasePropNext, "item_hint_032",
            bhp + bonus, added);
    }
    setLabel(m_pLabelProduceCost, n == 1 ? "100000" : n == 2 ? "300000" : "600000");
    // For n = 2 the labels read 300000 coin, 60% and 200 gold. The rate falls by 20 points a
    // level: 80%, 60%, 40%.
    setLabel(m_pLabelSuccessRate, std::to_string(100 - 20 * n) + "%");
    setLabel(m_pLabelEvolutionGold, n == 1 ? "60" : n == 2 ? "200" : "300");
    fillItemList();
}

void MProduceEvolution::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Comes last, since removal can release the panel.
    removeFromParentAndCleanup(true);
}

void MProduceEvolution::onButtonEvolution(CCObject*)
{
    playClickSound();
    evolve("coin");
}

void MProduceEvolution::onButtonEvolutionGold(CCObject*)
{
    playClickSound();
    evolve("gold");
}

// Sends the two chosen items with the payment word, "coin" or "gold". The prices on the labels are
// not part of the request. With either slot empty nothing is sent.
void MProduceEvolution::evolve(const char* payment)
{
    const std::string first = slotUuid(1);
    const std::string second = slotUuid(2);
    if (first.empty() || second.empty())
        return;
    JsonValue pair;
    // The pair travels as an object with the keys "0" and "1", so the item to evolve goes first.
    pair["0"] = first;
    pair["1"] = second;
    const JsonValue name("backpack.evolution");
    const JsonValue pay(payment);
    NetModule* net = NetModule::create(this, 0);
    // The values are passed by address and closed by nullptr, so the locals must outlive this
    // call.
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MProduceEvolution::onEvolutionReply), &name, &pair, &pay, nullptr);
    net->send();
    // The loader has to be registered before loading.ccbi is read. The overlay's tag is how
    // onEvolutionReply finds it again.
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), "LoadingLayer");
    if (CCNode* overlay =
            loadCCBPanel("loading.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr))
        addChild(overlay, 1, LoadingLayer::kLoadingOverlayTag);
}

// Handles both outcomes of a request. A successful reply doesn't yet mean the item evolved: the
// "upgrade" field tells that, and when it isn't 1 the slots keep their items.
void MProduceEvolution::onEvolutionReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    if (step.succeeded()) {
        const bool upgraded = response["data"]["upgrade"].intOrZero() == 1;
        // The HUD is asked only when the panel really sits on one.
        NUIHud* hud = dynamic_cast<NUIHud*>(getParent());
        if (upgraded) {
            // Emptied before refreshPreview below, so after an evolution the list opens up again
            // to other kinds.
            if (m_pDroppable1)
                m_pDroppable1->setDraggable(nullptr);
            if (m_pDroppable2)
                m_pDroppable2->setDraggable(nullptr);
        } else if (hud) {
            hud->showRefusal(getLocalizedString("item_hint_047"));
        }
        // Must precede the refreshes, which read levels and bonuses from the merged data.
        step.mergeBaseData();
        if (hud)
            hud->refreshUserInfo();
        refreshPreview();
        if (upgraded) {
            ProducePanel::playLevelUp(m_pEffectsView, m_pSpriteEffect, m_pSpriteEffect);
        }
    } else {
        const std::string code = std::to_string(response["error"].intOrZero());
        // Error 7016 looks up "sys_error7016"; a code without a text falls back to the step's own
        // message.
        std::string text = getLocalizedString("sys_error" + code);
        if (text.empty())
            text = step.errorText();
        showAcceptAlert(this, this, text, 1, 1);
    }
    // Runs after success and failure alike, or the loading overlay would stay over the panel.
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}

HGDroppableMenuItemImage* MProduceEvolution::itemDroppable(const std::string& uuid) const
{
    return ProducePanel::droppableHolding(m_pItemList, uuid);
}
