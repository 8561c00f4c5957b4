/*
 * Keeps paid purchases in numbered slots of the user defaults until they are redeemed. Storing
 * fills the lowest slot without a receipt, finding walks up from slot 0 to the first usable
 * record, and removing blanks a slot for reuse. The count is an upper bound for searches, not the
 * number of pending records, and it does not shrink on removal. Slot indexes therefore stay valid
 * while a redemption is under way.
 */
#include "game/foundation/store/IapRecordStore.h"

#include "engine/base/CCCommon.h"
#include "engine/base/base64.h"
#include "engine/platform/CCUserDefault.h"

#include <cctype>

using engine::CCUserDefault;

namespace {

// Builds a slot's settings key: "iap_rec" and 3 give "iap_rec3".
std::string key(const char* prefix, int index)
{
    return prefix + std::to_string(index);
}

// Checks the form alone, without decoding: a non-empty length divisible by 4, the standard
// alphabet, and at most two padding signs at the end.
bool isBase64(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            // Padding may stand in the last two places: in a text of 8 characters, at index 6 or
            // 7.
            if (i + 2 < text.size())
                return false;
            ++padding;
            continue;
        }
        // Once padding has begun nothing else may follow, so "AB=C" is refused at the C.
        if (padding)
            return false;
        if (!(std::isalnum(c) || c == '+' || c == '/'))
            return false;
    }
    return true;
}

// Base64 tools wrap lines (at 64 or 76 columns) and receipts copied by hand
// pick up spaces: neither is part of the receipt.
std::string withoutWhiteSpace(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            kept += c;
    }
    return kept;
}

// "iap_cnt" bounded to the slots the store handles.
int slotCount(CCUserDefault* defaults)
{
    // A missing count reads as 0. A negative one is passed on, and the callers' loops then visit
    // no slot.
    int count = defaults->getIntegerForKey("iap_cnt", 0);
    if (count > kMaxIapRecords) {
        engine::CCConsoleLog(
            "Purchase records: count %d is damaged; reading %d slots", count, kMaxIapRecords);
        count = kMaxIapRecords;
    }
    return count;
}

}  // namespace

std::string iapReceiptText(const std::string& receiptBytes)
{
    return engine::encodeBase64(reinterpret_cast<const unsigned char*>(receiptBytes.data()),
        static_cast<unsigned int>(receiptBytes.size()));
}

// Looks for the same purchase first, then for a free slot. Both parts of the record and the count
// are set before the one flush.
int storeIapRecord(const std::string& receipt, const std::string& productId)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (!defaults) {
        engine::CCConsoleLog(
            "Purchase records: no settings store; the purchase of %s is not kept", productId.c_str());
        return -1;
    }
    const int count = slotCount(defaults);
    // Product and receipt must both match, so two purchases of the same product with different
    // receipts get a slot each. An empty product id matches nothing, because cleared slots hold
    // one too.
    for (int slot = 0; slot < count; ++slot)
        if (!productId.empty() && defaults->getStringForKey(key("iap_pid", slot).c_str(), "") == productId &&
            defaults->getStringForKey(key("iap_rec", slot).c_str(), "") == receipt)
            return slot;
    // The search ignores the count and so finds gaps as well as the end. With slots 0 and 2 taken
    // and a count of 3, it picks slot 1 and the count stays 3.
    int index = 0;
    while (index < kMaxIapRecords && !defaults->getStringForKey(key("iap_rec", index).c_str(), "").empty())
        ++index;
    if (index == kMaxIapRecords) {
        engine::CCConsoleLog(
            "Purchase records: every slot is taken; the purchase of %s is not kept", productId.c_str());
        return -1;
    }
    defaults->setStringForKey(key("iap_rec", index).c_str(), receipt);
    defaults->setStringForKey(key("iap_pid", index).c_str(), productId);
    // Raised when the record goes beyond the counted slots: index 3 with a count of 3 makes it 4.
    // Without this the searches would not reach the new slot.
    if (index >= defaults->getIntegerForKey("iap_cnt", 0))
        defaults->setIntegerForKey("iap_cnt", index + 1);
    if (!defaults->flush()) {
        engine::CCConsoleLog("Purchase records: the purchase of %s could not be written", productId.c_str());
        return -1;
    }
    return index;
}

int findPendingIapRecord(std::string& receipt, std::string& productId)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (!defaults)
        return -1;
    const int count = slotCount(defaults);
    if (count < 1)
        return -1;
    for (int index = 0; index < count; ++index) {
        std::string pid = defaults->getStringForKey(key("iap_pid", index).c_str(), "");
        // An empty product id marks a cleared slot, which is a normal gap and needs no log line.
        if (pid.empty())
            continue;
        const std::string rec =
            withoutWhiteSpace(defaults->getStringForKey(key("iap_rec", index).c_str(), ""));
        if (!isBase64(rec)) {
            // The purchase was paid for: the slot stays for a later version
            // (or support) to confirm, and the slots after it are still served.
            engine::CCConsoleLog(
                "Purchase records: slot %d (%s) has no usable receipt; skipped and kept", index, pid.c_str());
            continue;
        }
        // The outputs are assigned just here, so a caller's strings keep their values when nothing
        // is found.
        productId = pid;
        receipt = rec;
        return index;
    }
    return -1;
}

// Reads the slot as it is, without the Base64 check. An index of -1 forms keys such as
// "iap_rec-1", which are not written here for a real slot.
void loadIapRecord(int index, std::string& receipt, std::string& productId)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    receipt = defaults ? withoutWhiteSpace(defaults->getStringForKey(key("iap_rec", index).c_str(), "")) : "";
    productId = defaults ? defaults->getStringForKey(key("iap_pid", index).c_str(), "") : "";
}

std::string removeIapRecord(int index)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (!defaults)
        return "";
    // Read before the slot is blanked, because the caller still needs the product id for its
    // report.
    std::string productId = defaults->getStringForKey(key("iap_pid", index).c_str(), "");
    defaults->setStringForKey(key("iap_pid", index).c_str(), "");
    defaults->setStringForKey(key("iap_rec", index).c_str(), "");
    defaults->flush();
    return productId;
}
