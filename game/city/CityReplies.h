#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

class NUIAlert;

// Steps the city's dialogs and panels share in their reply handlers.
namespace cityreplies {

// The player's server data, read only (a missing member reads as null and is
// never inserted).
const JsonBox::JsonValue& player();

// Merges the reply's "base_data" into the player's server data.
void mergeBaseData(const JsonBox::JsonValue& response);

// The reply's new messages, new broadcasts and "backend_broadcast", taken over
// whatever the outcome.
void takeReplyNews(const JsonBox::JsonValue& response);

// A one-button alert of `text` with the accept button, owned by `owner`,
// added to `parent` at `zOrder` under `tag`. Null when "alert.ccbi" cannot be
// read or there is no parent.
NUIAlert* showAlert(
    engine::CCNode* parent, engine::CCObject* owner, const std::string& text, int zOrder, int tag);

// A table's row of `id` (compared as text) among table["base"]["base"]; a
// shared null when there is none.
const JsonBox::JsonValue& tableRow(const JsonBox::JsonValue& table, const std::string& id);

}  // namespace cityreplies
