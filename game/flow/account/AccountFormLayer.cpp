/*
 * Gives the account panels their shared behaviour around text fields. Edit events from a field go
 * to the slide helper, together with the title node looked up afresh under the panel's parent.
 * Showing, hiding and closing the keyboard go through the virtual fields() list, so a derived
 * panel that adds fields there gets them handled too.
 */
#include "game/flow/account/AccountFormLayer.h"

#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/TitleHost.h"

using namespace engine;
using namespace engine::extension;

PANEL_BINDINGS(AccountFormLayer, PanelBinding, PANEL_MEMBER(AccountFormLayer, m_pLabelPassword),
    PANEL_MEMBER(AccountFormLayer, m_pLabelUsername),
    PANEL_MENU(AccountFormLayer, "onButtonHideKeyboard", onButtonHideKeyboard))

bool AccountFormLayer::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void AccountFormLayer::touchMoved(CCTouch*, CCEvent*)
{ }

void AccountFormLayer::touchEnded(CCTouch*, CCEvent*)
{ }

void AccountFormLayer::onSceneExit()
{
    // Needs the parent to find the title node, so it runs while the panel is still attached.
    m_slide.leave(titleNodeUnder(container()));
    CCLayer::onSceneExit();
}

void AccountFormLayer::onTextFieldBeginEditing(HGNativeTextField*)
{
    m_slide.begin(this, titleNodeUnder(container()));
}

void AccountFormLayer::onTextFieldEndEditing(HGNativeTextField*)
{
    m_slide.end(this, titleNodeUnder(container()));
}

void AccountFormLayer::onTextFieldReturn(HGNativeTextField*)
{ }

void AccountFormLayer::onButtonHideKeyboard(CCObject*)
{
    // An entry is null until its field has been made.
    for (HGNativeTextField* field : fields())
        if (field)
            field->closeKeyboard();
}

void AccountFormLayer::showFields(CCObject*)
{
    for (HGNativeTextField* field : fields())
        if (field)
            field->setFieldVisible(true);
}

void AccountFormLayer::hideFields()
{
    for (HGNativeTextField* field : fields())
        if (field)
            field->setFieldVisible(false);
}
