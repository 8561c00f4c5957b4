#include "tools/devserver/HandlerKit.h"

#include <cstdlib>

namespace devserver {

using JsonBox::JsonValue;

JsonValue ok()
{
    JsonValue data;
    data["result"] = 1;
    return data;
}

JsonValue failure(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["data"] = code;
    return data;
}

JsonValue failureWithErr(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["err"] = code;
    return data;
}

int intOf(const JsonValue& value)
{
    if (value.holdsString())
        return std::atoi(value.stringOrEmpty().c_str());
    return value.intOrZero();
}

std::string textOf(const JsonValue& value)
{
    return value.holdsInt() ? std::to_string(value.intOrZero()) : value.stringOrEmpty();
}

JsonValue& Changes::at(JsonValue& root, Path path)
{
    JsonValue* node = &root;
    for (const std::string& key : path)
        node = &(*node)[key];
    return *node;
}

void Changes::set(Path path, JsonValue value)
{
    at(baseData_, path) = value;
    at(record_, path) = std::move(value);
}

void Changes::remove(Path path)
{
    if (path.size() == 0)
        return;
    // The parent is looked up without inserting anything on the way.
    const JsonValue* parent = &record_;
    auto last = path.end() - 1;
    for (auto key = path.begin(); key != last && parent; ++key)
        parent = parent->findMember(*key);
    if (parent && parent->hasMember(*last)) {
        JsonValue* writable = &record_;
        for (auto key = path.begin(); key != last; ++key)
            writable = &(*writable)[*key];
        writable->objectRef().erase(*last);
    }
    at(baseData_, path) = JsonValue();
}

void Changes::show(Path path)
{
    const JsonValue* node = &record_;
    for (const std::string& key : path)
        node = node ? node->findMember(key) : nullptr;
    at(baseData_, path) = node ? *node : JsonValue();
}

JsonValue Changes::reply() const
{
    JsonValue data = ok();
    data["base_data"] = baseData_;
    return data;
}

void grantItem(Changes& changes, const std::string& iid, int num)
{
    const JsonValue& items = changes.view()["item"];
    std::string key;
    for (const auto& entry : items.objectOrEmpty())
        if (key.empty() && textOf(entry.second["iid"]) == iid)
            key = entry.first;
    if (!key.empty()) {
        changes.set({"item", key, "num"}, intOf(items[key]["num"]) + num);
    } else {
        int next = static_cast<int>(items.size()) + 1;
        while (items.hasMember("i" + std::to_string(next)))
            ++next;
        key = "i" + std::to_string(next);
        changes.set({"item", key, "iid"}, iid);
        changes.set({"item", key, "num"}, num);
    }
    changes.show({"item", key});
}

}  // namespace devserver
