/*
 * Keeps the map from request name to handler and fills it on construction by running every
 * feature's register function. Handlers declared as giving items are stored inside a bag check, so
 * whoever calls what find returns gets the check too.
 */
#include "tools/devserver/GatewayHandlers.h"

#include "game/foundation/data/BagSlots.h"

namespace devserver {

using JsonBox::JsonValue;

std::optional<int> bagSlots(const JsonValue& record)
{
    return storedBagSlots(record["user"]["bag"]);
}

GatewayHandlerTable::GatewayHandlerTable()
{
    registerAllHandlers(*this);
}

void GatewayHandlerTable::add(const std::string& name, GatewayHandler handler, BagUse bag)
{
    if (bag.kind == BagUse::kGives) {
        // The wrapper reads the bag anew on each request, not at registration. It calls the
        // refusal without a null test, so a kGives entry must carry one.
        handler = [handler = std::move(handler), refusal = bag.refusal](GatewayContext& context) {
            if (!bagSlots(static_cast<const JsonValue&>(context.player)))
                return refusal(kErrorDamagedRecord);
            return handler(context);
        };
    }
    // Assignment lets a later registration of the same name replace the earlier one, handler and
    // bag use together.
    handlers_[name] = Entry {std::move(handler), bag};
}

const GatewayHandler* GatewayHandlerTable::find(const std::string& name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second.handler;
}

BagUse GatewayHandlerTable::bagUse(const std::string& name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? BagUse() : it->second.bag;
}

std::vector<std::string> GatewayHandlerTable::names() const
{
    std::vector<std::string> all;
    for (const auto& handler : handlers_)
        all.push_back(handler.first);
    return all;
}

void registerAllHandlers(GatewayHandlerTable& table)
{
#define DEVSERVER_FEATURE(Feature) register##Feature##Handlers(table);
#include "tools/devserver/handlers/features.def"
#undef DEVSERVER_FEATURE
}

}  // namespace devserver
