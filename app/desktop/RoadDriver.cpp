#include "app/desktop/RoadDriver.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/BMResult.h"
#include "game/battle/BattleScene.h"
#include "game/battle/CMLevelList.h"
#include "game/battle/CMStart.h"
#include "game/battle/LevelLayer.h"
#include "game/battle/LevelScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/StoryScene.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"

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

// The children of `node`, in order.
template <class Visit> void eachChild(CCNode* node, Visit visit)
{
    CCArray* children = node ? node->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCNode* child = dynamic_cast<CCNode*>(children->objectAtIndex(i)))
            visit(child);
}

bool shown(CCNode* node)
{
    for (CCNode* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return node != nullptr;
}

// The first node of class T under `node` that is shown, searched depth first.
template <class T> void findFirstShown(CCNode* node, CCNode*& found)
{
    if (!node || found || !node->isVisible())
        return;
    if (dynamic_cast<T*>(node)) {
        found = node;
        return;
    }
    eachChild(node, [&](CCNode* child) { findFirstShown<T>(child, found); });
}

}  // namespace

double RoadDriver::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::string RoadDriver::moment() const
{
    char text[96];
    if (m_countsLeaps)
        std::snprintf(text, sizeof text, "(%.2f s, waits leapt %.2f s, drawn in them %.3f s)",
            secondsSinceStart(), m_leapt, m_drawnInLeaps);
    else
        std::snprintf(text, sizeof text, "(%.2f s)", secondsSinceStart());
    return text;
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
        std::printf("road: %s %s\n", step, moment().c_str());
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

    if (m_playLevel && m_cityFrames >= kCityFrames && playLevel(running))
        return;
    if (isSceneOfKind(running, SceneKind::City)) {
        // The dialogs the city opens on entry are closed first, as a player
        // closes them; the city counts as shown once none is left.
        if (closeEntryDialog(running))
            return;
        at("city", running);
        if (m_cityFrames++ == 0) {
            std::printf("road: the city is shown %s\n", moment().c_str());
            std::fflush(stdout);
        }
        if (m_cityFrames >= kCityFrames && !m_playLevel) {
            reportMainForm(running);
            m_done = true;
        }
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

bool RoadDriver::closeEntryDialog(CCScene* running)
{
    CityHud* hud = findFirst<CityHud>(running);
    CCNode* dialog = hud ? hud->getChildByTag(CityHud::kDialogTag) : nullptr;
    if (!dialog || !shown(dialog)) {
        m_dialogTaps = 0;
        return false;
    }
    if (dialog != m_screen)
        m_dialogTaps = 0;
    at("entry dialog", dialog);
    // A dialog that stays through several taps of its button is one the road
    // cannot close: it says so instead of waiting for the time limit.
    if (m_dialogTaps >= kMostDialogTaps) {
        fail("an entry dialog in the city stayed open after " + std::to_string(m_dialogTaps) + " taps");
        return true;
    }
    // The entry dialogs close with the first button they show (the friends'
    // help report with its OK).
    CCNode* button = nullptr;
    findFirstShown<CCMenuItem>(dialog, button);
    if (!button)
        findFirstShown<extension::CCControlButton>(dialog, button);
    if (!button) {
        fail("an entry dialog in the city has no button to close it");
        return true;
    }
    const CCNode* before = m_lastTapped;
    const double tappedAt = m_tappedAt;
    tapWhenSettled(button);
    if (m_lastTapped != before || m_tappedAt != tappedAt)
        ++m_dialogTaps;
    return true;
}

void RoadDriver::reportMainForm(CCScene* running)
{
    CMMain* form = findFirst<CMMain>(running);
    if (!form)
        return;
    int total = 0, hiddenCount = 0;
    std::string hidden;
    std::vector<CCNode*> pending {form};
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<extension::CCControlButton*>(node)) {
            ++total;
            if (!shown(button)) {
                ++hiddenCount;
                const char* title = button->shownTitle() ? button->shownTitle()->getCString() : "";
                hidden += std::string(hidden.empty() ? "" : ", ") + (title[0] ? title : "(untitled)");
            }
        }
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    if (hidden.empty())
        std::printf("road: the main form shows all its %d buttons\n", total);
    else
        std::printf("road: the main form shows %d of its %d buttons; hidden: %s\n", total - hiddenCount,
            total, hidden.c_str());
    std::fflush(stdout);
}

bool RoadDriver::failOnMessage(CCNode* screen)
{
    NUIAlert* alert = findFirst<NUIAlert>(screen);
    if (!alert || !shown(alert))
        return false;
    const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
    fail("a message at the " + m_step + " step: " + text);
    return true;
}

bool RoadDriver::playLevel(CCScene* running)
{
    if (isSceneOfKind(running, SceneKind::City)) {
        if (failOnMessage(running))
            return true;
        if (CMLevelList* list = findFirst<CMLevelList>(running)) {
            at("level list", list);
            // The row already selected, else the first: a touch on a
            // selected row enters its level map, on another selects it.
            CCNode* chosen = nullptr;
            eachChild(list->getLevelList() ? list->getLevelList()->getContainer() : nullptr,
                [&](CCNode* placeholder) {
                    eachChild(placeholder, [&](CCNode* row) {
                        if (row->getTag() < 0)
                            return;
                        CCNode* mark = row->getChildByTag(CMLevelList::kTagSelected);
                        if (!chosen || (mark && mark->isVisible()))
                            chosen = row;
                    });
                });
            CCNode* menu = chosen ? chosen->getChildByTag(CMLevelList::kTagRowMenu) : nullptr;
            CCNode* button = menu ? menu->getChildByTag(CMLevelList::kTagRowButton) : nullptr;
            if (shown(button))
                tapWhenSettled(button);
            return true;
        }
        at("city", running);
        // The campaign's button on the main form's first page.
        CMMain* form = findFirst<CMMain>(running);
        extension::CCControlButton* campaign = nullptr;
        std::vector<CCNode*> pending {form};
        while (!pending.empty() && !campaign) {
            CCNode* node = pending.back();
            pending.pop_back();
            auto* button = dynamic_cast<extension::CCControlButton*>(node);
            if (button && button->shownTitle() &&
                button->shownTitle()->getCString() == getLocalizedString("ui_tasks"))
                campaign = button;
            eachChild(node, [&](CCNode* child) { pending.push_back(child); });
        }
        if (campaign && shown(campaign))
            tapWhenSettled(campaign);
        return true;
    }
    if (dynamic_cast<LevelScene*>(running)) {
        if (failOnMessage(running))
            return true;
        if (CMStart* start = findFirst<CMStart>(running)) {
            at("start panel", start);
            // The panel's own menu holds close, attack and sweep.
            CCNode* buttons = nullptr;
            eachChild(start, [&](CCNode* child) {
                if (dynamic_cast<CCMenu*>(child))
                    buttons = child;
            });
            CCArray* items = buttons ? buttons->getChildren() : nullptr;
            if (items && items->count() == 3)
                tapWhenSettled(dynamic_cast<CCNode*>(items->objectAtIndex(1)));
            return true;
        }
        LevelLayer* map = findFirst<LevelLayer>(running);
        if (!map)
            return true;
        at("level map", map);
        // The enemies stand on the map as menu items tagged by their order.
        CCNode* enemy = nullptr;
        std::vector<CCNode*> pending {map->getPanZoom()};
        while (!pending.empty() && !enemy) {
            CCNode* node = pending.back();
            pending.pop_back();
            if (dynamic_cast<CCMenu*>(node))
                eachChild(node, [&](CCNode* child) {
                    if (child->getTag() == 0 && dynamic_cast<CCMenuItem*>(child))
                        enemy = child;
                });
            eachChild(node, [&](CCNode* child) { pending.push_back(child); });
        }
        if (shown(enemy))
            tapWhenSettled(enemy);
        return true;
    }
    if (dynamic_cast<BattleScene*>(running)) {
        BMResult* result = findFirst<BMResult>(running);
        if (result && shown(result)) {
            at("result", result);
            std::printf("road: the stage is played %s\n", moment().c_str());
            std::fflush(stdout);
            m_done = true;
            return true;
        }
        at("battle", running);
        return true;
    }
    return false;
}
