/*
 * Shows the player's vassal positions and sends the two requests that change them: "vassal.change"
 * puts a samurai into a position, "vassal.randAttr" re-rolls a position's attribute. A successful
 * reply is first merged into the player's data, and refresh then redraws the positions from there.
 * The arcs are the exception: m_bonds remembers which were last shown, so that a re-roll can
 * compare old with new and animate the difference. A samurai chosen in the list arrives through
 * setPendingVassal, which has to run before the panel enters the scene, because onSceneEnter is
 * what sends the request.
 */
#include "game/samurai/vassals/MVassal.h"

#include <cstring>
#include <sstream>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCProtocols.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiDetailHandOver.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/VassalHandOver.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// A null node, or one without CCRGBAProtocol, fails the cast and is left alone, so callers pass
// child lookups unchecked.
void setOpacity(CCNode* node, uint8_t opacity)
{
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node))
        rgba->setOpacity(opacity);
}

const JsonValue& attributeRows()
{
    const JsonValue& table = DatModule::sharedDatModule()->_vassal;
    return table["BaseFriend"]["base"];
}

// The attribute ids that can light an arc. One alone does nothing: computeBonds asks for one on
// both neighbours.
bool isBondId(int id)
{
    return id == 1004 || id == 1008 || id == 1012;
}

// rate / 10 as the default stream writes a float: 125 reads 12.5, 100 reads 10.
std::string rateText(int rate)
{
    std::ostringstream out;
    // The cast comes before the division; dividing the integers would lose the tenth.
    out << static_cast<float>(rate) / 10.0f;
    return out.str();
}

// Without a host the size is zero and the centre is (0, 0).
CCPoint centreOf(CCNode* host)
{
    const CCSize size = host ? host->getContentSize() : CCSize();
    return ccp(size.width / 2, size.height / 2);
}

void playOnce(
    NUIEffectsView* view, CCNode* host, const std::string& name, const std::string& animation, float delay)
{
    // Each is a re-roll's result: the window is held until it has played.
    if (view)
        view->playResultEffect(name, centreOf(host), 0, animation, 1.0f, 0, delay);
}

}  // namespace

MVassal::MVassal() = default;

PANEL_BINDINGS(MVassal, PanelBinding, PANEL_MEMBER(MVassal, m_pNodeVassals),
    PANEL_MEMBER(MVassal, m_pNodeArcs), PANEL_MEMBER(MVassal, m_pNodeEffects),
    PANEL_MEMBER(MVassal, m_pNodeAchieved), PANEL_MEMBER(MVassal, m_pNodeSamuriCost),
    PANEL_MEMBER(MVassal, m_pNodeSoulCost), PANEL_MEMBER(MVassal, m_pNodeBottom),
    PANEL_MEMBER(MVassal, m_pNodeTop), PANEL_MEMBER(MVassal, m_pMenuItemSoul),
    PANEL_MEMBER(MVassal, m_pMenuItemInfo), PANEL_MEMBER(MVassal, m_pMenuItemSamuri),
    PANEL_MENU(MVassal, "onButtonItemSelected", onButtonItemSelected),
    PANEL_MENU(MVassal, "onButtonSoul", onButtonSoul), PANEL_MENU(MVassal, "onButtonInfo", onButtonInfo),
    PANEL_MENU(MVassal, "onButtonSamuri", onButtonSamuri),
    PANEL_MENU(MVassal, "onButtonCloseView", onButtonCloseView))

MVassal* MVassal::create()
{
    return createPanelWithOwnInit<MVassal>();
}

bool MVassal::init()
{
    if (!NUIForm::init())
        return false;
    setTouchEnabled(false);
    return true;
}

void MVassal::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The effects views have to exist before refresh runs: it may call startSkillLoop, which gives
    // up while m_pEffectsTop is null.
    if (m_pNodeBottom && (m_pEffectsBottom = NUIEffectsView::create(m_pNodeBottom)))
        m_pNodeBottom->addChild(m_pEffectsBottom);
    if (m_pNodeTop && (m_pEffectsTop = NUIEffectsView::create(m_pNodeTop)))
        m_pNodeTop->addChild(m_pEffectsTop);
    refresh();
    refreshBonds();
}

void MVassal::setPendingVassal(const std::string& sid, unsigned int position)
{
    // The index is unsigned, so a caller's -1 arrives as a huge number and is dropped here too.
    // m_position then stays -1 and onSceneEnter sends nothing.
    if (position >= static_cast<unsigned int>(kPositions))
        return;
    m_pendingSid = sid;
    m_position = static_cast<int>(position);
}

// Indices here count from 0, the data's keys from 1: index 0 reads "1", index 4 reads "5". The
// requests use the same numbers from 1.
const JsonValue& MVassal::entry(int index)
{
    return player()["vassal"]["pos"][std::to_string(index + 1)];
}

int MVassal::headquartersLevel()
{
    return player()["city"]["hq"]["lv"].intOrZero();
}

// The layout tags the positions, and likewise the arcs, with their index from 0;
// onButtonItemSelected relies on it to turn a tap back into an index.
CCNode* MVassal::getPositionNode(int index) const
{
    return m_pNodeVassals ? m_pNodeVassals->getChildByTag(index) : nullptr;
}

CCNode* MVassal::getArc(int index) const
{
    return m_pNodeArcs ? m_pNodeArcs->getChildByTag(index) : nullptr;
}

CCNode* MVassal::selectedFrameOf(int index) const
{
    CCNode* position = getPositionNode(index);
    return position ? position->getChildByTag(2) : nullptr;
}

// Redraws all but the arcs. A position is in one of three states: locked, open but never filled
// (null entry), or filled, where the samurai may still be missing. Children by tag: 0 menu, 1
// samurai picture, 2 selection frame, 3 shown while locked, 4 shown while nobody serves, 5
// attribute picture, 6 bonus, 7 rate. Arcs and m_bonds are left untouched on purpose:
// onRandAttrResponse calls this first and still needs the old bonds afterwards.
void MVassal::refresh()
{
    const int level = headquartersLevel();
    const std::string suffix = languageSuffix();
    for (int i = 0; i < kPositions; ++i) {
        CCNode* position = getPositionNode(i);
        if (!position)
            continue;
        CCNode* menu = position->getChildByTag(0);
        CCNode* button = menu ? menu->getChildByTag(0) : nullptr;
        const JsonValue& held = entry(i);
        // A locked position's button is disabled; the panel keeps the taps
        // on it from the city behind.
        setEnabled(button, level >= kVassalSeatOpensAt[i]);
        if (level < kVassalSeatOpensAt[i]) {
            showNode(position->getChildByTag(3), true);
            showNode(position->getChildByTag(4), true);
            for (int tag : {5, 6, 7})
                showNode(position->getChildByTag(tag), false);
            continue;
        }
        showNode(position->getChildByTag(3), false);
        if (held.holdsNull()) {
            showNode(position->getChildByTag(4), true);
            for (int tag : {5, 6, 7})
                showNode(position->getChildByTag(tag), false);
            continue;
        }
        const std::string key = held["sid"].stringOrEmpty();
        if (!key.empty()) {
            // The entry holds the key of the player's own samurai, whose record names the table
            // row. Without such a record the key itself is tried as the row's id.
            std::string baseId = player()["samuri"][key]["sid"].stringOrEmpty();
            if (baseId.empty())
                baseId = key;
            const JsonValue& base = rowOf(samuraiRows(), baseId);
            setFrame(position->getChildByTag(1),
                frameOfFile(getDownloadPath("char/isa" + base["ID"].stringOrEmpty() + ".png")));
            showNode(position->getChildByTag(4), false);
        } else {
            showNode(position->getChildByTag(4), true);
        }
        // Read whether or not a samurai is there: a position can keep its rolled attribute with
        // nobody in it, and then shows it beside the empty mark.
        const JsonValue& attribute = rowOf(attributeRows(), std::to_string(held["id"].intOrZero()));
        setFrame(position->getChildByTag(5),
            frameOfFile(getDownloadPath("item/" + attribute["png" + suffix].stringOrEmpty())));
        const std::string type = attribute["type"].stringOrEmpty();
        // Types other than "1" and "2", a missing one included, count as hit points, here and in
        // the text below.
        const char* effect = type == "1" ? "effect_atk" : type == "2" ? "effect_def" : "effect_hp";
        setLabel(position->getChildByTag(6),
            getLocalizedString(effect) + "+" + std::to_string(held["val"].intOrZero()));
        const bool simplified = suffix == "_sc";
        const char* opening = type == "1" ? (simplified ? "(由周身攻击" : "(由周身攻擊")
            : type == "2"                 ? (simplified ? "(由周身防御" : "(由周身防禦")
                                          : "(由周身血量";
        // With type "1", rate 125 and the "_sc" suffix this reads "(由周身攻击12.5%转化)".
        setLabel(position->getChildByTag(7),
            std::string(opening) + rateText(held["rate"].intOrZero()) + "%" + "转化)");
        // An earlier pass may have hidden these while the position was locked or empty.
        for (int tag : {5, 6, 7})
            showNode(position->getChildByTag(tag), true);
    }

    const JsonValue& skills = player()["vassal"]["skill"];
    if (m_pNodeAchieved) {
        // Only the first achieved skill is shown.
        if (!skills.arrayOrEmpty().empty()) {
            const JsonValue& first = skills.arrayOrEmpty()[0];
            // The id may come as a string or as a number; rowOf looks rows up by text, so a number
            // is written out first.
            const std::string id = first.holdsString() ? first.stringOrEmpty() : first.toCompactString();
            const JsonValue& table = DatModule::sharedDatModule()->_vassalSkill;
            const JsonValue& skill = rowOf(table["base"]["base"], id);
            setFrame(m_pNodeAchieved->getChildByTag(0),
                frameOfFile(getDownloadPath("item/" + skill["png" + suffix].stringOrEmpty())));
            setLabel(m_pNodeAchieved->getChildByTag(1), skill["dec" + suffix].stringOrEmpty());
            m_pNodeAchieved->setVisible(true);
            // Harmless on repeated refreshes: it returns at once while the loop is running.
            startSkillLoop();
        } else {
            m_pNodeAchieved->setVisible(false);
        }
    }

    if (m_pNodeSamuriCost) {
        // In both cost nodes tag 1 is the price and tag 3 what the player has.
        setLabel(m_pNodeSamuriCost->getChildByTag(1), std::to_string(kVassalPlaceCoins));
        setLabel(m_pNodeSamuriCost->getChildByTag(3), std::to_string(player()["user"]["coin"].intOrZero()));
    }
    if (m_pNodeSoulCost) {
        setLabel(m_pNodeSoulCost->getChildByTag(1), std::to_string(kVassalRollSoul));
        setLabel(m_pNodeSoulCost->getChildByTag(3), std::to_string(player()["user"]["sore"].intOrZero()));
    }
    if (m_pNodeEffects) {
        const JsonValue& addition = player()["vassal"]["addition"];
        for (int i = 0; i < 3; ++i) {
            // Totals "1" to "3" go to the children tagged 0 to 2.
            const JsonValue& total = addition[std::to_string(i + 1)];
            setLabel(m_pNodeEffects->getChildByTag(i),
                total.holdsNull() ? "0" : std::to_string(total.intOrZero()));
        }
    }
}

// Arc i joins position i to the next one, and the last arc closes the ring back to position 0.
// With ids 1004, 1008, 1001, 1012, 1004 the arcs 0, 3 and 4 are lit: position 2 breaks arcs 1 and
// 2. An unfilled position reads as id 0 and so lights nothing. The result goes to the caller's
// array, which lets a re-roll hold it beside m_bonds.
void MVassal::computeBonds(bool bonds[kPositions]) const
{
    for (int i = 0; i < kPositions; ++i) {
        const int here = entry(i)["id"].intOrZero();
        const int next = entry((i + 1) % kPositions)["id"].intOrZero();
        bonds[i] = isBondId(here) && isBondId(next);
    }
}

void MVassal::showPlayerData()
{
    refresh();
    refreshBonds();
}

// Brings m_bonds and the arcs up to date in one step, without animation. Arcs are hidden by
// opacity rather than visibility, because the bond effects fade them in and out.
void MVassal::refreshBonds()
{
    computeBonds(m_bonds);
    for (int i = 0; i < kPositions; ++i)
        setOpacity(getArc(i), m_bonds[i] ? 255 : 0);
}

void MVassal::selectPosition(unsigned int index)
{
    if (index >= static_cast<unsigned int>(kPositions))
        return;
    // The old frame goes off before the new one comes on. When the same position is selected
    // again, as onSceneEnter does, the other order would leave it without a frame.
    if (m_position >= 0)
        showNode(selectedFrameOf(m_position), false);
    showNode(selectedFrameOf(static_cast<int>(index)), true);
    m_position = static_cast<int>(index);
    // The three buttons stay live on a locked or empty position: their tap
    // says which level opens it, or that nobody serves there yet, rather
    // than nothing. (A re-roll still holds the soul button until its
    // effects have played.)
    setEnabled(m_pMenuItemInfo, true);
    setEnabled(m_pMenuItemSoul, true);
    setEnabled(m_pMenuItemSamuri, true);
}

void MVassal::onSceneEnter()
{
    NUIForm::onSceneEnter();
    // No position was handed over, so the panel was opened just to look: select the first and send
    // nothing.
    if (m_position < 0) {
        selectPosition(0);
        return;
    }
    selectPosition(static_cast<unsigned int>(m_position));
    const std::string number = std::to_string(m_position + 1);
    NetModule* net = NetModule::create(this, 0);
    // The parameters are the position's number from 1 and the samurai's key. The overlay stays up
    // until onChangeResponse takes it down.
    net->addRequest(this, NET_REPLY_HANDLER(MVassal::onChangeResponse), "vassal.change", number.c_str(),
        m_pendingSid.c_str(), nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void MVassal::onSceneExit()
{
    NUIForm::onSceneExit();
    // Read first, because the tutorial is resumed on the parent after the children are gone.
    CCNode* parent = getParent();
    removeAllChildrenWithCleanup(true);
    if (parent && CityLinks::get().isCityHud(parent))
        CityLinks::get().resumeTutorial(parent);
    // A re-roll may have left startSkillLoop and enableSoulButton waiting; both work on nodes that
    // went with the children above.
    unscheduleAllTimers();
}

void MVassal::onChangeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The merge has to come before refresh, which reads the player's data and not the reply.
        step.mergeBaseData();
        refresh();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
    } else {
        step.showError(this);
    }
    // Done for success and failure alike, or a refused change would leave the panel covered.
    removeLoadingOverlay(this);
    step.takeNews();
}

// The sender sits in a menu inside its position node, so the position is its grandparent and that
// node's tag is the index.
void MVassal::onButtonItemSelected(CCObject* sender)
{
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCNode* menu = item ? item->getParent() : nullptr;
    CCNode* position = menu ? menu->getParent() : nullptr;
    if (!position)
        return;
    const int index = position->getTag();
    if (index < 0 || index >= kPositions)
        return;
    if (headquartersLevel() < kVassalSeatOpensAt[index]) {
        playClickSound();
        showLevelLimit(index);
        return;
    }
    // Select first: onButtonSamuri works on m_position, not on the sender. An unfilled position
    // thus opens the samurai list with a single tap, while a filled one is only selected.
    selectPosition(static_cast<unsigned int>(index));
    if (entry(index).holdsNull())
        onButtonSamuri(sender);
}

void MVassal::showLevelLimit(int index)
{
    showAcceptAlert(this, this,
        fillTextTemplate(getLocalizedString("level_limit"), {std::to_string(kVassalSeatOpensAt[index])}), 1,
        1);
}

void MVassal::onButtonSamuri(CCObject*)
{
    playClickSound();
    if (m_position < 0)
        return;
    if (headquartersLevel() < kVassalSeatOpensAt[m_position]) {
        showLevelLimit(m_position);
        return;
    }
    // The price is checked only for a position that has an entry; a first placement skips the
    // check. Exactly kVassalPlaceCoins is enough.
    if (!entry(m_position).holdsNull() && player()["user"]["coin"].intOrZero() < kVassalPlaceCoins) {
        showAcceptAlert(this, this, getLocalizedString("sys_error1100"), 1, 1);
        return;
    }
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MVassalList");
    CCNode* list = loadCCBPanel("menu_vassal_list.ccbi", parent, library(), nullptr);
    // The list is reached through its hand-over interface. If loading or the cast fails, this
    // panel is still in place, since it is removed only further down.
    VassalListHandOver* handOver = dynamic_cast<VassalListHandOver*>(list);
    if (!handOver)
        return;
    centerPanel(list);
    handOver->setTargetPosition(m_position);
    // Keeps the parent alive between this panel's removal and the adding of the list.
    parent->retain();
    removeFromParentAndCleanup(true);  // may destroy this panel: nothing of it is used below
    parent->addChild(list, 1000, 1000);
    parent->release();
}

void MVassal::onButtonInfo(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent || m_position < 0)
        return;
    if (headquartersLevel() < kVassalSeatOpensAt[m_position]) {
        showLevelLimit(m_position);
        return;
    }
    // An empty position, or one that keeps its attribute without a samurai,
    // has nobody to show.
    const std::string key = entry(m_position)["sid"].stringOrEmpty();
    if (key.empty()) {
        showAcceptAlert(this, this, getLocalizedString("vassal_info_nobody"), 1, 1);
        return;
    }
    // This panel is hidden, not removed, and only if the detail opened; otherwise the player would
    // be left with neither.
    if (openSamuraiDetail(parent, -2, key))
        setVisible(false);
}

// Asks before a re-roll that would cost something good. Only the OK button leads to
// requestRandomAttribute.
void MVassal::showConfirmation(const std::string& key)
{
    NUIAlertView* view =
        NUIAlertView::createWithText(this, getLocalizedString(key).c_str(), nullptr, nullptr);
    if (!view)
        return;
    view->setOkCallback(this, CC_MENU_HANDLER(MVassal::requestRandomAttribute));
    addChild(view);
    view->setPosition(ccp(0, 0));
}

// Checks run from the most basic to the most specific, and each one that applies ends the tap, so
// a position with both a lit arc and a top attribute asks one question only, the one about the
// bond.
void MVassal::onButtonSoul(CCObject*)
{
    playClickSound();
    const int i = m_position;
    if (i < 0)
        return;
    if (headquartersLevel() < kVassalSeatOpensAt[i]) {
        showLevelLimit(i);
        return;
    }
    // An empty position has no attribute to re-roll yet.
    if (entry(i).holdsNull()) {
        showAcceptAlert(this, this, getLocalizedString("vassal_soul_nobody"), 1, 1);
        return;
    }
    // A position touches two arcs: its own and the one before it. Adding 4 modulo 5 steps back by
    // one, so position 0 looks at arcs 4 and 0, position 3 at arcs 2 and 3.
    if (m_bonds[(i + 4) % kPositions] || m_bonds[i]) {
        showConfirmation("vassal_break_triger");
        return;
    }
    const JsonValue& attribute = rowOf(attributeRows(), std::to_string(entry(i)["id"].intOrZero()));
    const std::string description = localized(attribute, "dec");
    // A top attribute is recognised by this character in its description. The text is localized,
    // hence both spellings.
    if (description.find("极") != std::string::npos || description.find("極") != std::string::npos) {
        showConfirmation("vassal_break_max");
        return;
    }
    requestRandomAttribute(nullptr);
}

// Reached directly from onButtonSoul or through the confirmation's OK button; the sender is not
// used.
void MVassal::requestRandomAttribute(CCObject*)
{
    if (m_position < 0)
        return;
    const std::string number = std::to_string(m_position + 1);
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(
        this, NET_REPLY_HANDLER(MVassal::onRandAttrResponse), "vassal.randAttr", number.c_str(), nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
    // Blocks a second roll while this one is under way. onRandAttrResponse turns the button back
    // on, at once after a failure, or by timer when the effects are over.
    setEnabled(m_pMenuItemSoul, false);
}

void MVassal::onButtonCloseView(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// Plays the result as one timeline, with delay as the running start time of the next effect: lost
// arcs fade together, new arcs light one after another, then the achieved skill is celebrated.
// With one arc lost, one gained and a skill achieved, the new arc starts at 0.5, all arcs blink at
// 1.5, the skill appears at 3.0, and the button returns at 3.5 seconds.
void MVassal::onRandAttrResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        refresh();
        bool lit[kPositions];
        // From here on lit is the new state and m_bonds the old one, until the copy near the end.
        computeBonds(lit);
        bool faded = false;
        for (int i = 0; i < kPositions; ++i) {
            if (m_bonds[i] && !lit[i]) {
                if (CCNode* arc = getArc(i))
                    arc->runAction(CCFadeOut::create(0.5f));
                faded = true;
            }
        }
        float delay = faded ? 0.5f : 0.0f;
        for (int i = 0; i < kPositions; ++i) {
            if (!m_bonds[i] && lit[i]) {
                playBondEffect(i, delay);
                delay += 1.0f;
            }
        }
        // Read after refresh, so this is the skill as the new data has it.
        const bool achieved = m_pNodeAchieved && m_pNodeAchieved->isVisible();
        // The loop, possibly started by the refresh above, must not run under the skill's
        // entrance. Setting the tag to -1 is what lets startSkillLoop start it again afterwards.
        if (m_skillEffectTag >= 0) {
            if (m_pEffectsTop)
                m_pEffectsTop->stopEffect(m_skillEffectTag);
            m_skillEffectTag = -1;
        }
        if (achieved) {
            playAllBondsEffect(delay);
            delay += 1.5f;
            playSkillEffect(delay);
            delay += 0.5f;
        }
        // Button and window are released at the same moment, when the last effect's time is up;
        // with nothing to play the delay is 0.
        scheduleTimerOnce(CC_TIMER_HANDLER(MVassal::enableSoulButton), delay);
        holdWindowFor(this, delay);
        for (int i = 0; i < kPositions; ++i)
            m_bonds[i] = lit[i];
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
    } else {
        step.showError(this);
        setEnabled(m_pMenuItemSoul, true);
    }
    removeLoadingOverlay(this);
    step.takeNews();
}

// Arc 0 plays "fx1" below and "fx1-1" above. The arc itself comes on half a second in, at once
// because its fade has no length, and well within the second that the timeline gives each new arc.
void MVassal::playBondEffect(int arc, float delay)
{
    const std::string number = std::to_string(arc + 1);
    playOnce(m_pEffectsBottom, m_pNodeBottom, "fx_family_peichenhuxing", "fx" + number, delay);
    if (CCNode* node = getArc(arc))
        node->runAction(
            CCSequence::createWithTwoActions(CCDelayTime::create(delay + 0.5f), CCFadeIn::create(0)));
    playOnce(m_pEffectsTop, m_pNodeTop, "fx_family_peichen", "fx" + number + "-" + number, delay);
}

void MVassal::playAllBondsEffect(float delay)
{
    for (int i = 0; i < kPositions; ++i) {
        if (CCNode* arc = getArc(i))
            arc->runAction(CCSequence::createWithTwoActions(CCDelayTime::create(delay),
                CCSequence::createWithTwoActions(CCFadeOut::create(0.3f), CCFadeIn::create(0.4f))));
    }
    // Starts while the arcs are coming back: they are dark after 0.3 seconds and full again after
    // 0.7.
    playOnce(m_pEffectsTop, m_pNodeTop, "fx_family_peichen", "fx6", delay + 0.5f);
}

void MVassal::playSkillEffect(float delay)
{
    for (int tag : {0, 1}) {
        CCNode* child = m_pNodeAchieved ? m_pNodeAchieved->getChildByTag(tag) : nullptr;
        if (!child)
            continue;
        // refresh has already put in the new picture and text; they stay invisible until their
        // turn.
        setOpacity(child, 0);
        child->runAction(
            CCSequence::createWithTwoActions(CCDelayTime::create(delay), CCFadeIn::create(0.2f)));
    }
    playOnce(m_pEffectsTop, m_pNodeTop, "fx_family_peichen", "fx7", delay);
    // The loop takes over half a second after the entrance begins, when the timeline ends.
    scheduleTimerOnce(CC_TIMER_HANDLER(MVassal::startSkillLoop), delay + 0.5f);
}

// Called directly by refresh and by timer after the entrance. A tag of 0 or more means the loop is
// running, so a second call does not stack another one on it.
void MVassal::startSkillLoop(float)
{
    if (m_skillEffectTag >= 0 || !m_pEffectsTop)
        return;
    m_skillEffectTag =
        m_pEffectsTop->playEffect("fx_family_peichen", centreOf(m_pNodeTop), 0, "fx8", 1, 1.0f, 0, 0);
}

void MVassal::enableSoulButton(float)
{
    setEnabled(m_pMenuItemSoul, true);
}
