#include "app/desktop/RoadDriver.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/base/CCArray.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/LoginLayer.h"
#include "game/flow/LoginStyleLayer.h"
#include "game/flow/ServerListLayer.h"
#include "game/flow/SplashScene.h"
#include "game/flow/StoryScene.h"
#include "game/flow/TitleLayer.h"
#include "game/flow/TitleScene.h"
#include "game/flow/UpgradeLayer.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/NUIAlert.h"

using namespace engine;

namespace {

// The first child of `node` of class T, searched depth first.
template <class T> T* findFirst(CCNode* node)
{
    if (!node)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(node))
        return typed;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (T* found = findFirst<T>(dynamic_cast<CCNode*>(children->objectAtIndex(i))))
            return found;
    return nullptr;
}

double gameSeconds()
{
    ccTimeValue now;
    ccGetTimeOfDay(&now, nullptr);
    return now.tv_sec + now.tv_usec / 1e6;
}

bool shown(CCNode* node)
{
    for (CCNode* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return node != nullptr;
}

}  // namespace

double RoadDriver::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void RoadDriver::tap(CCNode* node)
{
    if (!node)
        return;
    const CCSize size = node->getContentSize();
    const CCPoint world = node->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f));
    CCEGLView* view = CCEGLView::sharedGLView();
    const float sx = view->isRetinaEnabled() ? 1.0f : view->getScaleX();
    const float sy = view->isRetinaEnabled() ? 1.0f : view->getScaleY();
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    // View points have their origin at the top left.
    float x = world.x * sx + view->getViewPortRect().origin.x;
    float y = (height - world.y) * sy + view->getViewPortRect().origin.y;
    const intptr_t finger = 1;
    view->dispatchTouchesBegan(1, &finger, &x, &y);
    view->dispatchTouchesEnded(1, &finger, &x, &y);
}

void RoadDriver::at(const char* step, CCNode* screen)
{
    if (m_step != step) {
        m_step = step;
        std::printf("road: %s (%.2f s)\n", step, secondsSinceStart());
        std::fflush(stdout);
    }
    if (screen != m_screen) {
        m_screen = screen;
        m_screenSince = gameSeconds();
    }
}

void RoadDriver::tapWhenSettled(CCNode* node)
{
    const double now = gameSeconds();
    if (!node || now - m_screenSince < kSettleSeconds)
        return;
    if (node == m_lastTapped && now - m_tappedAt < kRetapSeconds)
        return;
    tap(node);
    m_lastTapped = node;
    m_tappedAt = now;
}

void RoadDriver::fail(const std::string& why)
{
    m_failure = why;
    m_failed = true;
    m_done = true;
}

void RoadDriver::afterFrame()
{
    if (m_done)
        return;
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    if (!running || dynamic_cast<CCTransitionScene*>(running))
        return;

    if (isSceneOfKind(running, SceneKind::City)) {
        at("city", running);
        if (m_cityFrames++ == 0) {
            std::printf("road: the city is shown (%.2f s)\n", secondsSinceStart());
            std::fflush(stdout);
        }
        if (m_cityFrames >= kCityFrames)
            m_done = true;
        return;
    }
    if (SplashScene* splash = findFirst<SplashScene>(running)) {
        // The splash takes any touch as a wish to skip it.
        at("splash", splash);
        tapWhenSettled(splash);
        return;
    }
    if (StoryScene* story = findFirst<StoryScene>(running)) {
        at("story", running);
        tapWhenSettled(findFirst<CCMenuItem>(story->getSkipMenu()));
        return;
    }
    TitleScene* scene = dynamic_cast<TitleScene*>(running);
    if (!scene)
        return;
    // A message on the road means it went wrong; the player would start
    // over, the road stops and says so.
    for (int tag : {1, 127}) {
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(scene->getChildByTag(tag))) {
            const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
            fail(std::string("a message at the ") + (m_step.empty() ? "title" : m_step) + " step: " + text);
            return;
        }
    }
    CCNode* panel = nullptr;
    for (int tag : {1, 2})
        if (!panel)
            panel = scene->getChildByTag(tag);
    if (UpgradeLayer* upgrade = dynamic_cast<UpgradeLayer*>(panel)) {
        at("hot update", upgrade);
        return;
    }
    if (ServerListLayer* list = dynamic_cast<ServerListLayer*>(panel)) {
        at("server list", list);
        CCNode* row = list->getChildByTag(ServerListLayer::kPreselectedRowTag);
        CCNode* menu = row ? row->getChildByTag(ServerListLayer::kMenuTag) : nullptr;
        tapWhenSettled(findFirst<CCMenuItem>(menu));
        return;
    }
    if (LoginStyleLayer* style = dynamic_cast<LoginStyleLayer*>(panel)) {
        at("login", style);
        if (style->isVisitorLoginPending())
            return;
        if (!shown(style->getButtonVisitor())) {
            fail("the server offers no visitor login");
            return;
        }
        tapWhenSettled(style->getButtonVisitor());
        return;
    }
    if (dynamic_cast<LoginLayer*>(panel)) {
        fail("the e-mail login opened: the server offers no visitor login");
        return;
    }
    at("title", scene);
    TitleLayer* title = dynamic_cast<TitleLayer*>(scene->getChildByTag(TitleScene::kTitleLayerTag));
    extension::CCControlButton* start = title ? title->getButtonStart() : nullptr;
    if (start && shown(start) && start->isEnabledState())
        tapWhenSettled(start);
}
