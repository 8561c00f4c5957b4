#pragma once

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/ReceiptBook.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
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

// A refusal in the member the request's panel reads its code from:
// failure ("data") or failureWithErr ("err") of HandlerKit.
using GatewayRefusal = JsonBox::JsonValue (*)(int code);

// The slots of the player's bag ("user" → "bag"), read by the rule the game
// reads it by (storedBagSlots): a whole number from 0 up to
// kMostStoredBagSlots, kept as a number or as decimal text, and read as it
// was stored even past kMostBagSlots (an older server sold slots beyond it;
// the unlock grows such a bag no further, as it grows a full one no
// further). Anything else (a fraction, other text, a count below 0 or past
// kMostStoredBagSlots, none at all) is damage: nothing.
std::optional<int> bagSlots(const JsonBox::JsonValue& record);

// What a request does with the player's bag, declared where the request is
// registered (GatewayHandlerTable::add), so that a damaged bag is refused
// in one place, before the handler runs, for every request that gives.
struct BagUse {
    enum Kind {
        // Puts no item into the bag.
        kNone,
        // May put items into the bag: while the bag is damaged (bagSlots
        // answers nothing) the request is refused with kErrorDamagedRecord,
        // as `refusal` answers, before its handler runs, so nothing is
        // charged or marked and what it would give stays where it was.
        kGives,
        // Puts items into the bag in some of its cases only, and asks
        // bagSlots itself before it charges or marks anything: the sign-in,
        // never refused, holds the day's stamp in the temporary backpack
        // instead; the market's samurai page and a task that pays no item
        // give nothing the bag takes.
        kAsksItself,
    };
    Kind kind = kNone;
    GatewayRefusal refusal = nullptr;
};

// A request that may put items into the bag, refused as `refusal` answers.
inline BagUse givesItems(GatewayRefusal refusal)
{
    return BagUse {BagUse::kGives, refusal};
}
// A request that asks the bag itself whether what it gives can go in.
inline BagUse asksTheBagItself()
{
    return BagUse {BagUse::kAsksItself, nullptr};
}

// Request name -> handler.
class GatewayHandlerTable {
public:
    GatewayHandlerTable();  // holds every feature's handlers (registerAllHandlers)

    // Adds the handler of a request with what it does with the bag; the
    // handler found for it refuses a damaged bag first when it gives.
    void add(const std::string& name, GatewayHandler handler, BagUse bag);
    // Adds a handler that answers whatever the bag holds, or puts a test's
    // own in place of the one the name had, which then answers as it says.
    void add(const std::string& name, GatewayHandler handler) { add(name, std::move(handler), BagUse()); }
    const GatewayHandler* find(const std::string& name) const;
    // What the request declared it does with the bag (kNone for a name the
    // table does not answer).
    BagUse bagUse(const std::string& name) const;
    // Every request name the table answers, in byte order.
    std::vector<std::string> names() const;

private:
    struct Entry {
        GatewayHandler handler;
        BagUse bag;
    };
    std::map<std::string, Entry> handlers_;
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
