#pragma once

// The game analytics service: the player account, virtual-currency rewards
// and spending, real-money charges and missions. Calls with an empty id
// reach nothing.
class GameEventTracker {
public:
    typedef void* AccountHandle;

    static void onStart(const char* appId, const char* channelId);
    // The handle of the account of that id, null for an empty id (the
    // current account then stays as it was).
    static AccountHandle setAccount(const char* accountId);
    static void setAccountName(AccountHandle account, const char* name);
    static void setAccountType(AccountHandle account, int type);
    static void setLevel(AccountHandle account, int level);
    static void setGameServer(AccountHandle account, const char* server);

    static void onItemPurchase(const char* item, int count, double price);
    static void onChargeRequest(const char* orderId, const char* productId, double amount,
        const char* currencyType, double virtualAmount, const char* paymentType);
    static void onChargeSuccess(const char* orderId);
    static void onReward(double amount, const char* reason);
    static void onMissionBegin(const char* missionId);
    static void onMissionCompleted(const char* missionId);
    static void onMissionFailed(const char* missionId, const char* cause);
};

// The ad-tracking service.
void trackCpaInit(const char* channelId);
void trackCpaLogin(const char* account);
void trackCpaRegister(const char* account);
void trackCpaPay(const char* account, const char* orderId, int amount, const char* currencyType);
// 1 to 10 report that custom event; other numbers nothing.
void trackCpaCustomEvent(int number);
