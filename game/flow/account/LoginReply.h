#pragma once
// The handling every account login reply shares: the login panel's reply to
// "/login.php", the login-style panel's to the visitor and social logins and
// the title layer's to the channel logins. They differ only in the few points
// a LoginReplyVariant names; the rest is one procedure.

#include <string>

namespace engine {
class CCNode;
namespace extension {
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

enum class LoginReplyVariant {
    LoginPanel,  // e-mail and password; stores the account, reports the login
    LoginStyle,  // visitor, Facebook, 360; any difference of versions prompts
    Title,  // channel logins; the title buttons are already back
};

// What the login panel stores after a successful login.
struct LoginPanelAccount {
    std::string email;
    std::string password;
    bool rememberPassword = true;
};

enum class LoginReplyOutcome {
    Refused,  // the message is shown; the panels went back to the title buttons
    ForcedUpgrade,  // the upgrade message is shown; no server list
    ServerList,  // the server list is open (with the optional prompt when due)
};

// Where the handling puts what it shows.
struct LoginReplyPlaces {
    static constexpr int kAlertZOrder = 127;
    static constexpr int kAlertTag = 127;
    static constexpr int kServerListZOrder = 2;
    static constexpr int kServerListTag = 2;
    static constexpr int kTitleServerListZOrder = 1;
    static constexpr int kTitleServerListTag = 1;
    static constexpr int kTitlePromptZOrder = 2;
    static constexpr int kTitlePromptTag = 2;
};

// Handles `response` for `layer`, the handler: the sending panel, which is
// a child of the container holding the title layer under tag 0, or the title
// layer itself. The two panels close themselves here in every outcome
// (after a failure or a forced upgrade with the title's "HideMenuLogin").
// `visitorLogin` tells the login-style panel's visitor login from its social
// ones; `account` is the login panel's (ignored by the others).
LoginReplyOutcome handleLoginReply(engine::extension::CCHttpResponse* response, LoginReplyVariant variant,
    engine::CCNode* layer, bool visitorLogin = false, const LoginPanelAccount* account = nullptr);

// "menu_server_list.ccbi" for `owner`, centred, added to `container`; null
// when it cannot be read.
engine::CCNode* openServerList(engine::CCNode* owner, engine::CCNode* container, int zOrder, int tag);
