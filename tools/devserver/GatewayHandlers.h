#pragma once

#include "game/foundation/json/JsonBox.h"

#include <functional>
#include <map>
#include <string>

namespace devserver {

// What a gateway request handler sees: the player's record (changes stay for
// the rest of the run), the world data, the request array [name, params...]
// and the server's clock.
struct GatewayContext {
    JsonBox::JsonValue& player;
    const JsonBox::JsonValue& world;
    const JsonBox::JsonValue& request;
    long long now;
};

// A handler returns the value the client receives as the request's "data".
using GatewayHandler = std::function<JsonBox::JsonValue(GatewayContext&)>;

// Request name -> handler. Later features add their own entries.
class GatewayHandlerTable {
public:
    GatewayHandlerTable();  // holds the built-in handlers

    void add(const std::string& name, GatewayHandler handler) { handlers_[name] = std::move(handler); }
    const GatewayHandler* find(const std::string& name) const;

private:
    std::map<std::string, GatewayHandler> handlers_;
};

// Result codes of failed gateway requests ("data" of a reply with "result" 0).
constexpr int kErrorUnknownRequest = 1001;
constexpr int kErrorBadRequest = 1002;

// The current reward window for the world's "notification_window" settings:
// windows of "length" seconds separated by "gap" seconds, aligned to the
// epoch. Once a window has ended the next one is given.
JsonBox::JsonValue currentNotification(const JsonBox::JsonValue& world, long long now);

}  // namespace devserver
