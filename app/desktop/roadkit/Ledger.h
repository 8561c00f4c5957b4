#pragma once

// The roads' ledger check: what the game shows (the HUD's figures, the
// open panel's, the player's data the game keeps) held against the player's
// record as the server keeps it, the price a panel showed held against what
// the action took (a purchase's price as its panel showed it, figure and
// currency, against what the server took), a task's pay against its
// condition, a tap against what it changed. Each comparison is counted; a
// difference is a fault naming both values.
#include <map>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"

// One figure: where it shows ("HUD coin"), the text shown, the path of the
// server's record it stands for ("user.coin", "city.barrack.lv", "#samuri"
// for how many entries "samuri" holds).
struct LedgerFigure {
    std::string what;
    std::string shown;
    std::string path;
};

// The figure at `path` of `record` as a number: an integer, a whole double
// or a text of digits; "#member" counts the entries of an object or array.
// False when the record holds no number there.
bool ledgerFigureAt(const JsonBox::JsonValue& record, const std::string& path, long long& value);
// The member at `path` of `record` ("city.hq.lv"; "#samuri" is "samuri"
// itself), or null when the record holds none there.
const JsonBox::JsonValue* ledgerMemberAt(const JsonBox::JsonValue& record, const std::string& path);
// A text shown as a number ("1800", " 42 "); false for anything else.
bool ledgerNumberShown(const std::string& text, long long& value);

// "" when the figure shown equals the record's, else the difference with
// both values: "HUD coin shows 1800, the server keeps 1799 (user.coin)".
std::string ledgerDifference(const LedgerFigure& figure, const JsonBox::JsonValue& record);
// "" when the action took what the panel showed (`before` - `after`).
std::string priceDifference(const std::string& what, long long shownPrice, long long before, long long after);
// One part of a price as a panel shows it: a figure, and what pays it as
// the player's record holds it: a member of "user" ("coin", "gold",
// "kizuna", "sore"), or "item:" and the item kinds that pay it
// ("item:400103,400101", the vouchers a samurai slot takes first).
struct PricePart {
    long long figure = 0;
    std::string currency;
};
// A price shown: its parts (vouchers for some draws, coins for the rest);
// none when the panel showed no price a player could read.
using ShownPrice = std::vector<PricePart>;
// "40 gold", "2 item:400101 + 30000 coin"; "no price" for none.
std::string priceText(const ShownPrice& price);
// How much of `currency` (as a PricePart names it) `record` holds: the
// member's figure (0 when the record holds none), or the items' count.
long long currencyHeld(const JsonBox::JsonValue& record, const std::string& currency);
// "" when the server took what the panel showed between its records
// `before` and `after`: each currency shown fell by its parts, and each
// currency a player pays with that was not shown stayed.
std::string purchaseDifference(const std::string& what, const ShownPrice& shown,
    const JsonBox::JsonValue& before, const JsonBox::JsonValue& after);
// "" unless a task paid out while its condition did not hold.
std::string taskDifference(const std::string& what, bool conditionHolds, bool paid);
// "" unless a tap on a live button changed nothing a player sees and said
// nothing about why.
std::string tapDifference(const std::string& what, bool changed, bool said);

// How many of item `iid` the entries of `items` hold together (a bag's
// "item" or "tmp_backpack": entry key to {"iid", "num"}).
long long ledgerItemCount(const JsonBox::JsonValue& items, const std::string& iid);
// Each difference between one bag as the game shows it (`shown`) and as the
// server keeps it (`kept`), entry by entry: an entry only one of them holds,
// or one held as another kind ("iid") or count ("num"). `what` names the
// bag ("the bag", "the temporary backpack").
std::vector<std::string> bagDifferences(
    const std::string& what, const JsonBox::JsonValue& shown, const JsonBox::JsonValue& kept);
// "" when the server's record gained the `count` of item `iid` that a panel
// said was received (`keptBefore` -> `keptAfter`: the record's count).
std::string receivedDifference(const std::string& what, const std::string& iid, long long count,
    long long keptBefore, long long keptAfter);
// Items by kind: item id -> how many.
using ItemTally = std::map<std::string, long long>;
// The entries of `items` (a bag's "item" or "tmp_backpack") whose keys
// `before` does not hold, tallied by kind: what arrived since `before`.
ItemTally arrivedItems(const JsonBox::JsonValue& items, const JsonBox::JsonValue& before);
// "7002 x3, 7001 x5"; "nothing" for none.
std::string itemTallyText(const ItemTally& tally);
// "" when what arrived is what a panel promised, kind by kind and count by
// count: "<what> showed 7002 x3, 7001 x5; <where> received nothing".
std::string promisedDifference(
    const std::string& what, const ItemTally& promised, const std::string& where, const ItemTally& arrived);

class Ledger {
public:
    // Counts a comparison; a non-empty `difference` is a fault, kept with
    // `when` (the step it came at) and printed at once.
    void note(const std::string& when, const std::string& difference);
    // Counts a purchase's price comparison (purchaseDifference) as note()
    // counts any.
    void notePurchase(const std::string& when, const std::string& difference);
    // Compares each figure with `record`, but for the figures `unshown`
    // holds: what the server settled and no reply has shown the player yet
    // (an upgrade whose time ended), which the game rightly shows as it was.
    void compare(const std::string& when, const std::vector<LedgerFigure>& figures,
        const JsonBox::JsonValue& record, const JsonBox::JsonValue& unshown = JsonBox::JsonValue());
    // Compares the bag and the temporary backpack of the game's player data
    // (`shown`) with the record's, one comparison a bag.
    void compareBags(
        const std::string& when, const JsonBox::JsonValue& shown, const JsonBox::JsonValue& record);

    int comparisons() const { return m_comparisons; }
    // Of the comparisons, the purchases' prices.
    int purchaseComparisons() const { return m_purchaseComparisons; }
    int differences() const { return static_cast<int>(m_faults.size()); }
    const std::vector<std::string>& faults() const { return m_faults; }
    // "ledger: N comparisons, M differences; P purchase prices compared".
    std::string summary() const;
    // Differences are printed as they come unless this is off (tests).
    void setPrinting(bool printing) { m_printing = printing; }

private:
    int m_comparisons = 0;
    int m_purchaseComparisons = 0;
    std::vector<std::string> m_faults;
    bool m_printing = true;
};
