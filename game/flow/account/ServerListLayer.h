#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItem;
class CCSprite;
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

class HGVList;

// The game servers the account login offered ("menu_server_list.ccbi"),
// three to a row, with the last-used (or first recommended) one repeated in
// the row tagged 1000. Touching a server logs in to it; the reply hands over
// to the hot update, every failure returns to the title buttons. The layer
// sits on the node that holds the title layer under tag 0.
class ServerListLayer : public engine::CCLayer,
                        public PanelBinding,
                        public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(ServerListLayer)

    static constexpr int kPreselectedRowTag = 1000;
    static constexpr int kNameTag = 3;
    static constexpr int kNumberTag = 8;
    static constexpr int kMenuTag = 1;
    static constexpr int kItemTag = 2;
    static constexpr int kNormalIconTag = 5;
    static constexpr int kMaintenanceIconTag = 6;
    static constexpr int kStatusIconTag = 7;
    static constexpr int kPlacedZOrder = 1;  // overlay, message, next panel
    static constexpr int kPlacedTag = 1;
    static constexpr float kRestartFadeSeconds = 3.0f;

    static ServerListLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onSelectServer(engine::CCObject* sender);
    void onGameServerLoginResponse(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // The body of the game-server login for entry `index` of the offered
    // servers.
    static std::string gameServerLoginForm(int index);
    // What a column shows for a server: the name and the number after "s".
    static void displayNameAndNumber(
        const JsonBox::JsonValue& server, int platform, std::string* name, int* number);

    HGVList* getListServer() const { return m_pVListServer; }
    engine::CCLabelTTF* getTopName() const { return _severTopName; }
    int getPreselectedIndex() const { return m_preselected; }
    // The button of the server repeated in the preselected row; null while
    // the row is not filled.
    engine::CCMenuItem* getPreselectedButton();

private:
    void fillColumn(engine::CCNode* column, int index);
    void failAndReturn(const std::string& text);

    HGVList* m_pVListServer = nullptr;
    engine::CCLabelTTF* _severTopName = nullptr;
    engine::CCSprite* m_pSpriteBg = nullptr;
    int m_preselected = 0;
};

PANEL_LOADER(ServerListLayer, engine::extension::CCLayerLoader);
