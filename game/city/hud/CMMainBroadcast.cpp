// The main form's broadcast line: the game's broadcasts and the
// backend's, each scrolled across once in its turn.
#include "game/city/hud/CMMain.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/actions/CCLabelCountTo.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/panels/MarqueeLayer.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Runs the broadcast line one text at a time: showNextBroadcast takes the front of the DatModule's
// queue only while the line is hidden, and the line hides itself at the end, which lets the next
// text in. A short text fades in place; a long one has its label moved into a clipping layer for
// the scroll, and onBroadcastScrolled puts it back. The backend's message is timed by
// checkBackendBroadcast and handed over by queueBackendBroadcast as an ordinary broadcast. Numbers
// in it may be whole or fractional, so they are read through numberOf.
double numberOf(const JsonValue& value)
{
    return value.holdsDouble() ? value.doubleOrZero() : value.intOrZero();
}

// Lasts `hold` plus one second. Each call builds a new sequence, because a running action belongs
// to a single node.
CCFiniteTimeAction* fadeInHoldOut(float hold)
{
    return CCSequence::create(
        CCFadeIn::create(0.5f), CCDelayTime::create(hold), CCFadeOut::create(0.5f), nullptr);
}

}  // namespace

// ---- Broadcast line ----

void CMMain::showNextBroadcast(float)
{
    DatModule* data = DatModule::sharedDatModule();
    if (!m_pNodeBoardcast || m_pNodeBoardcast->isVisible())
        return;
    JsonBox::JsonArray queue = data->_broadcastList.arrayOrEmpty();
    if (queue.empty())
        return;
    const std::string text = data->formatBroadcastText(queue.front()["content"]);
    queue.erase(queue.begin());
    // `queue` is a copy, so the shortened list must be written back or the same text would come up
    // again.
    data->_broadcastList = JsonValue(std::move(queue));

    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_pNodeBoardcast->getChildByTag(0));
    CCNode* bar = m_pNodeBoardcast->getChildByTag(1);
    // A label still held in scrollingLabel has not returned from its last scroll, so no new text
    // may start.
    if (!label || !bar || scrollingLabel)
        return;
    m_pNodeBoardcast->setVisible(true);
    label->setString(text.c_str());

    const CCPoint home = label->getPosition();
    const float labelWidth = label->getContentSize().width;
    // With a bar 400 wide at content scale 2, 325 points are left for the text. A label of exactly
    // that width already scrolls.
    const float visibleWidth = bar->getContentSize().width - 150.0f / contentScale();
    const float height = bar->getContentSize().height;
    float seconds = 5.0f;
    if (labelWidth < visibleWidth) {
        CCArray* children = m_pNodeBoardcast->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            static_cast<CCNode*>(children->objectAtIndex(i))->runAction(fadeInHoldOut(seconds));
    } else {
        MarqueeLayer* clip = MarqueeLayer::create(CCSize(visibleWidth, height));
        if (!clip)
            return;
        clip->setAnchorPoint(CCPoint(0.0f, 0.0f));
        // Centres the clipping layer on the label's home: for home x 200 and a visible width of
        // 300 its left edge lies at 50.
        clip->setPosition(CCPoint(home.x - visibleWidth / 2, home.y - height / 2));
        m_pNodeBoardcast->addChild(clip);

        // The label's parent gives up its reference on removal; this one keeps the label alive
        // until onBroadcastScrolled releases it.
        label->retain();
        scrollingLabel = label;
        scrollingLabelHome = home;
        label->removeFromParentAndCleanup(false);
        // Anchored at its left edge, the text begins at the middle of the clip and moves left by
        // its own width, so its end stops at the middle. With 300 visible and a label of 600, the
        // left edge goes from 150 to -450.
        label->setAnchorPoint(CCPoint(0.0f, 0.5f));
        label->setPosition(CCPoint(visibleWidth / 2, height / 2));
        clip->addChild(label);

        // A label 610 wide takes 21 seconds, 20.33 rounded up.
        seconds = std::ceil(labelWidth / kBroadcastSpeed);
        bar->runAction(fadeInHoldOut(seconds));
        label->runAction(CCSequence::create(CCFadeIn::create(0.5f),
            CCMoveBy::create(seconds, CCPoint(-labelWidth, 0.0f)), CCFadeOut::create(0.5f),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CMMain::onBroadcastScrolled)), nullptr));
    }
    // The fades and the scroll end after seconds + 1, so the line hides a second later. By then
    // the label is back under its parent, where the next broadcast looks for it.
    m_pNodeBoardcast->runAction(
        CCSequence::create(CCDelayTime::create(seconds + 2.0f), CCHide::create(), nullptr));
}

void CMMain::onBroadcastScrolled()
{
    CCLabelTTF* label = scrollingLabel;
    if (!label)
        return;
    scrollingLabel = nullptr;
    if (CCNode* clip = label->getParent())
        if (m_pNodeBoardcast && clip->getParent() == m_pNodeBoardcast)
            m_pNodeBoardcast->removeChild(clip, true);
    // The label must leave the clip before it can be added elsewhere, as a node has only one
    // parent.
    label->removeFromParentAndCleanup(true);
    label->setPosition(scrollingLabelHome);
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Tag 0 is how showNextBroadcast finds the label again.
    if (m_pNodeBoardcast)
        m_pNodeBoardcast->addChild(label, 0, 0);
    // Only now may the reference go: the line's node holds the label again.
    label->release();
}

void CMMain::checkBackendBroadcast(float)
{
    const JsonValue broadcast = DatModule::sharedDatModule()->_backendBroadcast;
    if (!broadcast.holdsObject())
        return;
    ccTimeValue now {};
    ccGetTimeOfDay(&now, nullptr);
    // Stops once less than a whole second is left: with an end time of 1000, second 999 still
    // passes and second 1000 does not.
    if (numberOf(broadcast["end_time"]) - static_cast<double>(now.tv_sec) < 1.0)
        return;
    float rate = static_cast<float>(numberOf(broadcast["rate"]));
    if (rate < kBackendBroadcastFloor)
        rate = kBackendBroadcastFloor;
    const float elapsed = static_cast<float>(ccTimeDifference(lastBackendBroadcastTime, now));
    if (elapsed <= backendBroadcastGap)
        return;
    scheduleTimerOnce(CC_TIMER_HANDLER(CMMain::queueBackendBroadcast), rate);
    const std::string message = broadcast["message"].stringOrEmpty();
    // This label is never shown; it only measures how wide the message is, to estimate its
    // scrolling time.
    CCLabelTTF* measure = CCLabelTTF::create(message.c_str(), "Helvetica", 20.0f);
    const float width = measure ? measure->getContentSize().width : 0.0f;
    // The gap covers the wait before queueing and the scroll itself: a rate of 60 and a width of
    // 610 give 60 + 21 = 81. It starts at 0, so the first message does not wait for an earlier
    // one.
    backendBroadcastGap = rate + std::ceil(width / kBroadcastSpeed);
    lastBackendBroadcastTime = now;
}

void CMMain::queueBackendBroadcast(float)
{
    // Read afresh when the timer fires, so the message queued is the current one, and none is
    // queued if the broadcast is no longer an object.
    const JsonValue broadcast = DatModule::sharedDatModule()->_backendBroadcast;
    if (!broadcast.holdsObject())
        return;
    JsonValue entry = JsonValue::parseString("{}");
    // Wrapped under the same key that showNextBroadcast reads from its queue entries.
    entry["content"] = broadcast["message"];
    JsonBox::JsonArray one;
    one.push_back(entry);
    DatModule::sharedDatModule()->addNewBroadcasts(one);
}
