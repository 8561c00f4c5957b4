// The data module's side of the player's server data: merging the deltas that
// replies carry, and the message and broadcast lists.
#include "game/foundation/data/DatModule.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

// The leading decimal number of an object key used as an array index, as
// atoi reads it (a key without digits gives 0); -1 when it is negative or too
// large to be an index.
long long indexFromKey(const std::string& key)
{
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good key look too large.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(key.c_str(), &end, 10);
    if (errno == ERANGE || value < 0 || value >= JsonValue::kMaxElements)
        return -1;
    return value;
}

// Reads never add members to the player's data.
const JsonValue& messagesOf(const JsonValue& userData)
{
    return userData["messages"];
}

}  // namespace

// Empty means null, [] or {}. The values 0, false and "" are not empty, so a delta can set a
// member to them without removing it.
bool DatModule::isEmptyValue(const JsonValue& value)
{
    if (value.holdsArray() || value.holdsObject())
        return value.size() == 0;
    return value.holdsNull();
}

// Merges recursively, the delta's type deciding how. Merging {"a":null,"b":{"c":5}} into
// {"a":1,"b":{"c":2,"d":3}} gives {"b":{"c":5,"d":3}}: "a" is removed, "c" replaced and "d" kept.
void DatModule::mergeJson(JsonValue& target, const JsonValue& delta)
{
    if (delta.holdsArray()) {
        const JsonArray& elements = delta.arrayOrEmpty();
        if (target.holdsObject()) {
            // Positions become the keys "0", "1" and so on. No member is erased on this path, even
            // for an empty element.
            for (std::size_t j = 0; j < elements.size(); ++j)
                mergeJson(target[std::to_string(j)], elements[j]);
        } else if (target.holdsArray()) {
            JsonArray& into = target.arrayRef();
            // The target's elements beyond the delta's length stay: [1,2,3] merged with [9] gives
            // [9,2,3].
            const std::size_t common = into.size() < elements.size() ? into.size() : elements.size();
            for (std::size_t j = 0; j < common; ++j)
                mergeJson(into[j], elements[j]);
            for (std::size_t j = common; j < elements.size(); ++j)
                into.push_back(elements[j]);
        } else {
            target = delta;
        }
        return;
    }

    if (delta.holdsObject()) {
        const JsonObject& members = delta.objectOrEmpty();
        if (target.holdsObject()) {
            std::vector<std::string> removed;
            for (const auto& entry : members) {
                // In an object, an empty value is an order to remove the member, so {"arm":{}}
                // takes "arm" out instead of leaving it empty.
                if (isEmptyValue(entry.second))
                    removed.push_back(entry.first);
                else
                    mergeJson(target[entry.first], entry.second);
            }
            JsonObject& object = target.objectRef();
            for (const std::string& key : removed)
                object.erase(key);
        } else if (target.holdsArray()) {
            // The keys are read as indexes: key "4" on a two-element array grows it to five. An
            // empty value removes nothing here, so the other elements keep their positions.
            JsonArray& into = target.arrayRef();
            for (const auto& entry : members) {
                // A negative or absurd index names no element: nothing is written.
                const long long index = indexFromKey(entry.first);
                if (index < 0)
                    continue;
                const std::size_t i = static_cast<std::size_t>(index);
                if (i < into.size()) {
                    mergeJson(into[i], entry.second);
                } else {
                    // The positions before the index hold null.
                    into.resize(i + 1);
                    into[i] = entry.second;
                }
            }
        } else {
            // The target was null or a plain value, so the delta is copied whole, including any
            // empty members inside it.
            target = delta;
        }
        return;
    }

    // Reached for a null array element, for example: the target keeps what it had.
    if (delta.holdsNull())
        return;
    target = delta;
}

void DatModule::takeRecordChanges(const JsonValue& changes)
{
    // Must run before the merge: afterwards the record already holds the new levels and none would
    // look raised. The notes below must follow the merge, because they read the "estimated" it
    // brought.
    const std::vector<std::string> raised = RecordReads::levelsRaised(_userDataServer, changes);
    mergeJson(_userDataServer, changes);
    for (const std::string& key : raised)
        _recordReads.noteLevelReached(_userDataServer, key);
}

int DatModule::addNewMessages(JsonArray newMessages)
{
    JsonArray list = messagesOf(_userDataServer).arrayOrEmpty();
    // The last new message ends up first.
    JsonArray merged;
    // New [A,B] before old [C] becomes [B,A,C].
    merged.reserve(newMessages.size() + list.size());
    for (auto it = newMessages.rbegin(); it != newMessages.rend(); ++it)
        merged.push_back(std::move(*it));
    for (JsonValue& message : list)
        merged.push_back(std::move(message));
    // The cut falls at the end of the list, so messages already held are dropped before new ones.
    if (merged.size() > kMaxMessages)
        merged.resize(kMaxMessages);
    // Moving the elements out left newMessages with its size, so this test and the returned count
    // still hold. With nothing new, the stored list is not touched.
    if (!newMessages.empty())
        _userDataServer["messages"] = JsonValue(std::move(merged));
    return static_cast<int>(newMessages.size());
}

int DatModule::addNewBroadcasts(const JsonArray& newBroadcasts)
{
    // Broadcasts go at the end in the order they came, unlike messages, and no limit is applied
    // here.
    JsonArray list = _broadcastList.arrayOrEmpty();
    for (const JsonValue& broadcast : newBroadcasts)
        list.push_back(broadcast);
    _broadcastList = JsonValue(std::move(list));
    return static_cast<int>(newBroadcasts.size());
}

long long DatModule::getLatestMessageTime()
{
    long long latest = 0;
    for (const JsonValue& message : messagesOf(_userDataServer).arrayOrEmpty()) {
        const long long time = message["create_time"].wholeOrZero();
        if (time > latest)
            latest = time;
    }
    return latest;
}

void DatModule::markAllMessagesRead()
{
    // The const read gives a copy, which is changed and then stored back. Without messages this
    // stores an empty array.
    JsonArray list = messagesOf(_userDataServer).arrayOrEmpty();
    for (JsonValue& message : list)
        message["status"] = 1;
    _userDataServer["messages"] = JsonValue(std::move(list));
}

int DatModule::getUnreadMessageCount()
{
    int unread = 0;
    // A message without a "status" reads as 0 and counts as unread.
    for (const JsonValue& message : messagesOf(_userDataServer).arrayOrEmpty())
        if (message["status"].intOrZero() == 0)
            ++unread;
    return unread;
}
