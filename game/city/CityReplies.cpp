/*
 * Puts server replies into the shared DatModule data and offers helpers for alerts and table rows.
 * player() returns a reference to that same data, so what mergeBaseData merges shows through it at
 * once.
 */
#include "game/city/CityReplies.h"

#include "engine/scene/CCNode.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"

using JsonBox::JsonValue;

namespace cityreplies {

const JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

void mergeBaseData(const JsonValue& response)
{
    DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, response["base_data"]);
}

void takeReplyNews(const JsonValue& response)
{
    DatModule* data = DatModule::sharedDatModule();
    data->addNewMessages(response["new_messages"].arrayOrEmpty());
    data->addNewBroadcasts(response["new_broadcast"].arrayOrEmpty());
    // Messages and broadcasts are handed over as additions, while this value replaces the previous
    // one.
    data->_backendBroadcast = response["backend_broadcast"];
}

NUIAlert* showAlert(
    engine::CCNode* parent, engine::CCObject* owner, const std::string& text, int zOrder, int tag)
{
    if (!parent)
        return nullptr;
    NUIAlert* alert =
        NUIAlert::createWithText(owner, text.c_str(), getLocalizedString("globe_accpect").c_str());
    if (alert)
        parent->addChild(alert, zOrder, tag);
    return alert;
}

const JsonValue& tableRow(const JsonValue& table, const std::string& id)
{
    // Static, because a reference to an ordinary local would dangle once the function returns.
    static const JsonValue none;
    const JsonValue* row = getRowById(table["base"]["base"], id);
    return row ? *row : none;
}

}  // namespace cityreplies
