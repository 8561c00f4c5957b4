/*
 * Shows the samurai posted to a building and lets the player swap or remove it by dragging, with
 * nothing sent until the station button is pressed. On entering the scene the panel reads the
 * posted key from the player's data, fills the slot and figures, then builds the list. Drops
 * change only the picture in the slot; since that picture carries the samurai's key, the button
 * compares it with the posted key and sends the difference as one batch. Replies count the batch
 * down, and the last one decides whether the panel closes.
 */
#include "game/samurai/stations/MStation.h"

#include <cmath>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/stations/StationList.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;
using namespace stationlist;

PANEL_BINDINGS(MStation, PanelBinding, PANEL_MEMBER(MStation, m_pLabelKey1), PANEL_MEMBER(MStation, m_pMenu),
    PANEL_MEMBER(MStation, m_pLabelUpgrade), PANEL_MEMBER(MStation, m_pDroppableUnload),
    PANEL_MEMBER(MStation, m_pDroppable), PANEL_MEMBER(MStation, m_pLabelLevel),
    PANEL_MEMBER(MStation, m_pLabelVal3), PANEL_MEMBER(MStation, m_pLabelVal2),
    PANEL_MEMBER(MStation, m_pListSamuri), PANEL_MEMBER(MStation, m_pLabelVal1),
    PANEL_MEMBER(MStation, m_pSpriteLevelBg), PANEL_MEMBER(MStation, m_pLabelKey3),
    PANEL_MEMBER(MStation, m_pLabelKey2), PANEL_MENU(MStation, "onButtonStation", onButtonStation),
    PANEL_MENU(MStation, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MStation, "onDoNothing", onDoNothing))

std::string stationFigure(const char* sign, float value)
{
    // Converting NaN or an infinity to an integer is undefined, so those become 0 first. The cast
    // cuts the fraction off: 12.9 with "+" gives "+12%".
    const long whole = std::isfinite(value) ? static_cast<long>(value) : 0;
    return sign + std::to_string(whole) + "%";
}

MStation* MStation::create()
{
    return createPanelWithLayerInit<MStation>();
}

void MStation::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pListSamuri)
        m_pListSamuri->dragOutsideEnabled = false;
    if (m_pDroppableUnload) {
        m_pDroppableUnload->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MStation::acceptIntoList));
        // A tap takes the samurai off the station slot, as dropping it here
        // does; with nobody there it says so.
        m_pDroppableUnload->setHandler(this, CC_MENU_HANDLER(MStation::onButtonUnload));
    }
}

std::string MStation::postedKey() const
{
    const JsonValue& props = player()["city"][m_strBuildingType]["props"];
    // The size is checked before props[0] is read. The "sid" of a post is the samurai's key in the
    // player's "samuri" map, not the "sid" inside that record, which picks the picture.
    if (props.arrayOrEmpty().empty())
        return std::string();
    return props[0]["sid"].stringOrEmpty();
}

void MStation::onSceneEnter()
{
    CCLayer::onSceneEnter();
    showSamurai(postedKey());
    if (m_pDroppable)
        m_pDroppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MStation::acceptIntoStation));
    buildSamuraiList(
        m_pListSamuri, m_strBuildingType, this, HG_DROP_ACCEPT_HANDLER(MStation::acceptIntoList));
}

void MStation::showSamurai(const std::string& key)
{
    // An empty key clears the figures but leaves the slot's picture in place, so clearStation
    // empties the slot itself before calling here.
    if (key.empty()) {
        if (m_pSpriteLevelBg)
            m_pSpriteLevelBg->setVisible(false);
        for (CCLabelTTF* label : {m_pLabelLevel, m_pLabelKey1, m_pLabelKey2, m_pLabelKey3, m_pLabelVal1,
                 m_pLabelVal2, m_pLabelVal3})
            setLabel(label, "");
        return;
    }
    // From here on slotKey(m_pDroppable) answers `key`, which is what onButtonStation later
    // compares with the posted one.
    putSamurai(m_pDroppable, key);
    setLabel(m_pLabelLevel, "Lv." + std::to_string(player()["samuri"][key]["lv"].intOrZero()));
    if (m_pSpriteLevelBg)
        m_pSpriteLevelBg->setVisible(true);
    // The names stay literal: the request and text checks read them whole.
    if (m_strBuildingType == "house") {
        setLabel(m_pLabelKey1, getLocalizedString("item_hint_025"));
        setLabel(m_pLabelKey2, getLocalizedString("item_hint_026"));
        setLabel(m_pLabelVal1, stationFigure("+", getHouseGarrisonRate(key)));
        setLabel(m_pLabelVal2, stationFigure("-", getHouseGarrisonReduction(key)));
    } else if (m_strBuildingType == "barrack") {
        setLabel(m_pLabelKey1, getLocalizedString("item_hint_027"));
        setLabel(m_pLabelKey2, getLocalizedString("item_hint_028"));
        setLabel(m_pLabelVal1, stationFigure("+", getBarrackGarrisonRate(key)));
        setLabel(m_pLabelVal2, stationFigure("-", getBarrackGarrisonReduction(key)));
    }
    // Neither building fills a third row, so it is blanked for both.
    setLabel(m_pLabelKey3, "");
    setLabel(m_pLabelVal3, "");
}

bool MStation::acceptIntoStation(HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage*)
{
    // A picture dropped back on the slot it came from changes nothing.
    if (!source || source == m_pDroppable)
        return false;
    showSamurai(pictureKey(node));
    // The old choice is released before the new cell is marked. In the other order releaseMarks
    // would free the new cell as well and the list would show no choice.
    releaseMarks(m_pListSamuri);
    source->setEnabled(false);
    if (CCNode* cell = cellOf(source))
        if (CCNode* mark = cell->getChildByTag(kCellMark))
            mark->setVisible(true);
    return false;
}

bool MStation::acceptIntoList(HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage*)
{
    // List cells and the unload slot share this handler, so a picture dragged from the list itself
    // is ignored here.
    if (source && source == m_pDroppable) {
        if (node)
            node->setVisible(false);
        // clearStation takes away the very picture this drop is still handling, so it runs from
        // the scheduler afterwards. Hiding the node covers the wait.
        scheduleTimerOnce(CC_TIMER_HANDLER(MStation::clearStation), 0);
    }
    return false;
}

void MStation::clearStation(float)
{
    if (m_pDroppable)
        m_pDroppable->setDraggable(nullptr);
    showSamurai("");
    // Each listed samurai can be chosen again, including the one still posted in the player's
    // data; putting that one back makes the button see no change.
    releaseMarks(m_pListSamuri);
}

void MStation::onButtonStation(CCObject*)
{
    playClickSound();
    const std::string old = postedKey();
    const std::string chosen = slotKey(m_pDroppable);
    // Equal keys, including two empty ones, mean there is nothing to send. Past this point at
    // least one key is set, so the batch holds at least one request.
    if (old == chosen) {
        removeFromParentAndCleanup(true);
        return;
    }
    const char* finish = nullptr;
    const char* garrison = nullptr;
    if (m_strBuildingType == "barrack") {
        finish = "barrack.finish_garrison";
        garrison = "barrack.garrison";
    } else if (m_strBuildingType == "house") {
        finish = "house.finish_garrison";
        garrison = "house.garrison";
    } else {
        return;
    }
    NetModule* net = NetModule::create(this, 0);
    m_nPendingReplies = 0;
    m_bBatchFailed = false;
    // The finish request precedes the garrison request, so the post is vacated before it is
    // filled. Swapping "a" for "b" queues two requests and counts 2; only adding or only removing
    // counts 1.
    if (!old.empty()) {
        net->addRequest(this, NET_REPLY_HANDLER(MStation::onGarrisonReply), finish, old.c_str(), nullptr);
        ++m_nPendingReplies;
    }
    if (!chosen.empty()) {
        net->addRequest(
            this, NET_REPLY_HANDLER(MStation::onGarrisonReply), garrison, chosen.c_str(), nullptr);
        ++m_nPendingReplies;
    }
    net->send();
    showLoadingOverlay(this, this, 1);
}

void MStation::onGarrisonReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    // Runs once for each request of the batch. An accepted reply updates the player's data, which
    // postedKey reads on the next press.
    if (step.succeeded()) {
        step.mergeBaseData();
    } else {
        m_bBatchFailed = true;
        step.showError(this, "item_hint_029", 1, 1);
        removeLoadingOverlay(this);
    }
    step.takeNews();
    // The panel decides once the whole batch has answered: a refusal after
    // an accepted finish must still find it open.
    if (m_nPendingReplies > 0)
        --m_nPendingReplies;
    // In a swap whose finish is accepted and garrison refused, the count goes 2, 1, 0: the first
    // reply returns here, the second finds the failure flag set and the panel stays open.
    if (m_nPendingReplies > 0)
        return;
    // The flag covers the whole batch, so an early refusal still counts when the last reply
    // succeeds. Removal comes last because it can release the panel, and no member may be touched
    // after it.
    if (m_bBatchFailed)
        removeLoadingOverlay(this);
    else
        removeFromParentAndCleanup(true);
}

void MStation::onButtonUnload(CCObject*)
{
    playClickSound();
    if (slotKey(m_pDroppable).empty()) {
        showAcceptAlert(this, this, getLocalizedString("station_unload_nobody"), 1, 1);
        return;
    }
    // No drop is in progress on a tap, so the slot can be cleared at once without the timer.
    clearStation(0);
}

void MStation::onDoNothing(CCObject*)
{ }

void MStation::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}
