#pragma once

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/ReceiptBook.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace devserver {

// What a gateway request handler sees: the player's record (changes stay for
// the rest of the run), the world data, the request array [name, params...],
// the server's clock and the game's tables (a test may hand its own).
struct GatewayContext {
    JsonBox::JsonValue& player;
    const JsonBox::JsonValue& world;
    const JsonBox::JsonValue& request;
    long long now;
    const GameTables& tables = GameTables::game();
    // The uid of the player whose record holds a recommendation code, empty
    // when none does (null where a handler runs without a server): found
    // through the server's index, never by walking the players.
    std::function<std::string(const std::string& code)> codeHolder = nullptr;
    // The receipts credited on the whole server (null where a handler runs
    // without a book: no receipt is credited then).
    ReceiptBook* receipts = nullptr;
    // A test's fault (DevServerOptions::chargeListedPrices): the store's
    // goods are charged their listed price even while on sale, as the
    // price the page shows is not; the roads' ledger must catch it.
    bool chargeListedPrices = false;
    // A test's fault (DevServerOptions::withholdFirstPurchaseGift): the
    // first purchase of gold brings no gift, though the offer promised one.
    bool withholdFirstPurchaseGift = false;
};

// Requests one gateway post may hold: the game sends at most six (five
// purchases and a tutorial step), the rest is margin.
constexpr std::size_t kMaxGatewayRequests = 16;
// Bytes of one gateway post as it arrives, before anything of it is opened:
// the game's largest (a store receipt of a few KB with its order, sealed and
// encoded) fits with room to spare. A longer body is answered 413 at its
// head, unread.
constexpr std::size_t kMaxGatewayBodyBytes = 16 * 1024;

// A handler returns the value the client receives as the request's "data".
using GatewayHandler = std::function<JsonBox::JsonValue(GatewayContext&)>;

// Request name -> handler.
class GatewayHandlerTable {
public:
    GatewayHandlerTable();  // holds every feature's handlers (registerAllHandlers)

    // Adds the handler, or replaces the one the name had.
    void add(const std::string& name, GatewayHandler handler) { handlers_[name] = std::move(handler); }
    const GatewayHandler* find(const std::string& name) const;
    // Every request name the table answers, in byte order.
    std::vector<std::string> names() const;

private:
    std::map<std::string, GatewayHandler> handlers_;
};

// Each game feature's handlers live in handlers/<feature>.cpp, which defines
// register<Feature>Handlers; handlers/features.def lists the features.
#define DEVSERVER_FEATURE(Feature) void register##Feature##Handlers(GatewayHandlerTable& table);
#include "tools/devserver/handlers/features.def"
#undef DEVSERVER_FEATURE

// Every feature's handlers, in the order of handlers/features.def.
void registerAllHandlers(GatewayHandlerTable& table);

// Raises the level of every building whose upgrade has ended by
// `context.now` (and opens the buildings a headquarters level opens): the
// gateway runs it before each request, so the level rises when the timer
// ends, whatever the player asks next. Returns the members it changed, as
// a reply's "base_data" holds them (an empty object when none).
JsonBox::JsonValue settleFinishedUpgrades(GatewayContext& context);

}  // namespace devserver
