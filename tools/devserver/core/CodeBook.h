#pragma once

// The players' recommendation codes (a record's "code"), each found by the
// code through an index, so that a request naming a code never walks the
// records. The store's unit keeps it in step with the records it commits
// (StoreUnit::codeHolder). A code names one player: the server gives none
// twice (StoreUnit::unheldCode); a code two uids hold all the same finds
// one of them.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace devserver {

class CodeBook {
public:
    CodeBook() = default;
    CodeBook(const CodeBook&) = delete;
    CodeBook& operator=(const CodeBook&) = delete;

    // The uid whose record holds `code`; null when none does. Valid until
    // that uid's code is put again.
    const std::string* holder(const std::string& code) const;
    // `uid`'s record holds `code` from now on (empty: none).
    void put(const std::string& uid, const std::string& code);
    void clear();
    std::size_t size() const { return codes_.size(); }

private:
    std::unordered_map<std::string, std::string> codes_;  // uid -> code
    // Code (a view of the code in codes_) -> uid (the key in codes_).
    std::unordered_multimap<std::string_view, const std::string*> byCode_;
};

}  // namespace devserver
