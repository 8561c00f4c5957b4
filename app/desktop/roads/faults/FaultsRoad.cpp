/*
 * Plays the fault cases one at a time, a step per call of afterFrame(). For each case an inner
 * road, m_road, walks the game to the right place, a fault is set on the development server or the
 * game server's address is moved to a closed port, and what the screen then shows decides the
 * outcome. m_phase says which step handles the frame: while it is 0 or 2 the inner road plays, and
 * the other values used here lead to handlers that wait, ask or judge. A case ends through
 * finishCase(), whose second argument marks a fault, or through skipCase().
 */
#include "app/desktop/roads/faults/FaultsRoad.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/faults/FaultPanels.h"
#include "app/desktop/roads/shared/ScreenDriver.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;

namespace {

// A port on 127.0.0.1 that nothing listens on: one the system hands out,
// let go at once. 0 when none could be had.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose a free port at bind, so getsockname must be asked afterwards
    // which one it was.
    address.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

double FaultsRoad::realSeconds()
{
    using Clock = std::chrono::steady_clock;
    // Set at the first call, so times count from there. They mean something only as differences,
    // such as now - m_phaseSince, and the steady clock keeps those right if the system time is
    // changed.
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool FaultsRoad::armedBeforeTitle(const std::string& endpoint)
{
    return endpoint == "config" || endpoint == "count_install" || endpoint == "can_visitor";
}

JsonBox::JsonValue FaultsRoad::faultFields(const std::string& endpoint, const std::string& kind)
{
    JsonBox::JsonValue fields;
    fields["endpoint"] = endpoint;
    fields["kind"] = kind;
    return fields;
}

FaultsRoad::FaultsRoad(const std::string& serverUrl)
    : m_cases(cases()), m_server(ServerControl::ofServer(serverUrl))
{ }

FaultsRoad::~FaultsRoad()
{
    // Balances the retain() in openCasePanel() when the road is destroyed while a case still holds
    // its panel.
    if (m_panel)
        m_panel->release();
}

bool FaultsRoad::control(const std::string& what, const JsonBox::JsonValue& fields, std::string* reply)
{
    return m_server.post(what, fields, reply);
}

// For these actions the way into the city is itself the test: the fault is set at the title, and a
// road that reaches its end closes the case. "password reset" and "channel login" are absent
// although they play on the title, because their rows in faultPanels() steer them.
bool FaultsRoad::isTitleAction() const
{
    const std::string action = m_case.action;
    return action == "login" || action == "server list" || action == "hot update" || action == "enter city" ||
        action == "configuration" || action == "install report" || action == "visitor check";
}

const std::string& FaultsRoad::step() const
{
    // Kept in a member because a reference is returned; the next call overwrites the text.
    m_stepLine = m_road
        ? std::string(m_case.action) + " " + m_case.endpoint + "=" + m_case.kind + ", " + m_road->step()
        : "between cases";
    return m_stepLine;
}

const std::string& FaultsRoad::failure() const
{
    m_failureLine = m_faults > 0 ? std::to_string(m_faults) + " of the cases found a fault" : "";
    return m_failureLine;
}

void FaultsRoad::drewForReply(double drawing)
{
    if (m_road)
        m_road->drewForReply(drawing);
}

double FaultsRoad::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::string FaultsRoad::moment() const
{
    return m_road ? m_road->moment() : "";
}

void FaultsRoad::leapt(double seconds, double drawing)
{
    m_leapt += seconds;
    if (m_road)
        m_road->leapt(seconds, drawing);
}

void FaultsRoad::armTitleFault()
{
    // Set once the fresh title shows, so nothing the last screen still
    // sends meets it.
    if (isTitleAction() && !control("fault", faultFields(m_case.endpoint, m_case.kind)))
        finishCase("the development server refused the fault", true);
}

void FaultsRoad::finishWithMessage(const std::string& outcome, const std::string& text)
{
    // A message alone is not enough to pass. One that blames another server, or says a mere read
    // may have gone through, is a fault; the wrong server is checked first and so is the one
    // reported.
    const std::string other = otherServerNamed(m_case.endpoint, text);
    if (!other.empty())
        finishCase(outcome + ": it names the " + other + ", not the " + serverOf(m_case.endpoint), true);
    else if (readSaysGoneThrough(m_case.action, text))
        finishCase(outcome + ": a failed read says the action may have gone through", true);
    else
        finishCase(outcome, false);
}

void FaultsRoad::restoreGatewayAddress()
{
    // Without this guard, a call in a case that never moved the address would overwrite it with an
    // old or empty saved one.
    if (!m_gatewayMoved)
        return;
    m_gatewayMoved = false;
    DatModule::sharedDatModule()->_currentServer["game_base_url"] = m_savedGatewayUrl;
}

void FaultsRoad::afterFrame()
{
    // No road means no case is running. The next one is started, or the last played again, and its
    // first step waits for the next frame.
    if (!m_road) {
        if (m_next < m_cases.size() || m_playAgain)
            startCase();
        return;
    }
    CCScene* running = roadkit::runningScene();
    const double now = realSeconds();
    const bool onTitle = running && isSceneOfKind(running, SceneKind::Title);
    // A restart the case did not ask for: the game went back to the title
    // by itself. The road is not played on from there (it would log in
    // again and go round); the title is watched for the message it owes.
    const bool onReload = running && isSceneOfKind(running, SceneKind::Reload);
    // Compared with the last frame's state, so a reload scene that stays up for many frames counts
    // as one restart.
    if (onReload && !m_onReload && !m_ownReload) {
        ++m_restarts;
        m_phaseSince = now;
    }
    m_onReload = onReload;
    if (m_ownReload) {
        ownReloadFrame(running, onReload, onTitle, now);
        return;
    }
    // Tested before the restart branch, so a case whose game restarted but never reached the title
    // still ends.
    if (now - m_caseStart > kCaseSeconds) {
        const FailureView view = lookAtFailure(running);
        const std::string fault = faultInView(view);
        finishCase("stuck at the " + m_road->step() + " step after " + std::to_string(int(kCaseSeconds)) +
                " s: " + (fault.empty() ? "message \"" + view.text + "\"" : fault),
            true);
        return;
    }
    if (m_restarts > 0) {
        if (!onTitle)
            return;
        const FailureView view = lookAtFailure(running);
        // An empty message does not end the wait. The time allowed runs from the moment the reload
        // scene appeared, not from the title's return.
        if (view.message && !view.text.empty())
            finishWithMessage("back to the title, message \"" + view.text + "\"", view.text);
        else if (now - m_phaseSince > kAnswerSeconds + 4)
            finishCase("back to the title with no message (a restart)", true);
        return;
    }
    playPhase(running, now);
}

void FaultsRoad::playPhase(CCScene* running, double now)
{
    // Phases handled here return before the inner road gets its frame, so the road stands still
    // while a case waits for an answer or judges the screen.
    if (m_phase == 1) {
        answerPhase(running, now);
        return;
    }
    if (m_phase == 5) {
        askPhase(running, now);
        return;
    }
    if (m_phase == 9) {
        closeWhenAskedPhase(running, now);
        return;
    }
    if (m_phase == 7 || m_phase == 8) {
        afterReplyPhase(running, now);
        return;
    }
    if (m_phase == 4) {
        overlayPhase(running, now);
        return;
    }
    if (m_phase == 3) {
        purchasePhase(running, now);
        return;
    }
    if (m_phase == 10) {
        purchaseLedgerPhase(running, now);
        return;
    }
    if (const FaultPanel* panel = faultPanelOf(m_case.action)) {
        if (!panel->className) {
            // A form of the title: played once the title is at rest, its
            // configuration in and its start shown.
            TitleLayer* title = roadkit::findFirst<TitleLayer>(running);
            // The form must wait for all of this: asking under a loading overlay or before the
            // configuration is in would test the title's start-up instead of the form.
            const bool ready = title && title->getButtonStart() && roadkit::shown(title->getButtonStart()) &&
                !DatModule::sharedDatModule()->_routerConfig.holdsNull() && !lookAtFailure(running).overlay;
            if (!ready)
                return;
            // Checked before the fault is set, so a skipped case leaves none behind on the server.
            if (panel->needs == FaultPanel::Needs::kChannelLogin && getLoginPhp().empty()) {
                skipCase("the route configuration names no channel login (Login_PHP)");
                return;
            }
            if (!control("fault", faultFields(m_case.endpoint, m_case.kind))) {
                finishCase("the development server refused the fault", true);
                return;
            }
            openCasePanel(running, now);
            return;
        }
    }
    playRoadPhase(running, now);
}

// The road's own frame, until it is done or failed; then what the case
// does past it.
void FaultsRoad::playRoadPhase(CCScene* running, double now)
{
    m_road->afterFrame();
    // The battle's fault is set once its start panel shows: the road then
    // taps the attack.
    if (std::string(m_case.action) == "battle" && m_phase == 0 && m_road->step() == "start panel") {
        // Moving to phase 2 keeps the fault from being set again on later frames, and marks that a
        // battle played to its end from here has hidden the failure.
        control("fault", faultFields("gateway", m_case.kind));
        m_phase = 2;
    }
    if (m_road->failed()) {
        const std::string why = m_road->failure();
        const std::string marker = " step: ";
        const std::size_t at = why.find(marker);
        // Splits the road's failure line into its step and the message shown: "a message at the
        // login step: No connection" leaves "No connection" in m_message. Any other failure line
        // is reported whole, as a fault.
        if (why.rfind("a message at the ", 0) == 0 && at != std::string::npos) {
            m_message = why.substr(at + marker.size());
            if (m_message.empty()) {
                finishCase("a message box without a text", true);
            } else {
                // An overlay of a request sent twice may still be up: it
                // counts as stuck only when it stays.
                m_phase = 4;
                m_phaseSince = now;
            }
        } else {
            finishCase(why, true);
        }
        return;
    }
    if (!m_road->done())
        return;
    if (isTitleAction()) {
        if (std::string(m_case.endpoint) == "count_install") {
            // Nobody waits for the install report: its failure is seen by
            // no one, and the road goes on.
            const bool fired = caseFaultFired() > 0;
            // The one title action where reaching the city is right. Here the fault is a report
            // that never failed, since the case then proved nothing.
            finishCase(fired ? "the report failed unseen, as nothing waits for it: the city opened"
                             : "the fault never fired",
                !fired);
            return;
        }
        // A fault either way: the city should not open after a failed request, and a fault that
        // never fired tested nothing.
        finishCase(
            caseFaultFired() > 0 ? "the failure shown as success: the city opened" : "the fault never fired",
            true);
        return;
    }
    if (m_phase == 2) {
        finishCase("the failure shown as success: the battle's result showed", true);
        return;
    }
    // The purchase goes on in its own phases from here, and never reaches armCityFault().
    if (std::string(m_case.action) == "purchase") {
        m_phase = 3;
        m_phaseSince = now;
        m_swipedAt = -1;
        return;
    }
    armCityFault(running, now);
}

// In the city: the fault set for the panel's requests (or the game
// server's address moved), then the panel opened.
void FaultsRoad::armCityFault(CCScene* running, double now)
{
    // In the city: a panel asks the server under the fault.
    const std::string kind = m_case.kind;
    if (kind == "refused") {
        // The game server's address moved to a port nothing listens on.
        const int port = closedPort();
        if (port <= 0) {
            finishCase("no closed port could be had", true);
            return;
        }
        JsonBox::JsonValue& server = DatModule::sharedDatModule()->_currentServer;
        // The address is saved before it is overwritten, so restoreGatewayAddress() can put it
        // back for the cases that follow.
        m_savedGatewayUrl = server["game_base_url"].stringOrEmpty();
        m_gatewayMoved = true;
        server["game_base_url"] = "http://127.0.0.1:" + std::to_string(port) + "/game/1/";
    } else {
        // "retry" is no kind the server is sent: it becomes an http503 on the gateway with times
        // set to 1, so that the request sent again can be answered. Other kinds are passed on as
        // the case names them.
        JsonBox::JsonValue fields =
            kind == "retry" ? faultFields("gateway", "http503") : faultFields(m_case.endpoint, kind);
        if (kind == "retry")
            fields["times"] = 1;
        const std::vector<std::string> requests = panelRequests(m_case.action);
        // Names the panel's own requests, joined by commas ("a,b,c" for three), so the city's
        // other traffic does not meet the fault. A panel with no listed requests gets no such
        // limit.
        if (!requests.empty() && fields["endpoint"].stringOrEmpty() == "gateway") {
            std::string names;
            for (std::size_t i = 0; i < requests.size(); ++i)
                names += (i ? "," : "") + requests[i];
            fields["requests"] = names;
        }
        // The fault has to be in place before the panel opens, because some panels ask the server
        // as they open.
        if (!control("fault", fields)) {
            finishCase("the development server refused the fault", true);
            return;
        }
    }
    openCasePanel(running, now);
}

void FaultsRoad::openCasePanel(CCScene* running, double now)
{
    const FaultPanel* panel = faultPanelOf(m_case.action);
    const JsonBox::JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
    if (panel && panel->needs == FaultPanel::Needs::kMarket && player["city"]["market"]["base"].holdsNull()) {
        // Nothing to exchange: a new player's city has no market yet.
        skipCase("the player has no market yet (the veteran has one)");
        return;
    }
    CityHud* hud = roadkit::findFirst<CityHud>(running);
    // A title form has no layout to load, so m_panel is left alone and the ask phase starts at
    // once.
    if (panel && !panel->className) {
        m_phase = 5;
        m_phaseSince = now;
        return;
    }
    // The loader must be registered before openPanel() reads the layout that uses the class.
    if (panel)
        registerPanelLoader(library(), panel->className);
    // Null without a city HUD, without a row for the action, or when the layout fails to open;
    // each ends the case as a fault.
    m_panel = hud && panel ? openPanel(hud, panel->file) : nullptr;
    if (!m_panel) {
        finishCase("the " + std::string(m_case.action) + " could not be opened", true);
        return;
    }
    // Holds the panel so the pointer stays valid over later frames even if the game takes it off
    // the screen.
    m_panel->retain();
    m_phase = 5;
    m_phaseSince = now;
}
