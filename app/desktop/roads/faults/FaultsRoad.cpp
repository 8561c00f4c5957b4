#include "app/desktop/roads/faults/FaultsRoad.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/city/CityRoad.h"
#include "app/desktop/roads/faults/FaultPanels.h"
#include "app/desktop/roads/level/LevelRoad.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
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

double realSeconds()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A port on 127.0.0.1 that nothing listens on: one the system hands out,
// let go at once. 0 when none could be had.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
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
    if (m_panel)
        m_panel->release();
}

bool FaultsRoad::control(const std::string& what, const JsonBox::JsonValue& fields, std::string* reply)
{
    return m_server.post(what, fields, reply);
}

int FaultsRoad::faultsFired()
{
    std::string reply;
    if (!control("fired", JsonBox::JsonValue(), &reply))
        return -1;
    const std::size_t at = reply.find("\"fired\":");
    return at == std::string::npos ? -1 : std::atoi(reply.c_str() + at + 8);
}

bool FaultsRoad::isTitleAction() const
{
    const std::string action = m_case.action;
    return action == "login" || action == "server list" || action == "hot update" || action == "enter city" ||
        action == "configuration" || action == "install report" || action == "visitor check";
}

namespace {

// The title's first requests go out as it enters: their fault is set before
// the case's way back to the title, not once the title shows.
bool armedBeforeTitle(const std::string& endpoint)
{
    return endpoint == "config" || endpoint == "count_install" || endpoint == "can_visitor";
}

}  // namespace

const std::string& FaultsRoad::step() const
{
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

void FaultsRoad::startCase()
{
    m_case = m_cases[m_next++];
    ++m_casesRun;
    m_phase = 0;
    m_restarts = 0;
    m_onReload = false;
    m_ownReload = false;
    m_caseStart = m_phaseSince = realSeconds();
    if (!control("reset")) {
        finishCase("the development server's fault control did not answer", true);
        return;
    }
    m_retried = false;
    const bool armedEarly = armedBeforeTitle(m_case.endpoint);
    if (armedEarly)
        armTitleFault();
    // A file must be missing for the hot update to fetch one: the
    // installed list is dropped (every file is then checked on the disk)
    // and the downloaded tables removed. All of them: one the game's bundle
    // also holds is copied back from it without a fetch, and the folder's
    // order would pick such a one now and then.
    if (std::string(m_case.endpoint) == "hot_file") {
        const std::string writable = CCFileUtils::sharedFileUtils()->getWriteablePath();
        std::error_code error;
        std::filesystem::remove(writable + "hot_update_file.json", error);
        std::vector<std::filesystem::path> tables;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(writable + "download", error))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                tables.push_back(entry.path());
        for (const auto& table : tables)
            std::filesystem::remove(table, error);
    }
    // Every case after the first starts from a fresh title, as after a
    // logout (the first meets it on the way from the splash).
    if (m_casesRun > 1) {
        if (CCScene* reload = createSceneOfKind(SceneKind::Reload)) {
            CCDirector::sharedDirector()->replaceScene(reload);
            m_ownReload = true;
            m_ownReloadSeen = false;
        }
    }
    if (std::string(m_case.action) == "battle")
        m_road = std::make_unique<LevelRoad>();
    else
        m_road = std::make_unique<CityRoad>();
    m_road->takeNoPictures();
    m_road->leapt(m_leapt, 0);
    if (!m_ownReload && !armedEarly)
        armTitleFault();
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
    if (!m_gatewayMoved)
        return;
    m_gatewayMoved = false;
    DatModule::sharedDatModule()->_currentServer["game_base_url"] = m_savedGatewayUrl;
}

void FaultsRoad::finishCase(const std::string& outcome, bool fault)
{
    restoreGatewayAddress();
    if (fault)
        ++m_faults;
    std::printf("faults: %-11s %s=%s: %s%s\n", m_case.action, m_case.endpoint, m_case.kind,
        fault ? "FAULT " : "", outcome.c_str());
    std::fflush(stdout);
    m_road.reset();
    if (m_panel) {
        m_panel->release();
        m_panel = nullptr;
    }
    control("reset");
}

void FaultsRoad::afterFrame()
{
    if (!m_road) {
        if (m_next < m_cases.size())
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
    if (onReload && !m_onReload && !m_ownReload) {
        ++m_restarts;
        m_phaseSince = now;
    }
    m_onReload = onReload;
    if (m_ownReload) {
        // The case's own way back: the road starts on the fresh title.
        m_ownReloadSeen = m_ownReloadSeen || onReload;
        m_caseStart = now;
        if (m_ownReloadSeen && onTitle) {
            m_ownReload = false;
            if (!armedBeforeTitle(m_case.endpoint))
                armTitleFault();
        }
        return;
    }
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
            const bool ready = title && title->getButtonStart() && roadkit::shown(title->getButtonStart()) &&
                !DatModule::sharedDatModule()->_routerConfig.holdsNull() && !lookAtFailure(running).overlay;
            if (!ready)
                return;
            if (panel->needs == FaultPanel::Needs::kChannelLogin && getLoginPhp().empty()) {
                finishCase("not played: the route configuration names no channel login (Login_PHP)", false);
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
        control("fault", faultFields("gateway", m_case.kind));
        m_phase = 2;
    }
    if (m_road->failed()) {
        const std::string why = m_road->failure();
        const std::string marker = " step: ";
        const std::size_t at = why.find(marker);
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
            const bool fired = faultsFired() > 0;
            finishCase(fired ? "the report failed unseen, as nothing waits for it: the city opened"
                             : "the fault never fired",
                !fired);
            return;
        }
        finishCase(
            faultsFired() > 0 ? "the failure shown as success: the city opened" : "the fault never fired",
            true);
        return;
    }
    if (m_phase == 2) {
        finishCase("the failure shown as success: the battle's result showed", true);
        return;
    }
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
        m_savedGatewayUrl = server["game_base_url"].stringOrEmpty();
        m_gatewayMoved = true;
        server["game_base_url"] = "http://127.0.0.1:" + std::to_string(port) + "/game/1/";
    } else {
        JsonBox::JsonValue fields =
            kind == "retry" ? faultFields("gateway", "http503") : faultFields(m_case.endpoint, kind);
        if (kind == "retry")
            fields["times"] = 1;
        const std::vector<std::string> requests = panelRequests(m_case.action);
        if (!requests.empty() && fields["endpoint"].stringOrEmpty() == "gateway") {
            std::string names;
            for (std::size_t i = 0; i < requests.size(); ++i)
                names += (i ? "," : "") + requests[i];
            fields["requests"] = names;
        }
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
        finishCase("not played: the player has no market yet (the veteran has one)", false);
        return;
    }
    CityHud* hud = roadkit::findFirst<CityHud>(running);
    if (panel && !panel->className) {
        m_phase = 5;
        m_phaseSince = now;
        return;
    }
    if (panel)
        registerPanelLoader(library(), panel->className);
    m_panel = hud && panel ? openPanel(hud, panel->file) : nullptr;
    if (!m_panel) {
        finishCase("the " + std::string(m_case.action) + " could not be opened", true);
        return;
    }
    m_panel->retain();
    m_phase = 5;
    m_phaseSince = now;
}
