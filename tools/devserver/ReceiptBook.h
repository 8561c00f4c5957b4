#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The store receipts credited on the whole server, by the digest the shop
// knows a receipt by, each with the uid it was credited to: a receipt is
// credited once, to one player. The server keeps one book and writes the
// credits a batch added with the batch's other changes; a handler test
// hands its own.
// The one form a receipt's transaction id is known by: without the white
// space around it and in lower case, so the same purchase sent again in
// another case or with a trailing space is the same receipt.
std::string canonicalReceiptId(const std::string& id);

class ReceiptBook {
public:
    // The uid `digest` was credited to; null when it never was.
    const std::string* creditedTo(const std::string& digest) const;
    void credit(const std::string& digest, const std::string& uid);
    // Where the credits stand now, for takeBack.
    std::size_t mark() const { return added_.size(); }
    // The credits made since `mark` taken back (a request whose changes are
    // undone).
    void takeBack(std::size_t mark);

    // Credits made since the last forgetAdded(), oldest first.
    const std::vector<std::pair<std::string, std::string>>& added() const { return added_; }
    void forgetAdded() { added_.clear(); }
    // Every credit, replaced whole (none added since).
    void replace(std::map<std::string, std::string> credited);
    std::size_t size() const { return credited_.size(); }

private:
    std::map<std::string, std::string> credited_;
    std::vector<std::pair<std::string, std::string>> added_;
};

}  // namespace devserver
