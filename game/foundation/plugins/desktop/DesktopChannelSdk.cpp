/*
 * Plays the channel client in memory. Requests are logged in one shared state, and a login or
 * logout also queues a closure that holds its answer. Queuing wakes the main loop, which later
 * runs deliverPending() to hand the closures to the delegate. Tests script login outcomes
 * beforehand and read the logged requests and payments afterwards.
 */
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "game/foundation/plugins/desktop/DesktopMainLoop.h"

namespace {

template <typename F> void queueChannelAnswer(F&& answer);

struct ChannelState {
    DesktopChannelSdkDelegate* delegate = nullptr;
    std::vector<std::string> requests;
    std::vector<DesktopChannelSdk::Payment> payments;
    // Outcomes still to be used, oldest first; a login takes one from the front.
    std::deque<std::pair<DesktopChannelSdk::LoginOutcome, std::string>> script;
    // The closures receive the delegate as a parameter, so an answer goes to the delegate set at
    // delivery time, not the one set when the request was made.
    std::deque<std::function<void(DesktopChannelSdkDelegate*)>> pending;
};

ChannelState& channelState()
{
    static ChannelState s;
    return s;
}

template <typename F> void queueChannelAnswer(F&& answer)
{
    channelState().pending.push_back(std::forward<F>(answer));
    DesktopMainLoop::wake(&DesktopChannelSdk::deliverPending);
}

}  // namespace

void DesktopChannelSdk::setDelegate(DesktopChannelSdkDelegate* delegate)
{
    channelState().delegate = delegate;
}

DesktopChannelSdkDelegate* DesktopChannelSdk::delegate()
{
    return channelState().delegate;
}

void DesktopChannelSdk::setLoginOption(int option)
{
    channelState().requests.push_back("setLoginOption " + std::to_string(option));
}

void DesktopChannelSdk::loginWithLastUser()
{
    channelState().requests.push_back("login");
    LoginOutcome outcome = LoginOutcome::Success;
    std::string token = "desktop-token";
    // A scripted entry serves one login. With a single Fail scripted, the first login gets no
    // answer and the second succeeds with the default token.
    if (!channelState().script.empty()) {
        outcome = channelState().script.front().first;
        token = channelState().script.front().second;
        channelState().script.pop_front();
    }
    switch (outcome) {
    case LoginOutcome::Success:
        queueChannelAnswer([token](DesktopChannelSdkDelegate* d) { d->loginSucceeded(token); });
        break;
    case LoginOutcome::SecondSuccess:
        queueChannelAnswer([token](DesktopChannelSdkDelegate* d) { d->loginSucceededAgain(token); });
        break;
    case LoginOutcome::Fail:
    case LoginOutcome::Cancel:
        // The client keeps failures and cancellations to its own screens.
        break;
    }
}

void DesktopChannelSdk::logout()
{
    channelState().requests.push_back("logout");
    queueChannelAnswer([](DesktopChannelSdkDelegate* d) { d->loggedOut(); });
}

void DesktopChannelSdk::showUserCenter()
{
    channelState().requests.push_back("userCenter");
}

void DesktopChannelSdk::showPayment(const Payment& payment)
{
    channelState().requests.push_back("pay");
    channelState().payments.push_back(payment);
}

void DesktopChannelSdk::scriptLogin(LoginOutcome outcome, const std::string& token)
{
    channelState().script.emplace_back(outcome, token);
}

// Runs until the queue is empty, so an answer queued by the delegate during delivery goes out in
// the same call and is counted too.
int DesktopChannelSdk::deliverPending()
{
    int delivered = 0;
    while (!channelState().pending.empty()) {
        // The answer is taken off the queue before it runs, because the delegate may make a new
        // request that changes the queue or may call this method again.
        auto answer = std::move(channelState().pending.front());
        channelState().pending.pop_front();
        // Without a delegate the answer is dropped and not counted.
        if (channelState().delegate) {
            answer(channelState().delegate);
            ++delivered;
        }
    }
    return delivered;
}

const std::vector<std::string>& DesktopChannelSdk::requests()
{
    return channelState().requests;
}

const std::vector<DesktopChannelSdk::Payment>& DesktopChannelSdk::payments()
{
    return channelState().payments;
}

void DesktopChannelSdk::reset()
{
    // The delegate belongs to whoever registered it, so it survives the reset while requests,
    // payments, script and undelivered answers go.
    DesktopChannelSdkDelegate* keep = channelState().delegate;
    channelState() = ChannelState();
    channelState().delegate = keep;
}
