#pragma once

namespace engine {
namespace plugin {

// Hears the outcome of a channel login: code 0 is success.
class LoginResultListener {
public:
    virtual ~LoginResultListener() { }
    virtual void onLoginResult(int code, const char* account, const char* userId, const char* token) = 0;
};

// Hears that the channel's account logged out.
class LogoutListener {
public:
    virtual ~LogoutListener() { }
    virtual void onLogout() = 0;
};

// Hears the outcome of a payment.
class PayResultListener {
public:
    virtual ~PayResultListener() { }
    virtual void onPaymentResult(int code, const char* message) = 0;
};

class ShareResultListener {
public:
    virtual ~ShareResultListener() { }
};

class SplashListener {
public:
    virtual ~SplashListener() { }
};

}  // namespace plugin
}  // namespace engine
