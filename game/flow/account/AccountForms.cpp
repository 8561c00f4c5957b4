/*
 * Builds the request bodies for the account server, posts them and turns the replies into JSON or
 * string-table keys. A sender makes a body with one of the form functions and passes it to
 * postAccountForm, which puts the configured address before the path and queues the request. The
 * handler then gives the response to readReply and picks the player's message with the key
 * functions and refusalText. The device fields are asked for anew for each body, and nothing is
 * cached here.
 */
#include "game/flow/account/AccountForms.h"

#include <cstdio>
#include <vector>

#include "engine/network/CCHttpClient.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/net/NetModule.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace account {

const char* const kLoginPath = "/login.php";
const char* const kVisitorLoginPath = "/visitor_login.php";
const char* const kFacebookLoginPath = "/login_facebook.php";
const char* const kQihooLoginPath = "/login_360.php";
const char* const kWdjLoginPath = "/login_wdj.php";
const char* const kDianjinLoginPath = "/login_dianjin.php";
const char* const kCanVisitorPath = "/can_visitor.php";
const char* const kRegisterPath = "/register.php";
const char* const kForgotPasswordPath = "/forgot_password.php";
const char* const kCountInstallPath = "/count_install.php";
const char* const kVerifyEmailPath = "/verify_email.php";

namespace {

// The fixed words agreed with the account server.
const char kFacebookPlatformWord[] = "facebook";
const char kQihooAccessWord[] = "access";
const char kAppleSystemWord[] = "ios";

std::string deviceId()
{
    return encoded(DeviceHelper::sharedDeviceHelper()->getDeviceId());
}
std::string machine()
{
    return encoded(DeviceHelper::sharedDeviceHelper()->getMachineName());
}
std::string idfa()
{
    return encoded(DeviceHelper::sharedDeviceHelper()->getSimulatedIdfa());
}
std::string thirdPlatform()
{
    return raw(getFromThirdPlatformId());
}

}  // namespace

std::string encoded(const std::string& value)
{
    return NetModule::urlEncode(value);
}

// Escapes in a single pass over the input, so the "%" of an escape just written is not escaped
// again. For example "a+b&c" becomes "a%2Bb%26c", and a typed "%26" becomes "%2526", which decodes
// back to "%26". Other bytes, those of UTF-8 text included, pass unchanged.
std::string raw(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&':
            out += "%26";
            break;
        case '=':
            out += "%3D";
            break;
        case '+':
            out += "%2B";
            break;
        case '%':
            out += "%25";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// E-mail and password are fully encoded here, while registerForm and bindAccountForm send them
// raw; a form decoder gets the same text from both.
std::string loginForm(const std::string& email, const std::string& password)
{
    return "email=" + encoded(email) + "&password=" + encoded(password) + "&mac=" + deviceId() +
        "&platform=appstore" + "&machine=" + machine() + "&idfa=" + idfa() +
        "&from_third_platform=" + thirdPlatform();
}

std::string visitorLoginForm()
{
    return "mac=" + deviceId() + "&platform=appstore" + "&machine=" + machine() + "&idfa=" + idfa() +
        "&from_third_platform=" + thirdPlatform();
}

std::string facebookLoginForm(const std::string& token)
{
    return "mac=" + deviceId() + "&platform=" + kFacebookPlatformWord + "&token=" + encoded(token) +
        "&machine=" + machine() + "&idfa=" + idfa() + "&from_third_platform=" + thirdPlatform();
}

std::string qihooLoginForm(const std::string& token)
{
    return "mac=" + deviceId() + "&access=" + kQihooAccessWord + "&platform=qihoo" +
        "&token=" + encoded(token) + "&machine=" + machine() + "&idfa=" + idfa() +
        "&from_third_platform=" + thirdPlatform();
}

// The token goes out raw under the name "tokenKey", not "token" as in the other logins. The system
// field is added at the end for an Apple device and left out altogether otherwise.
std::string channelLoginForm(const std::string& token, bool appleDevice)
{
    std::string body = "tokenKey=" + raw(token) + "&mac=" + deviceId() + "&idfa=" + idfa() +
        "&from_third_platform=" + thirdPlatform() + "&machine=" + machine();
    if (appleDevice)
        body += std::string("&machine_sys=") + kAppleSystemWord;
    return body;
}

std::string wdjLoginForm(const std::string& uid, const std::string& token)
{
    return "mac=" + deviceId() + "&platform=wdj" + "&uid=" + encoded(uid) + "&token=" + encoded(token) +
        "&machine=" + machine();
}

std::string dianjinLoginForm(const std::string& uid, const std::string& token)
{
    return "mac=" + deviceId() + "&platform=dianjin_ios" + "&channelid=46" + "&uid=" + encoded(uid) +
        "&session=" + encoded(token) + "&machine=" + machine();
}

std::string canVisitorForm()
{
    return "&mac=" + deviceId();
}

// With `bind` the flag stands between the third-platform id and "mac"; without it the field is
// missing rather than "bind=0".
std::string registerForm(const std::string& email, const std::string& password, bool bind)
{
    return "email=" + raw(email) + "&password=" + raw(password) + "&from_third_platform=" + thirdPlatform() +
        (bind ? "&bind=1" : "") + "&mac=" + deviceId() + "&idfa=" + idfa() + "&machine=" + machine();
}

std::string bindAccountForm(const std::string& email, const std::string& password)
{
    return "email=" + raw(email) + "&password=" + raw(password) + "&bind=1" + "&mac=" + deviceId() +
        "&idfa=" + idfa() + "&machine=" + machine() + "&from_third_platform=" + thirdPlatform();
}

std::string forgotPasswordForm(const std::string& email)
{
    return "email=" + raw(email) + "&mac=" + deviceId() + "&platform=appstore" + "&machine=" + machine();
}

std::string countInstallForm()
{
    return "mac=" + deviceId() + "&idfa=" + idfa() + "&machine=" + machine() +
        "&from_third_platform=" + thirdPlatform();
}

std::string verifyEmailForm(const std::string& uid, int serverId, const std::string& email)
{
    // The server id is a plain decimal number, so it needs no escaping.
    return "uid=" + raw(uid) + "&server_id=" + std::to_string(serverId) + "&email=" + raw(email);
}

std::string accountUrl(const std::string& path)
{
    // No separator is added, since the endpoint paths begin with "/" themselves. Without a "url"
    // string in the configuration only the path is left.
    return DatModule::sharedDatModule()->_routerConfig["url"].stringOrEmpty() + path;
}

void postForm(const std::string& url, const std::string& body, const char* tag, CCObject* target,
    CCHttpResponseHandler handler)
{
    CCHttpRequest* request = new CCHttpRequest();
    request->setRequestUrl(url.c_str());
    request->setMethod(CCHttpMethodPost);
    // The length is passed along, so the body does not depend on a terminating zero.
    request->setBody(body.data(), static_cast<unsigned int>(body.size()));
    if (tag)
        request->setTag(tag);
    // Without a target no handler is set, and the request is sent without anyone waiting for its
    // reply.
    if (target)
        request->setCompletionHandler(target, handler);
    CCHttpClient::sharedHttpClient()->enqueueRequest(request);
    // Gives up the reference that `new` made; from here on the request lives by the client's
    // queue, so it must not be used after this.
    request->release();
}

void postAccountForm(const char* path, const std::string& body, const char* tag, CCObject* target,
    CCHttpResponseHandler handler)
{
    postForm(accountUrl(path), body, tag, target, handler);
}

// `transferred` is written without a test and so must not be null. It tells two null results
// apart: false means the response is missing or failed, true means the exchange worked but the
// body is absent or cannot be parsed.
JsonValue readReply(CCHttpResponse* response, bool* transferred)
{
    *transferred = response && response->succeeded();
    if (!*transferred)
        return JsonValue();
    const std::vector<char>* body = response->getBody();
    if (!body)
        return JsonValue();
    return JsonValue::parseString(std::string(body->begin(), body->end()));
}

// With result 1 only data 10004 has a message, and any other data gives null, which the caller
// must expect. Other results always give a key: data 10001 gives "item_hint_109", and an unlisted
// value, 10004 included, gives "item_hint_107".
const char* forgotPasswordKey(int result, int data)
{
    if (result == 1)
        return data == 10004 ? "item_hint_111" : nullptr;
    switch (data) {
    case 10000:
        return "item_hint_110";
    case 10001:
        return "item_hint_109";
    case 10002:
        return "item_hint_108";
    default:
        return "item_hint_107";
    }
}

const char* registerRefusalKey(int data)
{
    static const char* const keys[] = {
        "item_hint_085", "item_hint_086", "item_hint_087", "item_hint_088", "item_hint_089"};
    // The range test must match the length of the table: data 4 is its last entry, while -1 and 5
    // both give "item_hint_090".
    return data >= 0 && data <= 4 ? keys[data] : "item_hint_090";
}

std::string refusalText(int code, const char* key)
{
    // Only a positive code is looked up, so 10001 asks for "sys_error10001" while 0 goes straight
    // to `key`. An empty text counts as no row and also falls back to `key`.
    const std::string own = code > 0 ? getLocalizedString("sys_error" + std::to_string(code)) : std::string();
    return own.empty() ? getLocalizedString(key) : own;
}

}  // namespace account
