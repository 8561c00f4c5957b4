#pragma once

#include <map>
#include <string>

namespace engine {
namespace plugin {

// Settings, orders and event attributes handed to plug-ins: text to text,
// keys in byte order.
typedef std::map<std::string, std::string> StringMap;

// Base of every plug-in that the game looks up by name.
class PluginProtocol {
public:
    virtual ~PluginProtocol() { }
    virtual bool init() { return true; }
    virtual const char* getRegisteredName() = 0;
    virtual const char* getVersionText() = 0;
    virtual void setDebugMode(bool) { }
};

}  // namespace plugin
}  // namespace engine
