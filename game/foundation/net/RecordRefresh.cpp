#include "game/foundation/net/RecordRefresh.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCNotificationCenter.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"

using JsonBox::JsonValue;

bool RecordRefresh::readIfUpgradeEnded(const std::string& key)
{
    DatModule* data = DatModule::sharedDatModule();
    RecordReads& reads = data->_recordReads;
    const long long now = getSecondsSinceServerTime(0);
    if (!reads.isStale(data->_userDataServer, key, now))
        return false;
    if (!reads.mayAsk(now))
        return true;
    reads.noteAsked(now);
    engine::CCConsoleLog(
        "the player's record is read again: the upgrade of the %s ended since it was read", key.c_str());
    RecordRefresh* asker = new RecordRefresh();
    asker->autorelease();
    // The read is the whole record: an earlier failure's refresh is this one.
    NetModule* net = NetModule::create(nullptr, 1);
    net->addRequest(asker, NET_REPLY_HANDLER(RecordRefresh::onRecordReply), "player.getinfo", nullptr);
    net->send();
    return true;
}

void RecordRefresh::onRecordReply(NetModule* module, JsonValue& reply)
{
    const bool read = module && module->takePlayerData(reply);
    DatModule::sharedDatModule()->_recordReads.noteAnswered(read, getSecondsSinceServerTime(0));
    // Unread, every view stays on what it shows, as before the read; the
    // next reply that carries the record's changes brings the level.
    if (read)
        engine::CCNotificationCenter::sharedNotificationCenter()->postNotification(
            NetModule::kPlayerDataReplaced);
}
