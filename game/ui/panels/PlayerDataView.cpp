#include "game/ui/panels/PlayerDataView.h"

#include <vector>

#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCObject.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace {

void collectViews(CCNode* node, std::vector<CCNode*>& views)
{
    if (dynamic_cast<PlayerDataView*>(node))
        views.push_back(node);
    for (CCNode* child : panelcheck::drawnChildren(node))
        collectViews(child, views);
}

// Whether `node` still hangs under `root`.
bool under(CCNode* node, CCNode* root)
{
    for (CCNode* up = node; up; up = up->getParent())
        if (up == root)
            return true;
    return false;
}

class RereadListener : public CCObject {
public:
    void onPlayerDataReplaced(CCObject*)
    {
        showPlayerDataAgain(CCDirector::sharedDirector()->getRunningScene());
    }
};

}  // namespace

void showPlayerDataAgain(CCNode* root)
{
    if (!root)
        return;
    std::vector<CCNode*> views;
    collectViews(root, views);
    // Each is kept while the others show: a view's showing may remove
    // another from the screen.
    for (CCNode* view : views)
        view->retain();
    for (CCNode* view : views) {
        if (under(view, root))
            dynamic_cast<PlayerDataView*>(view)->showPlayerData();
    }
    for (CCNode* view : views)
        view->release();
}

void listenForPlayerDataReread()
{
    // One listener for the program's life; a notification center made anew
    // (a test's) is given it again.
    static RereadListener* const listener = new RereadListener();
    CCNotificationCenter::sharedNotificationCenter()->registerObserver(listener,
        CC_NOTIFICATION_HANDLER(RereadListener::onPlayerDataReplaced), NetModule::kPlayerDataReplaced,
        nullptr);
}
