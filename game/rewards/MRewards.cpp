/*
 * Spins a strip of possible drops like a reel, then shows the won item in a box. setRewardData
 * builds the strip and picks the target cell, and needs the layout loaded first. m_phase drives
 * the motion in tickRoll, while m_buttonState decides what a press of the roll button does. The
 * two meet when the strip stops: tickRoll sets the state to 3, tickButtonState then calls
 * showRollResult, which sets 4, and 5 lets the next press close the panel. The item in the box is
 * read from the stored battle data, not from the strip.
 */
#include "game/rewards/MRewards.h"

#include <cmath>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"
#include "game/ui/text/TextColours.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

// The item's rarity frame with its picture inside; the plain frame for a
// rarity the sheet lacks.
CCSprite* itemFrame(const JsonValue& item)
{
    // The sheet has to be in the frame cache before its frames can be found by name.
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("ui/programmable.plist");
    const std::string name = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
    CCSprite* frame = frames->spriteFrameByName(name.c_str())
        ? CCSprite::createWithSpriteFrameName(name.c_str())
        : CCSprite::createWithSpriteFrameName("item___rare0.png");
    if (!frame)
        return nullptr;
    if (CCSprite* picture = itemPicture(item["image"]["imageicon"].stringOrEmpty())) {
        // Both anchor and position are the lower left corner, so the picture lines up with the
        // frame from there.
        picture->setAnchorPoint(ccp(0, 0));
        picture->setPosition(ccp(0, 0));
        frame->addChild(picture);
    }
    return frame;
}

// Puts the child's anchor point on the parent's middle: in a parent of 100 by 120 it stands at
// (50, 60). Both nodes must exist, and the child must not have a parent yet.
void centreIn(CCNode* child, CCNode* parent)
{
    const CCSize size = parent->getContentSize();
    child->setPosition(ccp(size.width / 2, size.height / 2));
    parent->addChild(child);
}

}  // namespace

// The quoted names are the ones the layout asks for, so they change only together with it.
PANEL_BINDINGS(MRewards, PanelBinding, PANEL_MEMBER(MRewards, _rewardsList),
    PANEL_MEMBER(MRewards, _labelTitle), PANEL_MEMBER(MRewards, _labelBtnRoll),
    PANEL_MEMBER(MRewards, _nodeLottery), PANEL_MEMBER(MRewards, _nodeAlert),
    PANEL_MEMBER(MRewards, _itemNode), PANEL_MEMBER(MRewards, _labelAlertTitle),
    PANEL_MEMBER(MRewards, _labelItemName), PANEL_MEMBER(MRewards, _labelItemNum),
    PANEL_MEMBER(MRewards, _labelItemProp), PANEL_MEMBER(MRewards, _messageNode),
    PANEL_MENU(MRewards, "onButtonClose", onButtonClose), PANEL_MENU(MRewards, "onButtonRoll", onButtonRoll),
    PANEL_MENU(MRewards, "onButtonCloseDetail", onButtonCloseDetail))

MRewards* MRewards::create()
{
    return createPanelWithLayerInit<MRewards>();
}

MRewards::~MRewards() = default;

void MRewards::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(mAnimationManager, manager);
}

void MRewards::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (_rewardsList) {
        _rewardsList->setContentSize(_rewardsList->getContentSize());
        _rewardsList->setClippingEnabled(true);
        _rewardsList->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    // The won item's box stands over the draw and its ✕: while it shows,
    // only its OK leads on.
    guardDialogBox(_nodeAlert);
    // setRewardData has to run after this: it may set the state to 3, which this line would wipe
    // out.
    m_buttonState = 0;
    scheduleTimer(CC_TIMER_HANDLER(MRewards::tickButtonState), kTick);
}

// Fills m_reward before any cell is made, because fillRewardCell compares each drop with it to
// find the target.
void MRewards::setRewardData(const JsonValue& record)
{
    m_reward = JsonValue();
    // Figures may come as numbers or as text.
    m_reward["iid"] = leadingNumber(record["iid"]);
    m_reward["num"] = leadingNumber(record["num"]);
    m_dropList = record["drop_list"].holdsArray() ? record["drop_list"] : JsonValue(JsonBox::JsonArray());
    m_drops = static_cast<int>(m_dropList.arrayOrEmpty().size());
    // A wrap in tickRoll leaves the view covered only while all copies but one are at least as
    // wide as the view, so a short list gets one copy more.
    m_copies = m_drops < 5 ? 3 : 2;
    m_target = 0;
    if (!_rewardsList || m_drops == 0) {
        // Nothing to roll over: the result shows on the next tick.
        m_buttonState = 3;
        return;
    }
    for (int copy = 0; copy < m_copies; ++copy) {
        for (int drop = 0; drop < m_drops; ++drop) {
            CCNode* cell = loadCCBPanel(
                "menu_rewards_item.ccbi", _rewardsList, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (!cell)
                continue;
            // Cells are numbered across the copies: with 4 drops, drop 1 of the third copy has tag
            // 2 * 4 + 1 = 9. tickRoll finds the cell to highlight by this number.
            cell->setTag(copy * m_drops + drop);
            _rewardsList->addItem(cell);
            fillRewardCell(cell, drop);
        }
    }
    // tickRoll places the container itself, so the list's own scrolling is turned off.
    _rewardsList->scrollEnabled = false;
    CCNode* first = _rewardsList->getContainer()->getChildByTag(0);
    // One width stands for all cells; the positions below hold only if the cells are equally wide.
    m_cellWidth = first ? static_cast<int>(first->getContentSize().width) : 0;
    m_copyWidth = static_cast<float>(m_cellWidth) * static_cast<float>(m_drops);
    m_x = 0;
    m_tracked = 0;
    m_rightEdge = m_copyWidth * static_cast<float>(m_copies);
    m_viewWidth = _rewardsList->getContentSize().width;
    // Where the strip stands after a wrap, with its last copy starting at the view's right edge.
    // For a view of 500, 4 drops of width 100 and 3 copies this is 500 - 800 = -300.
    m_startOffset = m_viewWidth - m_copyWidth * static_cast<float>(m_copies - 1);
}

void MRewards::fillRewardCell(CCNode* cell, int drop)
{
    const JsonValue& entry = m_dropList[static_cast<size_t>(drop)];
    // Both item and count must match, as the same item may be listed with different counts. Of
    // equal drops the last one becomes the target.
    if (leadingNumber(entry["iid"]) == m_reward["iid"].intOrZero() &&
        leadingNumber(entry["num"]) == m_reward["num"].intOrZero())
        m_target = drop;
    const JsonValue& item = itemRow(std::to_string(leadingNumber(entry["iid"])));
    // Under the picture, the drop's name: a count alone does not say what the
    // player may win.
    setLabel(cell->getChildByTag(kCellNameTag), localized(item, "name"));
    CCSprite* frame = itemFrame(item);
    if (!frame)
        return;
    centreIn(frame, cell);
    // Where the layout marks the picture's middle, above the name.
    if (CCNode* place = cell->getChildByTag(kCellPictureTag))
        frame->setPosition(place->getPosition());
    CCLabelTTF* count =
        CCLabelTTF::create(("x " + std::to_string(leadingNumber(entry["num"]))).c_str(), "Helvetica", 24);
    if (count) {
        count->setColor(ccc3(253, 193, 71));
        // In the frame's lower right corner: the cell is wider than the frame.
        count->setAnchorPoint(ccp(1, 0));
        count->setPosition(ccp(0.95f * frame->getContentSize().width, 0));
        frame->addChild(count);
    }
}

// State 0 starts the roll, 1 and 2 jump to its end, and 5 closes the panel. In state 3 a press
// does nothing, since the next tick shows the result; state 4 lasts until the next tick or press.
void MRewards::onButtonRoll(CCObject*)
{
    playClickSound();
    switch (m_buttonState) {
    case 0:
        startRoll();
        break;
    case 1:
        m_buttonState = 2;
        skipToResult();
        break;
    case 2:
        skipToResult();
        break;
    case 4:
        m_buttonState = 5;
        break;
    case 5:
        closeToResult();
        break;
    default:
        break;
    }
}

// Leaves the state at 2, so a second press of the same button skips the roll.
void MRewards::startRoll()
{
    m_buttonState = 1;
    if (_labelBtnRoll)
        _labelBtnRoll->setString(getLocalizedString("item_hint_098").c_str());
    if (_rewardsList)
        _rewardsList->getContainer()->stopAllActions();
    m_acceleration = 0;
    m_speed = 0;
    scheduleTimer(CC_TIMER_HANDLER(MRewards::tickRoll), kTick);
    m_phase = 0;
    m_buttonState = 2;
}

// Places the strip with the target's middle under the view's middle and enters phase 4, where the
// next tickRoll finds the target in place and finishes as after a full roll.
void MRewards::skipToResult()
{
    m_acceleration = 0;
    m_speed = 0;
    // With a view of 500, 4 drops of width 100, 3 copies and target 1, this is 250 + 150 = 400 and
    // the strip goes to -300 - 400 = -700. The view's middle is then over (250 + 700) / 100 = 9.5,
    // the middle of cell 9, which is drop 1 in the last copy.
    float b = m_viewWidth * 0.5f + static_cast<float>(m_cellWidth) * (static_cast<float>(m_target) + 0.5f);
    // A target in the second half is taken from the copy before the last, so that the strip's end
    // does not come into view. In the example above target 3 gives 600 - 400 = 200, a strip at
    // -500 and cell 7.
    if (static_cast<float>(m_target) >= static_cast<float>(m_drops) * 0.5f)
        b -= m_copyWidth;
    m_x = m_startOffset - b;
    m_tracked = m_x;
    m_phase = 4;
}

// The strip moves left, so speeds are negative. Phase 0 starts the pull, 1 waits for speed -15, 2
// keeps pulling for 30 more ticks, 3 brakes, 4 creeps until the target is under the middle, and 6
// rests. The pull goes on through phase 2, so the speed peaks at -30.5 per tick.
void MRewards::tickRoll(float)
{
    switch (m_phase) {
    case 0:
        m_acceleration = -0.5f;
        m_phase = 1;
        break;
    case 1:
        if (m_speed <= -15) {
            m_phase = 2;
            m_ticks = 0;
        }
        break;
    case 2:
        if (m_ticks++ > 29) {
            m_phase = 3;
            m_acceleration = 0.5f;
        }
        break;
    case 3:
        if (m_speed >= -5) {
            m_phase = 4;
            m_acceleration = 0;
            // A steady creep from here on; with the acceleration at 0 it would never end unless
            // phase 4 finds the target.
            m_speed = -4.5f;
            m_tracked = m_x;
        }
        break;
    case 4: {
        // The distance travelled since the last wrap position. The target counts as reached within
        // the middle fifth of its cell, in the last copy or the one before it. At 4.5 per tick a
        // cell must be at least 22.5 wide, or the strip could step over that fifth.
        const float d = m_startOffset - m_tracked;
        const float w = static_cast<float>(m_cellWidth);
        const float lo = m_viewWidth * 0.5f + w * (static_cast<float>(m_target) + 0.4f);
        const float hi = m_viewWidth * 0.5f + w * (static_cast<float>(m_target) + 0.6f);
        if ((lo <= d && d <= hi) || (lo - m_copyWidth <= d && d <= hi - m_copyWidth)) {
            m_phase = 6;
            m_buttonState = 3;
            // The highlight goes on the cell under the middle of the view,
            // counted from where the strip stands (the strip does not move
            // on the stopping tick).
            int h = w > 0 ? static_cast<int>(std::floor((m_viewWidth * 0.5f - m_x) / w)) : 0;
            if (h >= m_copies * m_drops || h < 0)
                h = 1;
            if (_rewardsList)
                showNode(childOf(_rewardsList->getContainer()->getChildByTag(h), kCellHighlightTag), true);
            m_ticks = 0;
            m_speed = 0;
        }
        break;
    }
    default:
        break;
    }
    m_speed += m_acceleration;
    m_x += m_speed;
    m_tracked += m_speed;
    m_rightEdge += m_speed;
    // The last copy's end has reached the view's right edge. Moving the strip right by one copy
    // shows the same cells again, so the jump is not seen: in the example of setRewardData, from
    // -700 to -300.
    if (m_rightEdge <= m_viewWidth) {
        m_x = m_startOffset + m_speed;
        m_rightEdge = m_startOffset + m_copyWidth * static_cast<float>(m_copies) + m_speed;
        // The tracked position follows only the first jump of the creeping phase; after that it
        // runs on without wrapping.
        if (m_phase == 4 && !m_wrapped) {
            m_wrapped = true;
            m_tracked = m_x;
        }
    }
    if (_rewardsList)
        _rewardsList->getContainer()->setPositionX(m_x);
}

// Waits for state 3 instead of being called by the roll, so a reward without drops reaches its
// result the same way.
void MRewards::tickButtonState(float)
{
    if (m_buttonState == 3)
        showRollResult();
    else if (m_buttonState == 4)
        m_buttonState = 5;
}

void MRewards::showRollResult()
{
    unscheduleTimer(CC_TIMER_HANDLER(MRewards::tickRoll));
    if (_labelBtnRoll)
        _labelBtnRoll->setString(getLocalizedString("globe_accpect").c_str());
    if (_rewardsList)
        _rewardsList->getContainer()->stopAllActions();
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& won = static_cast<const JsonValue&>(data->_battleData)["base"]["rewards"];
    if (won["iid"].holdsNull())
        return;
    // Copied out now because the battle data that holds them is cleared further down.
    const int iid = leadingNumber(won["iid"]);
    const int num = leadingNumber(won["num"]);
    const JsonValue& item = itemRow(std::to_string(iid));
    const int rare = std::atoi(item["equip"]["rare"].stringOrEmpty().c_str());
    if (_itemNode) {
        if (CCSprite* frame = itemFrame(item))
            centreIn(frame, _itemNode);
        const std::string picture = item["image"]["imageicon"].stringOrEmpty();
        if (!picture.empty() && picture != "0") {
            if (NUIEffectsView* effects = NUIEffectsView::create(_itemNode)) {
                const CCSize size = _itemNode->getContentSize();
                effects->playEffect(
                    "fx_lottery", ccp(size.width / 2, size.height / 2), 1, "run", 0, 2.0f, 0, 0);
            }
        }
    }
    if (_labelItemName) {
        _labelItemName->setString(localized(item, "name").c_str());
        paintByRarity(_labelItemName, rare, _nodeAlert ? _nodeAlert->getChildByTag(kNamePlateTag) : nullptr);
    }
    if (_labelItemNum)
        _labelItemNum->setString(("x " + std::to_string(num)).c_str());
    std::string property;
    const struct {
        const char* column;
        const char* key;
    } properties[] = {{"batk", "item_hint_034"}, {"bdef", "item_hint_033"}, {"bhp", "item_hint_097"}};
    // Shows one property only, the first that is neither empty nor 0: with attack "0" and defence
    // "12" the text ends in ": +12" and health is not looked at.
    for (const auto& p : properties) {
        const std::string value = textOf(item["equip"][p.column]);
        if (!value.empty() && value != "0") {
            property = getLocalizedString(p.key) + ": +" + value;
            break;
        }
    }
    if (_labelItemProp)
        _labelItemProp->setString(property.c_str());
    showNode(_nodeAlert, true);
    if (mAnimationManager)
        mAnimationManager->playSequenceNamed("showResult");
    // Shown once: the level map does not offer the reward again.
    data->_battleData = JsonValue();
    SndModule::sharedSndModule()->playEffect("update");
    // Leaving state 3 keeps the next tick from showing the result a second time.
    m_buttonState = 4;
}

void MRewards::stopTimers()
{
    unscheduleTimer(CC_TIMER_HANDLER(MRewards::tickButtonState));
    unscheduleTimer(CC_TIMER_HANDLER(MRewards::tickRoll));
}

// The level result is opened on the parent, so this comes before the shrinking action that ends in
// the panel's removal. Without the flag in the user defaults the panel just closes.
void MRewards::closeToResult()
{
    stopTimers();
    playClickSound();
    if (CCUserDefault::sharedUserDefault()->getBoolForKey("open_result_view_flag", false))
        BattleLinks::get().showLevelResult(getParent());
    runAction(CCSequence::create(CCScaleTo::create(0.05f, 0), CCRemove::create(), nullptr));
}

void MRewards::onButtonCloseDetail(CCObject*)
{
    // Phase 6 keeps a tickRoll that still fires from moving the strip.
    m_phase = 6;
    m_buttonState = 5;
    if (mAnimationManager)
        mAnimationManager->playSequenceNamed("hideResult");
    showNode(_nodeAlert, false);
    closeToResult();
}

// Leaves without opening the level result, unlike closeToResult. The removal comes last, as it may
// destroy this panel.
void MRewards::onButtonClose(CCObject*)
{
    stopTimers();
    playClickSound();
    removeFromParentAndCleanup(true);
}

void MRewards::onSceneExit()
{
    CCLayer::onSceneExit();
    // The destructor does not release the kept manager, so it is let go here.
    setAnimationManager(nullptr);
    CCNode* parent = getParent();
    // At tutorial step 4 leaving the lottery leads on to the level map with a guide over it. Both
    // go on the parent, because this panel is on its way out.
    if (playerData()["tutorial"]["tutorial"].intOrZero() != 4 || !parent)
        return;
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), "CMTutorial");
    if (CCNode* overlay =
            loadCCBPanel("tutorial.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr)) {
        centerPanel(overlay);
        FlowLinks::get().runTutorialStep(overlay, 8);
        parent->addChild(overlay, 1, 1);
    }
    BattleLinks::get().openLevelScrollMenu(parent);
}
