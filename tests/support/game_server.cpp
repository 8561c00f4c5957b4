#include "support/game_server.h"

#include <filesystem>
#include <utility>

#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/data/DatModule.h"
#include "support/control_token.h"
#include "tools/devserver/HandlerKit.h"

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace vmtest {

std::vector<GatewayRequest> decodeGatewayRequests(const std::string& body)
{
    std::vector<GatewayRequest> requests;
    RequestCodec::Frame frame;
    if (!RequestCodec::openFrame(body, frame) || frame.length < 0 ||
        frame.length > static_cast<long long>(frame.body.size()))
        return requests;
    // Cipher padding after the announced length is not part of the envelope.
    const JsonValue envelope =
        JsonValue::parseString(frame.body.substr(0, static_cast<size_t>(frame.length)));
    const JsonValue batch = JsonValue::parseString(envelope["data"].stringOrEmpty());
    for (const JsonValue& request : batch[1].arrayOrEmpty()) {
        const JsonArray& parts = request.arrayOrEmpty();
        GatewayRequest decoded;
        decoded.name = parts.empty() ? std::string() : parts[0].stringOrEmpty();
        JsonArray params;
        for (size_t i = 1; i < parts.size(); ++i)
            params.push_back(parts[i]);
        decoded.params = JsonValue(std::move(params));
        requests.push_back(std::move(decoded));
    }
    return requests;
}

GameServer::GameServer()
{
    std::error_code error;
    std::filesystem::copy(VM_DEVSERVER_CONTENT_DIR, m_content.path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    devserver::DevServerOptions options;
    options.contentDir = m_content.path();
    options.keepGatewayBodies = true;
    // A panel test reads every request since it last forgot them.
    options.gatewayBodiesKept = 4096;
    options.keepFormPosts = true;
    options.formPostsKept = 4096;
    options.logSink = [](const std::string&) {};
    // The game sends one request at a time, a few at most: a handful of
    // workers answer it, where the server's own 64 threads were started and
    // joined for every panel test (under the sanitizers, a thread's stacks
    // and their shadow are mapped and unmapped each time).
    options.workerThreads = 4;
    options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
    m_server.reset(new devserver::DevServer(options));
    // The test player has signed in today already: the sessions a panel
    // test starts pay no sign-in stamp into the bag the test seeds.
    JsonValue record = seededPlayer();
    if (record.holdsObject()) {
        record["signin"]["num"] = 1;
        record["signin"]["day"] = static_cast<int>(m_server->now() / devserver::kDaySeconds);
        record.writeToFile(playerFile(), true);
    }
}

// The server stops as it goes.
GameServer::~GameServer() = default;

bool GameServer::start()
{
    m_running = m_server->start();
    return m_running;
}

std::string GameServer::baseUrl() const
{
    return m_server->baseUrl();
}

std::string GameServer::playerFile() const
{
    return m_content.file(std::string("players/") + kPlayerUid + ".json");
}

JsonValue GameServer::seededPlayer() const
{
    return JsonValue::parseFile(playerFile());
}

bool GameServer::seedPlayer(const JsonValue& delta)
{
    JsonValue record = seededPlayer();
    if (!record.holdsObject())
        return false;
    DatModule::mergeJson(record, delta);
    if (!record.writeToFile(playerFile(), true) || seededPlayer() != record)
        return false;
    return !m_running || m_server->reloadContent();
}

void GameServer::handle(const std::string& name, devserver::GatewayHandler handler)
{
    m_server->handlers().add(name, std::move(handler));
}

std::vector<GatewayRequest> GameServer::requests() const
{
    std::vector<GatewayRequest> requests;
    const std::vector<std::string> bodies = m_server->gatewayBodies();
    for (const std::string& body : bodies)
        for (GatewayRequest& request : decodeGatewayRequests(body))
            requests.push_back(std::move(request));
    return requests;
}

void GameServer::forgetRequests()
{
    m_server->clearGatewayBodies();
    m_server->clearFormPosts();
}

std::vector<std::string> GameServer::formBodies(const std::string& pathEnd) const
{
    std::vector<std::string> bodies;
    for (const devserver::FormPost& post : m_server->formPosts())
        if (post.path.size() >= pathEnd.size() &&
            post.path.compare(post.path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
            bodies.push_back(post.body);
    return bodies;
}

}  // namespace vmtest
