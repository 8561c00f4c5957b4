#include "game/ui/dialogs/BackKey.h"

#include <vector>

#include "engine/base/CCObject.h"
#include "engine/input/CCKeypadDelegate.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/transitions/CCTransition.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelNodes.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;

namespace {

// The last drawn panel under `node`, in reverse drawing order: the children
// drawn after the node (z order 0 and up), the node itself, the children
// drawn before it.
CCNode* lastDrawnPanel(CCNode* node)
{
    if (!node->isVisible())
        return nullptr;
    const std::vector<CCNode*> children = panelcheck::drawnChildren(node);
    size_t behind = 0;
    while (behind < children.size() && children[behind]->getZOrder() < 0)
        ++behind;
    for (size_t i = children.size(); i > behind; --i)
        if (CCNode* panel = lastDrawnPanel(children[i - 1]))
            return panel;
    if (dynamic_cast<PanelBinding*>(node))
        return node;
    for (size_t i = behind; i > 0; --i)
        if (CCNode* panel = lastDrawnPanel(children[i - 1]))
            return panel;
    return nullptr;
}

bool heldBy(CCNode* node)
{
    if (!node->isVisible())
        return false;
    if (auto* holder = dynamic_cast<BackKeyHolder*>(node))
        if (holder->holdsBackKey())
            return true;
    for (CCNode* child : panelcheck::drawnChildren(node))
        if (heldBy(child))
            return true;
    return false;
}

class BackKeyListener : public CCObject, public CCKeypadDelegate {
public:
    void onBackKey() override { pressBackKey(CCDirector::sharedDirector()->getRunningScene()); }
};

}  // namespace

CCNode* topPanel(CCNode* root)
{
    return root ? lastDrawnPanel(root) : nullptr;
}

CCNode* backKeyButton(CCNode* panel)
{
    if (dynamic_cast<NUIAlertView*>(panel))
        return buttonBoundTo(panel, "onButtonCancel");
    if (auto* alert = dynamic_cast<NUIAlert*>(panel))
        return alert->getMenuItemButtonOK();
    if (CCNode* close = panelCloseButton(panel))
        return close;
    return buttonBoundTo(panel, "onButtonCancel");
}

bool pressBackKey(CCNode* root)
{
    if (!root || dynamic_cast<CCTransitionScene*>(root) || heldBy(root) || windowHeld())
        return false;
    CCNode* panel = topPanel(root);
    if (!panel || dynamic_cast<LoadingLayer*>(panel))
        return false;
    CCNode* button = backKeyButton(panel);
    // A panel without a button of its own inside another panel is a part of
    // it (a hub's tab page, drawn over the hub it fills): the hub's button
    // closes them both.
    for (CCNode* outer = panel->getParent(); !button && outer; outer = outer->getParent())
        if (dynamic_cast<PanelBinding*>(outer))
            button = backKeyButton(outer);
    return pressButton(button);
}

void listenForBackKey()
{
    // One listener for the program's life: the keypads of the directors it
    // serves retain it only while they last.
    static BackKeyListener* const listener = new BackKeyListener();
    CCKeypadDispatcher* keys = CCDirector::sharedDirector()->getKeypadDispatcher();
    if (!keys)
        return;
    keys->removeKeypadDelegate(listener);
    keys->addKeypadDelegate(listener);
}
