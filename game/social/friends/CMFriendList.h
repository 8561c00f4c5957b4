#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class HGVList;
class NetModule;

// The player's friends and the friend requests both ways, with the selected
// entry's card and the buttons that accept, help, withdraw, decline or
// remove it; opens the friend search and the arena.
class CMFriendList : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener,
                     public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMFriendList)
    // With touch on (the layout's choice) the panel takes every touch that
    // reaches it, so nothing beneath reacts.
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    static CMFriendList* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Asks the server for the list again (the search and the card call it
    // when they close).
    void refreshFriendList();
    // The player's data read again (an answer, a help or a removal may have
    // gone through): the list is asked for again.
    void showPlayerData() override { refreshFriendList(); }
    // Received requests first, then friends, then sent requests; the rest
    // is dropped.
    void sortFriends(const JsonBox::JsonArray& entries);
    void buildListStep(float elapsed = 0.0f);
    void fillRow(int index);
    void selectFriend(int index);
    void deselectFriend(int index);
    void updateButtons(int index);
    void onRowTouched(engine::CCObject* sender);

    void onButtonAdd(engine::CCObject* sender);
    void onButtonHelp(engine::CCObject* sender);
    void onButtonFight(engine::CCObject* sender);
    void onButtonRemove(engine::CCObject* sender);
    void onButtonCloseView(engine::CCObject* sender);

    void sendAccept(engine::CCObject* sender);
    void sendCancelRequest(engine::CCObject* sender);
    void sendDecline(engine::CCObject* sender);
    void sendDelete(engine::CCObject* sender);
    void sendHelp();

    void onFriendListResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onAcceptResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onCancelRequestResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onDeclineResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onDeleteResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onHelpResponse(NetModule* module, JsonBox::JsonValue& reply);

    const JsonBox::JsonArray& friends() const { return _friends; }
    int selectedIndex() const { return _selectedIndex; }
    int buildIndex() const { return _buildIndex; }
    HGVList* list() const { return _tagTable; }

    static constexpr int kAlertTag = 1;
    static constexpr int kDialogTag = 30000;
    static constexpr int kSearchTag = 10000;
    static constexpr int kFailedListTag = 1001;
    static constexpr int kHelpCoins = kFriendHelpCoins;

private:
    // The selected entry; null while nothing valid is selected.
    JsonBox::JsonValue* selectedEntry();
    int selectedStatus();
    void confirm(const char* key, engine::CCMenuHandler handler);
    // Sends `request` with the selected entry's "uuid" and shows the overlay.
    void sendAboutSelected(
        const char* request, void (CMFriendList::*handler)(NetModule*, JsonBox::JsonValue&));
    void showAlert(const std::string& text);
    void showHudMessage(const std::string& text);
    void resortAndRebuild();
    // The shape the four confirmed requests' replies share.
    bool takeActionReply(JsonBox::JsonValue& reply, const char* successKey, const char* failureKey);

    int _buildIndex = -1;
    int _selectedIndex = -1;
    HGVList* _tagTable = nullptr;
    engine::CCNode* _nodeInfoCard = nullptr;
    engine::CCNode* _nodeButtons = nullptr;
    engine::CCNode* _nodeTagTableTips = nullptr;
    engine::CCLabelTTF* _labelTagTableTips = nullptr;
    // The title, drawn by the layout in whatever font it chose.
    engine::CCNode* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelLevel = nullptr;
    engine::CCLabelTTF* _labelRank = nullptr;
    engine::CCLabelTTF* _labelWins = nullptr;
    engine::CCLabelTTF* _labelLastLoginTime = nullptr;
    engine::CCLabelTTF* _labelValueLevel = nullptr;
    engine::CCLabelTTF* _labelValueRank = nullptr;
    engine::CCLabelTTF* _labelValueWins = nullptr;
    engine::CCLabelTTF* _labelValueLastLoginTime = nullptr;
    engine::CCLabelTTF* _labelButtonAdd = nullptr;
    engine::CCLabelTTF* _labelButtonFight = nullptr;
    engine::CCLabelTTF* _labelButtonRemove = nullptr;
    engine::CCLabelTTF* _labelButtonHelp = nullptr;
    engine::CCMenuItemImage* _menuItemAdd = nullptr;
    engine::CCMenuItemImage* _menuItemHelp = nullptr;
    engine::CCMenuItemImage* _menuItemFight = nullptr;
    engine::CCMenuItemImage* _menuItemRemove = nullptr;
    JsonBox::JsonArray _friends;
};

PANEL_LOADER(CMFriendList, engine::extension::CCLayerLoader);
