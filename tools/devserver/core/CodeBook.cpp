// The players' recommendation codes and their index.
#include "tools/devserver/core/CodeBook.h"

namespace devserver {

const std::string* CodeBook::holder(const std::string& code) const
{
    if (code.empty())
        return nullptr;
    auto found = byCode_.find(code);
    return found == byCode_.end() ? nullptr : found->second;
}

void CodeBook::put(const std::string& uid, const std::string& code)
{
    auto held = codes_.find(uid);
    if (held != codes_.end()) {
        if (held->second == code)
            return;
        // Out of the index before the code changes: the key is a view of it.
        const auto range = byCode_.equal_range(held->second);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (entry->second == &held->first) {
                byCode_.erase(entry);
                break;
            }
        if (code.empty()) {
            codes_.erase(held);
            return;
        }
        held->second = code;
    } else {
        if (code.empty())
            return;
        held = codes_.emplace(uid, code).first;
    }
    byCode_.emplace(held->second, &held->first);
}

void CodeBook::clear()
{
    byCode_.clear();
    codes_.clear();
}

}  // namespace devserver
