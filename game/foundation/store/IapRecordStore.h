#pragma once

#include <string>

// Completed purchases that the game server has not accepted yet, kept in the
// user defaults: "iap_cnt" (one more than the highest slot ever written),
// "iap_rec<n>" (the receipt as Base64 text) and "iap_pid<n>" (the product
// id). A slot is free when its receipt is empty and pending when its product
// id is not. Every change is flushed at once.

// The receipt text a record keeps: the store's receipt bytes in Base64.
std::string iapReceiptText(const std::string& receiptBytes);
// Writes the record to the lowest free slot and returns its index (-1 when
// the store cannot be written or flushed). A record already pending with
// the same receipt and product keeps its slot: the payment observer keeps
// a purchase before the store may forget it, and the purchase library
// keeps it again when it hears of it.
int storeIapRecord(const std::string& receipt, const std::string& productId);
// The oldest pending slot whose receipt can be used, and its record, or -1
// (outputs untouched). White space in a receipt is removed first. A slot
// whose receipt still is not Base64 (or is missing) is skipped with a log
// line and kept: it stands for a paid purchase.
int findPendingIapRecord(std::string& receipt, std::string& productId);
// The slot's receipt (white space removed) and product id; empty when absent.
void loadIapRecord(int index, std::string& receipt, std::string& productId);
// Clears the slot and returns the product id it held.
std::string removeIapRecord(int index);

// The most slots the store looks at: a count beyond it is damage, not purchases.
constexpr int kMaxIapRecords = 1024;
