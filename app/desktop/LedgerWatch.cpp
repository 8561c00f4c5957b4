/*
 * Checks the figures the game holds and shows against the record the server keeps of the same
 * player. Once a request has been seen and the network has then stayed quiet, afterFrame gathers
 * figures through shownFigures, fetches the record over a small blocking HTTP client and passes
 * both to the one Ledger that runLedger holds. compareNow does the same at once, without the wait.
 * The control requests use their own socket rather than CCHttpClient, so a comparison does not
 * count as game traffic and set off another.
 */
#include "app/desktop/LedgerWatch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktop/TourNodes.h"
#include "engine/network/CCHttpClient.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/hud/CMMain.h"

using namespace engine;
using JsonBox::JsonValue;

ServerControl::ServerControl(const std::string& serverUrl)
{
    // http://HOST:PORT/...
    const std::size_t scheme = serverUrl.find("://");
    const std::size_t hostAt = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t colon = serverUrl.find(':', hostAt);
    const std::size_t slash = serverUrl.find('/', hostAt);
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        m_host = serverUrl.substr(hostAt, colon - hostAt);
        m_port = std::atoi(serverUrl.substr(colon + 1, slash - colon - 1).c_str());
    }
}

ServerControl ServerControl::fromEnvironment()
{
    const char* url = std::getenv("VM_SERVER_URL");
    // A std::string must not be built from null, so an unset variable becomes an empty URL.
    return ServerControl(url ? url : "");
}

// Blocks the caller until the reply has ended. Returns true only for a 200 status. The body is
// handed over for other statuses too, but is left untouched when the socket or the connection
// fails.
bool postForm(
    const std::string& host, int port, const std::string& path, const std::string& form, std::string* body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Ten seconds limit each single send or receive, not the whole exchange.
    timeval limit {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton reads only dotted IPv4 addresses and looks up no names, so "localhost" is
    // translated by hand.
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // "Connection: close" matters: the loop below reads until the server closes, not by the
    // reply's length.
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + host +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(form.size()) + "\r\nConnection: close\r\n\r\n" + form;
    // MSG_NOSIGNAL turns a connection closed by the server into a failed send instead of a SIGPIPE
    // that would end the program.
    bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    std::string reply;
    char buffer[4096];
    for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(fd);
    ok = ok && reply.rfind("HTTP/1.1 200", 0) == 0;
    if (body) {
        const std::size_t at = reply.find("\r\n\r\n");
        *body = at == std::string::npos ? std::string() : reply.substr(at + 4);
    }
    return ok;
}

bool ServerControl::post(const std::string& what, const std::string& form, std::string* body) const
{
    return m_port > 0 && postForm(m_host, m_port, "/_control/" + what, form, body);
}

// The uid goes into the form unescaped, so one holding a character with a meaning in form encoding
// is refused. `record` is written only on success.
bool ServerControl::playerRecord(const std::string& uid, JsonValue& record) const
{
    std::string body;
    if (uid.empty() || uid.find_first_of("&=%+ ") != std::string::npos ||
        !post("player", "uid=" + uid, &body))
        return false;
    JsonValue reply = JsonValue::parseString(body);
    if (reply["result"].intOrZero() != 1 || !reply["player"].holdsObject())
        return false;
    record = reply["player"];
    return true;
}

bool ServerControl::advanceClock(long long seconds) const
{
    return post("clock", "seconds=" + std::to_string(seconds));
}

// Moving the clock by zero seconds reads it without changing it. Returns -1 when there is no
// usable answer.
long long ServerControl::serverNow() const
{
    std::string body;
    if (!post("clock", "seconds=0", &body))
        return -1;
    const JsonValue reply = JsonValue::parseString(body);
    long long now = 0;
    return ledgerFigureAt(reply, "now", now) ? now : -1;
}

Ledger& runLedger()
{
    static Ledger ledger;
    return ledger;
}

namespace {

// The player's record keys of the building panels.
struct PanelBuilding {
    const char* className;
    const char* key;
};
// A panel whose class is not listed here adds no level figure.
const PanelBuilding kPanelBuildings[] = {{"CMBarrack", "barrack"}, {"CMHouse", "house"}, {"CMHQ", "hq"},
    {"CMTemple", "temple"}, {"CMChurch", "church"}, {"CMLab", "lab"}, {"CMDojo", "dojo"},
    {"CMSamuri", "samuri"}};

std::string textOf(CCLabelTTF* label)
{
    return label && label->getString() ? label->getString() : "";
}

bool counting(CCLabelTTF* label)
{
    return label && label->numberOfRunningActions() > 0;
}

}  // namespace

// Each figure holds a description, the text shown and the path of its counterpart in the record.
// `settled` turns false when a visible HUD label is still counting; that label is left out, the
// other figures are still returned.
std::vector<LedgerFigure> shownFigures(CCNode* scene, bool& settled)
{
    settled = true;
    std::vector<LedgerFigure> figures;
    const JsonValue& data = tour::playerData();
    // What the game keeps: every panel draws from it.
    for (const char* key : {"coin", "gold", "population", "kizuna"})
        if (data["user"].hasMember(key))
            figures.push_back({std::string("the game's ") + key,
                std::to_string(static_cast<long long>(data["user"][key].intOrZero())),
                std::string("user.") + key});
    // A "house" entry with lv 3 gives "the game's house level", "3" and "city.house.lv".
    for (const auto& building : data["city"].objectOrEmpty())
        if (building.second.hasMember("lv"))
            figures.push_back({"the game's " + building.first + " level",
                std::to_string(building.second["lv"].intOrZero()), "city." + building.first + ".lv"});
    // The "#" path marks a number of entries rather than a stored value.
    for (const char* member : {"samuri", "item"})
        if (data[member].holdsObject())
            figures.push_back({std::string("the game's count of ") + member,
                std::to_string(data[member].objectOrEmpty().size()), std::string("#") + member});

    // The HUD, once it has counted up to the figures.
    if (CMMain* form = tour::findFirst<CMMain>(scene)) {
        if (tour::shown(form)) {
            const struct {
                CCLabelTTF* label;
                const char* what;
                const char* path;
            } labels[] = {{form->getLabelCoin(), "HUD coins", "user.coin"},
                {form->getLabelGold(), "HUD gold", "user.gold"},
                {form->getLabelPopulation(), "HUD population", "user.population"},
                {form->getLabelKizuna(), "HUD bonds", "user.kizuna"},
                {form->getLabelLevel(), "HUD level", "city.hq.lv"}};
            for (const auto& label : labels) {
                if (!label.label || !tour::shown(label.label))
                    continue;
                if (counting(label.label))
                    settled = false;
                else
                    figures.push_back({label.what, textOf(label.label), label.path});
            }
        }
    }
    // The open building panel's level.
    if (BuildingPanel* panel = tour::findFirst<BuildingPanel>(scene)) {
        if (tour::shown(panel) && panel->getLabelLevel() && tour::shown(panel->getLabelLevel())) {
            for (const PanelBuilding& building : kPanelBuildings)
                if (std::strcmp(panel->family().className, building.className) == 0)
                    figures.push_back({std::string("the ") + building.key + " panel's level",
                        textOf(panel->getLabelLevel()), std::string("city.") + building.key + ".lv"});
        }
    }
    return figures;
}

LedgerWatch::LedgerWatch() : m_server(ServerControl::fromEnvironment())
{ }

// Fills m_record. A missing uid or server fails silently; a refused record is reported once per
// watch.
bool LedgerWatch::readRecord()
{
    const std::string uid = tour::playerData()["user"]["uid"].stringOrEmpty();
    if (uid.empty() || !m_server.reachable())
        return false;
    if (!m_server.playerRecord(uid, m_record)) {
        if (!m_unreachableSaid)
            std::printf("ledger: the server gives no record of player %s (/_control/player): not compared\n",
                uid.c_str());
        m_unreachableSaid = true;
        return false;
    }
    return true;
}

void LedgerWatch::afterFrame(CCNode* scene, const std::string& step, bool replyTaken)
{
    const double now = tour::gameSeconds();
    // Any traffic restarts the quiet time, so a chain of requests is compared once, after its last
    // reply.
    if (replyTaken || extension::CCHttpClient::pendingCount() > 0 ||
        extension::CCHttpClient::readyResponseCount() > 0) {
        m_sawRequest = true;
        m_quietSince = now;
        return;
    }
    if (!m_sawRequest || now - m_quietSince < kQuietSeconds)
        return;
    bool settled = true;
    std::vector<LedgerFigure> figures = shownFigures(scene, settled);
    // Leaves m_sawRequest set, so the next frame tries again until the labels stop counting.
    if (!settled)
        return;
    // Cleared before the record is read: a failed read waits for the next request instead of
    // blocking again on every frame.
    m_sawRequest = false;
    if (figures.empty() || !readRecord())
        return;
    runLedger().compare(step, figures, m_record);
    runLedger().compareBags(step, tour::playerData(), m_record);
}

// Ignores `settled`, since labels still counting are already left out, and leaves m_sawRequest
// alone, so a comparison due in afterFrame still takes place.
void LedgerWatch::compareNow(CCNode* scene, const std::string& step)
{
    bool settled = true;
    std::vector<LedgerFigure> figures = shownFigures(scene, settled);
    if (figures.empty() || !readRecord())
        return;
    runLedger().compare(step, figures, m_record);
    runLedger().compareBags(step, tour::playerData(), m_record);
}
