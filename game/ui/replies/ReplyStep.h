#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/ReplyData.h"

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

class NUIAlert;

// The steps every panel's gateway-reply handler shares, written once: the
// reply's data (ReplyData) and the texts of its failure. A handler calls them
// in its own order: most look at the outcome, merge
// "base_data" on success, and take the reply's news whatever the outcome.
//
//     void CMDojo::onReply(NetModule*, JsonValue& reply)
//     {
//         ReplyStep step(reply);
//         if (!step.succeeded()) {
//             step.showError(this);            // "item_hint_008" unless told otherwise
//         } else {
//             step.mergeBaseData();
//             ...
//         }
//         step.takeNews();
//     }
class ReplyStep : public ReplyData {
public:
    explicit ReplyStep(const JsonBox::JsonValue& reply, OnRefusal onRefusal = OnRefusal::kTail)
        : ReplyData(reply, onRefusal)
    { }

    // The player-facing text for the failure's code, or the text of
    // `defaultKey` when the code has none.
    std::string errorText(const char* defaultKey = kDefaultErrorKey) const;

    // A one-button alert of errorText(defaultKey) with the accept button,
    // owned by `owner` (default: `parent`), added to `parent` at `zOrder`
    // under `tag`. Null when the alert cannot be made or there is no parent.
    NUIAlert* showError(engine::CCNode* parent, const char* defaultKey = kDefaultErrorKey, int zOrder = 1,
        int tag = 1, engine::CCObject* owner = nullptr) const;

    static constexpr const char* kDefaultErrorKey = "item_hint_008";
};

// The player's server data, read only (a missing member reads as null and is
// never inserted).
const JsonBox::JsonValue& playerData();

// A one-button alert of `text` with the accept button, owned by `owner`,
// added to `parent` at `zOrder` under `tag`. Null when "alert.ccbi" cannot be
// read or there is no parent.
NUIAlert* showAcceptAlert(
    engine::CCNode* parent, engine::CCObject* owner, const std::string& text, int zOrder, int tag);
