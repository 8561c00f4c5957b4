// The select tokens of the account logins, bounded and swept by expiry.
#include "tools/devserver/SelectTokens.h"

#include <algorithm>

namespace devserver {

void SelectTokens::give(const std::string& token, const std::string& uid, int serverId, long long machineNow)
{
    for (int swept = 0; swept < kSelectTokensSweptPerGiven && !byExpiry_.empty(); ++swept) {
        // A token whose expiry equals `machineNow` is swept too, as holder() refuses it from that
        // second on.
        if (byExpiry_.begin()->first > machineNow)
            break;
        drop(tokens_.find(std::string(byExpiry_.begin()->second)));
    }
    drop(tokens_.find(token));  // a token given again (never, at random) names its new holder alone
    auto added = tokens_.emplace(token, Token {uid, serverId, machineNow + kSelectTokenSeconds}).first;
    byExpiry_.emplace(added->second.expires, std::string_view(added->first));
    std::vector<const std::string*>& held = byHolder_[Holder(uid, serverId)];
    // The address of the map's own key: an unordered_map keeps its elements in place when it
    // rehashes, so this pointer and the view in byExpiry_ hold until the token is erased.
    held.push_back(&added->first);
    // At a fifth token the front, the oldest given, goes; four remain, so drop() keeps the
    // holder's list.
    if (held.size() > kSelectTokensPerAccount)
        drop(tokens_.find(*held.front()));
}

std::string SelectTokens::holder(const std::string& token, int serverId, long long machineNow) const
{
    auto found = tokens_.find(token);
    if (found == tokens_.end() || found->second.serverId != serverId || found->second.expires <= machineNow)
        return std::string();
    return found->second.uid;
}

void SelectTokens::clear()
{
    byExpiry_.clear();
    byHolder_.clear();
    tokens_.clear();
}

// Both indexes point into the token's key, so they let go of it before tokens_ erases the element.
// An end iterator is accepted, so callers pass a find() result unchecked.
void SelectTokens::drop(Tokens::iterator token)
{
    if (token == tokens_.end())
        return;
    byExpiry_.erase({token->second.expires, std::string_view(token->first)});
    auto holder = byHolder_.find(Holder(token->second.uid, token->second.serverId));
    if (holder != byHolder_.end()) {
        std::vector<const std::string*>& held = holder->second;
        held.erase(std::remove(held.begin(), held.end(), &token->first), held.end());
        if (held.empty())
            byHolder_.erase(holder);
    }
    tokens_.erase(token);
}

}  // namespace devserver
