/*
 * Holds small helpers for panels with text fields and lists: a native field laid over a
 * placeholder label, an alert position, null-proof reading of a field, and a list that stays put.
 */
#include "game/flow/account/FormFields.h"

#include "engine/scene/CCDirector.h"

#include "engine/text/CCLabelTTF.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;

namespace formfields {

HGNativeTextField* fieldOverLabel(
    CCLabelTTF* label, HGNativeTextFieldDelegate* delegate, bool secure, const std::string& text)
{
    // The field is placed in the label's parent, so a label without one cannot be used.
    if (!label || !label->getParent())
        return nullptr;
    HGNativeTextField* field =
        HGNativeTextField::create("", label->getDimensions(), label->getFontName(), label->getFontSize());
    if (!field)
        return nullptr;
    field->setPosition(label->getPosition());
    field->setAnchorPoint(label->getAnchorPoint());
    label->getParent()->addChild(field);
    field->setText(text.c_str());
    field->setSecureEntry(secure);
    field->setTextColor(label->getColor());
    field->setPlaceholderLabel(label);
    field->setDelegate(delegate);
    return field;
}

CCPoint titleAlertPosition()
{
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The content scale turns 960 by 640 pixels into points: at scale 2 a window of 568 by 320
    // gives (44, 0). A window smaller than the rectangle gives negative offsets.
    return CCPoint((window.width - 960.0f / scale) * 0.5f, (window.height - 640.0f / scale) * 0.5f);
}

std::string fieldText(HGNativeTextField* field)
{
    const char* value = field ? field->getText() : nullptr;
    // A std::string may not be made from a null pointer.
    return value ? value : "";
}

void holdListStill(HGVList* list)
{
    if (!list)
        return;
    list->setKnobImage(nullptr);
    list->setClippingEnabled(true);
    list->scrollEnabled = false;
    list->pagingEnabled = false;
}

}  // namespace formfields
