#include "game/ui/CodeEntry.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/text/HGNativeTextField.h"

using namespace engine;

HGNativeTextField* placeCodeField(
    CCLabelTTF* placeholder, int zOrder, int tag, HGNativeTextFieldDelegate* delegate)
{
    if (!placeholder || !placeholder->getParent())
        return nullptr;
    HGNativeTextField* field = HGNativeTextField::create(
        "", placeholder->getDimensions(), placeholder->getFontName(), placeholder->getFontSize());
    if (!field)
        return nullptr;
    field->setPosition(placeholder->getPosition());
    field->setAnchorPoint(placeholder->getAnchorPoint());
    placeholder->getParent()->addChild(field, zOrder, tag);
    field->setTextColor(placeholder->getColor());
    field->setDelegate(delegate);
    return field;
}

NUIAlert* showCodeAlert(CCNode* panel, const std::string& text, CCMenuHandler onClosed)
{
    if (!panel)
        return nullptr;
    const std::string button = getLocalizedString("globe_accpect");
    NUIAlert* alert = NUIAlert::createWithText(panel, text.c_str(), button.c_str());
    if (!alert)
        return nullptr;
    alert->setPosition(CCPoint(0, 0));
    alert->setCallback(panel, onClosed);
    panel->addChild(alert, kCodeAlertTag, kCodeAlertTag);
    return alert;
}

void restoreCodeEntry(CCLabelTTF* placeholder, HGNativeTextField* field)
{
    if (placeholder)
        placeholder->setVisible(true);
    if (field && field->getScaleX() > 0.5f) {
        field->setVisible(true);
        field->setScaleX(1);
        field->setScaleY(1);
    }
}

void slideForKeyboard(CCNode* panel, float direction)
{
    if (!panel)
        return;
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    panel->runAction(CCMoveBy::create(kCodeSlideSeconds, CCPoint(0, direction * height / 5)));
}
