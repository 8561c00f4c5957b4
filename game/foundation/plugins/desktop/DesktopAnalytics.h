#pragma once

#include <map>
#include <string>
#include <vector>

// The desktop stand-in for the three analytics services (app analytics, game
// analytics, ad tracking) and the application's conversion tracker: it sends
// nothing anywhere and records every call it receives, with its arguments,
// for tests.
class DesktopAnalytics {
public:
    struct Call {
        std::string service;  // "app", "game", "cpa" or "conversion"
        std::string operation;
        std::vector<std::string> arguments;
        bool hasAttributes = false;  // whether an attributes dictionary came along
        std::map<std::string, std::string> attributes;

        // "service operation [argument] [argument]…", as tests compare it.
        std::string describe() const;
    };

    static void record(const std::string& service, const std::string& operation,
        std::vector<std::string> arguments, const std::map<std::string, std::string>* attributes = nullptr);

    static const std::vector<Call>& calls();
    static void clear();
};
