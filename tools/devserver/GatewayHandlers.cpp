#include "tools/devserver/GatewayHandlers.h"

namespace devserver {

GatewayHandlerTable::GatewayHandlerTable()
{
    registerAllHandlers(*this);
}

const GatewayHandler* GatewayHandlerTable::find(const std::string& name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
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
