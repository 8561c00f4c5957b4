// Hot-update lists on arbitrary bytes: the bounded reader ends with a list
// whose every path is safe or with null, and the comparison of any two
// values (a new list and an installed one, read strictly or not) keeps its
// promises: one answer per entry, and only safe paths, each once, among the
// gone. The input is two lists split at the first zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "game/flow/account/HotUpdateList.h"

using JsonBox::JsonValue;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkComparison(const JsonValue& fresh, const JsonValue& installed)
{
    const HotUpdateList::Comparison result = HotUpdateList::compare(fresh, installed);
    const JsonValue* data = fresh.holdsObject() ? fresh.findMember("data") : nullptr;
    check(result.unchanged.size() == (data && data->holdsArray() ? data->size() : 0));
    std::set<std::string> named;
    if (data)
        for (const JsonValue& entry : data->arrayOrEmpty())
            if (const JsonValue* path = entry.holdsObject() ? entry.findMember("path") : nullptr)
                named.insert(path->stringOrEmpty());
    std::set<std::string> gone;
    for (const std::string& path : result.gone) {
        check(HotUpdateList::isSafeListPath(path));
        check(gone.insert(path).second);
        check(!named.count(path));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    const size_t rest = split < size ? split + 1 : size;

    const JsonValue fresh = HotUpdateList::parse(text, split);
    const JsonValue installed = HotUpdateList::parse(text + rest, size - rest);
    for (const JsonValue* list : {&fresh, &installed}) {
        if (list->holdsNull())
            continue;
        for (const JsonValue& entry : (*list)["data"].arrayOrEmpty())
            check(HotUpdateList::isSafeListPath(entry["path"].stringOrEmpty()));
    }
    checkComparison(fresh, installed);

    // Values the strict reader refused still compare without harm: the
    // installed list is read back from the disk, where anything may lie.
    std::string error;
    const JsonValue looseFresh = JsonValue::parseString(text, split, &error, HotUpdateList::kMaxValues);
    const JsonValue looseInstalled =
        JsonValue::parseString(text + rest, size - rest, &error, HotUpdateList::kMaxValues);
    checkComparison(looseFresh, looseInstalled);
    checkComparison(fresh, looseInstalled);

    (void)HotUpdateList::isSafeListPath(std::string(text, split));
    return 0;
}
