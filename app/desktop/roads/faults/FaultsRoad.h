#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roads/Road.h"
#include "app/desktop/roads/faults/FailureView.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class ScreenDriver;
class LedgerWatch;

// The road against a failing server (`--road faults`): for each case of the
// table, the development server is told to fail one endpoint in one way
// (its fault injection), the game is taken back to the title, and the road
// plays on to the action the case names: the configuration, the install
// report, the visitor check, the login, the server list (the game-server
// login), the hot update, entering the city ("player.init"), a panel that
// asks the server (the mail, the messages, the friends, the tasks, the
// rankings, the bag, the market), the account server's forms, a channel
// login, a purchase in the store, a battle. It prints a line per case: what
// the player saw (the message, the way back) or the fault (no message, a
// stuck overlay, the failure shown as success, a message naming another
// server than the one that failed, a restart that says nothing, a loop, the
// time running out).
class FaultsRoad : public Road {
public:
    struct Case {
        // "login", "server list", "hot update", "enter city", "mail panel", "purchase", "battle",
        // "configuration", "install report", "visitor check", the city's panels ("messages
        // panel", "friends panel", "rankings panel", "tasks panel", "bag panel", "market panel"),
        // the account server's forms ("account binding", "e-mail check", "password reset") and
        // "channel login"
        const char* action;
        const char* endpoint;  // the development server's endpoint name
        // The development server's fault kind, or one the road makes itself
        // (isRoadKind): "refused" (the gateway's address points at a port
        // nothing listens on), "retry" (one error status, then the panel is
        // opened again and must work).
        const char* kind;
    };
    // Every action with every fault kind its endpoint can show.
    static std::vector<Case> cases();

    // `serverUrl`: the configuration address the game uses (VM_SERVER_URL);
    // its scheme, host and port reach the server's control endpoints.
    explicit FaultsRoad(const std::string& serverUrl);
    ~FaultsRoad();

    // Looks at the running scene after a frame; may tap, switch the scene or
    // tell the server.
    void afterFrame() override;
    bool done() const override { return m_next >= m_cases.size() && !m_road && !m_playAgain; }
    int faults() const { return m_faults; }
    int casesRun() const { return m_casesRun; }
    // The plays of a case again because its fault never fired.
    int playedAgain() const { return m_playedAgain; }
    // The clock leaps the main loop made (the roads' moments add them up).
    void leapt(double seconds, double drawing) override;
    double secondsLeapt() const override { return m_leapt; }
    // As a road among the others: each case has its own time (kCaseSeconds)
    // in place of a stand-still check; it has failed once a case found a
    // fault; its step is the case under way and the step its road to the
    // city stands at; it takes no pictures of its own.
    void checkStill(double) override { }
    bool failed() const override { return m_faults > 0; }
    const std::string& step() const override;
    const std::string& failure() const override;
    std::string takeShot() override { return ""; }
    void drewForReply(double drawing) override;
    double secondsSinceStart() const override;
    std::string moment() const override;

    // The HTTP client's transfer time-out on this road: a stalled reply
    // fails after it (the development server stalls longer).
    static constexpr int kTransferSeconds = 6;
    // Seconds a case may take (the real time) before it counts as stuck.
    static constexpr double kCaseSeconds = 75.0;
    // Seconds a screen is watched after a failure for the message it owes.
    static constexpr double kAnswerSeconds = 6.0;
    // Seconds the fresh title may take to have no request under way before
    // the server is reset for the next case: a few stalled replies' worth.
    static constexpr double kQuietSeconds = 5.0 * kTransferSeconds;
    // A case counts only when the fault it set is seen to have fired (the
    // server counts each fault's firings): whatever the player saw
    // otherwise answered something else (a post of the case before, a
    // restart before the fault was set). Such a case is played again, up
    // to kPlays in all, and is then a fault of the road: it never played.
    enum class Count { kOk, kFault, kPlayAgain, kNeverPlayed };
    static constexpr int kPlays = 2;
    // What a finished case counts as: `fault`, whether its end found one;
    // `fired`, how often its own fault fired (-1: the server could not
    // say); `playedBefore`, how often it was played before this time.
    static Count countCase(bool fault, int fired, int playedBefore);
    // The kinds the road makes itself rather than the server.
    static bool isRoadKind(const std::string& kind) { return kind == "refused" || kind == "retry"; }
    // The gateway requests a city panel's case sets its gateway faults for:
    // every request that panel sends, so the city's own requests meanwhile
    // (the push-reward poller's, an upgrade's end) neither fire the fault
    // nor use it up. Empty for an action that opens no such panel (its
    // fault meets every request). The panel's row of FaultPanels.h.
    static std::vector<std::string> panelRequests(const std::string& action);
    // The server an endpoint belongs to, as the game's texts name it
    // ("账号服务器", "游戏服务器", "更新服务器", "配置服务器").
    static const char* serverOf(const std::string& endpoint);
    // The name of another server than the endpoint's that `text` gives, ""
    // when it names none or the right one.
    static std::string otherServerNamed(const std::string& endpoint, const std::string& text);
    // Whether `text`, the words a city panel's case showed, says an action
    // may have gone through while the request the fault met (the first its
    // panel asks: its row's first) only reads: a read is no action.
    static bool readSaysGoneThrough(const std::string& action, const std::string& text);

private:
    void startCase();
    // The server reset for the case, the hot update's files dropped for its
    // case, a fault of the title's first requests set; false (the case
    // finished) when the server did not answer.
    bool prepareServer();
    // The case's own way back to the title: the server is reset once the
    // fresh title shows with no request under way, so that nothing the
    // case before sent meets what the reset made anew (its session's
    // post, answered "unknown session", would restart the game).
    void ownReloadFrame(engine::CCScene* running, bool onReload, bool onTitle, double now);
    void reloadToTitle();
    // The case's own steps once the road is past its restarts and time:
    // the message a failed request owes, the store's purchase, ...
    void playPhase(engine::CCScene* running, double now);
    // Its phases (m_phase): the failure's answer (1), the panel made to ask
    // (5), closed before a slow reply (9), the reply after a retry or a
    // close (7, 8), a message under an overlay (4), the purchase (3); the
    // road's own frames, and the fault set for a panel in the city.
    void answerPhase(engine::CCScene* running, double now);
    void askPhase(engine::CCScene* running, double now);
    void closeWhenAskedPhase(engine::CCScene* running, double now);
    void afterReplyPhase(engine::CCScene* running, double now);
    void overlayPhase(engine::CCScene* running, double now);
    void purchasePhase(engine::CCScene* running, double now);
    // Phase 10: after a purchase's failure was told, the HUD and the bag
    // held against the server's record (the ledger) once the HUD has
    // counted up.
    void purchaseLedgerPhase(engine::CCScene* running, double now);
    // Whether the purchase case's kind leaves the server's record settled
    // when the message shows (not a reply held past the client's time-out,
    // which the server answers later, nor a restart).
    bool comparesPurchaseLedger() const;
    void playRoadPhase(engine::CCScene* running, double now);
    void armCityFault(engine::CCScene* running, double now);
    // The end of a case: counted (countCase) against its fault's firings.
    void finishCase(const std::string& outcome, bool fault);
    // The end of a case this player cannot play (no market yet, no
    // channel login): said so, no fault, no count of firings.
    void skipCase(const std::string& why);
    void finishWithLine(const std::string& line, bool fault);
    void armTitleFault();
    // The city's panels: opened under the fault, made to ask the server.
    void openCasePanel(engine::CCScene* running, double now);
    // The end of a case whose failure the player is owed words for: the
    // message's text checked for the server it names.
    void finishWithMessage(const std::string& outcome, const std::string& text);
    void restoreGatewayAddress();
    // POST /_control/<what> with `fields` (none: an empty object).
    bool control(const std::string& what, const JsonBox::JsonValue& fields = JsonBox::JsonValue(),
        std::string* reply = nullptr);
    // How often the case's own fault fired: the server's count of the
    // fault it set, or for a refused connection whether the panel asked
    // while the address pointed nowhere.
    int caseFaultFired() const;
    // The fields of a fault set on `endpoint` until it is cleared.
    static JsonBox::JsonValue faultFields(const std::string& endpoint, const std::string& kind);
    bool isTitleAction() const;
    // The title's first requests go out as it enters: their fault is set
    // before the case's way back to the title, not once the title shows.
    static bool armedBeforeTitle(const std::string& endpoint);
    // Seconds on the real clock since the first call.
    static double realSeconds();

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::string m_stepLine;  // what step() last said
    mutable std::string m_failureLine;  // what failure() last said
    std::vector<Case> m_cases;
    std::size_t m_next = 0;
    int m_plays = 0;  // how often the case under way was played before
    bool m_playAgain = false;  // the case just finished is played once more
    int m_playedAgain = 0;
    bool m_leftSplash = false;  // a case has started: the next starts from a fresh title
    bool m_resetDue = false;  // the server waits for its reset until the game is quiet
    bool m_refusedAsked = false;  // the panel asked while the gateway's address pointed nowhere
    ServerControl m_server;  // the development server's control endpoints
    std::unique_ptr<ScreenDriver> m_road;  // the city road, or the level road for a battle
    Case m_case {};
    int m_phase = 0;
    double m_caseStart = 0;  // real seconds
    double m_phaseSince = 0;  // real seconds
    int m_restarts = 0;
    bool m_onReload = false;
    bool m_ownReload = false;  // the case's own way back to the title
    bool m_ownReloadSeen = false;
    int m_faults = 0;
    int m_casesRun = 0;
    double m_leapt = 0;
    engine::CCNode* m_panel = nullptr;  // retained while the case watches it
    double m_swipedAt = -1;  // the main form's pages, swiped to the store's button
    std::string m_savedGatewayUrl;  // the game server's address while "refused" points elsewhere
    bool m_gatewayMoved = false;
    bool m_retried = false;
    std::unique_ptr<LedgerWatch> m_ledger;  // the purchase's comparison with the server's record
    std::string m_message;  // the text of the message the road stopped at
};
