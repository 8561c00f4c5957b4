// Account and login replies on arbitrary bytes: the first byte picks the
// handler (the login panel's, the login-style panel's for a visitor or a
// social login, the title's channel login, or the game-server login of the
// server list), the rest is the reply's body. The panels they open are read
// from the game's own content, off stage, so nothing they start is sent.
// Every reply ends in a message, a panel or nothing, without a crash or
// undefined behaviour, and everything made is freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/scene/CCLayer.h"
#include "fuzz/game_ground.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// An account login that offers two game servers, for the server list the
// game-server login starts from.
const char kAccountLogin[] = R"({"result": 1, "data": {"player_data": {"uid": "7"}, "sns_url": "",
  "game_server": [
    {"server_id": 1, "server_name": "One", "server_status": 1, "server_hot": 1, "select_token": "t",
     "game_base_url": "http://127.0.0.1:9/"},
    {"server_id": 2, "server_name": "Two", "server_status": 2, "select_token": "u",
     "game_base_url": "http://127.0.0.1:9/"}]}})";

bool setUpLoaders()
{
    providePanelLoader<ServerListLayerLoader>("ServerListLayer");
    providePanelLoader<UpgradeLayerLoader>("UpgradeLayer");
    registerPanelLoaders(CCNodeLoaderLibrary::sharedLoaderLibrary(), kTitleLoaderNames, kTitleLoaderCount);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzzground::setUp("fuzz_login_reply") || !setUpLoaders())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    DatModule* module = DatModule::sharedDatModule();
    module->_loginData = JsonValue::parseString(kAccountLogin);

    CCHttpRequest* request = new CCHttpRequest();
    request->setMethod(CCHttpMethodPost);
    request->setRequestUrl(fuzzground::unreachable());
    CCHttpResponse* response = new CCHttpResponse(request);
    response->getBody()->assign(data + 1, data + size);
    response->setStatusCode(200);
    response->setSucceeded(true);

    // Off stage: nothing the panels would start on entering runs.
    CCNode* container = CCNode::create();
    container->retain();
    const int mode = data[0] % 5;
    if (mode < 4) {
        CCLayer* layer = CCLayer::create();
        container->addChild(layer, 1, 1);
        const LoginReplyVariant variants[] = {LoginReplyVariant::LoginPanel, LoginReplyVariant::LoginStyle,
            LoginReplyVariant::LoginStyle, LoginReplyVariant::Title};
        const LoginPanelAccount account {"a@b.c", "secret", true};
        handleLoginReply(response, variants[mode], layer, mode == 1, &account);
    } else if (ServerListLayer* list = dynamic_cast<ServerListLayer*>(loadCCBPanel(
                   "menu_server_list.ccbi", nullptr, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr))) {
        container->addChild(list, 1, 1);
        module->_currentServerIndex = 0;
        list->onGameServerLoginResponse(nullptr, response);
    }
    // As a scene leaving the stage is cleaned up: what the panels scheduled
    // off stage (the hot update's progress timer among them) would hold them
    // past the input.
    container->cleanup();
    container->release();
    response->release();
    request->release();
    module->_loginData = JsonValue();
    module->_serverLoginData["data"]["resouces"]["file"] = fuzzground::unreachable();
    module->_serverLoginData["data"]["resouces"]["url"] = fuzzground::unreachable();
    engine::CCDirector::sharedDirector()->getRunningScene()->removeAllChildrenWithCleanup(true);
    fuzzground::play(nullptr, 0);
    // What the reply reported to the analytics stand-in: of no use to the
    // next input, and a record that would grow with every input.
    DesktopAnalytics::clear();
    return 0;
}
