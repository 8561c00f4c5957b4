#pragma once
// The envelope the game sends to the gateway, for the development server's
// tests and its load benchmark: the batch's head and requests as compact
// data text, signed with `signatureSalt` and encoded.
#include <string>

#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/json/JsonBox.h"

namespace vmtest {

inline std::string gatewayBody(
    const std::string& sid, const JsonBox::JsonArray& requests, const std::string& signatureSalt)
{
    using JsonBox::JsonArray;
    using JsonBox::JsonValue;
    JsonArray head;
    head.push_back("10001");
    head.push_back("5000001700000000");
    head.push_back("1700000000.500000");
    head.push_back("");
    JsonArray batch;
    batch.push_back(JsonValue(head));
    batch.push_back(JsonValue(requests));
    const std::string data = JsonValue(batch).toCompactString();
    JsonValue envelope;
    envelope["data"] = data;
    envelope["hotver"] = 3;
    envelope["sid"] = sid;
    envelope["sig"] = md5Hex(signatureSalt + data);
    envelope["subver"] = "1.0.0";
    envelope["ver"] = "1.0.0";
    return RequestCodec::encode(envelope.toCompactString());
}

}  // namespace vmtest
