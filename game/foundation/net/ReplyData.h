#pragma once

#include "game/foundation/json/JsonBox.h"

// What every gateway reply brings the player's data, written once: the
// outcome, "base_data" to merge, and the news (new messages, new broadcasts,
// the back-end broadcast). The panels' handlers reach it through ReplyStep,
// which adds the texts of a failure; the foundation's own handlers (the
// purchase chain, the reward poller) use it as it is.
class ReplyData {
public:
    // Whether a refused reply still carries its tail (the news taken). Most
    // do; a handler whose refusal must leave everything as it was says
    // kNoTail, and its takeNews() then takes nothing from a refusal.
    enum class OnRefusal { kTail, kNoTail };

    // `reply` is what the network module hands a handler: {"request": …,
    // "response": …}. It is read and never inserted into.
    explicit ReplyData(const JsonBox::JsonValue& reply, OnRefusal onRefusal = OnRefusal::kTail)
        : _reply(reply), _onRefusal(onRefusal)
    { }

    const JsonBox::JsonValue& request() const { return _reply["request"]; }
    const JsonBox::JsonValue& response() const { return _reply["response"]; }

    // The gateway's "result" is not 0.
    bool succeeded() const;

    // Merges "base_data" into the player's server data.
    void mergeBaseData() const;

    // New messages, new broadcasts and "backend_broadcast", taken over;
    // nothing for a refused reply whose handler said OnRefusal::kNoTail.
    void takeNews() const;
    // The same without "backend_broadcast", for the one reply whose handler
    // leaves the last back-end broadcast as it was (the reward window's).
    void takeMessagesAndBroadcasts() const;

protected:
    const JsonBox::JsonValue& _reply;
    OnRefusal _onRefusal;
};
