#pragma once

#include "game/foundation/plugins/PluginProtocol.h"

namespace engine {
namespace plugin {

typedef PluginProtocol* (*PluginFactory)();

// The registry of plug-ins by name. Each plug-in registers a factory before
// main; the first lookup of a name makes the one instance, which lives for
// the rest of the run.
class PluginManager {
public:
    virtual ~PluginManager();
    static PluginManager* sharedPluginManager();

    // The first registration of a name wins.
    void registerPlugin(const char* name, PluginFactory factory);
    // The plug-in of that exact name, made on first lookup; null for an
    // unknown, empty or null name, or when its factory yields null (the
    // factory is then asked again next time).
    PluginProtocol* getPlugin(const char* name);
    // Destroys the instance of that name, if one was made; the next lookup
    // asks the factory again.
    void unloadPlugin(const char* name);

private:
    PluginManager() = default;
};

// Defined as a static object, registers a plug-in during static initialisation.
class PluginRegistrar {
public:
    PluginRegistrar(const char* name, PluginFactory factory);
};

}  // namespace plugin
}  // namespace engine
