/*
 * Gathers the player's identity from the login reply, the account info and the user defaults, and
 * passes it to the game event tracker. The account handle comes first because the type, name,
 * level and server are set on it.
 */
#include "game/foundation/services/AccountReport.h"

#include "engine/platform/CCUserDefault.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/plugins/GameEventTracker.h"

using engine::CCUserDefault;
using JsonBox::JsonValue;

void reportPlayerAccount(int level)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& login = data->_loginData;
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    GameEventTracker::AccountHandle account =
        GameEventTracker::setAccount(login["data"]["player_data"]["uid"].stringOrEmpty().c_str());
    // A missing is_visitor counts as false, so such an account is reported as type 1 with its
    // saved name.
    if (static_cast<const JsonValue&>(data->_accountInfo)["is_visitor"].boolOrFalse()) {
        GameEventTracker::setAccountType(account, 0);
    } else {
        GameEventTracker::setAccountType(account, 1);
        GameEventTracker::setAccountName(account, defaults->getStringForKey("username", "").c_str());
    }
    GameEventTracker::setLevel(account, level);
    // The default -1 keeps a player without a saved server from matching an entry whose server_id
    // is missing, since that reads as 0.
    const int lastServer = defaults->getIntegerForKey("sever_id_last_used", -1);
    for (const JsonValue& server : login["data"]["game_server"].arrayOrEmpty()) {
        if (!server.holdsNull() && server["server_id"].intOrZero() == lastServer) {
            GameEventTracker::setGameServer(account, server["server_name"].stringOrEmpty().c_str());
            break;
        }
    }
}
