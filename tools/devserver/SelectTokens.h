#pragma once
// The select tokens an account login hands out, one for each game server,
// with which the game then logs in to the server it picks. A token is good
// on its own server for kSelectTokenSeconds (the machine's clock, as for
// sessions), and an account keeps its newest few a server: a later login's
// ends the oldest past them. So the tokens kept are at most the accounts
// times the servers times kSelectTokensPerAccount however often anyone logs
// in, and those that ran out go a few at each new one, the first to run out
// first, without a walk over the others.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

// How long a select token is good: from the account login to the game
// login is a moment, or the time the player looks at the server list.
constexpr long long kSelectTokenSeconds = 10 * 60;
// Tokens that ran out dropped at most by one new token: more than the one it
// adds, so that they never pile up, and few, so that a login costs the same
// whatever is kept.
constexpr int kSelectTokensSweptPerGiven = 4;
// Tokens an account keeps on one server: the newest, so that a few devices
// logging in to one account at the same moment each find theirs good.
constexpr std::size_t kSelectTokensPerAccount = 4;

class SelectTokens {
public:
    SelectTokens() = default;
    SelectTokens(const SelectTokens&) = delete;
    SelectTokens& operator=(const SelectTokens&) = delete;

    // `token` good for `uid` on `serverId` from `machineNow` on; the oldest
    // of `uid`'s tokens there past kSelectTokensPerAccount ends.
    void give(const std::string& token, const std::string& uid, int serverId, long long machineNow);
    // The uid `token` is good for on `serverId` at `machineNow`; empty when
    // it is unknown, another server's, ended by later logins or ran out.
    std::string holder(const std::string& token, int serverId, long long machineNow) const;
    // Every token forgotten (a reset of the server's accounts).
    void clear();
    std::size_t size() const { return tokens_.size(); }

private:
    struct Token {
        std::string uid;
        int serverId = 0;
        long long expires = 0;
    };
    using Tokens = std::unordered_map<std::string, Token>;
    void drop(Tokens::iterator token);

    Tokens tokens_;
    // (uid, server) -> its tokens, oldest first (views of the tokens' keys).
    using Holder = std::pair<std::string, int>;
    struct HolderHash {
        std::size_t operator()(const Holder& holder) const
        {
            return std::hash<std::string>()(holder.first) * 31u + std::size_t(holder.second);
        }
    };
    std::unordered_map<Holder, std::vector<const std::string*>, HolderHash> byHolder_;
    // (expires, token), the first to run out first.
    std::set<std::pair<long long, std::string_view>> byExpiry_;
};

}  // namespace devserver
