/*
 * Turns a failed gateway reply into text for the player and shows it in a one-button alert.
 * showError takes its wording from errorText and leaves making and attaching the alert to
 * showAcceptAlert, which also serves callers with a text of their own.
 */
#include "game/ui/replies/ReplyStep.h"

#include "engine/scene/CCNode.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/NUIAlert.h"

using JsonBox::JsonValue;

std::string ReplyStep::errorText(const char* defaultKey) const
{
    // The lookup reads through member access, which adds what it reads: it
    // works on a copy, so the reply stays as it came.
    JsonValue failure = response();
    return NetModule::getErrorText(failure, getLocalizedString(defaultKey ? defaultKey : kDefaultErrorKey));
}

NUIAlert* ReplyStep::showError(
    engine::CCNode* parent, const char* defaultKey, int zOrder, int tag, engine::CCObject* owner) const
{
    // Without an owner, the parent fills both roles.
    return showAcceptAlert(parent, owner ? owner : parent, errorText(defaultKey), zOrder, tag);
}

const JsonValue& playerData()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

NUIAlert* showAcceptAlert(
    engine::CCNode* parent, engine::CCObject* owner, const std::string& text, int zOrder, int tag)
{
    // Checked before the alert is made, so none is created without a node to hold it.
    if (!parent)
        return nullptr;
    NUIAlert* alert =
        NUIAlert::createWithText(owner, text.c_str(), getLocalizedString("globe_accpect").c_str());
    if (alert)
        parent->addChild(alert, zOrder, tag);
    return alert;
}
