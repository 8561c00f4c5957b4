#include "game/ui/panels/PanelButtons.h"

#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCNode.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControl.h"
#include "game/ui/panels/PanelBinding.h"

using namespace engine;
using namespace engine::extension;

CCNode* buttonBoundTo(CCNode* panel, const char* selector)
{
    PanelBinding* binding = dynamic_cast<PanelBinding*>(panel);
    if (!binding || !selector)
        return nullptr;
    const PanelMenuEntry* menu = binding->panelBindings().findMenu(selector);
    const PanelControlEntry* control = binding->panelBindings().findControl(selector);
    if (!menu && !control)
        return nullptr;
    // Breadth first, in the order of the children, so the button nearest the
    // panel's top wins over one inside a row of its list.
    std::vector<CCNode*> pending {panel};
    for (size_t next = 0; next < pending.size(); ++next) {
        CCNode* node = pending[next];
        if (!node->isVisible())
            continue;
        if (auto* item = dynamic_cast<CCMenuItem*>(node)) {
            if (menu && item->getTarget() == panel && item->getHandler() == menu->handler)
                return node;
        } else if (auto* button = dynamic_cast<CCControl*>(node)) {
            for (int bit = 0; control && bit < CCControl::kControlEventBits; ++bit)
                if (button->hasHandlerForControlEvent(control->handler, 1u << bit))
                    return node;
        }
        if (CCArray* children = node->getChildren())
            for (unsigned int i = 0; i < children->count(); ++i)
                if (CCNode* child = dynamic_cast<CCNode*>(children->objectAtIndex(i)))
                    pending.push_back(child);
    }
    return nullptr;
}

CCMenuItem* menuItemBoundTo(CCNode* panel, const char* selector)
{
    return dynamic_cast<CCMenuItem*>(buttonBoundTo(panel, selector));
}

CCNode* panelCloseButton(CCNode* panel)
{
    for (const char* selector : {"onButtonCloseForm", "onButtonClose", "onButtonCloseView"})
        if (CCNode* button = buttonBoundTo(panel, selector))
            return button;
    return nullptr;
}

void showButtonEnabled(CCMenuItem* item, bool enabled)
{
    if (!item)
        return;
    item->setEnabled(enabled);
    // The captions of a plain face are white; greyed, they read as a
    // disabled control's do.
    static const ccColor3B kCaptionGrey = {150, 150, 150};
    CCArray* children = item->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* caption = dynamic_cast<CCLabelTTF*>(children->objectAtIndex(i)))
            caption->setColor(enabled ? ccWHITE : kCaptionGrey);
}

bool pressButton(CCNode* button)
{
    if (auto* item = dynamic_cast<CCMenuItem*>(button)) {
        if (!item->isEnabled())
            return false;
        item->activate();
        return true;
    }
    if (auto* control = dynamic_cast<CCControl*>(button)) {
        if (!control->isEnabledState())
            return false;
        control->dispatchControlEvents(CCControl::ReleaseInside);
        return true;
    }
    return false;
}
