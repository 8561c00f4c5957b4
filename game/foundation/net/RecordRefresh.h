#pragma once

#include <string>

#include "engine/base/CCObject.h"
#include "game/foundation/json/JsonBox.h"

class NetModule;

// The player's record read again ("player.getinfo") once a building's
// upgrade time came after the game last read it (DatModule::_recordReads):
// whoever notices first asks (the map's countdown, a building panel opened
// or counting down), and one read serves every building and every view.
// None is asked while one is under way, nor for a while after one failed,
// so buildings ending together, or a panel and the map, make one request,
// and a failed read is not asked again every frame. The record read
// replaces the game's and kPlayerDataReplaced is posted: the map, the HUD's
// figures and the panels on the screen show the level reached and the next
// level's price.
class RecordRefresh : public engine::CCObject {
public:
    // Whether the record the game holds is stale for building `key` (its
    // upgrade's end has come since the record was read); when it is, the
    // read is asked, unless one is under way or failed lately.
    static bool readIfUpgradeEnded(const std::string& key);

    void onRecordReply(NetModule* module, JsonBox::JsonValue& reply);
};
