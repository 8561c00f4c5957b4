#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
class CCMenu;
class CCSprite;
}  // namespace engine
class NetModule;

// Another player's card: portrait, formation, name, level, two figures and
// the last login; sends a friend request or opens the player's details. The
// standard card shows rank and win rate, the challenge ranking's card
// reputation and the highest samurai level.
class MFriendInfo : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MFriendInfo)
    // With touch on (the layout's choice) the panel takes every touch that
    // reaches it, so nothing beneath reacts.
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    static MFriendInfo* create();

    // Guarded as a modal panel: the menus of the panel it opens over come
    // before the card's own touch layer, so without the guard a tap on the
    // card's empty area would reach them.
    void nodeDidLoad(engine::CCNode*, engine::extension::CCNodeLoader*) override;

    void setPlayerInfo(const JsonBox::JsonValue& player);
    void setRevoltPlayerInfo(const JsonBox::JsonValue& player, bool showFormation);
    // The opener's choice before filling: the buttons, their captions and
    // the tip shown or hidden together.
    void setButtonsVisible(bool visible);

    std::string getPlayerUuid() const { return _playerUuid; }
    void setPlayerUuid(const std::string& uuid) { _playerUuid = uuid; }
    int getPlayerStatus() const { return _playerStatus; }
    void setPlayerStatus(int status) { _playerStatus = status; }

    void onButtonAddFriend(engine::CCObject* sender);
    void onButtonCloseView(engine::CCObject* sender);
    void onButtonShowUserInfo(engine::CCObject* sender);
    void onFriendRequestResponse(NetModule* module, JsonBox::JsonValue& reply);

    static constexpr int kAlertTag = 20000;
    static constexpr int kDetailsTag = 20000;

private:
    // The steps both cards share: identifier, portrait, formation, name.
    void fillCommon(const JsonBox::JsonValue& player);
    void fillButtons(const JsonBox::JsonValue& player, bool challenge);
    void showAlertOnParent(const std::string& text);
    // Whether the card shows the logged-in player himself (a board's own
    // row, the statue's celebrity): he cannot befriend himself.
    bool showsThePlayerHimself() const;

    engine::CCSprite* _portraitFrame = nullptr;
    engine::CCNode* _nodeInfoCard = nullptr;
    // The title, drawn by the layout in whatever font it chose.
    engine::CCNode* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelName = nullptr;
    engine::CCLabelTTF* _labelLevel = nullptr;
    engine::CCLabelTTF* _labelRank = nullptr;
    engine::CCLabelTTF* _labelWins = nullptr;
    engine::CCLabelTTF* _labelLastLoginTime = nullptr;
    engine::CCLabelTTF* _labelValueLevel = nullptr;
    engine::CCLabelTTF* _labelValueRank = nullptr;
    engine::CCLabelTTF* _labelValueWins = nullptr;
    engine::CCLabelTTF* _labelValueLastLoginTime = nullptr;
    engine::CCMenu* _buttonFunc = nullptr;
    engine::CCMenu* _buttonFunc1 = nullptr;
    engine::CCLabelTTF* _labelButtonAddFriend = nullptr;
    engine::CCLabelTTF* _labelButtonShowInfo = nullptr;
    engine::CCLabelTTF* _labelTip = nullptr;
    engine::CCSprite* _portraitFormation = nullptr;

    std::string _playerUuid;
    int _playerStatus = 0;
    int _fromArena = 0;
};

PANEL_LOADER(MFriendInfo, engine::extension::CCLayerLoader);
