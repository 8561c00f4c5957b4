#pragma once
// The recharge store's steps, which the recharge visits (visits/payment.cpp)
// and the first purchase's gift (visits/first_purchase.cpp) take alike: a
// package card picked on the recharge tab and bought, the purchase's reply
// awaited, the store closed.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/visits/VisitSteps.h"

class CMStore;
class CMStoreLottery;

namespace visits {

// The most a purchase's reply takes: the store substitute's order, then
// the server's credit.
constexpr double kPaymentReplySeconds = 10.0;

// The recharge page the store shows, null while none does.
CMStoreLottery* rechargePage(CMStore* store);

// The store's close, tapped again each second until the store is gone:
// a tap during its entrance is not taken.
StepPoll closingStore();

// The store once the reply to the purchase before has come (in `store`):
// a wait while it is awaited, a failure on a refusal's message box.
Visit::Result purchaseReplied(double elapsed, CMStore*& store);

// A package picked on the recharge tab: its id, and the gold the shop
// table gives for it.
struct RechargePackage {
    std::string id;
    long long gold = 0;
};

// Taps the store's buy button once the recharge tab shows `package`
// selected (`notSelected` fails it otherwise, `noBuy` when no buy button
// shows); with `whileBusy`, not while a reply is under way. `ready`, when
// given, runs just before the tap: what it reads is read then, and a
// failure it returns ends the action untapped.
StepPoll tappingBuy(const std::shared_ptr<RechargePackage>& package, bool whileBusy, std::string notSelected,
    std::string noBuy, std::function<Visit::Result()> ready = nullptr);

// How a visit buys a package on the recharge tab.
struct PackagePurchase {
    const char* pickStep;  // the name of the step that picks the package
    std::size_t card;  // the tab's card it picks
    std::string tooFew;  // the failure when the tab lists no such card
    std::string notSelected;  // the failure when the card tapped is not selected
    std::function<Visit::Result()> beforePick;  // checked once the tab shows, or null
    std::function<Visit::Result()> beforeBuy;  // run just before the buy button's tap, or null
};

// Adds the steps that pick the recharge tab's package card (its id and
// gold read from the shop table into `package`) and tap the buy button.
void addPackagePurchaseSteps(
    Visit& action, const PackagePurchase& how, const std::shared_ptr<RechargePackage>& package);

}  // namespace visits
