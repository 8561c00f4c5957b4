/*
 * Lets the player feed samurai into a target one and shows what that yields. setSamurai fixes the
 * target and fills the candidate list; taps move candidates into and out of the material strip,
 * and each change recomputes the preview. Either merge button ends in send, whose reply comes back
 * through mergeReply. That starts the card effects and stores a report, and onEffectsFinished then
 * empties the strip and refreshes both lists. On leaving the scene the panel opens its successor
 * itself, unless the evolution panel has already been put in its place.
 */
#include "game/samurai/raising/MMerge.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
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
using namespace samuraipanels;

PANEL_BINDINGS(MMerge, SamuraiFeedPanel, PANEL_MEMBER(MMerge, m_pNodeTutorial0),
    PANEL_MEMBER(MMerge, m_pNodeTutorial1), PANEL_MEMBER(MMerge, m_pNodeTutorial2),
    PANEL_MEMBER(MMerge, m_pNodeTutorial3), PANEL_MEMBER(MMerge, m_pLock),
    PANEL_MENU(MMerge, "onButtonConfirm", onButtonConfirm), PANEL_MENU(MMerge, "onOneButton", onOneButton),
    PANEL_MENU(MMerge, "onButtonEvolution", onButtonEvolution))

MMerge* MMerge::create()
{
    return createPanelWithLayerInit<MMerge>();
}

void MMerge::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // All hints start hidden, and the tutorial shows just the first. The mode must therefore be
    // set before the panel enters the scene.
    for (CCNode* hint : {m_pNodeTutorial0, m_pNodeTutorial1, m_pNodeTutorial2, m_pNodeTutorial3}) {
        showNode(hint, false);
        if (hint)
            nudgeForever(hint->getChildByTag(0));
    }
    if (m_tutorialMode)
        showNode(m_pNodeTutorial0, true);
}

// Opens the panel that follows this one. The parent is still set while a child is being removed;
// if it is no longer running, the whole scene is going away and nothing may be added to it.
void MMerge::onSceneExit()
{
    CCLayer::onSceneExit();
    CCNode* parent = getParent();
    if (!parent || !parent->isRunning())
        return;
    // The tutorial is checked first, so it takes precedence over both the evolution panel and the
    // return code.
    if (m_tutorialMode) {
        registerPanelLoader(library(), "CMTutorial");
        if (CCNode* tutorial = loadCCBPanel("tutorial.ccbi", this, library(), nullptr)) {
            centerPanel(tutorial);
            FlowLinks::get().runTutorialStep(tutorial, 23);
            parent->addChild(tutorial, 1, 1);
        }
        return;
    }
    if (m_evolutionOpened)
        return;
    // The code -1, the default, leads to the samurai list, -2 to the vassal panel and any other
    // value to the vassal list. The layout file and the loader name are chosen separately and must
    // stay in step.
    const char* file = m_returnPanel == -1 ? "menu_samuri_list.ccbi"
        : m_returnPanel == -2              ? "menu_vassal.ccbi"
                                           : "menu_vassal_list.ccbi";
    const char* loader = m_returnPanel == -1 ? "MSamuriList"
        : m_returnPanel == -2                ? "MVassal"
                                             : "MVassalList";
    registerPanelLoader(library(), loader);
    if (CCNode* panel = loadCCBPanel(file, this, library(), nullptr)) {
        centerPanel(panel);
        parent->addChild(panel, 1000, 1000);
    }
}

int MMerge::previewRank(const std::string& rare)
{
    // Other rarities are read as numbers, so "3" gives 3, while an empty or non-numeric text gives
    // 0.
    if (rare == "9" || rare == "99")
        return 5;
    return std::atoi(rare.c_str());
}

// Multiplies a rarity factor, a level factor and 200. Each rank above the target adds 0.4, each
// rank below takes off 0.2, so five ranks below gives nothing. Level 1 counts as 1 and each
// further level adds 0.8; level 0 gives 0. For a rank 3 target, a rank 5 material at level 6 gives
// 1.8 * 5 * 200 = 1800, and a rank 1 material at level 1 gives 0.6 * 200 = 120.
int MMerge::experienceGain(int target, int material, int level)
{
    double rarity = 1;
    if (material > target)
        rarity = 1 + 0.4 * static_cast<double>(material - target);
    else if (material < target)
        rarity = 1 + (-0.2) * static_cast<double>(target - material);
    const double growth = level >= 2 ? 1 + 0.8 * static_cast<double>(level - 1) : static_cast<double>(level);
    // ceil lifts even a tiny floating-point excess to the next whole number, so regrouping the
    // product could change a result by one.
    return static_cast<int>(std::ceil((rarity * growth) * 200));
}

bool MMerge::isCandidate(const std::string& uuid, const std::string& target)
{
    return uuid != target && isFreeSamurai(uuid) && samuraiOf(uuid)["is_locked"].intOrZero() != 1;
}

void MMerge::setSamurai(const std::string& uuid)
{
    // The target goes first, because the candidates and the preview are both worked out from
    // m_target. Clearing the report keeps the previous target's result from showing for this one.
    m_target = uuid;
    m_report = MergeReport();
    showSamurai(uuid);
    showNode(m_pLock, samuraiOf(uuid)["is_locked"].intOrZero() == 1);
    refreshCandidates();
    refreshPreview();
}

// Read afresh from the player data on each call, so samurai used up by a merge drop out at the
// next refresh.
std::vector<std::string> MMerge::candidateKeys() const
{
    std::vector<std::string> candidates;
    for (const auto& member : player()["samuri"].objectOrEmpty())
        if (isCandidate(member.first, m_target))
            candidates.push_back(member.first);
    return candidates;
}

void MMerge::refreshCandidates()
{
    if (!fillCandidateRows(m_pVListSamuri, m_pHListSamuri, candidateKeys(), this,
            CC_CALLFUNCN_HANDLER(MMerge::buildCandidateRow)))
        return;
    showListEmptyNote(
        m_pVListSamuri, m_pVListSamuri->getContainer()->getChildrenCount() == 0, "merge_list_empty");
    // Without candidates the first hint has nothing to point at. The pointer is nulled along with
    // the removal because later code still passes it to showNode.
    if (m_pVListSamuri->getContainer()->getChildrenCount() == 0 && m_pNodeTutorial0) {
        m_pNodeTutorial0->removeFromParentAndCleanup(true);
        m_pNodeTutorial0 = nullptr;
        keepBound("m_pNodeTutorial0", nullptr);
    }
}

void MMerge::buildCandidateRow(CCNode* row)
{
    buildCandidateCells(row, m_pHListSamuri, this, CC_MENU_HANDLER(MMerge::onCandidateTapped));
}

// The mark on the cell records whether the candidate is chosen: a tap on a marked one takes it
// back out, a tap on an unmarked one adds it to the strip.
void MMerge::onCandidateTapped(CCObject* sender)
{
    const std::string uuid = userText(sender);
    m_report.shown = false;
    CCNode* mark = candidateMark(sender);
    if (isShown(mark)) {
        removeMaterial(uuid);
    } else if (m_pHListSamuri && mark) {
        mark->setVisible(true);
        addToStrip(m_pHListSamuri, uuid, this, CC_MENU_HANDLER(MMerge::onMaterialTapped));
        refreshPreview();
    }
    if (m_tutorialMode) {
        showNode(m_pNodeTutorial0, false);
        // The two hints alternate: the first tap shows hint 1, the second hides it and shows hint
        // 2, a third brings hint 1 back. Taps that undo a choice count as well.
        const bool first = isShown(m_pNodeTutorial1);
        showNode(m_pNodeTutorial1, !first);
        showNode(m_pNodeTutorial2, first);
        showNode(m_pNodeTutorial3, false);
    }
}

void MMerge::onMaterialTapped(CCObject* sender)
{
    const std::string uuid = userText(sender);
    if (!uuid.empty())
        removeMaterial(uuid);
}

void MMerge::removeMaterial(const std::string& uuid)
{
    m_report.shown = false;
    // Reached from a tap in either list. It is given both, as onCandidateTapped doesn't hide the
    // mark itself.
    removeFromStrip(m_pHListSamuri, m_pVListSamuri, uuid);
    refreshPreview();
}

void MMerge::refreshPreview()
{
    // The merge buttons send nothing without material: the empty strip says
    // where the material comes from (the candidate list says when there is
    // none).
    showListEmptyNote(
        m_pHListSamuri, stripKeys(m_pHListSamuri).empty() && !candidateKeys().empty(), "merge_strip_empty");
    // After a merge the report waits until the strip is empty, then stands in for the preview.
    // Choosing or removing a material clears the flag and brings the estimate back.
    if (m_report.shown && stripKeys(m_pHListSamuri).empty()) {
        showFedResult(m_target, m_report.gained, m_report.levelBefore);
        return;
    }
    const int rank = previewRank(kindRowOf(m_target)["Rare"].stringOrEmpty());
    // The total is a local estimate, the sum of each material's gain; with an empty strip it stays
    // 0. The report uses the server's figures instead.
    int total = 0;
    for (const std::string& uuid : stripKeys(m_pHListSamuri)) {
        if (uuid.empty())
            continue;
        total += experienceGain(
            rank, previewRank(kindRowOf(uuid)["Rare"].stringOrEmpty()), samuraiOf(uuid)["lv"].intOrZero());
    }
    showPreview(m_target, total);
}

void MMerge::onButtonConfirm(CCObject*)
{
    const std::vector<std::string> chosen = stripKeys(m_pHListSamuri);
    if (!chosen.empty())
        send(numberedKeys(chosen), false);
}

// Merges straight away with the keys oneButtonChoice returns, without waiting for the confirm
// button.
void MMerge::onOneButton(CCObject*)
{
    const std::vector<std::string> used = oneButtonChoice(candidateKeys(), m_pHListSamuri);
    if (!used.empty())
        send(numberedKeys(used), true);
}

void MMerge::send(const JsonValue& materials, bool all)
{
    const JsonValue name("samuraibase.samurai_merge");
    const JsonValue target(m_target);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this,
        all ? NET_REPLY_HANDLER(MMerge::onMergeAllReply) : NET_REPLY_HANDLER(MMerge::onMergeReply), &name,
        &target, &materials, nullptr);
    // At tutorial step 9 a confirmed merge also saves step 10. The request joins the same
    // NetModule before sendUseUp, so both go out together; the one-button merge doesn't do this.
    if (!all && player()["tutorial"]["tutorial"].intOrZero() == 9) {
        const JsonValue save("tutorial.save_progress");
        JsonValue progress;
        progress["tutorial"] = JsonValue(10);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MMerge::onTutorialSaved), &save, &progress, nullptr);
    }
    sendUseUp(this, net, m_waiting);
}

void MMerge::mergeReply(JsonValue& reply, bool all)
{
    // The target as it stood: the report holds it against what the server made of it.
    const int experienceBefore = samuraiOf(m_target)["exp"].intOrZero();
    const int levelBefore = samuraiOf(m_target)["lv"].intOrZero();
    ReplyStep step(reply);
    const bool merged = step.succeeded();
    if (merged) {
        playUseUpEffects(m_pEffectsView, m_pHListSamuri, all, {"fx1", "fx2"});
        if (m_pSpriteRareBg)
            playCardEffect(m_pEffectsView, m_pSpriteRareBg->getPosition(), "run");
        // Only a successful merge schedules onEffectsFinished, which empties the strip once the
        // cards have faded.
        afterCardEffects(this, CC_CALLFUNC_HANDLER(MMerge::onEffectsFinished));
    }
    finishUseUp(this, step, m_waiting, 2);
    if (merged) {
        // The cards fade away; the player is told what the merge did.
        const JsonValue& target = samuraiOf(m_target);
        m_report.shown = true;
        m_report.gained = target["exp"].intOrZero() - experienceBefore;
        m_report.levelBefore = levelBefore;
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->showMessage(fillTextTemplate(getLocalizedString("ui_merge_done"),
                {localized(kindRowOf(m_target), "Name"), std::to_string(m_report.gained),
                    std::to_string(levelBefore), std::to_string(target["lv"].intOrZero())}));
    }
    if (!all && m_tutorialMode) {
        for (CCNode* hint : {m_pNodeTutorial0, m_pNodeTutorial1, m_pNodeTutorial2})
            showNode(hint, false);
        showNode(m_pNodeTutorial3, true);
        DatModule::sharedDatModule()->_userDataServer["tutorial"]["tutorial"] = JsonValue(10);
    }
}

void MMerge::onMergeReply(NetModule*, JsonValue& reply)
{
    mergeReply(reply, false);
}

void MMerge::onMergeAllReply(NetModule*, JsonValue& reply)
{
    mergeReply(reply, true);
}

void MMerge::onTutorialSaved(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        JsonValue progress;
        // request()[1] is the object {"tutorial": 10}, so this builds {"tutorial": {"tutorial":
        // 10}}, the shape send reads the step from.
        progress["tutorial"] = step.request()[1];
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, progress);
        step.mergeBaseData();
    } else {
        const std::string text = step.errorText("item_hint_068");
        if (NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), "OK"))
            addChild(alert, 1, 1);
    }
    step.takeNews();
}

void MMerge::onEffectsFinished()
{
    // The strip is cleared first, since refreshPreview shows the merge report only when it finds
    // no materials there.
    clearAfterUseUp(this, m_waiting, m_pHListSamuri);
    refreshCandidates();
    refreshPreview();
}

void MMerge::onButtonEvolution(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // Must be set before the panel removes itself: removal runs onSceneExit, which would otherwise
    // open the return panel as well.
    m_evolutionOpened = true;
    registerPanelLoader(library(), "MSEvolution");
    if (CCNode* evolution = loadCCBPanel("menu_evolution.ccbi", parent, library(), nullptr)) {
        // The target is attached before addChild, because adding to a running parent makes the new
        // panel enter the scene at once.
        evolution->setUserObject(CCString::create(m_target));
        centerPanel(evolution);
        parent->addChild(evolution, 1000, 1000);
    }
    removeFromParentAndCleanup(true);
}
