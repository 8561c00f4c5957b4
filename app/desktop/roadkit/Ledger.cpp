/*
 * Holds what the game shows against the player's record as the server keeps it, and tallies the
 * outcome. Values are looked up in the record by dotted path or by bag entry, and the functions
 * ending in Difference return a sentence about the mismatch, or an empty string when there is
 * none. Ledger takes those strings: an empty one only adds to the count of comparisons, another is
 * kept as a fault as well. Outside Ledger nothing is remembered between calls, so a caller brings
 * the records or figures from before and after an action itself.
 */
#include "app/desktop/roadkit/Ledger.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using JsonBox::JsonValue;

namespace {

// Spaces and tabs around the number are dropped, and a minus may stand only in front. "1,800" and
// "12.5" are refused, not cut short. Read `value` only after true, as it may be written on failure
// too.
bool wholeNumber(const std::string& text, long long& value)
{
    std::size_t from = text.find_first_not_of(" \t");
    std::size_t to = text.find_last_not_of(" \t");
    if (from == std::string::npos)
        return false;
    const std::string digits = text.substr(from, to - from + 1);
    if (digits.empty() || digits.find_first_not_of("-0123456789") != std::string::npos ||
        digits.find('-', 1) != std::string::npos)
        return false;
    // strtoll sets errno on overflow but never clears it, so an older error would make a good
    // number look out of range.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(digits.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0' && digits != "-";
}

}  // namespace

bool ledgerNumberShown(const std::string& text, long long& value)
{
    return wholeNumber(text, value);
}

const JsonValue* ledgerMemberAt(const JsonValue& record, const std::string& path)
{
    const JsonValue* at = &record;
    // The count mark is no part of the key: "#samuri" is looked up from index 1, as "samuri".
    std::size_t from = !path.empty() && path[0] == '#' ? 1 : 0;
    // The bound includes path.size() so that a trailing dot is refused: "user." comes round with
    // from = 5, finds an empty key and returns null instead of the whole "user" object.
    while (from <= path.size()) {
        const std::size_t dot = path.find('.', from);
        const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (key.empty() || !at->holdsObject() || !at->hasMember(key))
            return nullptr;
        at = &(*at)[key];
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return at;
}

bool ledgerFigureAt(const JsonValue& record, const std::string& path, long long& value)
{
    const bool count = !path.empty() && path[0] == '#';
    const JsonValue* at = ledgerMemberAt(record, path);
    if (!at)
        return false;
    // With the mark the size of the member is the figure, so a number or a text there gives false
    // rather than its own value.
    if (count) {
        if (at->holdsObject())
            value = static_cast<long long>(at->objectOrEmpty().size());
        else if (at->holdsArray())
            value = static_cast<long long>(at->arrayOrEmpty().size());
        else
            return false;
        return true;
    }
    if (at->holdsInt()) {
        value = at->intOrZero();
        return true;
    }
    if (at->holdsDouble()) {
        const double d = at->doubleOrZero();
        // Fractions are refused, and NaN too, as it differs from itself. The limit lies under the
        // largest long long, about 9.22e18, so the cast below stays defined.
        if (std::floor(d) != d || std::fabs(d) > 9e18)
            return false;
        value = static_cast<long long>(d);
        return true;
    }
    if (at->holdsString())
        return wholeNumber(at->stringOrEmpty(), value);
    return false;
}

std::string ledgerDifference(const LedgerFigure& figure, const JsonValue& record)
{
    long long kept = 0;
    if (!ledgerFigureAt(record, figure.path, kept))
        return figure.what + " shows \"" + figure.shown + "\", the server keeps no figure at " + figure.path;
    long long shown = 0;
    // A text that can't be read as a number is a difference in itself, even if it means the same
    // to a player: "1,800" is reported against a kept 1800.
    if (!ledgerNumberShown(figure.shown, shown))
        return figure.what + " shows \"" + figure.shown + "\", the server keeps " + std::to_string(kept) +
            " (" + figure.path + ")";
    if (shown == kept)
        return std::string();
    return figure.what + " shows " + std::to_string(shown) + ", the server keeps " + std::to_string(kept) +
        " (" + figure.path + ")";
}

std::string priceDifference(const std::string& what, long long shownPrice, long long before, long long after)
{
    // Negative when the action gave instead of took: 100 before and 130 after is -30.
    const long long took = before - after;
    if (took == shownPrice)
        return std::string();
    return what + " showed the price " + std::to_string(shownPrice) + ", the action took " +
        std::to_string(took) + " (" + std::to_string(before) + " -> " + std::to_string(after) + ")";
}

std::string priceText(const ShownPrice& price)
{
    std::string text;
    for (const PricePart& part : price)
        text += (text.empty() ? "" : " + ") + std::to_string(part.figure) + " " + part.currency;
    return text.empty() ? "no price" : text;
}

long long currencyHeld(const JsonValue& record, const std::string& currency)
{
    static const std::string items = "item:";
    // A plain name is a member of "user", so "coin" reads "user.coin". With the prefix, the counts
    // of the listed kinds are added together, since each of them can pay.
    if (currency.compare(0, items.size(), items) != 0) {
        long long held = 0;
        return ledgerFigureAt(record, "user." + currency, held) ? held : 0;
    }
    long long held = 0;
    for (std::size_t from = items.size(); from < currency.size();) {
        // Without a further comma, find gives npos and min turns it into the end of the text. In
        // "item:400103,400101" the kinds start at 5 and 12; after the second, from is 19, past the
        // size of 18, and the loop ends.
        const std::size_t comma = std::min(currency.find(',', from), currency.size());
        held += ledgerItemCount(record["item"], currency.substr(from, comma - from));
        from = comma + 1;
    }
    return held;
}

std::string purchaseDifference(
    const std::string& what, const ShownPrice& shown, const JsonValue& before, const JsonValue& after)
{
    if (shown.empty())
        return what + " showed no price a player could read";
    // What the purchase should take of each currency: the parts shown,
    // and nothing of the others a player pays with.
    std::vector<PricePart> expected;
    // These start at zero so that a currency taken without being shown counts as a difference.
    for (const char* member : {"coin", "gold", "kizuna", "sore"})
        expected.push_back({0, member});
    for (const PricePart& part : shown) {
        // Parts in the same currency are added up before comparing: 100 coin and 50 coin expect
        // one fall of 150. Kept apart, each would be held against the whole fall and fail. Item
        // currencies match by their exact text, so the same kinds in another order stay separate.
        auto at = std::find_if(expected.begin(), expected.end(),
            [&part](const PricePart& known) { return known.currency == part.currency; });
        if (at == expected.end())
            expected.push_back(part);
        else
            at->figure += part.figure;
    }
    ShownPrice taken;
    std::string changes;
    bool differs = false;
    for (const PricePart& part : expected) {
        const long long from = currencyHeld(before, part.currency);
        const long long to = currencyHeld(after, part.currency);
        // Only what moved goes into the message; a currency that rose appears with a negative
        // figure.
        if (from != to) {
            taken.push_back({from - to, part.currency});
            changes += std::string(changes.empty() ? "" : ", ") + part.currency + " " + std::to_string(from) +
                " -> " + std::to_string(to);
        }
        // Tested for unmoved currencies as well: with 40 gold shown and gold staying at 100, 0 is
        // not 40, and the message says the server took nothing.
        differs = differs || from - to != part.figure;
    }
    if (!differs)
        return std::string();
    return what + " showed the price " + priceText(shown) + ", the server took " +
        (taken.empty() ? std::string("nothing") : priceText(taken) + " (" + changes + ")");
}

std::string taskDifference(const std::string& what, bool conditionHolds, bool paid)
{
    // Only a payment without its condition is a fault; a condition that holds with nothing paid
    // yet passes.
    if (!paid || conditionHolds)
        return std::string();
    return what + " paid out while its condition does not hold";
}

std::string tapDifference(const std::string& what, bool changed, bool said)
{
    if (changed || said)
        return std::string();
    return "a tap on " + what + " changed nothing a player sees and said nothing";
}

namespace {

// An item entry's kind and count as text ("?" for what is neither).
std::string entryKind(const JsonValue& entry)
{
    const JsonValue& iid = entry["iid"];
    // An integer 7002 and a text "7002" give the same kind, so the two sides may store it
    // differently and still agree.
    return iid.holdsInt() ? std::to_string(iid.intOrZero()) : iid.holdsString() ? iid.stringOrEmpty() : "?";
}

long long entryCount(const JsonValue& entry)
{
    long long count = 0;
    // -1 marks a count that can't be read. The sums raise it to 0 so it takes nothing from the
    // other entries, while entryText lets it show as "x-1".
    return ledgerFigureAt(entry, "num", count) ? count : -1;
}

std::string entryText(const JsonValue& entry)
{
    return "item " + entryKind(entry) + " x" + std::to_string(entryCount(entry));
}

}  // namespace

long long ledgerItemCount(const JsonValue& items, const std::string& iid)
{
    long long count = 0;
    // Entries of one kind are added whatever their keys: counts of 3, 2 and an unreadable one make
    // 5.
    for (const auto& entry : items.objectOrEmpty())
        if (entryKind(entry.second) == iid)
            count += std::max(0LL, entryCount(entry.second));
    return count;
}

std::vector<std::string> bagDifferences(
    const std::string& what, const JsonValue& shown, const JsonValue& kept)
{
    std::vector<std::string> differences;
    for (const auto& entry : shown.objectOrEmpty()) {
        const std::string key = entry.first;
        if (!kept.holdsObject() || !kept.hasMember(key)) {
            differences.push_back(what + " shows " + entryText(entry.second) + " (" + key +
                "), the server keeps no such entry");
            continue;
        }
        const std::string shownText = entryText(entry.second);
        const std::string keptText = entryText(kept[key]);
        // The texts serve as the comparison, so only kind and count matter; other members of an
        // entry may differ unnoticed.
        if (shownText != keptText)
            differences.push_back(
                what + " shows " + shownText + " (" + key + "), the server keeps " + keptText);
    }
    // The second pass looks only for keys the game lacks, as entries on both sides were compared
    // above.
    for (const auto& entry : kept.objectOrEmpty())
        if (!shown.holdsObject() || !shown.hasMember(entry.first))
            differences.push_back(
                what + " lacks " + entryText(entry.second) + " (" + entry.first + ") that the server keeps");
    return differences;
}

std::string receivedDifference(const std::string& what, const std::string& iid, long long count,
    long long keptBefore, long long keptAfter)
{
    // The gain must match exactly, so receiving more than was said is a difference too.
    if (keptAfter - keptBefore == count)
        return std::string();
    return what + " said item " + iid + " x" + std::to_string(count) +
        " was received, the server's count went " + std::to_string(keptBefore) + " -> " +
        std::to_string(keptAfter);
}

ItemTally arrivedItems(const JsonValue& items, const JsonValue& before)
{
    ItemTally tally;
    // Arrival is judged by key alone: an entry `before` already held adds nothing here, even if
    // its count grew. A new entry with an unreadable count still puts its kind in the tally, with
    // 0.
    for (const auto& entry : items.objectOrEmpty())
        if (!before.holdsObject() || !before.hasMember(entry.first))
            tally[entryKind(entry.second)] += std::max(0LL, entryCount(entry.second));
    return tally;
}

std::string itemTallyText(const ItemTally& tally)
{
    std::string text;
    for (const auto& kind : tally)
        text += (text.empty() ? "" : ", ") + kind.first + " x" + std::to_string(kind.second);
    return text.empty() ? "nothing" : text;
}

std::string promisedDifference(
    const std::string& what, const ItemTally& promised, const std::string& where, const ItemTally& arrived)
{
    // The maps must match in kinds as well as counts, so a kind tallied as 0 differs from one that
    // is absent.
    if (promised == arrived)
        return std::string();
    return what + " showed " + itemTallyText(promised) + "; " + where + " received " + itemTallyText(arrived);
}

void Ledger::note(const std::string& when, const std::string& difference)
{
    ++m_comparisons;
    if (difference.empty())
        return;
    // The step is part of the text by which a repeat is known, so the same difference at another
    // step is printed again.
    const std::string fault = when.empty() ? difference : when + ": " + difference;
    // A difference that stays is printed once, counted each time.
    const bool known = std::find(m_faults.begin(), m_faults.end(), fault) != m_faults.end();
    // Added after the search for a repeat; earlier, each fault would find itself and none would be
    // printed.
    m_faults.push_back(fault);
    if (m_printing && !known) {
        std::printf("ledger: FAULT %s\n", fault.c_str());
        std::fflush(stdout);
    }
}

void Ledger::notePurchase(const std::string& when, const std::string& difference)
{
    // note() counts it too, so purchases are a share of all comparisons, not an addition to them.
    ++m_purchaseComparisons;
    note(when, difference);
}

void Ledger::compare(const std::string& when, const std::vector<LedgerFigure>& figures,
    const JsonValue& record, const JsonValue& unshown)
{
    // The path's "#" is ignored in the `unshown` lookup, so a "samuri" member there also holds
    // back the figure "#samuri".
    for (const LedgerFigure& figure : figures) {
        // Settled on the server but not sent yet: the game rightly shows
        // the value before until a reply brings it.
        if (ledgerMemberAt(unshown, figure.path))
            continue;
        note(when, ledgerDifference(figure, record));
    }
}

void Ledger::compareBags(const std::string& when, const JsonValue& shown, const JsonValue& record)
{
    const struct {
        const char* member;
        const char* what;
    } bags[] = {{"item", "the bag"}, {"tmp_backpack", "the temporary backpack"}};
    // A bag that agrees counts as one comparison, one that differs as one for each difference.
    // With three differences in the bag and none in the backpack, the ledger gains four
    // comparisons and three faults.
    for (const auto& bag : bags) {
        const std::vector<std::string> differences =
            bagDifferences(bag.what, shown[bag.member], record[bag.member]);
        if (differences.empty())
            note(when, "");
        for (const std::string& difference : differences)
            note(when, difference);
    }
}

std::string Ledger::summary() const
{
    return "ledger: " + std::to_string(m_comparisons) + " comparisons, " + std::to_string(differences()) +
        " differences; " + std::to_string(m_purchaseComparisons) + " purchase prices compared";
}
