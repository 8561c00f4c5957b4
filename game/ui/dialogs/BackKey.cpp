#include "game/ui/dialogs/BackKey.h"

#include <vector>

#include "engine/base/CCObject.h"
#include "engine/input/CCKeypadDelegate.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/transitions/CCTransition.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelNodes.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;

namespace {

// Whether `node` holds the whole window while it shows: a dialog, a message
// box, a form, or a box of a panel's own shown as a dialog.
bool holdsWindow(CCNode* node)
{
    ModalGuard* guard = ModalGuard::guardOf(node);
    return guard && guard->holdsWindow();
}

// A panel: a node a layout bound to a class of its own.
bool isPanel(CCNode* node)
{
    return dynamic_cast<PanelBinding*>(node) != nullptr;
}

// A dialog: a panel that holds the whole window, or a question of a plain
// layout opened as a dialog (its buttons wired to its opener); a box of a
// panel's own is its panel's.
bool isDialog(CCNode* node)
{
    ModalGuard* guard = ModalGuard::guardOf(node);
    return guard && guard->holdsWindow() && (isPanel(node) || !guard->guardsBox());
}

// A box of a panel's own that shows as a dialog over the rest of it.
bool isDialogBox(CCNode* node)
{
    ModalGuard* guard = ModalGuard::guardOf(node);
    return guard && guard->guardsBox() && guard->holdsWindow();
}

// The last drawn node under `node` (itself included) that `counts`, in
// reverse drawing order: the children drawn after the node (z order 0 and
// up), the node itself, the children drawn before it; what lies under a
// hidden node aside.
CCNode* lastDrawn(CCNode* node, bool (*counts)(CCNode*))
{
    if (!node->isVisible())
        return nullptr;
    const std::vector<CCNode*> children = panelcheck::drawnChildren(node);
    size_t behind = 0;
    while (behind < children.size() && children[behind]->getZOrder() < 0)
        ++behind;
    for (size_t i = children.size(); i > behind; --i)
        if (CCNode* found = lastDrawn(children[i - 1], counts))
            return found;
    if (counts(node))
        return node;
    for (size_t i = behind; i > 0; --i)
        if (CCNode* found = lastDrawn(children[i - 1], counts))
            return found;
    return nullptr;
}

// The last drawn box under `panel` that shows as a dialog over the rest of
// it (guardDialogBox), the panels opened inside it aside; null for none.
CCNode* dialogBoxUnder(CCNode* panel)
{
    const std::vector<CCNode*> children = panelcheck::drawnChildren(panel);
    for (size_t i = children.size(); i > 0; --i) {
        CCNode* child = children[i - 1];
        if (!child->isVisible() || isPanel(child))
            continue;
        if (isDialogBox(child))
            return child;
        if (CCNode* box = dialogBoxUnder(child))
            return box;
    }
    return nullptr;
}

// The panel whose handlers the buttons of `dialog` call: the dialog itself,
// or, for a question of a plain layout, the panel its shown buttons are
// wired to.
CCNode* buttonsOwner(CCNode* dialog)
{
    if (isPanel(dialog))
        return dialog;
    std::vector<CCNode*> pending {dialog};
    for (size_t next = 0; next < pending.size(); ++next) {
        CCNode* node = pending[next];
        if (!node->isVisible())
            continue;
        if (auto* item = dynamic_cast<CCMenuItem*>(node))
            if (auto* owner = dynamic_cast<CCNode*>(item->getTarget()))
                if (isPanel(owner))
                    return owner;
        for (CCNode* child : panelcheck::drawnChildren(node))
            pending.push_back(child);
    }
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
    if (!root)
        return nullptr;
    CCNode* top = lastDrawn(root, isPanel);
    // A dialog takes every tap in the window: what is drawn over it outside
    // it (a hub's bars over the page it was opened on) lies beneath it.
    CCNode* dialog = lastDrawn(root, isDialog);
    return dialog && !panelcheck::isUnder(top, dialog) ? dialog : top;
}

CCNode* backKeyButton(CCNode* panel)
{
    if (dynamic_cast<NUIAlertView*>(panel))
        return buttonBoundTo(panel, "onButtonCancel");
    if (auto* alert = dynamic_cast<NUIAlert*>(panel))
        return alert->getMenuItemButtonOK();
    CCNode* owner = panel ? buttonsOwner(panel) : nullptr;
    if (!owner)
        return nullptr;
    // A box of the panel's own shown over the rest (the item a draw won)
    // is the top dialog: its own way out, never the panel's close beside it.
    CCNode* box = dialogBoxUnder(panel);
    CCNode* within = box ? box : panel;
    if (CCNode* close = panelCloseButton(owner, within))
        return close;
    if (CCNode* cancel = buttonBoundTo(owner, "onButtonCancel", within))
        return cancel;
    // A dialog whose one way out is its OK (a letter, a battle's result) is
    // answered by it, as a message box's only button is.
    for (const char* ok : {"onButtonOK", "onButtonOk"})
        if (CCNode* button = onlyButtonBoundTo(owner, ok, within))
            return button;
    return nullptr;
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
    // closes them both. A dialog without one keeps what lies beneath: the
    // key closes the top dialog or nothing.
    for (CCNode* outer = panel->getParent(); !button && !holdsWindow(panel) && outer;
         outer = outer->getParent())
        if (isPanel(outer))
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
