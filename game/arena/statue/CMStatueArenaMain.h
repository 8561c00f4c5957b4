#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "game/arena/shared/ArenaHubPanel.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
namespace extension {
class CCBReader;
class CCControlButton;
}  // namespace extension
}  // namespace engine
class HGHList;
class HGVList;
class NetModule;

// The statue's country war: the player's figures, the war's country, fee and
// registrations, the reigning general, and three views (the registered
// players, the player's own stage with the opponent and past battles, the
// formation). The server runs the war; the panel asks for its state once on
// entering and again after registering, and plays a past battle's replay.
class CMStatueArenaMain : public ArenaHubPanel, public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMStatueArenaMain)
    static constexpr int kAlertTag = 1;
    static constexpr int kRewardTag = 1;
    static constexpr int kCardTag = 20000;
    static constexpr int kFullScreenTag = 1000;
    static constexpr int kNoOpponentTag = 20;

    static CMStatueArenaMain* create();

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    void onSceneExitTransitionStart() override;
    void nodeDidLoad(engine::CCNode*, engine::extension::CCNodeLoader*) override { }

    // The last "country.init" response (null before the first).
    const JsonBox::JsonValue& country() const { return _country; }

    void onCountryInitResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onRegistrationResponse(NetModule* net, JsonBox::JsonValue& reply);
    void onViewBattleResponse(NetModule* net, JsonBox::JsonValue& reply);

    void refreshUserInfo();
    // The player's data read again: the war's state asked for again (a
    // registration may have gone through).
    void showPlayerData() override;
    void refreshCountryInfo();
    // 1 the registered players, 2 the player's own stage and past battles.
    void refreshPage(int view);
    void refreshFormation();

    void buildPlayerRow(engine::CCNode* placeholder);
    void buildBattleRow(engine::CCNode* placeholder);

    void onButtonJoin(engine::CCObject* sender = nullptr);
    void onButtonMyBattle(engine::CCObject* sender = nullptr);
    void onButtonOnSamuri(engine::CCObject* sender = nullptr);
    void onButtonReward(engine::CCObject* sender = nullptr);
    void onButtonJoinArena(engine::CCObject* sender = nullptr);
    void onButtonCheckArena(engine::CCObject* sender = nullptr);
    void onButtonPlayerInfo(engine::CCObject* sender);
    void onButtonViewBattle(engine::CCObject* sender);

    void onButtonBack(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0) override;
    void onButtonCheckJiangjun(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);

    // The fixed text a refused registration shows for the server's code.
    static const char* registrationErrorText(int code);

    engine::CCNode* m_pNodeBG = nullptr;
    engine::CCSprite* _topHeader = nullptr;
    engine::CCLabelTTF* _topUserName = nullptr;
    engine::CCLabelTTF* _topServerName = nullptr;
    engine::CCMenuItemImage* m_pMenuItemJoin = nullptr;
    engine::CCLabelTTF* m_pLabelJoin = nullptr;
    engine::CCLabelTTF* _labelResulte = nullptr;
    engine::CCLabelTTF* _labelResulte1 = nullptr;
    engine::CCLabelTTF* _arenaStartDay = nullptr;
    engine::CCMenuItemImage* m_pButtonJoin = nullptr;
    engine::CCMenuItemImage* m_pButtonMyBattle = nullptr;
    engine::CCMenuItemImage* m_pButtonOnSamuri = nullptr;
    HGVList* m_pSamuriList = nullptr;
    HGHList* m_pBattleList = nullptr;
    engine::CCLabelTTF* _labelRank = nullptr;
    engine::CCNode* p_Vlistnode = nullptr;
    engine::CCNode* p_Hlistnode = nullptr;
    engine::CCNode* m_pNodeFormation = nullptr;

private:
    void requestCountry(bool overlay);
    void showView(engine::CCNode* shown);
    void openPlayerCard(const std::string& uid, bool general);

    JsonBox::JsonValue _country;
};

// Made while "arena_arena.ccbi" is read.
class CMStatueArenaLoader : public engine::extension::CCLayerLoader {
public:
    static CMStatueArenaLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode*, engine::extension::CCBReader*) override
    {
        return CMStatueArenaMain::create();
    }
};
