#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "game/foundation/plugins/desktop/DesktopMainLoop.h"

namespace {

template <typename F> void wakeAndQueue(F&& answer);

struct State {
    DesktopChannelSdkDelegate* delegate = nullptr;
    std::vector<std::string> requests;
    std::vector<DesktopChannelSdk::Payment> payments;
    std::deque<std::pair<DesktopChannelSdk::LoginOutcome, std::string>> script;
    std::deque<std::function<void(DesktopChannelSdkDelegate*)>> pending;
};

State& state()
{
    static State s;
    return s;
}

template <typename F> void wakeAndQueue(F&& answer)
{
    state().pending.push_back(std::forward<F>(answer));
    DesktopMainLoop::wake(&DesktopChannelSdk::deliverPending);
}

}  // namespace

void DesktopChannelSdk::setDelegate(DesktopChannelSdkDelegate* delegate)
{
    state().delegate = delegate;
}

DesktopChannelSdkDelegate* DesktopChannelSdk::delegate()
{
    return state().delegate;
}

void DesktopChannelSdk::setLoginOption(int option)
{
    state().requests.push_back("setLoginOption " + std::to_string(option));
}

void DesktopChannelSdk::loginWithLastUser()
{
    state().requests.push_back("login");
    LoginOutcome outcome = LoginOutcome::Success;
    std::string token = "desktop-token";
    if (!state().script.empty()) {
        outcome = state().script.front().first;
        token = state().script.front().second;
        state().script.pop_front();
    }
    switch (outcome) {
    case LoginOutcome::Success:
        wakeAndQueue([token](DesktopChannelSdkDelegate* d) { d->loginSucceeded(token); });
        break;
    case LoginOutcome::SecondSuccess:
        wakeAndQueue([token](DesktopChannelSdkDelegate* d) { d->loginSucceededAgain(token); });
        break;
    case LoginOutcome::Fail:
    case LoginOutcome::Cancel:
        // The client keeps failures and cancellations to its own screens.
        break;
    }
}

void DesktopChannelSdk::logout()
{
    state().requests.push_back("logout");
    wakeAndQueue([](DesktopChannelSdkDelegate* d) { d->loggedOut(); });
}

void DesktopChannelSdk::showUserCenter()
{
    state().requests.push_back("userCenter");
}

void DesktopChannelSdk::showPayment(const Payment& payment)
{
    state().requests.push_back("pay");
    state().payments.push_back(payment);
}

void DesktopChannelSdk::scriptLogin(LoginOutcome outcome, const std::string& token)
{
    state().script.emplace_back(outcome, token);
}

int DesktopChannelSdk::deliverPending()
{
    int delivered = 0;
    while (!state().pending.empty()) {
        auto answer = std::move(state().pending.front());
        state().pending.pop_front();
        if (state().delegate) {
            answer(state().delegate);
            ++delivered;
        }
    }
    return delivered;
}

const std::vector<std::string>& DesktopChannelSdk::requests()
{
    return state().requests;
}

const std::vector<DesktopChannelSdk::Payment>& DesktopChannelSdk::payments()
{
    return state().payments;
}

void DesktopChannelSdk::reset()
{
    DesktopChannelSdkDelegate* keep = state().delegate;
    state() = State();
    state().delegate = keep;
}
