/*
 * Backs a panel whose layout supplies one list and a close button: the layout loader looks up
 * handlers and members by name, and nodeDidLoad then settles the list that assignMemberVariable
 * captured.
 */
#include "game/flow/AboutLayer.h"

#include <string>

#include "game/flow/FormFields.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace engine::extension;

AboutLayer* AboutLayer::create()
{
    return createPanelWithoutInit<AboutLayer>();
}

AboutLayer::~AboutLayer()
{
    CC_SAFE_RELEASE(m_pVList);
}

CCMenuHandler AboutLayer::resolveMenuItemSelector(CCObject* target, const char* selectorName)
{
    if (target != this || !selectorName)
        return nullptr;
    const std::string name = selectorName;
    if (name == "onDoNothing")
        return CC_MENU_HANDLER(AboutLayer::onDoNothing);
    if (name == "onButtonCloseForm")
        return CC_MENU_HANDLER(AboutLayer::onButtonCloseForm);
    return nullptr;
}

ControlHandler AboutLayer::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

bool AboutLayer::assignMemberVariable(CCObject*, const char* memberName, CCNode* node)
{
    // Returning false tells the loader that this class does not hold a member of that name.
    if (!memberName || std::string(memberName) != "m_pVList")
        return false;
    formfields::takeMember(m_pVList, node);
    return true;
}

void AboutLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    formfields::holdListStill(m_pVList);
}

void AboutLayer::onDoNothing(CCObject*)
{ }

void AboutLayer::onButtonCloseForm(CCObject*)
{
    // The parent may hold the last reference, so nothing may touch the panel after this call.
    removeFromParentAndCleanup(true);
}
