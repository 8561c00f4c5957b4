/*
 * Builds the polled steps that buy a package in the store and close the store again. Each step
 * looks the store up anew in the running scene at every poll, then answers wait, next or fail. The
 * steps share one RechargePackage: picking a card fills in its id and gold, and the buy step
 * compares the page's selection with that id, so the pick has to come first.
 */
#include "app/desktop/visits/RechargeSteps.h"

#include <cstdlib>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreLottery.h"
#include "game/ui/dialogs/NUIAlert.h"

using namespace engine;
using JsonBox::JsonValue;

namespace visits {

namespace {

// The text of the message box on the store, "" when none shows.
std::string storeAlertText(CMStore* store)
{
    NUIAlert* alert = findFirst<NUIAlert>(store);
    if (!alert || !shown(alert) || !alert->getLabelText() || !alert->getLabelText()->getString())
        return std::string();
    return alert->getLabelText()->getString();
}

}  // namespace

CMStoreLottery* rechargePage(CMStore* store)
{
    return store ? dynamic_cast<CMStoreLottery*>(store->currentPage()) : nullptr;
}

StepPoll closingStore()
{
    // Shared so that copies of the step keep one tap time; -1 means no tap yet. After a tap at 2.0
    // the next one waits until 3.0.
    auto tappedAt = std::make_shared<double>(-1);
    return [tappedAt](double elapsed) {
        CMStore* store = findFirst<CMStore>(runningScene());
        if (!store)
            return Visit::next();
        if (busy(store) || (*tappedAt >= 0 && elapsed - *tappedAt < 1.0))
            return Visit::wait();
        CCNode* close = boundButton(store, "onButtonCloseView");
        if (!close)
            return Visit::fail("the store shows no close button");
        roadkit::tap(close);
        *tappedAt = elapsed;
        // A tap alone does not finish the step: a later poll has to find the store gone.
        return Visit::wait();
    };
}

Visit::Result purchaseReplied(double elapsed, CMStore*& store)
{
    // Set before any return, so `store` may be null on a wait; it is sure to be set only with next
    // or a refusal.
    store = findFirst<CMStore>(runningScene());
    if (!store || elapsed < 0.3 || busy(store))
        return Visit::wait();
    const std::string refusal = storeAlertText(store);
    if (!refusal.empty())
        return Visit::fail("a message box says \"" + refusal + "\"");
    return Visit::next();
}

StepPoll tappingBuy(const std::shared_ptr<RechargePackage>& package, bool whileBusy, std::string notSelected,
    std::string noBuy, std::function<Visit::Result()> ready)
{
    return [package, whileBusy, notSelected, noBuy, ready](double elapsed) {
        CMStore* store = findFirst<CMStore>(runningScene());
        CMStoreLottery* page = rechargePage(store);
        if (!page || elapsed < 0.3 || (whileBusy && busy(store)))
            return Visit::wait();
        // The id is read through the shared pointer at poll time, because the step is made before
        // the pick step has filled it in.
        if (page->getSelectedShopId() != package->id)
            return Visit::fail(notSelected);
        CCNode* buy = boundButton(store, "onButtonPurchase");
        if (!buy || !shown(buy))
            return Visit::fail(noBuy);
        if (ready) {
            const Visit::Result result = ready();
            // A wait from `ready` is passed on too, so `ready` can run on several polls before the
            // tap.
            if (result.kind != Visit::Result::kNext)
                return result;
        }
        roadkit::tap(buy);
        return Visit::next();
    };
}

void addPackagePurchaseSteps(
    Visit& action, const PackagePurchase& how, const std::shared_ptr<RechargePackage>& package)
{
    action
        .then(
            how.pickStep,
            [how, package](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                CMStoreLottery* page = rechargePage(store);
                if (!page || elapsed < kSettle || busy(store))
                    return Visit::wait();
                if (how.beforePick) {
                    const Visit::Result result = how.beforePick();
                    if (result.kind != Visit::Result::kNext)
                        return result;
                }
                const std::vector<CCMenuItem*> buttons = page->packageButtons();
                // `card` counts from 0: card 2 needs at least three buttons. A button without a
                // user object has no id to buy by and counts as missing.
                if (buttons.size() <= how.card || !buttons[how.card]->getUserObject())
                    return Visit::fail(how.tooFew);
                CCMenuItem* card = buttons[how.card];
                package->id = static_cast<CCString*>(card->getUserObject())->getCString();
                // The gold falls to 0 when the table has no row for the id or the row's text
                // starts with no number.
                const JsonValue* row = getRowById(
                    static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2)["shop"]["base"],
                    package->id);
                package->gold = row ? std::atoll((*row)["gold"].stringOrEmpty().c_str()) : 0;
                roadkit::tap(card);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the buy button",
            tappingBuy(package, false, how.notSelected, "no buy button shows", how.beforeBuy), kPanelSeconds);
}

}  // namespace visits
