#include "app/desktop/roadkit/HeldBeneath.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "app/desktop/roadkit/PressWatch.h"
#include "app/desktop/roadkit/PressableButtons.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/TapPictures.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControl.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace roadkit {

namespace {

// So many buttons beneath a panel are tapped at the most, on it and again
// beside a dialog: the HUD's and a hub's are a dozen or so.
constexpr std::size_t kBeneathTapsAtMost = 16;
// The points of a button tried, a grid of so many a side, inside its edge.
constexpr int kBeneathGrid = 5;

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

// The buttons beneath, by the panel that holds them: the one drawn last
// (nearest under the looked-at panel) first, those no panel holds last;
// each panel's in the order of its tree.
void orderByHoldingPanel(CCScene* scene, std::vector<CCNode*>& beneath)
{
    std::map<CCNode*, int> drawn;
    int order = 0;
    for (CCNode* node : inDrawingOrder(scene))
        drawn[node] = order++;
    std::map<CCNode*, int> rank;
    for (CCNode* button : beneath) {
        CCNode* panel = holdingPanel(button);
        rank[button] = panel ? drawn[panel] : -1;
    }
    std::stable_sort(
        beneath.begin(), beneath.end(), [&rank](CCNode* a, CCNode* b) { return rank.at(a) > rank.at(b); });
}

// The panel's guard holds the whole window: a dialog, a form, a message box.
bool holdsWholeWindow(CCNode* panel)
{
    ModalGuard* guard = ModalGuard::guardOf(panel);
    return guard && guard->holdsWindow();
}

// The taps of one kind, on the panel or beside it.
struct BeneathTaps {
    CCScene* scene;
    CCNode* panel;
    const std::vector<CCNode*>& own;
    // Where a point of a button beneath is tapped.
    std::function<bool(const CCPoint& at)> aims;
    // How a fault's line begins, the point after it: "a tap on the panel at".
    std::string tapWords;
    // Why the taps are left unwatched (TapPictures.h).
    std::string unwatchedWhy;
};

// Taps each button of `beneath` once at a point `taps.aims` takes, up to
// kBeneathTapsAtMost of them; the fault of the first tap that reached
// beneath, "" when none did. `stays` turns false once a tap took the panel
// away.
std::string tapBeneath(const BeneathTaps& taps, const std::vector<CCNode*>& beneath, bool& stays)
{
    const CCSize window = panelDesignSize();
    const CCRect screen(0, 0, window.width, window.height);
    std::size_t tapped = 0;
    for (CCNode* button : beneath) {
        if (tapped == kBeneathTapsAtMost)
            break;
        // The first point of the button, row by row from its middle out,
        // that a finger can reach and where the tap is aimed.
        const CCRect box = panelcheck::screenBox(button);
        CCPoint at;
        bool found = false;
        for (int i = 0; i < kBeneathGrid * kBeneathGrid && !found; ++i) {
            const float u = (static_cast<float>(i % kBeneathGrid) + 0.5f) / kBeneathGrid;
            const float v = (static_cast<float>(i / kBeneathGrid) + 0.5f) / kBeneathGrid;
            const CCPoint point(box.getMinX() + box.size.width * u, box.getMinY() + box.size.height * v);
            found = screen.containsPoint(point) && unclippedAt(button, point) && taps.aims(point);
            if (found)
                at = point;
        }
        if (!found)
            continue;
        ++tapped;
        std::vector<CCNode*> setAside;
        for (CCNode* mine : taps.own)
            if (panelcheck::screenBox(mine).containsPoint(at)) {
                setButtonEnabled(mine, false);
                setAside.push_back(mine);
            }
        const auto nodesBefore = nodesOutsidePanel(taps.scene, taps.panel);
        const unsigned int requestsBefore = extension::CCHttpClient::pendingCount();
        const std::vector<std::string> soundsBefore = SndModule::sharedSndModule()->getPlayedEffects();
        taps.panel->retain();
        {
            // The tap holds itself: it is no action to press again.
            UnwatchedTaps unwatched(taps.unwatchedWhy);
            UnwatchedPresses unpressed;
            tapAt(at);
        }
        for (CCNode* mine : setAside)
            setButtonEnabled(mine, true);
        stays = taps.panel->isRunning();
        taps.panel->release();
        std::string reached;
        if (extension::CCHttpClient::pendingCount() != requestsBefore)
            reached += ", the server was asked";
        if (SndModule::sharedSndModule()->getPlayedEffects() != soundsBefore)
            reached += ", a click was heard";
        if (nodesOutsidePanel(taps.scene, taps.panel) != nodesBefore)
            reached += ", what lies outside the panel changed";
        if (!reached.empty())
            return taps.tapWords + " " + beneathPointText(at) + " reached the button beneath it (" +
                holdingPanelName(button) + ", " + panelcheck::formatRect(box) + "): " + reached.substr(2);
        if (!stays)
            break;
    }
    return "";
}

}  // namespace

std::vector<std::string> tapsReachingBeneath(CCNode* panel)
{
    std::vector<std::string> faults;
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    if (!panel || !scene || panel == scene || !panel->isRunning() || !panelcheck::shownWithParents(panel))
        return faults;
    std::vector<CCNode*> own;
    std::vector<CCNode*> beneath;
    for (CCNode* button : pressableButtons(scene)) {
        if (panelcheck::isUnder(button, panel) || panelcheck::drawnOver(button, panel))
            own.push_back(button);
        else
            beneath.push_back(button);
    }
    orderByHoldingPanel(scene, beneath);
    bool stays = true;
    const BeneathTaps onPanel {scene, panel, own,
        [panel](const CCPoint& at) { return panelcheck::showsAt(panel, at); }, "a tap on the panel at",
        "a tap on a panel over a button beneath it: it must change nothing"};
    std::string fault = tapBeneath(onPanel, beneath, stays);
    if (fault.empty() && stays && holdsWholeWindow(panel)) {
        const BeneathTaps beside {scene, panel, own,
            [panel](const CCPoint& at) { return !panelcheck::showsAt(panel, at); },
            "a tap beside the dialog at",
            "a tap beside a dialog over a button beneath it: it must change nothing"};
        fault = tapBeneath(beside, beneath, stays);
    }
    if (!fault.empty())
        faults.push_back(fault);
    return faults;
}

}  // namespace roadkit
