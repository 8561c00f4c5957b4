/*
 * Lists the dojo's slots beside the samurai that may train and sends each posting, removal and
 * unlock as it happens. Drops are refused on screen; the slots change when a reply has been merged
 * into the player's data and they are rebuilt or synced from it. A one-second timer runs the same
 * refresh, so pictures, remaining times and marks follow that data. A slot's number is the tag of
 * its wrapper in the list, counted from 0 here and from 1 in the requests.
 */
#include "game/samurai/stations/MStationDojo.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/stations/StationList.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;
using namespace stationlist;

namespace {

// Children of a slot entry, and of its two parts, by tag.
constexpr int kSlotPart = 0;
constexpr int kUnlockPart = 1;
// Numbers repeat because a tag is looked up only under its own parent: kSlotPart is a child of the
// entry, kSlotMenu a child of the slot part, and both are 0.
constexpr int kSlotMenu = 0;
constexpr int kSlotDroppable = 1;
constexpr int kOccupied = 2;
constexpr int kLevelLabel = 3;
constexpr int kNameLabel = 4;
constexpr int kExpLabel = 5;
constexpr int kTimeLabel = 6;
constexpr int kUnlockMenu = 0;
constexpr int kUnlockButton = 0;
constexpr int kPriceLabel = 1;

const JsonValue& dojo()
{
    return player()["city"]["dojo"];
}

int openSlots()
{
    return dojo()["garrison_num"].intOrZero();
}

HGDroppableMenuItemImage* droppableOf(CCNode* entry)
{
    // A missing child at any level ends in null, since a dynamic_cast of null is null. Callers
    // need only the one check.
    CCNode* part = entry ? entry->getChildByTag(kSlotPart) : nullptr;
    CCNode* menu = part ? part->getChildByTag(kSlotMenu) : nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(kSlotDroppable) : nullptr);
}

// The entry a wrapper of the slot list holds.
CCNode* entryOf(CCNode* wrapper)
{
    CCArray* children = wrapper ? wrapper->getChildren() : nullptr;
    // buildDojoSlots gives each wrapper exactly one child, so the first child is the entry.
    return children && children->count() > 0 ? static_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
}

bool isUnlockEntry(CCNode* entry)
{
    // The hidden slot part is the only thing that tells the unlock entry from a slot. Hiding that
    // part for another reason would drop the slot from forEachSlot and slotDroppable. A null entry
    // also counts as no slot.
    CCNode* part = entry ? entry->getChildByTag(kSlotPart) : nullptr;
    return !part || !part->isVisible();
}

// The slot number a droppable of the slot list stands for: the tag of its
// wrapper (droppable, menu, slot part, entry, wrapper).
int slotNumberOf(CCNode* droppable)
{
    // The four steps match the nesting built in buildDojoSlots; another layer there needs another
    // step here. A shorter chain gives -1, which acceptIntoDojoSlot refuses and postedAt answers
    // with an empty key.
    CCNode* node = droppable;
    for (int up = 0; up < 4 && node; ++up)
        node = node->getParent();
    return node ? node->getTag() : -1;
}

// The sid of post `slot`; "" when the slot is free or past the posts.
std::string postedAt(int slot)
{
    const JsonValue& props = dojo()["props"];
    // The range check must precede the indexing, as there may be fewer posts than open slots. A
    // post blanked by onFinishGarrisonReply has no "sid" and therefore reads as free.
    if (slot < 0 || static_cast<size_t>(slot) >= props.arrayOrEmpty().size())
        return std::string();
    return props[static_cast<size_t>(slot)]["sid"].stringOrEmpty();
}

// Calls `each` with the position and the entry of every slot of the list
// (the unlock entry left out).
template <class Each> void forEachSlot(HGVList* list, Each each)
{
    // The position passed on equals the slot number only because buildDojoSlots empties the list
    // and appends the wrappers in slot order. Callers hand it straight to postedAt.
    CCArray* wrappers = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; wrappers && i < wrappers->count(); ++i) {
        CCNode* entry = entryOf(static_cast<CCNode*>(wrappers->objectAtIndex(i)));
        if (entry && !isUnlockEntry(entry))
            each(static_cast<int>(i), entry);
    }
}

}  // namespace

PANEL_BINDINGS(MStationDojo, PanelBinding, PANEL_MEMBER(MStationDojo, m_pLabelStationTime1),
    PANEL_MEMBER(MStationDojo, m_pLabelUpgrade), PANEL_MEMBER(MStationDojo, m_pDroppableUnload),
    PANEL_MEMBER(MStationDojo, m_pListSamuri), PANEL_MEMBER(MStationDojo, m_pListDojo),
    PANEL_MEMBER(MStationDojo, m_pSpriteDown), PANEL_MENU(MStationDojo, "onButtonStation", onButtonStation),
    PANEL_MENU(MStationDojo, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MStationDojo, "onButtonUnlock", onButtonUnlock),
    PANEL_MENU(MStationDojo, "onDoNothing", onDoNothing))

MStationDojo* MStationDojo::create()
{
    return createPanelWithLayerInit<MStationDojo>();
}

std::string MStationDojo::unlockPrice(int open)
{
    // The price table starts with the second slot: one open slot reads index 0, and kDojoSlots - 1
    // open slots read index kDojoSlots - 2. With none or all open there is no price to show.
    if (open < 1 || open >= kDojoSlots)
        return std::string();
    return std::to_string(kDojoSlotPrices[open - 1]);
}

MStationDojo::Stay MStationDojo::stayOf(float stay, long long elapsed, int experience)
{
    Stay result;
    // Written as a negation so that NaN takes this branch too and never reaches the division.
    if (!(stay > 0.0f)) {
        // No stay time: the stay is over as soon as it begins.
        result.earned = experience;
        return result;
    }
    // With a stay of 3600 s, 900 s elapsed and 200 experience, 2700 s remain and 200 × (900 /
    // 3600) = 50 is earned. After 4000 s the difference is -400, so the time shows 0 and the full
    // 200 is earned.
    const float left = stay - static_cast<float>(elapsed);
    result.remaining = left > 0.0f ? static_cast<int>(left) : 0;
    // The calculation uses the whole seconds already cut off for display, so both figures in a
    // slot agree. With the same stay and 60 s still to go before the start, 3660 s remain and the
    // product is about -3.3, which becomes 0.
    const float earned =
        static_cast<float>(experience) * ((stay - static_cast<float>(result.remaining)) / stay);
    // A start still to come on this clock (it runs behind the server's)
    // has earned nothing yet, not less.
    result.earned = std::isfinite(earned) && earned > 0.0f ? static_cast<int>(earned) : 0;
    return result;
}

bool MStationDojo::isDescendantOf(CCNode* ancestor, CCNode* node)
{
    if (!ancestor || !node)
        return false;
    for (CCNode* up = node->getParent(); up; up = up->getParent())
        if (up == ancestor)
            return true;
    return false;
}

void MStationDojo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pListSamuri)
        m_pListSamuri->dragOutsideEnabled = false;
    if (m_pDroppableUnload) {
        m_pDroppableUnload->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MStationDojo::acceptIntoList));
        // A tap cannot tell which slot's samurai should leave: it says how
        // (or that nobody trains).
        m_pDroppableUnload->setHandler(this, CC_MENU_HANDLER(MStationDojo::onButtonUnload));
    }
}

void MStationDojo::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (m_pListDojo) {
        m_pListDojo->setClippingEnabled(true);
        m_pListDojo->setKnobImage(nullptr);
    }
    // The entries must exist before refresh can put pictures and texts in them. The samurai list
    // is built last; buildSamuraiList sets its own first marks, and later refreshes keep them
    // current.
    buildDojoSlots();
    refresh();
    scheduleTimer(CC_TIMER_HANDLER(MStationDojo::refresh), 1.0f);
    buildSamuraiList(m_pListSamuri, "dojo", this, HG_DROP_ACCEPT_HANDLER(MStationDojo::acceptIntoList));
}

CCNode* MStationDojo::slotEntry(int slot) const
{
    CCNode* container = m_pListDojo ? m_pListDojo->getContainer() : nullptr;
    return container ? entryOf(container->getChildByTag(slot)) : nullptr;
}

HGDroppableMenuItemImage* MStationDojo::slotDroppable(int slot) const
{
    CCNode* entry = slotEntry(slot);
    // The unlock entry comes from the same layout and may hold a droppable in its hidden part, so
    // it is ruled out before the lookup.
    return entry && !isUnlockEntry(entry) ? droppableOf(entry) : nullptr;
}

void MStationDojo::buildDojoSlots()
{
    if (!m_pListDojo)
        return;
    // All entries and their pictures go, and the new ones start without a samurai. Each caller
    // therefore follows up with refresh.
    m_pListDojo->removeAllItems();
    const int open = openSlots();
    // The wrapper takes the entry's size for the list and carries the slot number as its tag. The
    // unlock entry passes through here too; its tag equals the number of open slots, which
    // acceptIntoDojoSlot refuses.
    auto append = [this](CCNode* entry, int tag) {
        if (HGDroppableMenuItemImage* droppable = droppableOf(entry))
            droppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MStationDojo::acceptIntoDojoSlot));
        CCNode* wrapper = CCNode::create();
        wrapper->setContentSize(entry->getContentSize());
        wrapper->addChild(entry);
        wrapper->setTag(tag);
        m_pListDojo->addItem(wrapper);
    };
    // With four slots open this makes entries 0 to 3, and the unlock entry below gets tag 4. The
    // second bound keeps a larger number in the data from adding slots beyond kDojoSlots.
    for (int i = 0; i < open && i < kDojoSlots; ++i) {
        CCNode* entry = loadCCBPanel("menu_station_dojo_item.ccbi", m_pListDojo, library(), nullptr);
        if (!entry)
            return;
        append(entry, i);
    }
    if (m_pSpriteDown)
        m_pSpriteDown->setVisible(open >= 3);
    if (open >= kDojoSlots)
        return;
    CCNode* entry = loadCCBPanel("menu_station_dojo_item.ccbi", m_pListDojo, library(), nullptr);
    if (!entry)
        return;
    // Hiding the slot part is what makes isUnlockEntry recognise this entry, so texts and pictures
    // skip it.
    if (CCNode* part = entry->getChildByTag(kSlotPart))
        part->setVisible(false);
    CCNode* unlock = entry->getChildByTag(kUnlockPart);
    if (unlock) {
        CCNode* menu = unlock->getChildByTag(kUnlockMenu);
        if (CCMenuItem* button =
                dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(kUnlockButton) : nullptr))
            button->setHandler(this, CC_MENU_HANDLER(MStationDojo::onButtonUnlock));
        setLabel(unlock->getChildByTag(kPriceLabel), unlockPrice(open));
        unlock->setVisible(true);
    }
    append(entry, open);
}

void MStationDojo::refresh(float)
{
    syncDojoSlots();
    refreshDojoSlotTexts();
    forEachFilledCell(m_pListSamuri, [](CCNode* cell, HGDroppableMenuItemImage* slot) {
        // Marks are worked out from the live record on each pass, so a samurai whose post has
        // ended can be chosen again at the next refresh. Any duty counts, not only the dojo's.
        const JsonValue& record = player()["samuri"][slotKey(slot)];
        CCNode* mark = cell->getChildByTag(kCellMark);
        const bool posted = !record["duty"].stringOrEmpty().empty();
        if (mark)
            mark->setVisible(posted);
        slot->setEnabled(!posted);
        setLabel(cell->getChildByTag(kCellLevel), "Lv." + std::to_string(record["lv"].intOrZero()));
    });
}

void MStationDojo::syncDojoSlots()
{
    forEachSlot(m_pListDojo, [](int i, CCNode* entry) {
        HGDroppableMenuItemImage* droppable = droppableOf(entry);
        if (!droppable)
            return;
        const std::string posted = postedAt(i);
        // A picture is replaced only when its key differs from the post. Without that comparison
        // the timer would create a new sprite for each occupied slot every second.
        if (posted.empty())
            droppable->setDraggable(nullptr);
        else if (slotKey(droppable) != posted)
            putSamurai(droppable, posted);
    });
}

void MStationDojo::refreshDojoSlotTexts()
{
    const JsonValue* rows = getBuildingLevelTable("dojo");
    const JsonValue* level = rows ? getRowById(*rows, dojo()["lv"].intOrZero()) : nullptr;
    // "StayTime" is kept as text. A missing level row, or text that is not a number, gives 0, and
    // stayOf then reports the stay as over with the full experience earned.
    const float stay =
        level ? static_cast<float>(std::strtod((*level)["StayTime"].stringOrEmpty().c_str(), nullptr)) : 0.0f;
    const int experience = dojo()["exp"].intOrZero();
    forEachSlot(m_pListDojo, [&](int i, CCNode* entry) {
        CCNode* part = entry->getChildByTag(kSlotPart);
        if (!part)
            return;
        const std::string posted = postedAt(i);
        CCNode* occupied = part->getChildByTag(kOccupied);
        CCNode* levelLabel = part->getChildByTag(kLevelLabel);
        if (posted.empty()) {
            // The entry may have shown a samurai a second ago, so a free slot has its texts wiped
            // rather than skipped.
            for (int tag : {kLevelLabel, kNameLabel, kExpLabel, kTimeLabel})
                setLabel(part->getChildByTag(tag), "");
            if (occupied)
                occupied->setVisible(false);
            if (levelLabel)
                levelLabel->setVisible(false);
            return;
        }
        const JsonValue& record = player()["samuri"][posted];
        setLabel(levelLabel, "Lv." + std::to_string(record["lv"].intOrZero()));
        if (occupied)
            occupied->setVisible(true);
        if (levelLabel)
            levelLabel->setVisible(true);
        const long long start = dojo()["props"][static_cast<size_t>(i)]["start"].wholeOrZero();
        // The start is a server time, so the elapsed seconds can be negative when this clock runs
        // behind; stayOf allows for that.
        const Stay now = stayOf(stay, getSecondsSinceServerTime(start), experience);
        setLabel(part->getChildByTag(kTimeLabel), formatTimeHMS(now.remaining));
        setLabel(
            part->getChildByTag(kExpLabel), std::to_string(now.earned) + "/" + std::to_string(experience));
        // Two identifiers meet here: `posted` is the key of the player's own samurai, while the
        // record's "sid" finds the table row that holds the name.
        setLabel(part->getChildByTag(kNameLabel),
            localized(rowOf(samuraiRows(), record["sid"].stringOrEmpty()), "Name"));
    });
}

void MStationDojo::addLoading()
{
    showLoadingOverlay(this, this, 1);
}

bool MStationDojo::acceptIntoDojoSlot(
    HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage* target)
{
    // Only pictures from the samurai list are taken, so dragging from one dojo slot to another
    // does nothing.
    if (!isDescendantOf(m_pListSamuri, source))
        return false;
    const int slot = slotNumberOf(target);
    // With four slots open, 0 to 3 pass and the unlock entry, tagged 4, is refused.
    if (slot < 0 || slot > openSlots() - 1)
        return false;
    NetModule* net = NetModule::create(this, 0);
    const std::string old = postedAt(slot);
    const JsonValue number(slot + 1);
    // An occupied slot is vacated first in the same batch. Dropping "b" on slot 2, where "a"
    // stands, sends the finish for "a" and then the garrison for "b", both with number 3.
    if (!old.empty()) {
        const JsonValue name("dojo.finish_garrison");
        const JsonValue key(old);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MStationDojo::onGarrisonReply), &name, &key, &number, nullptr);
    }
    const JsonValue name("dojo.garrison");
    const JsonValue key(pictureKey(node));
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MStationDojo::onGarrisonReply), &name, &key, &number, nullptr);
    net->send();
    addLoading();
    // Refusing the drop sends the picture home. The slot shows the samurai only once
    // onGarrisonReply has merged the new post.
    return false;
}

bool MStationDojo::acceptIntoList(HGDroppableMenuItemImage* source, CCNode*, HGDroppableMenuItemImage*)
{
    // Only a picture that came out of a dojo slot can leave its post; one dragged from the samurai
    // list ends here.
    if (!isDescendantOf(m_pListDojo, source))
        return false;
    const int slot = slotNumberOf(source);
    NetModule* net = NetModule::create(this, 0);
    const std::string old = postedAt(slot);
    if (!old.empty()) {
        const JsonValue name("dojo.finish_garrison");
        const JsonValue key(old);
        const JsonValue number(slot + 1);
        // The order of the values matters: onFinishGarrisonReply reads the slot number back from
        // position 2 of the request, after the name and the key. That handler also blanks the
        // local post, which onGarrisonReply does not do.
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MStationDojo::onFinishGarrisonReply), &name, &key, &number, nullptr);
    }
    net->send();
    addLoading();
    return false;
}

void MStationDojo::onButtonUnlock(CCObject*)
{
    playClickSound();
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(MStationDojo::onUnlockReply), "dojo.unlock", nullptr);
    net->send();
    addLoading();
}

// What every reply handler ends with: the refusal's alert, the overlay
// gone, the news taken.
void MStationDojo::onReply(JsonValue& reply)
{
    ReplyStep step(reply);
    if (!step.succeeded())
        step.showError(this, "item_hint_029", 1, 1);
    // Removed after success and refusal alike, since addLoading put the overlay up for every
    // request of this panel.
    removeLoadingOverlay(this);
    step.takeNews();
}

void MStationDojo::showPlayerData()
{
    CCNode* container = m_pListDojo ? m_pListDojo->getContainer() : nullptr;
    // The scroll position is read before the rebuild and put back after it, so a posting far down
    // the list does not lose the player's place.
    const float y = container ? container->getPositionY() : 0.0f;
    buildDojoSlots();
    if (container)
        container->setPositionY(y);
    refresh();
}

void MStationDojo::onGarrisonReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        showPlayerData();
        // The panel may have some other parent than the HUD; the cast then gives null and there is
        // nothing to update.
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
    }
    onReply(reply);
}

void MStationDojo::onFinishGarrisonReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        const int slot = step.request()[2].intOrZero();
        // Only a post that exists is cleared: the local copy never grows.
        JsonValue& props = DatModule::sharedDatModule()->_userDataServer["city"]["dojo"]["props"];
        // Slot number 3 blanks index 2, and a missing number reads as 0 and is ignored. The
        // element is blanked rather than erased, because erasing it would shift the later posts to
        // the wrong slots. This happens before the merge so that any posts the reply carries have
        // the last word.
        if (props.holdsArray() && slot >= 1 && static_cast<size_t>(slot) <= props.size())
            props.arrayRef()[static_cast<size_t>(slot - 1)] = JsonValue();
        step.mergeBaseData();
        syncDojoSlots();
        refresh();
    }
    onReply(reply);
}

void MStationDojo::onUnlockReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        // An unlock changes the number of entries and the price, so a sync alone would not do. The
        // refresh then refills the new, empty entries.
        buildDojoSlots();
        refresh();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
    }
    onReply(reply);
}

void MStationDojo::onDoNothing(CCObject*)
{ }

void MStationDojo::onButtonUnload(CCObject*)
{
    playClickSound();
    bool training = false;
    // Checking up to kDojoSlots is fine with fewer open slots, since postedAt answers an empty key
    // past the last post. The search stops at the first samurai found.
    for (int slot = 0; slot < kDojoSlots && !training; ++slot)
        training = !postedAt(slot).empty();
    showAcceptAlert(
        this, this, getLocalizedString(training ? "dojo_unload_how" : "dojo_unload_nobody"), 1, 1);
}

void MStationDojo::onButtonStation(CCObject*)
{
    playClickSound();
    // Drops have already sent their changes, so this button has nothing to submit and only closes
    // the panel.
    removeFromParentAndCleanup(true);
}

void MStationDojo::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}
