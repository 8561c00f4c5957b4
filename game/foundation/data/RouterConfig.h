#pragma once

#include <string>

// The route configuration: a Lua script among the resources that sets the
// build's configuration address and distribution channel as string globals.
// The first use creates the engine's Lua host and installs it; nothing else
// in the game starts Lua.
class RouterConfig {
public:
    static RouterConfig* sharedRouterConfig();

    // Runs the script `fileName` (looked up in the resources) and gives the
    // text of its global `globalName`; a number comes back as its decimal
    // text. Null when the script cannot be loaded or run, or the global is
    // neither a string nor a number. The text stays valid until the next
    // call; callers copy it at once.
    const char* getString(const char* fileName, const char* globalName);

private:
    RouterConfig() = default;

    std::string m_value;
};

// "router.lua" on the targets that ship one (3, 4 iPhone, 5 iPad), otherwise
// "" (and every read of the configuration then gives null).
std::string getRouterFileName();
