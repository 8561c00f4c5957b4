#include "app/desktop/roadkit/HeldBeneath.h"

#include <cstdio>
#include <utility>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/TapPictures.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControl.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace roadkit {

namespace {

// So many buttons beneath a panel are tapped at the most: the HUD's and a
// hub's are a dozen or so.
constexpr std::size_t kBeneathTapsAtMost = 16;
// The points of a button tried, a grid of so many a side, inside its edge.
constexpr int kBeneathGrid = 5;

// A button a finger can press now: shown, enabled, in an enabled menu.
bool pressableBeneath(CCNode* node)
{
    if (!panelcheck::shownWithParents(node) || !panelcheck::hasSize(node))
        return false;
    if (auto* item = dynamic_cast<CCMenuItem*>(node)) {
        auto* menu = dynamic_cast<CCMenu*>(item->getParent());
        return item->isEnabled() && (!menu || menu->isEnabled());
    }
    if (auto* control = dynamic_cast<extension::CCControl*>(node))
        return control->isEnabledState();
    return false;
}

void collectPressable(CCNode* node, std::vector<CCNode*>& buttons)
{
    if (!node || !node->isVisible())
        return;
    if (pressableBeneath(node))
        buttons.push_back(node);
    eachChild(node, [&](CCNode* child) { collectPressable(child, buttons); });
}

// Whether `at` lies in what every clipped window above `node` shows.
bool unclippedBeneath(CCNode* node, const CCPoint& at)
{
    for (CCNode* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (panelcheck::clipsChildren(n) && !panelcheck::screenBox(n).containsPoint(at))
            return false;
    return true;
}

// The nodes of the scene outside `panel`, each by its id and whether it
// shows: a node that came, went or turned visible or hidden tells.
std::vector<std::pair<unsigned int, bool>> nodesOutsidePanel(CCNode* node, CCNode* panel)
{
    std::vector<std::pair<unsigned int, bool>> nodes;
    std::vector<CCNode*> pending {node};
    while (!pending.empty()) {
        CCNode* at = pending.back();
        pending.pop_back();
        if (at == panel)
            continue;
        nodes.emplace_back(at->m_uID, at->isVisible());
        eachChild(at, [&](CCNode* child) { pending.push_back(child); });
    }
    return nodes;
}

// The panel of its own class that holds `node`, by class name; the
// screen's name when none does.
std::string panelHoldingButton(CCNode* node)
{
    for (CCNode* n = node; n; n = n->getParent())
        if (dynamic_cast<PanelBinding*>(n))
            return classOf(n);
    return "the screen";
}

std::string beneathPointText(const CCPoint& at)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)", at.x, at.y);
    return text;
}

void setButtonEnabled(CCNode* button, bool enabled)
{
    if (auto* item = dynamic_cast<CCMenuItem*>(button))
        item->setEnabled(enabled);
    else if (auto* control = dynamic_cast<extension::CCControl*>(button))
        control->setEnabledState(enabled);
}

}  // namespace

std::vector<std::string> tapsReachingBeneath(CCNode* panel)
{
    std::vector<std::string> faults;
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    if (!panel || !scene || panel == scene || !panel->isRunning() || !panelcheck::shownWithParents(panel))
        return faults;
    std::vector<CCNode*> buttons;
    collectPressable(scene, buttons);
    std::vector<CCNode*> own;
    std::vector<CCNode*> beneath;
    for (CCNode* button : buttons) {
        if (panelcheck::isUnder(button, panel) || panelcheck::drawnOver(button, panel))
            own.push_back(button);
        else
            beneath.push_back(button);
    }
    const CCSize window = panelDesignSize();
    const CCRect screen(0, 0, window.width, window.height);
    std::size_t tapped = 0;
    for (CCNode* button : beneath) {
        if (tapped == kBeneathTapsAtMost)
            break;
        // The first point of the button, row by row from its middle out,
        // that a finger can reach and where the panel shows.
        const CCRect box = panelcheck::screenBox(button);
        CCPoint at;
        bool found = false;
        for (int i = 0; i < kBeneathGrid * kBeneathGrid && !found; ++i) {
            const float u = (static_cast<float>(i % kBeneathGrid) + 0.5f) / kBeneathGrid;
            const float v = (static_cast<float>(i / kBeneathGrid) + 0.5f) / kBeneathGrid;
            const CCPoint point(box.getMinX() + box.size.width * u, box.getMinY() + box.size.height * v);
            found = screen.containsPoint(point) && unclippedBeneath(button, point) &&
                panelcheck::showsAt(panel, point);
            if (found)
                at = point;
        }
        if (!found)
            continue;
        ++tapped;
        std::vector<CCNode*> setAside;
        for (CCNode* mine : own)
            if (panelcheck::screenBox(mine).containsPoint(at)) {
                setButtonEnabled(mine, false);
                setAside.push_back(mine);
            }
        const auto nodesBefore = nodesOutsidePanel(scene, panel);
        const unsigned int requestsBefore = CCHttpClient::pendingCount();
        const std::vector<std::string> soundsBefore = SndModule::sharedSndModule()->getPlayedEffects();
        panel->retain();
        {
            UnwatchedTaps unwatched("a tap on a panel over a button beneath it: it must change nothing");
            tapAt(at);
        }
        for (CCNode* mine : setAside)
            setButtonEnabled(mine, true);
        const bool stays = panel->isRunning();
        panel->release();
        std::string reached;
        if (CCHttpClient::pendingCount() != requestsBefore)
            reached += ", the server was asked";
        if (SndModule::sharedSndModule()->getPlayedEffects() != soundsBefore)
            reached += ", a click was heard";
        if (nodesOutsidePanel(scene, panel) != nodesBefore)
            reached += ", what lies outside the panel changed";
        if (!reached.empty()) {
            faults.push_back("a tap on the panel at " + beneathPointText(at) +
                " reached the button beneath it (" + panelHoldingButton(button) + ", " +
                panelcheck::formatRect(box) + "): " + reached.substr(2));
            break;
        }
        if (!stays)
            break;
    }
    return faults;
}

}  // namespace roadkit
