// The server list on the title scene and the game-server login, against the
// development server in-process. The desktop is an iPhone (platform 4).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/flow/flow_test.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

using flowtest::answer;

// A "game_server" entry; the URL is filled by the test.
JsonValue serverEntry(int id, const std::string& name, int maintenance = 0, int status = 1, int hot = 0)
{
    JsonValue entry;
    entry["server_id"] = id;
    entry["server_name"] = name;
    entry["maintenance"] = maintenance;
    entry["server_status"] = status;
    entry["server_hot"] = hot;
    // The space in the token is deliberate: the login form has to send "tok 40" as "tok%2040", so
    // a missing URL encoding shows up.
    entry["select_token"] = "tok " + std::to_string(id);
    // Stands in until a test sends a login. The tests that choose a server put the development
    // server's URL in its place first.
    entry["game_base_url"] = "http://127.0.0.1:1/none";
    return entry;
}

// Fixture that opens the list from a hand-made login reply and reads the resulting node tree
// through layout tags. The list, the alert after a failed login and the hot-update layer all sit
// on the title scene under tag 1, so the type found there tells how far the flow has come.
class ServerListTest : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // An ASSERT that fails in the base's SetUp ends that function alone. Without this check
        // the title would be entered on a half-built fixture.
        if (HasFatalFailure())
            return;
        writeRouter(routerScript());
        ASSERT_NE(enterTitle(), nullptr) << allLines();
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        // The hand-over test sets the clock to a time past 2038. The clock is shared by the whole
        // process, so later tests would otherwise inherit it.
        CCClock::useSystemTime();
    }

    // The account login's reply with these servers; the list opened from
    // the title as after a channel login.
    ServerListLayer* openList(const std::vector<JsonValue>& servers)
    {
        // The reply has to be in the data module before the list opens, since openServerList is
        // given no servers of its own.
        JsonValue reply;
        reply["result"] = 1;
        JsonBox::JsonArray entries;
        for (const JsonValue& entry : servers)
            entries.push_back(entry);
        reply["data"]["game_server"] = JsonValue(std::move(entries));
        // Holds a space for the same reason as the token: the form's encoding becomes visible.
        reply["data"]["sns_url"] = "http://sns.example/a b";
        // The preselection compares this uid with the account stored beside the last server id.
        // "10001" therefore counts as the same account and "10002" as another one.
        reply["data"]["player_data"]["uid"] = "10001";
        reply["data"]["player_data"]["is_visitor"] = 0;
        data()->_loginData = reply;
        // Starts from hidden buttons, so that the failure test can tell that the title got them
        // back.
        title()->hideStartButtons();
        openServerList(title(), scene(), 1, 1);
        frame();
        return list();
    }
    // Null also when tag 1 is taken by another kind of node, such as the alert or the hot-update
    // layer. The tests use that to see that the list has gone.
    ServerListLayer* list() const { return dynamic_cast<ServerListLayer*>(scene()->getChildByTag(1)); }

    // One entry for each list holder, in the order found. A holder without children gives a null
    // entry, so the size still counts rows and an index still names its row.
    static std::vector<CCNode*> rows(ServerListLayer* layer)
    {
        std::vector<CCNode*> out;
        for (HGListNode* holder : vmtest::findAll<HGListNode>(layer->getListServer()->getContainer()))
            out.push_back(holder->getChildren()
                    ? static_cast<CCNode*>(holder->getChildren()->objectAtIndex(0))
                    : nullptr);
        return out;
    }
    static std::string labelOf(CCNode* column, int tag)
    {
        CCLabelTTF* label = column ? dynamic_cast<CCLabelTTF*>(column->getChildByTag(tag)) : nullptr;
        return label ? label->getString() : "<none>";
    }
    // Joins the tags of the visible state icons, so one comparison checks all three: "7" means
    // that 7 shows and 5 and 6 do not, while two visible icons would read "67". The column must
    // not be null.
    static std::string iconsOf(CCNode* column)
    {
        std::string shown;
        for (int tag : {5, 6, 7})
            if (column->getChildByTag(tag) && column->getChildByTag(tag)->isVisible())
                shown += std::to_string(tag);
        return shown;
    }
    // Searches the column's menu (tag 1) by type, because the item's own tag is no longer the
    // layout's. Null when the column or the item is missing.
    static CCMenuItem* itemOf(CCNode* column)
    {
        // Filling retags the item (layout tag 2) with the server's index.
        CCNode* menu = column ? column->getChildByTag(1) : nullptr;
        const std::vector<CCMenuItem*> items = vmtest::findAll<CCMenuItem>(menu);
        return items.empty() ? nullptr : items[0];
    }
    // Touches the server at `index` through its column's menu item.
    void choose(ServerListLayer* layer, int index)
    {
        // Servers fill the rows from left to right, three to a row: index 4 is row 1, column 1.
        // at() throws when the list has fewer rows than the index needs.
        CCNode* row = rows(layer).at(index / 3);
        CCMenuItem* item = itemOf(row->getChildByTag(index % 3));
        ASSERT_NE(item, nullptr);
        // The item's tag is how the layer learns which server was meant. The handler is called
        // directly, without a touch passing through the menu. A failed ASSERT here leaves choose()
        // but not the calling test.
        ASSERT_EQ(item->getTag(), index);
        layer->onSelectServer(item);
    }
    // The alert the list leaves on the title scene.
    NUIAlert* sceneAlert() const { return dynamic_cast<NUIAlert*>(scene()->getChildByTag(1)); }

    fixtures::TempDir writable;
};

// The rows pin how a name such as "s12-Alpha" is split on iPhone and iPad: the number is read
// after the first character, and the leading prefix is dropped from the shown name. "Alpha" yields
// no number, so its id 40 is used, while "s-3x" keeps the negative -3.
TEST_F(ServerListTest, NamesAndNumbersFollowThePlatform)
{
    const struct {
        const char* name;
        int id;
        int platform;
        const char* shownName;
        int number;
    } cases[] = {
        {"s12-Alpha", 40, kTargetIphone, "Alpha", 12}, {"Alpha", 40, kTargetIphone, "Alpha", 40},
        {"s12-Alpha", 40, kTargetIpad, "Alpha", 12},
        {"s0-Beta", 7, kTargetIphone, "Beta", 7},  // number 0 falls back to the id
        {"s-3x", 7, kTargetIphone, "x", -3}, {"s12", 7, kTargetIphone, "", 12},  // every character in the set
        {"", 9, kTargetIphone, "", 9},  // nothing after the first character
        {"s", 9, kTargetIphone, "", 9},
        {"s12-Alpha", 40, 3, "s12-Alpha", 40},  // elsewhere the whole name and the id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(c.platform));
        // Neither start value is expected by a case, so an output the function leaves unwritten
        // fails the comparison.
        std::string name = "?";
        int number = -99;
        ServerListLayer::displayNameAndNumber(serverEntry(c.id, c.name), c.platform, &name, &number);
        EXPECT_EQ(name, c.shownName);
        EXPECT_EQ(number, c.number);
    }
}

TEST_F(ServerListTest, RowsHoldThreeServersWithTheirState)
{
    // The row count is the server count divided by three, rounded up: 4 servers need 2 rows, and
    // the second shows its first column alone. Spare columns stay in the tree but hidden.
    const struct {
        int count;
        size_t rows;
        std::vector<bool> lastRowShown;
    } cases[] = {
        {4, 2, {true, false, false}},
        {6, 2, {true, true, true}},
        {2, 1, {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<JsonValue> servers;
        // Server 0 carries a number in its name and the others do not. Server 1 is under
        // maintenance, and the first three have status 2, so server 1 has both states at once.
        for (int i = 0; i < c.count; ++i)
            servers.push_back(
                serverEntry(40 + i, i == 0 ? "s12-Alpha" : "Alpha", i == 1 ? 1 : 0, i < 3 ? 2 : 1));
        ServerListLayer* layer = openList(servers);
        ASSERT_NE(layer, nullptr) << allLines();
        const std::vector<CCNode*> found = rows(layer);
        ASSERT_EQ(found.size(), c.rows);
        CCNode* first = found[0];
        EXPECT_EQ(labelOf(first->getChildByTag(0), 3), "Alpha");
        EXPECT_EQ(labelOf(first->getChildByTag(0), 8), "s12");
        EXPECT_EQ(labelOf(first->getChildByTag(1), 3), "Alpha");
        // "Alpha" holds no number, so the badge falls back to the id, 40 + 1.
        EXPECT_EQ(labelOf(first->getChildByTag(1), 8), "s41");
        EXPECT_EQ(iconsOf(first->getChildByTag(0)), "7");  // status 2
        EXPECT_EQ(iconsOf(first->getChildByTag(1)), "6");  // maintenance wins over status 2
        for (int tag = 0; tag < 3; ++tag)
            EXPECT_EQ(found.back()->getChildByTag(tag)->isVisible(), c.lastRowShown[tag]) << tag;
        // Tags run on across rows: the first item of the second row has tag 3, not 0. The login
        // relies on this to find the server.
        for (size_t i = 0; i < static_cast<size_t>(c.count); ++i)
            EXPECT_EQ(
                itemOf(found[i / 3]->getChildByTag(static_cast<int>(i % 3)))->getTag(), static_cast<int>(i));
        EXPECT_TRUE(layer->getListServer()->isClippingEnabled());
        EXPECT_EQ(layer->getListServer()->getKnobImage(), nullptr);
        // The next pass opens another list under the same tag. With the old one still there, the
        // lookup by tag would find that one first.
        scene()->removeChildByTag(1, true);
    }
}

// The order of choice is the stored server if it belongs to this account, then the first
// recommended one, then index 0. A stored id that has left the list goes straight to index 0, even
// though another server is recommended, and keeps the layout's caption.
TEST_F(ServerListTest, PreselectionFollowsTheLastServerOrTheRecommendedOne)
{
    const std::string layoutCaption = "服务器:";
    const struct {
        const char* name;
        int lastUsed;  // -1: none stored
        std::vector<int> hot;
        int preselected;
        const char* caption;  // null: the layout's text
        // Rows that leave this out get the empty account, which still counts as a match for the
        // stored id.
        const char* account = "";  // whose login stored the id ("": kept before accounts were)
    } cases[] = {
        {"first login, second recommended", -1, {0, 1, 1}, 1, "推荐服务器:"},
        {"first login, none recommended", -1, {0, 0, 0}, 0, nullptr},
        {"last used third", 52, {1, 0, 0}, 2, "上次登录服务器:"},
        {"last used gone", 99, {0, 1, 0}, 0, nullptr},
        {"last used third by this account", 52, {1, 0, 0}, 2, "上次登录服务器:", "10001"},
        // A new account on a device another account played on has no last
        // server: the recommended one is offered.
        {"last used third by another account", 52, {0, 1, 0}, 1, "推荐服务器:", "10002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key's spelling has to match what the login writes. Both keys are set on each pass,
        // so nothing carries over from the previous case.
        CCUserDefault::sharedUserDefault()->setIntegerForKey("sever_id_last_used", c.lastUsed);
        CCUserDefault::sharedUserDefault()->setStringForKey("sever_id_last_used_uid", c.account);
        std::vector<JsonValue> servers;
        // Ids are 50 to 52, so a stored 52 means index 2 and 99 matches nothing. The shown names
        // end in the index, which lets the label prove which server was picked.
        for (int i = 0; i < 3; ++i)
            servers.push_back(serverEntry(
                50 + i, "s" + std::to_string(i + 1) + "-Name" + std::to_string(i), 0, 1, c.hot[i]));
        ServerListLayer* layer = openList(servers);
        ASSERT_NE(layer, nullptr) << allLines();
        EXPECT_EQ(layer->getPreselectedIndex(), c.preselected);
        EXPECT_EQ(layer->getTopName()->getString(), c.caption ? c.caption : layoutCaption);
        // The preselected row sits on the layer itself, outside the scrolling list, but uses the
        // same tags as a list column, so the same helpers read it.
        CCNode* top = layer->getChildByTag(ServerListLayer::kPreselectedRowTag);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(labelOf(top, 3), "Name" + std::to_string(c.preselected));
        EXPECT_EQ(itemOf(top)->getTag(), c.preselected);
        EXPECT_EQ(layer->getPreselectedButton(), itemOf(top)) << "found whatever its tag";
        // Status 1 without maintenance shows icon 5. Being recommended does not change it.
        EXPECT_EQ(iconsOf(top), "5");
        scene()->removeChildByTag(1, true);
    }
}

TEST_F(ServerListTest, ALoginHandsOverToTheHotUpdate)
{
    // The test answers the game server's login in place of a real one.
    JsonValue entry = serverEntry(40, "s12-Alpha");
    entry["game_base_url"] = server().baseUrl() + "/account/login.php";
    // Both clocks past 2038: the server's time comes beyond 32 bits.
    CCClock::set(4102444800L, 0);
    server().handleForm("login",
        answer(R"({"result": 1, "data": {"sid": "abc", "gmt": 4102443800, "resouces": {"file": ")" +
            server().baseUrl() + R"(/hot/hot_update_file.json", "url": ")" + server().baseUrl() +
            R"(/hot/files/"}}})"));
    // The chosen server comes second, so index 1 and id 40 cannot be mistaken for the first entry.
    ServerListLayer* layer = openList({serverEntry(39, "s11-Zero"), entry});
    ASSERT_NE(layer, nullptr) << allLines();
    choose(layer, 1);
    EXPECT_NE(layer->getChildByTag(1), nullptr) << "the loading overlay while the login is out";
    EXPECT_EQ(data()->_currentServerIndex, 1);
    EXPECT_EQ(data()->_currentServer["server_id"].intOrZero(), 40);
    deliverReplies();
    // Takes the prepared answer away again once the reply has been delivered.
    server().handleForm("login", nullptr);

    std::ostringstream indented;
    // The form carries the JSON exactly as the stream operator prints it, white space included, so
    // the expected text is built the same way.
    indented << data()->_loginData["data"]["player_data"];
    const std::string expected =
        "select_token=tok%2040&sns_url=" + NetModule::urlEncode("http://sns.example/a b") +
        "&player_data=" + NetModule::urlEncode(indented.str());
    // Comparing the whole vector also proves that the login was sent exactly once.
    ASSERT_EQ(server().formBodies("/account/login.php"), std::vector<std::string> {expected});
    EXPECT_EQ(ServerListLayer::gameServerLoginForm(1), expected);
    // The encoded player data reads back as the same JSON.
    const std::string body = expected.substr(expected.find("&player_data=") + 13);
    std::string decoded;
    for (size_t i = 0; i < body.size(); ++i) {
        // A percent sign is decoded when two characters follow it: "%20" gives 0x20, a space. The
        // extra step of two, together with the loop's own, moves past both digits.
        if (body[i] == '%' && i + 2 < body.size() + 0) {
            decoded += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += body[i];
        }
    }
    EXPECT_EQ(JsonValue::parseString(decoded), data()->_loginData["data"]["player_data"]);

    // Local time minus the server's gmt: 4102444800 - 4102443800 = 1000. The two checks below take
    // this difference off the local clock, which gives 0 seconds since gmt and, counted from 0,
    // gmt itself.
    EXPECT_EQ(data()->_serverLoginData["time_diff"].intOrZero(), 1000);
    EXPECT_EQ(getSecondsSinceServerTime(4102443800LL), 0);
    EXPECT_EQ(getSecondsSinceServerTime(0), 4102443800LL) << "the server's clock";
    EXPECT_EQ(data()->_serverLoginData["data"]["sid"].stringOrEmpty(), "abc");
    EXPECT_EQ(list(), nullptr) << "the list is gone";
    CCNode* upgrade = scene()->getChildByTag(1);
    ASSERT_NE(upgrade, nullptr) << allLines();
    EXPECT_EQ(upgrade->getZOrder(), 1);
    EXPECT_NE(dynamic_cast<UpgradeLayer*>(upgrade), nullptr) << allLines();

    // The id reaches the file with the next flush, not before.
    const std::string file = CCUserDefault::getXMLFilePath();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("sever_id_last_used", -1), 40);
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("sever_id_last_used_uid", ""), "10001")
        << "the account that logged in";
    // Until here the id was read from memory. Purging the shared object after the flush makes the
    // next read load the file, and the default of -1 would show a lost value.
    CCUserDefault::sharedUserDefault()->flush();
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("sever_id_last_used", -1), 40) << file;
}

// Whatever goes wrong, the outcome has the same shape: the list makes way for an alert, the start
// button works again, and neither the login data nor the last used server is changed. Only the
// message differs.
TEST_F(ServerListTest, EveryFailureReturnsToTheTitleButtons)
{
    const struct {
        const char* name;
        const char* reply;  // null: the development server's own game endpoint
        int status;
        std::string shown;
    } cases[] = {
        {"15001 from the server itself (unknown token)", nullptr, 200, getLocalizedString("sys_error15001")},
        {"15001", R"({"result": 0, "data": 15001})", 200, getLocalizedString("sys_error15001")},
        {"15002", R"({"result": 0, "data": 15002})", 200, getLocalizedString("item_hint_083")},
        {"unreadable", "garbage", 200, getLocalizedString("item_hint_083")},
        {"transfer failed", "", 500, getLocalizedString("item_hint_082")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so that the null check below shows this login stored nothing.
        data()->_serverLoginData = JsonValue();
        // 7 differs from the chosen server's id 1, so an overwrite by the failed login would be
        // noticed.
        CCUserDefault::sharedUserDefault()->setIntegerForKey("sever_id_last_used", 7);
        JsonValue entry = serverEntry(1, "s1-Kiyosu");
        // Without a prepared reply the request goes to the development server's own endpoint,
        // which does not know the made-up token and answers 15001 itself.
        entry["game_base_url"] =
            c.reply ? server().baseUrl() + "/account/login.php" : server().baseUrl() + "/game/1/";
        if (c.reply)
            server().handleForm("login", answer(c.reply, c.status));
        ServerListLayer* layer = openList({entry});
        ASSERT_NE(layer, nullptr) << allLines();
        choose(layer, 0);
        deliverReplies();
        server().handleForm("login", nullptr);
        EXPECT_EQ(list(), nullptr);
        NUIAlert* alert = sceneAlert();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getZOrder(), 1);
        // When the localized text is empty, the alert is expected to show a fixed Chinese message
        // instead.
        EXPECT_EQ(alert->getLabelText()->getString(), c.shown.empty() ? "系統錯誤，請稍後再試" : c.shown);
        EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
        EXPECT_TRUE(data()->_serverLoginData.holdsNull());
        EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("sever_id_last_used", -1), 7);
        EXPECT_EQ(data()->_currentServer["server_id"].intOrZero(), 1) << "the failed choice stays";
        scene()->removeChildByTag(1, true);
    }
}

TEST_F(ServerListTest, AnEmptyListRestartsThroughAThreeSecondFade)
{
    data()->_loginData["data"]["game_server"] = JsonBox::JsonArray();
    // Opened directly rather than through openList(), which runs a frame. Here the fade has to be
    // still pending as the director's next scene when it is examined.
    ServerListLayer* layer = dynamic_cast<ServerListLayer*>(openServerList(title(), scene(), 1, 1));
    ASSERT_NE(layer, nullptr) << allLines();
    EXPECT_TRUE(rows(layer).empty());
    EXPECT_EQ(layer->getChildByTag(ServerListLayer::kPreselectedRowTag)->getChildByTag(1)->getTag(), 1)
        << "the preselected row stays as laid out";
    auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
    ASSERT_NE(fade, nullptr) << allLines();
    EXPECT_FLOAT_EQ(fade->getDuration(), 3.0f);
    EXPECT_NE(dynamic_cast<ReloadScene*>(fade->getIncomingScene()), nullptr);
}

TEST_F(ServerListTest, ADragThatStartsOnAServerScrollsTheList)
{
    std::vector<JsonValue> servers;
    // Twelve servers make four full rows. The drag begins on a server's button, which must let the
    // list have the movement instead of keeping the touch.
    for (int i = 0; i < 12; ++i)
        servers.push_back(serverEntry(40 + i, "Alpha"));
    ServerListLayer* layer = openList(servers);
    ASSERT_NE(layer, nullptr) << allLines();
    expectRowButtonDragsList(layer->getListServer(), CCPoint(0, 100));
}

}  // namespace
