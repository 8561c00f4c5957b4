/*
 * Records game analytics and ad-tracking calls through DesktopAnalytics, under "game" and "cpa".
 * Game calls that are keyed by an id are dropped when it is empty, while the cpa calls turn null
 * texts into empty ones and record them. Account details need a successful setAccount first: it
 * stores the id in one process-wide string, which the later account calls put in front of their
 * own value.
 */
#include "game/foundation/plugins/GameEventTracker.h"

#include "game/foundation/plugins/desktop/DesktopAnalytics.h"

#include <cstdio>
#include <string>

namespace {

// The service's current account: the id it was made for, empty for none.
std::string currentAccount;
// Stays true once set: setAccount refuses empty ids, and nothing here clears the account.
bool hasAccount = false;

bool empty(const char* text)
{
    return !text || !*text;
}

// A std::string must not be built from a null pointer, so optional texts pass through here and
// null becomes empty.
std::string text(const char* value)
{
    return value ? value : "";
}

void game(const char* operation, std::vector<std::string> arguments)
{
    DesktopAnalytics::record("game", operation, std::move(arguments));
}

void cpa(const char* operation, std::vector<std::string> arguments)
{
    DesktopAnalytics::record("cpa", operation, std::move(arguments));
}

// %g keeps at most six significant digits and drops trailing zeros: 6.0 becomes "6" and 0.99 stays
// "0.99".
std::string number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// The ad-tracking service's application id, issued by the service.
const char kCpaAppId[] = "00000000000000000000000000000000";

}  // namespace

void GameEventTracker::onStart(const char* appId, const char* channelId)
{
    if (empty(appId))
        return;
    game("setSdkType", {"1"});
    // A null channel leaves the argument out, while an empty one is still recorded as a second
    // argument.
    if (channelId)
        game("onStart", {appId, channelId});
    else
        game("onStart", {appId});
}

GameEventTracker::AccountHandle GameEventTracker::setAccount(const char* accountId)
{
    if (empty(accountId))
        return nullptr;
    currentAccount = accountId;
    hasAccount = true;
    game("setAccount", {accountId});
    // Each non-null handle is the address of the same string, so after a second setAccount an
    // earlier handle also stands for the new account. The setters below test hasAccount and ignore
    // the handle.
    return &currentAccount;
}

void GameEventTracker::setAccountName(AccountHandle, const char* name)
{
    if (empty(name) || !hasAccount)
        return;
    game("setAccountName", {currentAccount, name});
}

void GameEventTracker::setAccountType(AccountHandle, int type)
{
    if (!hasAccount)
        return;
    game("setAccountType", {currentAccount, std::to_string(type)});
}

void GameEventTracker::setLevel(AccountHandle, int level)
{
    if (!hasAccount)
        return;
    game("setLevel", {currentAccount, std::to_string(level)});
}

void GameEventTracker::setGameServer(AccountHandle, const char* server)
{
    if (empty(server) || !hasAccount)
        return;
    game("setGameServer", {currentAccount, server});
}

void GameEventTracker::onItemPurchase(const char* item, int count, double price)
{
    if (empty(item))
        return;
    game("onPurchase", {item, std::to_string(count), number(price)});
}

void GameEventTracker::onChargeRequest(const char* orderId, const char* productId, double amount,
    const char* currencyType, double virtualAmount, const char* paymentType)
{
    if (empty(orderId))
        return;
    game("onChargeRequest",
        {orderId, text(productId), number(amount), text(currencyType), number(virtualAmount),
            text(paymentType)});
}

void GameEventTracker::onChargeSuccess(const char* orderId)
{
    if (empty(orderId))
        return;
    game("onChargeSuccess", {orderId});
}

// There is no id to check, so a reward is recorded even when its reason is null.
void GameEventTracker::onReward(double amount, const char* reason)
{
    game("onReward", {number(amount), text(reason)});
}

void GameEventTracker::onMissionBegin(const char* missionId)
{
    if (empty(missionId))
        return;
    game("onBegin", {missionId});
}

void GameEventTracker::onMissionCompleted(const char* missionId)
{
    if (empty(missionId))
        return;
    game("onCompleted", {missionId});
}

void GameEventTracker::onMissionFailed(const char* missionId, const char* cause)
{
    if (empty(missionId))
        return;
    game("onFailed", {missionId, text(cause)});
}

void trackCpaInit(const char* channelId)
{
    cpa("init", {kCpaAppId, text(channelId)});
}

void trackCpaLogin(const char* account)
{
    cpa("login", {text(account)});
}

void trackCpaRegister(const char* account)
{
    cpa("register", {text(account)});
}

void trackCpaPay(const char* account, const char* orderId, int amount, const char* currencyType)
{
    cpa("pay", {text(account), text(orderId), std::to_string(amount), text(currencyType)});
}

void trackCpaCustomEvent(int number)
{
    // Both ends are included: 1 and 10 are recorded, 0 and 11 are dropped.
    if (number < 1 || number > 10)
        return;
    cpa("custom", {std::to_string(number)});
}
