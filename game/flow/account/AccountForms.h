#pragma once
// The account server's forms: every sender of an account request builds its
// body here and posts it through postAccountForm, so the field order and the
// encoding of each field live in one place.
//
// Two encodings: encoded values keep ASCII letters and digits and write every
// other byte as "%XX"; raw values keep what was typed, except the four bytes
// that would change how a form decoder splits or reads the body ("&", "=",
// "+", "%"), which are written "%26", "%3D", "%2B", "%25".

#include <string>

#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCObject;
namespace extension {
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

namespace account {

// The endpoint paths, appended to the configuration's "url".
extern const char* const kLoginPath;  // "/login.php"
extern const char* const kVisitorLoginPath;  // "/visitor_login.php"
extern const char* const kFacebookLoginPath;  // "/login_facebook.php"
extern const char* const kQihooLoginPath;  // "/login_360.php"
extern const char* const kWdjLoginPath;  // "/login_wdj.php"
extern const char* const kDianjinLoginPath;  // "/login_dianjin.php"
extern const char* const kCanVisitorPath;  // "/can_visitor.php"
extern const char* const kRegisterPath;  // "/register.php"
extern const char* const kForgotPasswordPath;  // "/forgot_password.php"
extern const char* const kCountInstallPath;  // "/count_install.php"
extern const char* const kVerifyEmailPath;  // "/verify_email.php"

std::string encoded(const std::string& value);
std::string raw(const std::string& value);

// The bodies, field by field in the server's order.
std::string loginForm(const std::string& email, const std::string& password);
std::string visitorLoginForm();
std::string facebookLoginForm(const std::string& token);
std::string qihooLoginForm(const std::string& token);
std::string channelLoginForm(const std::string& token, bool appleDevice);
std::string wdjLoginForm(const std::string& uid, const std::string& token);
std::string dianjinLoginForm(const std::string& uid, const std::string& token);
std::string canVisitorForm();
// The register panel's form: "&bind=1" after the third-platform id.
std::string registerForm(const std::string& email, const std::string& password, bool bind);
// The options panel's binding of the visitor account: "&bind=1" after the password.
std::string bindAccountForm(const std::string& email, const std::string& password);
std::string forgotPasswordForm(const std::string& email);
std::string countInstallForm();
std::string verifyEmailForm(const std::string& uid, int serverId, const std::string& email);

// The configuration's account server address followed by `path`.
std::string accountUrl(const std::string& path);
// Posts `body` to `url`; the request keeps `target` alive until `handler`
// has the reply. Without a target nobody hears the reply.
void postForm(const std::string& url, const std::string& body, const char* tag, engine::CCObject* target,
    engine::CCHttpResponseHandler handler);
// postForm to accountUrl(path).
void postAccountForm(const char* path, const std::string& body, const char* tag, engine::CCObject* target,
    engine::CCHttpResponseHandler handler);

// A reply's body as JSON: null when there is no usable reply (`transferred`
// false) or the body is no JSON (`transferred` true).
JsonBox::JsonValue readReply(engine::extension::CCHttpResponse* response, bool* transferred);

// The string-table keys of the refusals.
const char* forgotPasswordKey(int result, int data);  // null: nothing to show
const char* registerRefusalKey(int data);
// The text of an account endpoint's refusal whose "data" is `code`: the
// string table's "sys_error<code>" row when it has one (a refusal of the
// server's own table: too many failed logins, too many accounts made from
// one address), else the text of `key`, the endpoint's own word for it.
std::string refusalText(int code, const char* key);

}  // namespace account
