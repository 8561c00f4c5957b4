/*
 * Finds a panel's buttons by the selector the layout binds to them, and greys or presses a button
 * from code. A search turns the selector into the handlers in the panel's binding table, gathers
 * the shown buttons breadth first, and compares each one's handler with those. Names are thus
 * never matched against the nodes themselves, and a panel that is not a PanelBinding yields no
 * button. The returned pointers are not retained, so they are good only while the node tree keeps
 * the buttons alive.
 */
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

namespace {

// The shown buttons under `within` that act on `panel` (its menu items, and
// the controls, which the layout binds to their owner), breadth first in the
// order of the children, so the button nearest the box's top comes before
// one inside a row of its list.
std::vector<CCNode*> shownButtons(CCNode* panel, CCNode* within)
{
    std::vector<CCNode*> buttons;
    std::vector<CCNode*> pending {within};
    // `pending` grows while it is read, so it is walked by index: push_back can move the storage
    // and would invalidate an iterator.
    for (size_t next = 0; next < pending.size(); ++next) {
        CCNode* node = pending[next];
        // Skipping here also leaves the children out, so a button inside a hidden group is not
        // found even if its own flag says visible.
        if (!node->isVisible())
            continue;
        // An item aimed at another target is left out, yet its children are still searched.
        if (auto* item = dynamic_cast<CCMenuItem*>(node)) {
            if (item->getTarget() == panel)
                buttons.push_back(node);
        } else if (dynamic_cast<CCControl*>(node)) {
            buttons.push_back(node);
        }
        if (CCArray* children = node->getChildren())
            for (unsigned int i = 0; i < children->count(); ++i)
                if (CCNode* child = dynamic_cast<CCNode*>(children->objectAtIndex(i)))
                    pending.push_back(child);
    }
    return buttons;
}

// A menu item can match only through the menu entry and a control only through the control entry.
// The control's events are tried one bit at a time, bit 3 asking for mask 8, so a handler bound to
// any one of them counts.
bool boundTo(CCNode* button, const PanelMenuEntry* menu, const PanelControlEntry* control)
{
    if (auto* item = dynamic_cast<CCMenuItem*>(button))
        return menu && item->getHandler() == menu->handler;
    auto* shown = dynamic_cast<CCControl*>(button);
    for (int bit = 0; shown && control && bit < CCControl::kControlEventBits; ++bit)
        if (shown->hasHandlerForControlEvent(control->handler, 1u << bit))
            return true;
    return false;
}

// The panel's entries for `selector`; false when it binds no such handler.
bool entriesFor(
    CCNode* panel, const char* selector, const PanelMenuEntry*& menu, const PanelControlEntry*& control)
{
    PanelBinding* binding = dynamic_cast<PanelBinding*>(panel);
    if (!binding || !selector)
        return false;
    // A selector may be declared as both kinds; one is enough, and the other stays null.
    menu = binding->panelBindings().findMenu(selector);
    control = binding->panelBindings().findControl(selector);
    return menu || control;
}

}  // namespace

CCNode* buttonBoundTo(CCNode* panel, const char* selector, CCNode* within)
{
    const PanelMenuEntry* menu = nullptr;
    const PanelControlEntry* control = nullptr;
    if (!entriesFor(panel, selector, menu, control))
        return nullptr;
    for (CCNode* button : shownButtons(panel, within ? within : panel))
        if (boundTo(button, menu, control))
            return button;
    return nullptr;
}

// Null as soon as one shown button does something else. Several buttons may share the selector:
// with three bound to it and no others, the first is returned.
CCNode* onlyButtonBoundTo(CCNode* panel, const char* selector, CCNode* within)
{
    const PanelMenuEntry* menu = nullptr;
    const PanelControlEntry* control = nullptr;
    if (!entriesFor(panel, selector, menu, control))
        return nullptr;
    const std::vector<CCNode*> buttons = shownButtons(panel, within ? within : panel);
    for (CCNode* button : buttons)
        if (!boundTo(button, menu, control))
            return nullptr;
    return buttons.empty() ? nullptr : buttons.front();
}

CCMenuItem* menuItemBoundTo(CCNode* panel, const char* selector)
{
    // Only the first match is looked at: when that is a control, the cast gives null.
    return dynamic_cast<CCMenuItem*>(buttonBoundTo(panel, selector));
}

CCNode* panelCloseButton(CCNode* panel, CCNode* within)
{
    // The order of the names decides, not the place on screen: a button bound to the first name
    // wins over one bound to the second that stands higher.
    for (const char* selector :
        {"onButtonCloseForm", "onButtonClose", "onButtonCloseView", "onButtonCloseDetail"})
        if (CCNode* button = buttonBoundTo(panel, selector, within))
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
    // Only direct children are recoloured, and enabling sets them to white whatever colour they
    // had before.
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
        // Only handlers registered for ReleaseInside can run from here, though boundTo accepts a
        // handler on any event. True means the event was sent, not that something handled it.
        control->dispatchControlEvents(CCControl::ReleaseInside);
        return true;
    }
    // Reached for null as well, since both casts then give null.
    return false;
}
