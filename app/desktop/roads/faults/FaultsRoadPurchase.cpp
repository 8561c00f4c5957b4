// The faults road's purchase: the store's buy button tapped under the fault,
// then the HUD and the bag held against the server's record.
#include <memory>
#include <string>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/faults/FaultsRoad.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreSamuri.h"

using namespace engine;

bool FaultsRoad::comparesPurchaseLedger() const
{
    const std::string kind = m_case.kind;
    return std::string(m_case.action) == "purchase" && kind != "stall" && kind != "err_id";
}

// Phase 10: the purchase's figures against the server's record.
void FaultsRoad::purchaseLedgerPhase(CCScene* running, double now)
{
    const bool quiet = !roadkit::replyPending() && extension::CCHttpClient::pendingCount() == 0;
    if ((roadkit::hudCounting(running) || !quiet || now - m_phaseSince < LedgerWatch::kQuietSeconds) &&
        now - m_phaseSince < kAnswerSeconds + 10)
        return;
    if (!m_ledger)
        m_ledger = std::make_unique<LedgerWatch>();
    Ledger& ledger = runLedger();
    const int comparisons = ledger.comparisons();
    const int differences = ledger.differences();
    m_ledger->compareNow(running, std::string("faults: purchase gateway=") + m_case.kind);
    const std::string told = "message \"" + m_message + "\"";
    if (ledger.comparisons() == comparisons)
        finishCase(told + ", but the HUD and the bag could not be held against the server's record", true);
    else if (ledger.differences() > differences)
        finishCase(told + ", and the HUD or the bag differs from the server's record", true);
    else
        finishWithMessage(told + ", the HUD and the bag as the server keeps them", m_message);
}

// Phase 3: the purchase.
void FaultsRoad::purchasePhase(CCScene* running, double now)
{
    // The purchase: the store opened from the main form, its samurai
    // page settled, then its buy button tapped under the fault.
    CMStore* store = roadkit::findFirst<CMStore>(running);
    auto* page = store ? dynamic_cast<CMStoreSamuri*>(store->currentPage()) : nullptr;
    if (!page) {
        if (CMMain* form = roadkit::findFirst<CMMain>(running))
            roadkit::tapFormButton(form, "onButtonStore", m_swipedAt);
        if (now - m_phaseSince > kAnswerSeconds + 20)
            finishCase("the store did not open", true);
        return;
    }
    if (now - m_phaseSince < 1.0 || roadkit::replyPending())
        return;
    if (!store->m_pButtonPurchase || !roadkit::shown(store->m_pButtonPurchase)) {
        finishCase("the store shows no buy button", true);
        return;
    }
    // The fault meets the purchase's batch alone: the game's reading of the
    // player's data after it is answered, as a network that failed once.
    JsonBox::JsonValue fields = faultFields("gateway", m_case.kind);
    fields["requests"] = "shop.buy_samurai_shop";
    if (!control("fault", fields)) {
        finishCase("the development server refused the fault", true);
        return;
    }
    roadkit::tap(store->m_pButtonPurchase);
    m_phase = 1;
    m_phaseSince = now;
}
