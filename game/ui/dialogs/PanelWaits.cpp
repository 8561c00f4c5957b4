/*
 * Tells whether a panel is held up by a visible message box or loading overlay. The panel itself
 * is tested first, then its direct children; deeper descendants are not searched.
 */
#include "game/ui/dialogs/PanelWaits.h"

#include "engine/base/CCArray.h"
#include "engine/scene/CCNode.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;

namespace {

bool isWaitingDialog(CCNode* node)
{
    // A hidden dialog does not count, nor does a null node.
    return node && node->isVisible() &&
        (dynamic_cast<LoadingLayer*>(node) || dynamic_cast<NUIAlert*>(node) ||
            dynamic_cast<NUIAlertView*>(node));
}

}  // namespace

bool panelWaits(CCNode* panel)
{
    if (!panel)
        return false;
    if (isWaitingDialog(panel))
        return true;
    CCArray* children = panel->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (isWaitingDialog(dynamic_cast<CCNode*>(children->objectAtIndex(i))))
            return true;
    return false;
}
