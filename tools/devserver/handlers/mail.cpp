// The mail box and the messages: a mail the player sends is answered on
// the server's clock, a mail opened is marked read, and the messages up to
// a time are marked read.
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"

#include <cstddef>
#include <string>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// A mail sent is answered this many seconds later on the server's clock.
constexpr int kMailReplyDelay = 60;
const char kCannedReply[] = "感谢来信！城中书记官已记下您的留言，我们会尽快处理。";

// The mail box ("mail", oldest first) is what the box's list shows: every
// mail the player sent, answered or not. A mail waiting for its answer
// has an empty "reply", its "reply_time" is when it was sent and it counts
// as read (there is nothing in it to read yet); once answered, its
// "reply_time" is the answer's and it is unread until the player opens it.
// The box holds at most kMailsKept mails: a new one beyond them pushes the
// oldest out. A title and a body are at most as long as the client's
// fields let a player type (kMailTitleLength and kMailBodyLength of
// GameRules.h, in UTF-16 units), and hold no control character; the body,
// typed in a text view, keeps its line breaks.
constexpr std::size_t kMailsKept = 50;

JsonValue allMail(GatewayContext& context)
{
    // Mails whose answer is due show it from now on; the reply's "base_data"
    // carries the mails answered now, by their place in the box.
    Changes changes(context);
    const JsonArray& mails = changes.view()["mail"].arrayOrEmpty();
    for (std::size_t i = 0; i < mails.size(); ++i) {
        const JsonValue& mail = mails[i];
        const long long answered = timeOf(mail["reply_time"]) + kMailReplyDelay;
        if (!textOf(mail["reply"]).empty() || answered > context.now)
            continue;
        JsonValue& kept = changes.record()["mail"].arrayRef()[i];
        kept["reply"] =
            context.world["mail_reply"].holdsString() ? context.world["mail_reply"] : JsonValue(kCannedReply);
        kept["reply_time"] = answered;
        kept["is_read"] = 0;
        changes.showElement("mail", i);
    }
    JsonValue reply = changes.reply();
    reply["data"] = JsonValue(changes.view()["mail"].arrayOrEmpty());
    return reply;
}

JsonValue sendMail(GatewayContext& context)
{
    const std::string title = textOf(context.request[1]);
    const std::string body = textOf(context.request[2]);
    if (title.empty() || body.empty())
        return failure(kErrorBadRequest);
    const long long titleLength = shownTextLength(title, LineBreaks::Refused);
    const long long bodyLength = shownTextLength(body, LineBreaks::Kept);
    if (titleLength < 0 || bodyLength < 0)
        return failure(kErrorBadText);
    if (titleLength > static_cast<long long>(kMailTitleLength) ||
        bodyLength > static_cast<long long>(kMailBodyLength))
        return failure(kErrorMailTooLong);
    Changes changes(context);
    JsonValue mail;
    mail["mail_id"] = newKey(changes.view(), context.now);
    mail["title"] = title;
    mail["content"] = body;
    mail["reply"] = "";
    mail["reply_time"] = context.now;
    mail["is_read"] = 1;
    JsonValue& box = changes.record()["mail"];
    if (!box.holdsArray())
        box = JsonValue(JsonArray());
    JsonArray& mails = box.arrayRef();
    mails.push_back(mail);
    if (mails.size() > kMailsKept) {
        // The places of the others change: the box goes whole, at its bound.
        mails.erase(mails.begin(), mails.end() - static_cast<std::ptrdiff_t>(kMailsKept));
        changes.show({"mail"});
    } else {
        changes.showElement("mail", mails.size() - 1);
    }
    return changes.reply();
}

JsonValue mailStatus(GatewayContext& context)
{
    const std::string id = textOf(context.request[1]);
    Changes changes(context);
    const JsonArray& held = changes.view()["mail"].arrayOrEmpty();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (id.empty() || textOf(held[i]["mail_id"]) != id || intOf(held[i]["is_read"]) == 1)
            continue;
        changes.record()["mail"].arrayRef()[i]["is_read"] = 1;
        changes.showElement("mail", i);
    }
    return changes.reply();
}

JsonValue markAsRead(GatewayContext& context)
{
    const long long latest = timeOf(context.request[1]);
    Changes changes(context);
    JsonArray messages = changes.view()["messages"].arrayOrEmpty();
    for (JsonValue& message : messages)
        if (timeOf(message["create_time"]) <= latest)
            message["status"] = 1;
    changes.set({"messages"}, JsonValue(messages));
    return changes.reply();
}

}  // namespace

void registerMailHandlers(GatewayHandlerTable& table)
{
    table.add("mail.get_all_mail", allMail);
    table.add("mail.send_mail", sendMail);
    table.add("mail.set_mail_status", mailStatus);
    table.add("message.mark_as_read", markAsRead);
}

}  // namespace devserver
