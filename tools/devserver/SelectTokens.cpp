// The select tokens of the account logins, bounded and swept by expiry.
#include "tools/devserver/SelectTokens.h"

namespace devserver {

void SelectTokens::give(const std::string& token, const std::string& uid, int serverId, long long machineNow)
{
    for (int swept = 0; swept < kSelectTokensSweptPerGiven && !byExpiry_.empty(); ++swept) {
        if (byExpiry_.begin()->first > machineNow)
            break;
        drop(tokens_.find(std::string(byExpiry_.begin()->second)));
    }
    auto held = byHolder_.find({std::string_view(uid), serverId});
    if (held != byHolder_.end())
        drop(tokens_.find(*held->second));
    drop(tokens_.find(token));  // a token given again (never, at random) names its new holder alone
    auto added = tokens_.emplace(token, Token {uid, serverId, machineNow + kSelectTokenSeconds}).first;
    byHolder_.emplace(std::make_pair(std::string_view(added->second.uid), serverId), &added->first);
    byExpiry_.emplace(added->second.expires, std::string_view(added->first));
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

void SelectTokens::drop(Tokens::iterator token)
{
    if (token == tokens_.end())
        return;
    byExpiry_.erase({token->second.expires, std::string_view(token->first)});
    byHolder_.erase({std::string_view(token->second.uid), token->second.serverId});
    tokens_.erase(token);
}

}  // namespace devserver
