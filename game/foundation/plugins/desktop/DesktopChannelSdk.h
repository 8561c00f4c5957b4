#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

// What the channel's account and payment client calls back.
class DesktopChannelSdkDelegate {
public:
    virtual ~DesktopChannelSdkDelegate() { }
    virtual void loginSucceeded(const std::string& token) = 0;
    virtual void loginSucceededAgain(const std::string& token) = 0;
    virtual void loggedOut() = 0;
    virtual void gameAccountLogin(const std::string& name, const std::string& password) = 0;
    virtual void gameAccountLoginDone() = 0;
};

// The desktop stand-in for the distribution channel's account and payment
// client. It records every request; a login completes, fails or is
// cancelled as a test scripts it. Answers are queued and delivered by
// deliverPending() on the thread that calls it (the main thread), never from
// inside the request.
class DesktopChannelSdk {
public:
    enum class LoginOutcome { Success, SecondSuccess, Fail, Cancel };

    struct Payment {
        std::string orderId, fee, gameId, gameServer, subject, signKey, userId;
    };

    static void setDelegate(DesktopChannelSdkDelegate* delegate);
    static DesktopChannelSdkDelegate* delegate();
    static void setLoginOption(int option);
    static void loginWithLastUser();
    static void logout();
    static void showUserCenter();
    static void showPayment(const Payment& payment);

    // The outcome of the next logins, in order; without a script a login
    // succeeds with the token "desktop-token".
    static void scriptLogin(LoginOutcome outcome, const std::string& token = "");
    // Delivers the queued answers; returns how many.
    static int deliverPending();

    // What was asked: "setLoginOption 1", "login", "logout", "userCenter", "pay".
    static const std::vector<std::string>& requests();
    static const std::vector<Payment>& payments();
    static void reset();
};
