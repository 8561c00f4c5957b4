/*
 * Passes what a server reply carries for the player into the shared DatModule; under kNoTail, a
 * refused reply leaves messages and broadcasts untouched.
 */
#include "game/foundation/net/ReplyData.h"

#include "game/foundation/data/DatModule.h"

using JsonBox::JsonValue;

bool ReplyData::succeeded() const
{
    return response()["result"].intOrZero() != 0;
}

void ReplyData::mergeBaseData() const
{
    // Not gated by _onRefusal: a refused reply's base_data is handed over too.
    DatModule::sharedDatModule()->takeRecordChanges(response()["base_data"]);
}

void ReplyData::takeMessagesAndBroadcasts() const
{
    if (_onRefusal == OnRefusal::kNoTail && !succeeded())
        return;
    DatModule* data = DatModule::sharedDatModule();
    data->addNewMessages(response()["new_messages"].arrayOrEmpty());
    data->addNewBroadcasts(response()["new_broadcast"].arrayOrEmpty());
}

void ReplyData::takeNews() const
{
    // The call below repeats this test, but returning here also keeps a refused reply from
    // overwriting _backendBroadcast.
    if (_onRefusal == OnRefusal::kNoTail && !succeeded())
        return;
    takeMessagesAndBroadcasts();
    DatModule::sharedDatModule()->_backendBroadcast = response()["backend_broadcast"];
}
