// The faults road's table of cases and the servers a failure's words name.
#include <string>
#include <vector>

#include "app/desktop/roads/faults/FaultPanels.h"
#include "app/desktop/roads/faults/FaultsRoad.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"

std::vector<std::string> FaultsRoad::panelRequests(const std::string& action)
{
    const FaultPanel* panel = faultPanelOf(action);
    return panel ? panel->requests : std::vector<std::string>();
}

const char* FaultsRoad::serverOf(const std::string& endpoint)
{
    if (endpoint == "config")
        return "配置服务器";
    if (endpoint == "game_login" || endpoint == "gateway")
        return "游戏服务器";
    if (endpoint == "hot_list" || endpoint == "hot_file")
        return "更新服务器";
    return "账号服务器";
}

std::string FaultsRoad::otherServerNamed(const std::string& endpoint, const std::string& text)
{
    const std::string own = serverOf(endpoint);
    for (const char* server : {"配置服务器", "游戏服务器", "更新服务器", "账号服务器"})
        if (own != server && text.find(server) != std::string::npos)
            return server;
    return std::string();
}

bool FaultsRoad::readSaysGoneThrough(const std::string& action, const std::string& text)
{
    const FaultPanel* panel = faultPanelOf(action);
    if (!panel || panel->requests.empty() || NetModule::mayChangeRecord(panel->requests.front()))
        return false;
    for (const char* key : {"net_reply_unread_reread", "net_reply_unread_unknown"}) {
        const std::string words = getLocalizedString(key);
        if (!words.empty() && text.find(words) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<FaultsRoad::Case> FaultsRoad::cases()
{
    // The kinds every endpoint can show, then those of the gateway and the
    // hot-update files alone.
    const char* const common[] = {"http500", "stall", "garbage", "cut_short"};
    const char* const gatewayOnly[] = {"no_result", "short_result", "err_id", "bad_crc", "result_not_array"};
    std::vector<Case> all;
    const struct {
        const char* action;
        const char* endpoint;
    } places[] = {{"login", "visitor_login"}, {"server list", "game_login"}, {"hot update", "hot_list"},
        {"hot update", "hot_file"}, {"enter city", "gateway"}, {"mail panel", "gateway"},
        {"purchase", "gateway"}, {"battle", "gateway"}};
    for (const auto& place : places) {
        const std::string endpoint = place.endpoint;
        for (const char* kind : common)
            all.push_back({place.action, place.endpoint, kind});
        if (endpoint == "visitor_login" || endpoint == "game_login")
            all.push_back({place.action, place.endpoint, "no_result"});
        if (endpoint == "hot_file")
            all.push_back({place.action, place.endpoint, "bad_md5"});
        if (endpoint == "gateway")
            for (const char* kind : gatewayOnly)
                all.push_back({place.action, place.endpoint, kind});
    }
    // The error statuses besides 500, a body longer than it says and a
    // reply meant for another request, at the same places.
    const char* const statuses[] = {"http502", "http503", "http504", "http408", "http429"};
    for (const auto& place : places) {
        const std::string endpoint = place.endpoint;
        for (const char* kind : statuses)
            all.push_back({place.action, place.endpoint, kind});
        if (endpoint != "hot_list" && endpoint != "hot_file")
            all.push_back({place.action, place.endpoint, "long_body"});
        if (endpoint == "gateway")
            all.push_back({place.action, place.endpoint, "other_reply"});
    }
    // The title's other requests: the configuration, the install report
    // (which nobody waits for) and the visitor check.
    const struct {
        const char* action;
        const char* endpoint;
    } titlePlaces[] = {
        {"configuration", "config"}, {"install report", "count_install"}, {"visitor check", "can_visitor"}};
    for (const auto& place : titlePlaces) {
        for (const char* kind : common)
            all.push_back({place.action, place.endpoint, kind});
        for (const char* kind : statuses)
            all.push_back({place.action, place.endpoint, kind});
        all.push_back({place.action, place.endpoint, "long_body"});
        all.push_back({place.action, place.endpoint, "no_result"});
    }
    // The city's panels that ask the server, each under an error status,
    // garbage and another request's reply.
    // (The mail panel's are among the road's places above.)
    for (const FaultPanel& panel : faultPanels())
        if (!panel.requests.empty() && std::string(panel.action) != "mail panel")
            for (const char* kind : {"http503", "garbage", "other_reply"})
                all.push_back({panel.action, "gateway", kind});
    // The account server's forms: the binding and the e-mail check in the
    // city, the password reset on the title.
    const struct {
        const char* action;
        const char* endpoint;
    } forms[] = {{"account binding", "register"}, {"e-mail check", "verify_email"},
        {"password reset", "forgot_password"}, {"channel login", "login_channel"}};
    for (const auto& form : forms)
        for (const char* kind : {"http503", "garbage", "cut_short", "long_body", "no_result"})
            all.push_back({form.action, form.endpoint, kind});
    // A refused connection, a reply that succeeds after its panel has
    // closed, and a fault that passes when the panel asks again.
    for (const char* kind : {"refused", "slow", "retry"})
        all.push_back({"mail panel", "gateway", kind});
    return all;
}
