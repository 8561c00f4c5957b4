#include "game/foundation/plugins/PluginManager.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
namespace plugin {

// Each built-in plug-in's source defines one of these next to its registrar;
// naming them here keeps the linker from dropping those sources (and their
// registrars) out of the static library.
extern const int kAnalyticsUmengLinked;
extern const int kDynamicFacebookLinked;
extern const int kDynamicBRISKOLTLinked;

namespace {

struct Entry {
    PluginFactory factory = nullptr;
    std::unique_ptr<PluginProtocol> instance;
};

std::unique_ptr<std::map<std::string, Entry>>& registry()
{
    static std::unique_ptr<std::map<std::string, Entry>> map;
    return map;
}

// "used": an array nothing reads would be dropped by the optimiser, and its
// references with it, so the plug-ins would silently be missing.
__attribute__((used))
const int* const kBuiltIn[] = {&kAnalyticsUmengLinked, &kDynamicFacebookLinked, &kDynamicBRISKOLTLinked};

}  // namespace

PluginManager::~PluginManager()
{
    if (!registry())
        return;
    for (auto& entry : *registry()) {
        entry.second.instance.reset();
    }
}

PluginManager* PluginManager::sharedPluginManager()
{
    static PluginManager* manager = nullptr;
    if (!manager)
        manager = new PluginManager();
    return manager;
}

void PluginManager::registerPlugin(const char* name, PluginFactory factory)
{
    if (!registry())
        registry().reset(new std::map<std::string, Entry>());
    if (!name)
        return;
    registry()->emplace(name, Entry {factory, nullptr});
}

PluginProtocol* PluginManager::getPlugin(const char* name)
{
    if (!registry() || !name || !*name)
        return nullptr;
    auto it = registry()->find(name);
    if (it == registry()->end())
        return nullptr;
    Entry& entry = it->second;
    if (!entry.instance && entry.factory)
        entry.instance.reset(entry.factory());
    return entry.instance.get();
}

void PluginManager::unloadPlugin(const char* name)
{
    if (!registry() || !name)
        return;
    auto it = registry()->find(name);
    if (it != registry()->end())
        it->second.instance.reset();
}

PluginRegistrar::PluginRegistrar(const char* name, PluginFactory factory)
{
    PluginManager::sharedPluginManager()->registerPlugin(name, factory);
}

}  // namespace plugin
}  // namespace engine
