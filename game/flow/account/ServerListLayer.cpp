/*
 * Shows the game servers from the stored login data in rows of three, repeats one in a preselected
 * row and logs in to the one touched. fillColumn() serves both places and leaves the server's
 * index as the menu item's tag; onSelectServer() reads it back, records the choice in DatModule
 * and posts the login. The reply handler uses that recorded index to remember the server, then
 * puts the update panel in this layer's place. Failed replies go through failAndReturn(), and an
 * empty list restarts the game.
 */
#include "game/flow/account/ServerListLayer.h"

#include <cctype>
#include <sstream>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCTime.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The strings are what finds ids already stored on a device, so they must stay as spelled.
const char* const kLastServerKey = "sever_id_last_used";
// The account whose game-server login set the last-used id. One device may
// serve several accounts (its visitor, then an e-mail account made later):
// the id is the last server only of the account that logged in to it, and
// another account's list shows the recommended server. An id kept before
// its account was written beside it stays the device's mark.
const char* const kLastServerAccountKey = "sever_id_last_used_uid";
const char* const kRecommendedCaption = "推荐服务器:";
const char* const kLastUsedCaption = "上次登录服务器:";
const char* const kSystemErrorFallback = "系統錯誤，請稍後再試";
const char* const kNumberPrefixSet = "s0123456789-";

// Looked up afresh in _loginData on each call, so an index names the same server only as long as
// that data is not replaced.
const JsonValue& servers()
{
    const JsonValue& login = DatModule::sharedDatModule()->_loginData;
    return login["data"]["game_server"];
}

// Anything but an array counts as no servers, which keeps the loops and the index check away from
// a malformed reply.
std::size_t serverCount()
{
    const JsonValue& list = servers();
    return list.holdsArray() ? list.size() : 0;
}

// Gives -1 when no id is stored or when it belongs to another account: an id 7 kept for uid "A" is
// ignored once "B" logs in.
int lastUsedServer()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    const std::string account = defaults->getStringForKey(kLastServerAccountKey, "");
    return account.empty() || account == DatModule::sharedDatModule()->getLoginUid()
        ? defaults->getIntegerForKey(kLastServerKey, -1)
        : -1;
}

// A missing parent, a missing child or a child of another type is passed over, so a layout may
// lack the label.
void setLabel(CCNode* parent, int tag, const std::string& text)
{
    if (CCLabelTTF* label = parent ? dynamic_cast<CCLabelTTF*>(parent->getChildByTag(tag)) : nullptr)
        label->setString(text.c_str());
}

}  // namespace

ServerListLayer* ServerListLayer::create()
{
    return createPanelWithLayerInit<ServerListLayer>();
}

PANEL_BINDINGS(ServerListLayer, PanelBinding, PANEL_MEMBER(ServerListLayer, m_pVListServer),
    PANEL_MEMBER(ServerListLayer, _severTopName), PANEL_MEMBER(ServerListLayer, m_pSpriteBg))

void ServerListLayer::displayNameAndNumber(
    const JsonValue& server, int platform, std::string* name, int* number)
{
    // On iPhone and iPad the number is split off the name: "s12-Dragon" with id 5 shows "Dragon"
    // and 12. Other platforms show the full name with the id, here 5.
    const std::string full = server["server_name"].stringOrEmpty();
    const int id = server["server_id"].intOrZero();
    if (platform != kTargetIphone && platform != kTargetIpad) {
        *name = full;
        *number = id;
        return;
    }
    // A name made up only of prefix characters, such as "s12", leaves an empty name.
    const std::size_t start = full.find_first_not_of(kNumberPrefixSet);
    *name = start == std::string::npos ? std::string() : full.substr(start);
    // The number follows the first character; an empty name has none.
    long parsed = 0;
    // Reading starts at the second character whatever the first one is, and stops at the first
    // non-digit. No digits, or a zero as in "s0-Test", falls back to the server id below.
    if (full.size() > 1) {
        std::size_t at = 1;
        bool negative = false;
        if (full[at] == '+' || full[at] == '-')
            negative = full[at++] == '-';
        while (at < full.size() && std::isdigit(static_cast<unsigned char>(full[at])) && parsed < 1000000000L)
            parsed = parsed * 10 + (full[at++] - '0');
        if (negative)
            parsed = -parsed;
    }
    *number = parsed != 0 ? static_cast<int>(parsed) : id;
}

CCMenuItem* ServerListLayer::getPreselectedButton()
{
    CCNode* row = getChildByTag(kPreselectedRowTag);
    CCNode* menu = row ? row->getChildByTag(kMenuTag) : nullptr;
    // Filling the column gives the item its server's index as its tag.
    CCArray* items = menu ? menu->getChildren() : nullptr;
    // Searched by type because kItemTag no longer identifies the item after filling.
    for (unsigned int i = 0; items && i < items->count(); ++i)
        if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(items->objectAtIndex(i)))
            return item;
    return nullptr;
}

// The caller must pass an index below serverCount(); it is not checked here. A list column and the
// whole preselected row both work as `column`, since the same child tags are looked up in each.
void ServerListLayer::fillColumn(CCNode* column, int index)
{
    if (!column)
        return;
    const JsonValue& server = servers()[index];
    CCApplication* application = CCApplication::sharedApplication();
    const int platform = application ? application->getTargetPlatform() : kTargetIphone;
    std::string name;
    int number = 0;
    displayNameAndNumber(server, platform, &name, &number);
    setLabel(column, kNumberTag, "s" + std::to_string(number));
    setLabel(column, kNameTag, name);
    CCNode* menu = column->getChildByTag(kMenuTag);
    // The item is found by kItemTag and then loses that tag to the server index, so a column is
    // meant to be filled once: a second fill would look for tag 2 again and normally miss.
    if (CCMenuItem* item = menu ? dynamic_cast<CCMenuItem*>(menu->getChildByTag(kItemTag)) : nullptr) {
        item->setHandler(this, CC_MENU_HANDLER(ServerListLayer::onSelectServer));
        item->setTag(index);
    }
    // Maintenance outranks the status: a server with maintenance 1 and server_status 2 gets the
    // maintenance icon. Only the chosen icon is switched on; nothing here hides the other two.
    int icon = kNormalIconTag;
    if (server["maintenance"].intOrZero() == 1)
        icon = kMaintenanceIconTag;
    else if (server["server_status"].intOrZero() == 2)
        icon = kStatusIconTag;
    if (CCNode* shown = column->getChildByTag(icon))
        shown->setVisible(true);
}

// One pass over the servers builds the rows, fills the columns and picks the preselected server;
// the last row's spare columns and the preselected row are settled afterwards.
void ServerListLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pVListServer) {
        m_pVListServer->setClippingEnabled(true);
        m_pVListServer->setKnobImage(nullptr);
    }
    const int lastUsed = lastUsedServer();
    int preselected = -1;
    CCNode* row = nullptr;
    for (std::size_t i = 0; i < serverCount(); ++i) {
        const int index = static_cast<int>(i);
        // Indices 0, 3, 6 and so on open a new row, and index % 3 is the tag of the column inside
        // it.
        if (i % 3 == 0) {
            row = loadCCBPanel(
                "menu_server_list_item.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (row) {
                row->cleanup();
                HGListNode* holder = HGListNode::create();
                holder->setContentSize(row->getContentSize());
                holder->addChild(row);
                if (m_pVListServer)
                    m_pVListServer->addItem(holder);
            } else {
                CCConsoleLog("ServerListLayer: no row for servers from %d", index);
            }
        }
        // When a row fails to load, its three servers get no column but can still be preselected
        // below.
        if (row)
            fillColumn(row->getChildByTag(index % 3), index);
        // The first match wins. With a last id of 7 and servers 5, 7, 9 this picks index 1; with
        // -1 it picks the first server whose server_hot is 1.
        if (preselected < 0) {
            const JsonValue& server = servers()[index];
            const bool match = lastUsed == -1 ? server["server_hot"].intOrZero() == 1
                                              : server["server_id"].intOrZero() == lastUsed;
            if (match) {
                preselected = index;
                if (_severTopName)
                    _severTopName->setString(lastUsed == -1 ? kRecommendedCaption : kLastUsedCaption);
            }
        }
    }
    const std::size_t count = serverCount();
    if (count == 0) {
        CCConsoleLog("ServerListLayer: no game server offered, restarting");
        // Read while the list loads, before it joins the title scene: the
        // scene on stage is the title's.
        restartFromTitle(CCDirector::sharedDirector()->getRunningScene(), kRestartFadeSeconds);
        // Leaves before the preselected row is filled, which would read entry 0 of an empty list.
        return;
    }
    // Hides the columns the last row has no server for: 7 servers leave a remainder of 1, so tags
    // 1 and 2 go; 6 leave 0 and nothing is hidden.
    if (row)
        for (int tag = static_cast<int>(count % 3); count % 3 != 0 && tag <= 2; ++tag)
            if (CCNode* column = row->getChildByTag(tag))
                column->setVisible(false);
    // With no match, for example when the last server is no longer offered, the first server is
    // taken and the caption keeps the layout's text.
    m_preselected = preselected < 0 ? 0 : preselected;
    fillColumn(getChildByTag(kPreselectedRowTag), m_preselected);
}

// The token belongs to the chosen server, the other two values to the account login. player_data
// is JSON, so it is written out as text first and then URL-encoded to keep its punctuation from
// breaking the form.
std::string ServerListLayer::gameServerLoginForm(int index)
{
    const JsonValue& login = DatModule::sharedDatModule()->_loginData;
    const JsonValue& data = login["data"];
    std::ostringstream playerData;
    playerData << data["player_data"];
    return "select_token=" + NetModule::urlEncode(servers()[index]["select_token"].stringOrEmpty()) +
        "&sns_url=" + NetModule::urlEncode(data["sns_url"].stringOrEmpty()) +
        "&player_data=" + NetModule::urlEncode(playerData.str());
}

void ServerListLayer::onSelectServer(CCObject* sender)
{
    CCNode* item = dynamic_cast<CCNode*>(sender);
    // A sender that is not a node gives -1 and is dropped with out-of-range tags; 7 servers accept
    // 0 to 6.
    const int index = item ? item->getTag() : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= serverCount())
        return;
    DatModule* data = DatModule::sharedDatModule();
    // Recorded before the request is posted, because the reply handler takes the server from
    // _currentServerIndex.
    data->_currentServer = servers()[index];
    data->_currentServerIndex = index;
    account::postForm(servers()[index]["game_base_url"].stringOrEmpty(), gameServerLoginForm(index),
        "gameserverlogin", this, CC_HTTP_RESPONSE_HANDLER(ServerListLayer::onGameServerLoginResponse));
    if (CCNode* overlay =
            loadCCBPanel("loading.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr))
        addChild(overlay, kPlacedZOrder, kPlacedTag);
    // The update's panel the reply opens is decoded while it comes.
    prefetchPanelPictures("menu_upgrade.ccbi");
}

void ServerListLayer::onGameServerLoginResponse(CCHttpClient*, CCHttpResponse* response)
{
    bool transferred = false;
    JsonValue reply = account::readReply(response, &transferred);
    // The transfer is checked before the content, so a connection failure (item_hint_082) is told
    // apart from an answer that can't be used (item_hint_083).
    if (!transferred) {
        failAndReturn(getLocalizedString("item_hint_082"));
        return;
    }
    if (reply.holdsNull()) {
        failAndReturn(getLocalizedString("item_hint_083"));
        return;
    }
    if (reply["result"].intOrZero() == 1) {
        ccTimeValue now {};
        ccGetTimeOfDay(&now, nullptr);
        DatModule* data = DatModule::sharedDatModule();
        data->_serverLoginData = reply;
        // Device seconds minus server seconds: 1000 here against 940 there stores 60, positive
        // when the device is ahead. It is set after the reply is copied in, since that assignment
        // would overwrite it.
        data->_serverLoginData["time_diff"] =
            JsonValue(static_cast<long long>(now.tv_sec) - reply["data"]["gmt"].wholeOrZero());
        // The id and its account are written together, as lastUsedServer() trusts the id only for
        // the uid beside it.
        CCUserDefault::sharedUserDefault()->setIntegerForKey(
            kLastServerKey, servers()[data->_currentServerIndex]["server_id"].intOrZero());
        CCUserDefault::sharedUserDefault()->setStringForKey(
            kLastServerAccountKey, DatModule::sharedDatModule()->getLoginUid());
        // The parent is read while the layer is still attached, and retain() keeps the layer alive
        // through its own removal until release().
        CCNode* parent = getParent();
        retain();
        CCNode* upgrade =
            loadCCBPanel("menu_upgrade.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
        if (upgrade && parent) {
            centerPanel(upgrade);
            parent->addChild(upgrade, kPlacedZOrder, kPlacedTag);
        }
        removeFromParentAndCleanup(true);
        release();
        return;
    }
    // On a refusal `data` is a code, not the object a success carries. Only an integer 15001 gets
    // its own text, with the built-in one standing in when the localized string is empty.
    const JsonValue& code = reply["data"];
    if (code.holdsInt() && code.intOrZero() == 15001) {
        const std::string text = getLocalizedString("sys_error15001");
        failAndReturn(text.empty() ? kSystemErrorFallback : text);
        return;
    }
    failAndReturn(getLocalizedString("item_hint_083"));
}

// The message goes on the parent because a child of this layer would vanish with it. The title is
// told before the removal, and the retain/release pair keeps the object valid until the end.
void ServerListLayer::failAndReturn(const std::string& text)
{
    retain();
    if (CCNode* parent = getParent()) {
        if (NUIAlert* alert =
                NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str()))
            parent->addChild(alert, kPlacedZOrder, kPlacedTag);
        if (TitleHost* title = titleHostIn(parent))
            title->hideMenuLogin();
    }
    removeFromParentAndCleanup(true);
    release();
}
