/*
 * Remembers which uid each receipt digest was credited to, with a log of new credits beside the
 * map so that the latest can be undone from the log's end.
 */
#include "tools/devserver/ReceiptBook.h"

namespace devserver {

std::string canonicalReceiptId(const std::string& id)
{
    const char* const space = " \t\r\n\f\v";
    const size_t first = id.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    std::string canonical = id.substr(first, id.find_last_not_of(space) - first + 1);
    for (char& c : canonical)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return canonical;
}

const std::string* ReceiptBook::creditedTo(const std::string& digest) const
{
    auto found = credited_.find(digest);
    return found == credited_.end() ? nullptr : &found->second;
}

void ReceiptBook::credit(const std::string& digest, const std::string& uid)
{
    // The first holder stays, and a repeat is not logged: takeBack erases what the log names, so a
    // logged repeat would cost the receipt its earlier credit.
    if (!credited_.emplace(digest, uid).second)
        return;
    added_.emplace_back(digest, uid);
}

void ReceiptBook::takeBack(std::size_t mark)
{
    while (added_.size() > mark) {
        credited_.erase(added_.back().first);
        added_.pop_back();
    }
}

void ReceiptBook::replace(std::map<std::string, std::string> credited)
{
    credited_ = std::move(credited);
    added_.clear();
}

}  // namespace devserver
