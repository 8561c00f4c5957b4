#pragma once

#include <map>
#include <string>

// The keychain as the device helper uses it: one item per service name whose
// data is a dictionary of texts.
class CHKeychain {
public:
    using Dictionary = std::map<std::string, std::string>;

    // Deletes the service's item, then stores the dictionary as its data.
    static void save(const std::string& service, const Dictionary& data);
    // The service's dictionary into `out`; false (and `out` untouched) when the
    // item is missing or cannot be read back.
    static bool load(const std::string& service, Dictionary& out);
    static void deleteItem(const std::string& service);
};
