// The tour's first purchase of gold, as a new player makes it from the offer
// that promises its gift: the offer's items held against what the
// temporary backpack received with the gold, a second package that brings
// nothing more, and the gift taken into the bag.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/RechargeSteps.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/shop/gifts/CMFirstPurchase.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// purchaseReplied, and then the server's record (in `record`): a failure
// when it cannot be read.
Result purchaseRecorded(double elapsed, CMStore*& store, std::shared_ptr<JsonValue>& record)
{
    // A wait or a failure is handed back as it is, so the caller's poll goes on or ends with the
    // same words, and the record is read only once the purchase has been answered.
    const Result replied = purchaseReplied(elapsed, store);
    if (replied.kind != Result::kNext)
        return replied;
    // On failure `record` is left null, so callers may dereference it only after a result of
    // kNext.
    record = serverRecord();
    return record ? Visit::next() : Visit::fail("the server's record cannot be read");
}

// The first purchase of gold, as a new player makes it from the offer that
// promises its gift: the items the offer shows (read as a player reads
// them: each cell's picture and count) are held against what the
// temporary backpack received with the gold, one ledger comparison, and
// then taken from the temporary backpack into the bag.
struct FirstPurchaseState {
    // Item ID to count as the offer showed it. It is filled before the store opens and only
    // compared afterwards.
    ItemTally offered;
    JsonValue waitingBefore;  // the server's temporary backpack before the purchase
    // The gold before the purchase, from the same server record as waitingBefore, so both
    // baselines belong to one moment.
    long long gold = 0;
    RechargePackage package;
    // Empty until the purchase's reply is read. When it stays empty, the steps that take the gift
    // pass through without touching anything.
    std::vector<std::string> giftKeys;  // the entries the purchase brought
    ItemTally received;
    JsonValue waitingAfterFirst;  // the server's temporary backpack after it
    long long goldAfterFirst = 0;
    JsonValue bagBefore;  // the server's bag before the take
    // When the last entry was tapped in the temporary backpack, by gameSeconds(). The start of -1
    // lies far enough back that the first tap need not wait out the 0.3 second gap.
    double tappedAt = -1;
    // How far the list has been stroked towards the entry now wanted; begun anew for each entry.
    ListStrokes strokes;
};

// The item whose picture `picture` shows: the item table's row whose icon
// is the picture's file; "" when no row's is.
std::string firstPurchaseItemPictured(CCSprite* picture)
{
    // The sprite knows only its texture, so the texture cache is asked for the key it was loaded
    // under. A missing sprite or texture gives an empty path.
    const std::string path = picture && picture->getTexture()
        ? CCTextureCache::sharedTextureCache()->keyForTexture(picture->getTexture())
        : "";
    // Only the file's name is compared, since the table's icons carry no folder: "a/b/c.png"
    // becomes "c.png", and a path with no slash is used whole.
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without this return an empty name would match the first row that has no icon, because a
    // missing icon also reads as "".
    if (file.empty())
        return std::string();
    // Read through a const reference, so the const subscript is used and the lookup cannot add
    // members to the shared item table.
    const JsonValue& items =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"];
    // The first matching row wins; two items that share an icon are both reported under the
    // earlier row's ID.
    for (const JsonValue& row : items.arrayOrEmpty())
        if (row["image"]["imageicon"].stringOrEmpty() == file)
            return row["ID"].stringOrEmpty();
    return std::string();
}

// The offer's cells as they show: a cell with a picture is an item, its
// count the label beside it; a cell left as laid out shows none.
Result readOfferedItems(CMFirstPurchase* offer, ItemTally& offered)
{
    // Counts are added below, so a tally left from before would be summed into this one.
    offered.clear();
    // The cells carry the tags 1 to 5. With no reward panel the loop ends at once, and the empty
    // tally is then reported as a failure.
    for (int tag = 1; offer->_rewardPanel && tag <= 5; ++tag) {
        CCNode* cell = offer->_rewardPanel->getChildByTag(tag);
        // Within a cell, tag 1 is the picture and tag 0 the count's label. A missing cell or a
        // hidden picture is skipped as an unused place, not taken for an error.
        auto* picture = cell ? dynamic_cast<CCSprite*>(cell->getChildByTag(1)) : nullptr;
        if (!picture || !shown(picture))
            continue;
        auto* label = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(0));
        const std::string iid = firstPurchaseItemPictured(picture);
        // atoll gives 0 for text that does not begin with a number, so an unreadable label falls
        // under the count check below.
        const long long count = label && label->getString() ? std::atoll(label->getString()) : 0;
        if (iid.empty())
            return Visit::fail("the offer's cell " + std::to_string(tag) + " shows a picture of no item");
        if (count < 1 || !label || !shown(label))
            return Visit::fail("the offer's cell " + std::to_string(tag) + " shows no count");
        // Two cells of one item are summed: counts of 2 and 3 make 5, which is how the received
        // items are tallied too, per item and not per cell.
        offered[iid] += count;
    }
    if (offered.empty())
        return Visit::fail("the offer shows no item");
    return Visit::next();
}

// Leads from the main form's button through the offer to the first package's purchase. The offer
// and the server's baselines are read while the offer is still open, before anything is bought;
// the arrival steps measure from them. `form` and `tour` are kept by address and must outlive the
// visit.
void firstPurchaseOfferSteps(
    Visit& action, VisitQueue& tour, CMMain* form, const std::shared_ptr<FirstPurchaseState>& state)
{
    action
        .then("the main form's first-purchase button", tapFormStep(form, "onButtonFirstPurchase"),
            kPanelSeconds)
        .then(
            "the offer's items",
            [&tour, state](double elapsed) {
                auto* offer = findFirst<CMFirstPurchase>(runningScene());
                // Until the offer has stood for kSettle its cells may not be filled yet, and
                // reading them early would fail the visit on a half-built panel.
                if (!offer || elapsed < kSettle)
                    return Visit::wait();
                const Result read = readOfferedItems(offer, state->offered);
                if (read.kind != Result::kNext)
                    return read;
                // The baselines come from the server's record, not from the game's copy, because
                // the arrival step reads that same record after the purchase.
                const std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return Visit::fail("the server's record cannot be read");
                state->waitingBefore = (*record)["tmp_backpack"];
                state->gold = (*record)["user"]["gold"].intOrZero();
                // The button is looked for before the picture is taken, so a missing one ends the
                // step here and the tap never receives null.
                CCNode* store = boundButton(offer, "onButtonStore");
                if (!store)
                    return Visit::fail("the offer shows no store button");
                tour.lookAt("first purchase: the offer's items", offer);
                roadkit::tap(store);
                return Visit::next();
            },
            kPanelSeconds);
    // Index 0 is the first package. The check handed over fails the visit if the offer is still on
    // the screen behind the store. The last callback is null because gold and temporary backpack
    // were already noted in the step above.
    PackagePurchase how {"the recharge tab's first package", 0, "the recharge tab lists no package",
        "the tapped package is not selected",
        [] {
            return findFirst<CMFirstPurchase>(runningScene()) ? Visit::fail("the offer stayed open")
                                                              : Visit::next();
        },
        nullptr};
    // This pointer aims at the package but shares ownership of the whole state, so the purchase
    // steps write into the very package the later steps read, and the state lives as long as any
    // of them.
    addPackagePurchaseSteps(action, how, std::shared_ptr<RechargePackage>(state, &state->package));
}

// Checks two purchases of the same package in turn: the first must bring its gold and the offered
// items, the second its gold alone. It relies on the offer steps having filled `offered`, the
// baselines and `package`.
void firstPurchaseArrivalSteps(
    Visit& action, VisitQueue& tour, CMMain* form, const std::shared_ptr<FirstPurchaseState>& state)
{
    action
        .then(
            "the gold and what the temporary backpack received",
            [&tour, self = &action, state](double elapsed) {
                // Set by the reply check; it is used only after kNext, for the picture of the
                // store.
                CMStore* store = nullptr;
                std::shared_ptr<JsonValue> record;
                const Result replied = purchaseRecorded(elapsed, store, record);
                if (replied.kind != Result::kNext)
                    return replied;
                const long long now = (*record)["user"]["gold"].intOrZero();
                // A reference into the record, which lives only for this call. Whatever a later
                // step needs must be copied into the state.
                const JsonValue& waiting = (*record)["tmp_backpack"];
                state->received = arrivedItems(waiting, state->waitingBefore);
                // The gift's entries are the keys that were absent before: with {a} before and {a,
                // b} after, the gift is {b}. Entries already waiting are thereby left out of the
                // take.
                state->giftKeys.clear();
                for (const auto& entry : waiting.objectOrEmpty())
                    if (!state->waitingBefore.hasMember(entry.first))
                        state->giftKeys.push_back(entry.first);
                // The ledger holds the offer against the server's record;
                // its look after the step holds the game's copy against it.
                runLedger().note(self->what(),
                    promisedDifference("the first-purchase offer", state->offered, "the temporary backpack",
                        state->received));
                // The figures are set ahead of the gold check, so a failed visit still reports
                // what was seen.
                self->setFigures("package " + state->package.id + ", " +
                    figureChange("gold", state->gold, now) + "; the offer showed " +
                    itemTallyText(state->offered) + ", the temporary backpack received " +
                    itemTallyText(state->received));
                // The gain must be exact. With 100 gold and a package of 60, only 160 passes; 159
                // and 220 both fail.
                if (now != state->gold + state->package.gold)
                    return Visit::fail("the gold went " + std::to_string(state->gold) + " -> " +
                        std::to_string(now) + ", not +" + std::to_string(state->package.gold));
                // These become the baselines of the second purchase, so the first one's gift and
                // gold are not counted twice.
                state->waitingAfterFirst = waiting;
                state->goldAfterFirst = now;
                tour.lookAt("first purchase: after the first gold", store);
                return Visit::next();
            },
            kPaymentReplySeconds)
        .then("the buy button again",
            tappingBuy(std::shared_ptr<RechargePackage>(state, &state->package), true,
                "the package bought is no longer selected", "no buy button shows after the first purchase"),
            kPanelSeconds)
        .then(
            "the second gold, and nothing more received",
            [self = &action, state](double elapsed) {
                CMStore* store = nullptr;
                std::shared_ptr<JsonValue> record;
                const Result replied = purchaseRecorded(elapsed, store, record);
                if (replied.kind != Result::kNext)
                    return replied;
                const long long now = (*record)["user"]["gold"].intOrZero();
                // Held against the temporary backpack as it stood after the first purchase;
                // against the earlier one the gift would show up again as new.
                const ItemTally arrived = arrivedItems((*record)["tmp_backpack"], state->waitingAfterFirst);
                // The promise is an empty tally, so whatever arrives here is noted as a
                // difference.
                runLedger().note(self->what(),
                    promisedDifference("a second purchase of gold", {}, "the temporary backpack", arrived));
                // Added to the first purchase's figures, which would otherwise be lost from the
                // report.
                self->setFigures(self->figures() +
                    "; a second package: " + figureChange("gold", state->goldAfterFirst, now) +
                    ", the temporary backpack received " + itemTallyText(arrived));
                // The same package is bought again, so the sum goes on from the first result: 100
                // to 160, then 160 to 220.
                if (now != state->goldAfterFirst + state->package.gold)
                    return Visit::fail("the second purchase's gold went " +
                        std::to_string(state->goldAfterFirst) + " -> " + std::to_string(now) + ", not +" +
                        std::to_string(state->package.gold));
                return Visit::next();
            },
            kPaymentReplySeconds)
        .then("the store's close", closingStore(), kPanelSeconds)
        .then(
            "the offer's button gone",
            [form](double) {
                // A button that is absent and one that is hidden both count as gone. While it
                // still shows the step waits, giving the main form time to redraw after the
                // purchase.
                CCNode* button = boundButton(form, "onButtonFirstPurchase");
                return button && shown(button) ? Visit::wait() : Visit::next();
            },
            kPanelSeconds);
}

// The gift taken: the temporary backpack opened from the main form, the
// entries the purchase brought picked (and only they) and taken; the
// server's bag must gain what they held.
void firstPurchaseTakeSteps(
    Visit& action, VisitQueue& tour, CMMain* form, const std::shared_ptr<FirstPurchaseState>& state)
{
    // Made once and copied into the step below, which asks about the gift at each poll. The
    // question cannot be settled here, since giftKeys is filled only when the purchase has run.
    auto open = tapFormStep(form, "onButtonBagReward");
    action
        .then(
            "the main form's temporary backpack button",
            [open, state](double elapsed) { return state->giftKeys.empty() ? Visit::next() : open(elapsed); },
            kPanelSeconds)
        .then(
            "the gift's entries picked",
            [state](double elapsed) {
                if (state->giftKeys.empty())
                    return Visit::next();
                auto* panel = findFirst<CMBagReward>(runningScene());
                // The 0.3 seconds after a tap let the panel's selection change before it is read
                // again; read too soon, the same entry would be tapped twice and its pick undone.
                if (!panel || elapsed < kSettle || busy(panel) || gameSeconds() - state->tappedAt < 0.3)
                    return Visit::wait();
                const std::vector<std::string>& picked = panel->getSelectedKeys();
                const auto isGift = [state](const std::string& key) {
                    return std::find(state->giftKeys.begin(), state->giftKeys.end(), key) !=
                        state->giftKeys.end();
                };
                // Entries whose pick is wrong either way. With {a, b} picked and {b, c} the gift,
                // it holds a, to be unpicked, and c, to be picked.
                std::vector<std::string> toTap;
                for (const std::string& key : picked)
                    if (!isGift(key))
                        toTap.push_back(key);  // picked from the start: not the gift's
                for (const std::string& key : state->giftKeys)
                    if (std::find(picked.begin(), picked.end(), key) == picked.end())
                        toTap.push_back(key);
                // The step's only way to succeed: the picked entries are exactly the gift's.
                if (toTap.empty())
                    return Visit::next();
                // One entry is handled per poll, and the list of wrong picks is worked out afresh
                // from the panel the next time.
                CCMenuItem* cell = itemKeyed(panel->m_pItemList, toTap.front());
                if (!cell)
                    return Visit::fail("the entry " + toTap.front() + " shows no cell in the list");
                // A cell outside the list's window cannot be tapped, so the list is stroked first;
                // the tap goes ahead once the cell is in view or the stroking reports true.
                if (!inView(cell, panel->m_pItemList) &&
                    !strokeIntoView(panel->m_pItemList, cell, state->strokes))
                    return Visit::wait();
                state->strokes = ListStrokes();
                state->tappedAt = gameSeconds();
                roadkit::tap(cell);
                // Waiting even after the tap makes a later poll confirm the selection before the
                // step is left.
                return Visit::wait();
            },
            kStrokingSeconds)
        .then(
            "the take button",
            [state,
                take = tapTakeStep(tour, "temporary backpack: the first-purchase gift picked",
                    [state](const JsonValue& record) { state->bagBefore = record["item"]; })](
                double elapsed) { return state->giftKeys.empty() ? Visit::next() : take(elapsed); },
            kPanelSeconds)
        .then(
            "the take's reply",
            [&tour, self = &action, state](double elapsed) {
                if (state->giftKeys.empty())
                    return Visit::next();
                // The callback is wrapped anew at each poll and called at once with the time
                // elapsed, so nothing kept in the wrapper carries over; lasting data belongs in
                // `state`.
                return replyStep<CMBagReward>([&tour, self, state](CMBagReward* panel) {
                    const std::shared_ptr<JsonValue> record = serverRecord();
                    if (!record)
                        return Visit::fail("the server's record cannot be read");
                    // Counts the gift's keys that the server still holds in the temporary
                    // backpack; a complete take leaves 0.
                    std::size_t left = 0;
                    for (const std::string& key : state->giftKeys)
                        left += (*record)["tmp_backpack"].hasMember(key) ? 1 : 0;
                    // Only the kinds the gift held are measured. A kind that did not grow is left
                    // out, so it makes the tallies differ: a gift of {a: 2, b: 1} with only a
                    // grown by 2 gives {a: 2} and fails.
                    ItemTally gained;
                    for (const auto& kind : state->received) {
                        const long long grew = ledgerItemCount((*record)["item"], kind.first) -
                            ledgerItemCount(state->bagBefore, kind.first);
                        if (grew != 0)
                            gained[kind.first] = grew;
                    }
                    // Set before the two checks, so their failures come with the figures.
                    self->setFigures(self->figures() + "; taken into the bag: " + itemTallyText(gained));
                    if (left != 0)
                        return Visit::fail(std::to_string(left) + " of the gift's entries still wait");
                    if (gained != state->received)
                        return Visit::fail("the bag gained " + itemTallyText(gained) + ", the gift held " +
                            itemTallyText(state->received));
                    tour.lookAt("temporary backpack: after the gift's take", panel);
                    // The result of closing the panel becomes the step's own result.
                    return tapClose(panel, "onButtonCloseForm");
                })(elapsed);
            },
            kReplySeconds);
}

}  // namespace

// Puts the three groups of steps into one visit over a shared state. Their order is fixed, because
// each group reads what the one before it stored. `form` is used long after this call returns and
// must stay alive while the tour runs.
void queueFirstPurchaseGift(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("first purchase: the offer's gift with the first gold");
    action->needs([form] {
        // The gift comes with the first gold only, so a player already marked as a buyer could
        // never pass the comparison. The reason is made a std::string because both returns of the
        // lambda must have one type.
        if (playerData()["user"]["is_buy_gold"].intOrZero() == 1)
            return std::string("the player has bought gold before");
        return roadkit::formLacks(form, "onButtonFirstPurchase", "first-purchase");
    });
    // Held by the steps' lambdas, which keep it alive after this function ends.
    auto state = std::make_shared<FirstPurchaseState>();
    firstPurchaseOfferSteps(*action, tour, form, state);
    firstPurchaseArrivalSteps(*action, tour, form, state);
    firstPurchaseTakeSteps(*action, tour, form, state);
    tour.queueVisit(action);
}
