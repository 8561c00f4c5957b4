/*
 * Lets the player pick samurai from a vertical list into a horizontal strip and sends them off for
 * sacrifice points. The strip is the record of the choice: the gain and the confirm request are
 * both worked out from it, while a visible mark in the list shows a candidate as chosen. Both
 * buttons send the same request through send and differ in the reply handler. After a success the
 * effects play over the old strip, and refreshAfterEffect then rebuilds the lists from the
 * player's data.
 */
#include "game/samurai/raising/MSacrifice.h"

#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/lists/HGHList.h"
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

// The points one samurai yields, from the row of its kind. A missing or non-numeric "Exchange"
// counts as 0, as atoi gives 0 for it.
int exchangeOf(const std::string& uuid)
{
    return std::atoi(kindRowOf(uuid)["Exchange"].stringOrEmpty().c_str());
}

}  // namespace

PANEL_BINDINGS(MSacrifice, PanelBinding, PANEL_MEMBER(MSacrifice, m_pVListSamuri),
    PANEL_MEMBER(MSacrifice, m_pHListSamuri), PANEL_MEMBER(MSacrifice, m_pLabelSacrificeSore),
    PANEL_MEMBER(MSacrifice, m_pLabelSore), PANEL_MEMBER(MSacrifice, m_pMenuItemOne),
    PANEL_MEMBER(MSacrifice, m_pLabelOne), PANEL_MENU(MSacrifice, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSacrifice, "onButtonConfirm", onButtonConfirm),
    PANEL_MENU(MSacrifice, "onOneButton", onOneButton))

MSacrifice* MSacrifice::create()
{
    return createPanelWithLayerInit<MSacrifice>();
}

void MSacrifice::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    setLabel(m_pLabelSacrificeSore, std::to_string(player()["user"]["sore"].intOrZero()));
    m_pEffects = preparePicker(this, m_pVListSamuri, m_pHListSamuri);
}

void MSacrifice::onSceneEnter()
{
    // The lists are filled on entering, not on loading, so a panel that enters the scene again
    // shows the current samurai.
    CCLayer::onSceneEnter();
    fillCandidates();
    updateGain();
}

// Brings back the panel the player came from. A parent that is not running means the whole scene
// is being left, and then nothing is opened.
void MSacrifice::onSceneExit()
{
    CCLayer::onSceneExit();
    CCNode* parent = getParent();
    if (!parent || !parent->isRunning())
        return;
    if (m_bOpenedFromStore) {
        registerPanelLoader(library(), "CMStore");
        if (CCNode* store = loadCCBPanel("menu_store.ccbi", this, library(), nullptr)) {
            centerPanel(store);
            parent->addChild(store, 1, 1);
        }
        // Returns even if the store's layout did not load; the samurai list is not opened in its
        // place.
        return;
    }
    registerPanelLoader(library(), "MSamuriList");
    if (CCNode* list = loadCCBPanel("menu_samuri_list.ccbi", this, library(), nullptr)) {
        centerPanel(list);
        parent->addChild(list, 1000, 1000);
    }
}

// A samurai without an "is_locked" entry reads as 0 and so counts as unlocked.
bool MSacrifice::isCandidate(const std::string& uuid)
{
    return isFreeSamurai(uuid) && samuraiOf(uuid)["is_locked"].intOrZero() != 1;
}

std::vector<std::string> MSacrifice::candidates()
{
    std::vector<std::string> found;
    for (const auto& member : player()["samuri"].objectOrEmpty())
        if (isCandidate(member.first))
            found.push_back(member.first);
    return found;
}

// Works out the candidates afresh and hands them to the list, whose rows are filled through
// buildCandidateRow. The empty note is told both outcomes, so it follows each refill.
void MSacrifice::fillCandidates()
{
    const std::vector<std::string> found = candidates();
    fillCandidateRows(
        m_pVListSamuri, m_pHListSamuri, found, this, CC_CALLFUNCN_HANDLER(MSacrifice::buildCandidateRow));
    // A new player's samurai all stand in the formation; a sacrifice may
    // also have used the last candidate up.
    showListEmptyNote(m_pVListSamuri, found.empty(), "sacrifice_list_empty");
}

void MSacrifice::buildCandidateRow(CCNode* row)
{
    buildCandidateCells(row, m_pHListSamuri, this, CC_MENU_HANDLER(MSacrifice::onCandidatePressed));
}

// Adds the strip up anew instead of keeping a running total, so it has to be called after each
// change of the strip. Three chosen samurai worth 10, 10 and 25 show 45; an empty strip shows 0.
void MSacrifice::updateGain()
{
    int gain = 0;
    for (const std::string& uuid : stripKeys(m_pHListSamuri))
        gain += exchangeOf(uuid);
    setLabel(m_pLabelSore, std::to_string(gain));
}

void MSacrifice::onCandidatePressed(CCObject* sender)
{
    const std::string uuid = userText(sender);
    CCNode* mark = candidateMark(sender);
    if (!mark || uuid.empty())
        return;
    // The mark doubles as the state: a second press on a chosen candidate takes it out again.
    // removeChosen updates the gain itself, hence the early return.
    if (mark->isVisible()) {
        removeChosen(uuid);
        return;
    }
    // The mark's picture contains text, so its frame is picked by language before it is shown.
    setFrame(mark, frameNamed("ui_samuri_sacrifice_tip" + languageSuffix() + ".png"));
    mark->setVisible(true);
    addToStrip(m_pHListSamuri, uuid, this, CC_MENU_HANDLER(MSacrifice::onChosenPressed));
    updateGain();
}

void MSacrifice::onChosenPressed(CCObject* sender)
{
    const std::string uuid = userText(sender);
    if (!uuid.empty())
        removeChosen(uuid);
}

// The common way out of the strip, for a press in either list. Both lists are handed over because
// the choice shows in both: as an entry in the strip and as a mark on the candidate.
void MSacrifice::removeChosen(const std::string& uuid)
{
    removeFromStrip(m_pHListSamuri, m_pVListSamuri, uuid);
    updateGain();
}

void MSacrifice::onButtonConfirm(CCObject*)
{
    sendSacrifice();
}

void MSacrifice::sendSacrifice()
{
    const std::vector<std::string> chosen = stripKeys(m_pHListSamuri);
    // An empty strip sends nothing, so the button has no effect until something is chosen.
    if (!chosen.empty())
        send(numberedKeys(chosen), false);
}

void MSacrifice::onOneButton(CCObject*)
{
    // Starts from the player's data, not from the rows on screen, so candidates whose rows were
    // not built yet are considered too.
    const std::vector<std::string> used = oneButtonChoice(candidates(), m_pHListSamuri);
    if (!used.empty())
        send(numberedKeys(used), true);
}

void MSacrifice::send(const JsonValue& params, bool oneButton)
{
    const JsonValue name("samuraibase.samurai_sacrifice");
    NetModule* net = NetModule::create(this, 0);
    // The reply handler carries the `oneButton` choice over to takeReply, which needs it to pick
    // the effects.
    net->addRequestWithValues(this,
        oneButton ? NET_REPLY_HANDLER(MSacrifice::onOneButtonReply)
                  : NET_REPLY_HANDLER(MSacrifice::onSacrificeReply),
        &name, &params, nullptr);
    sendUseUp(this, net, m_bRequestPending);
}

// Plays the effects while the strip still holds the sacrificed samurai; it is cleared later, in
// refreshAfterEffect. finishUseUp runs after a failure as well, with the same pending flag that
// sendUseUp was given.
void MSacrifice::takeReply(JsonValue& reply, bool oneButton)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        playUseUpEffects(m_pEffects, m_pHListSamuri, oneButton, {"fx1", "fx2", "fx3", "fx4"});
        if (oneButton) {
            const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
            // Divides a fixed pixel position by the content scale to get points: with a scale of 2
            // the effect plays at (320, 180).
            playCardEffect(m_pEffects, ccp(640 / scale, 360 / scale), "run");
        } else if (m_pHListSamuri) {
            const CCPoint origin = m_pHListSamuri->getPosition();
            playCardEffect(
                m_pEffects, ccp(origin.x, origin.y + m_pHListSamuri->getContentSize().height / 2), "run");
        }
        afterCardEffects(this, CC_CALLFUNC_HANDLER(MSacrifice::refreshAfterEffect));
    }
    finishUseUp(this, step, m_bRequestPending, 1);
    // Read again after finishUseUp has handled the reply, so the label does not show the points
    // from before it.
    if (step.succeeded())
        setLabel(m_pLabelSacrificeSore, std::to_string(player()["user"]["sore"].intOrZero()));
}

void MSacrifice::onSacrificeReply(NetModule*, JsonValue& reply)
{
    takeReply(reply, false);
}

void MSacrifice::onOneButtonReply(NetModule*, JsonValue& reply)
{
    takeReply(reply, true);
}

// Clears what the sacrifice used before the candidates are listed again. The gain comes last
// because it is added up from the strip as it then stands.
void MSacrifice::refreshAfterEffect()
{
    clearAfterUseUp(this, m_bRequestPending, m_pHListSamuri);
    fillCandidates();
    updateGain();
}

void MSacrifice::onButtonCloseForm(CCObject*)
{
    // Removal leads to onSceneExit, which opens the store or the samurai list.
    removeFromParentAndCleanup(true);
}
