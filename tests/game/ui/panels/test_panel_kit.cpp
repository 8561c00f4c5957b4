// The panel test kit end to end: a writer-made panel whose button sends a
// gateway request through the network module to the in-process server, the
// request as the server decoded it and the reply merged into the player's
// data; members found by the names the layout binds, nested files included;
// and a record seeded while the server runs.
#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCLayer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// A shop panel: "onBuy" asks the server for two of item 7 and shows the gold
// the reply leaves, merging the reply's "base_data" into the player's data as
// the game's panels do.
class KitShopPanel : public CCLayer, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(KitShopPanel)

    static KitShopPanel* create() { return createPanelWithOwnInit<KitShopPanel>(); }

    void onBuy(CCObject*)
    {
        NetModule* net = NetModule::create(this, 0);
        const JsonValue name("shop.buy");
        const JsonValue order = JsonValue::parseString(R"({"item": 7, "count": 2})");
        net->addRequestWithValues(this, NET_REPLY_HANDLER(KitShopPanel::onBought), &name, &order, nullptr);
        net->send();
    }
    void onBought(NetModule*, JsonValue& reply)
    {
        ++replies;
        lastResponse = reply["response"];
        const JsonValue& response = lastResponse;
        if (response["result"].intOrZero() != 1)
            return;
        JsonValue& data = DatModule::sharedDatModule()->_userDataServer;
        DatModule::mergeJson(data, response["base_data"]);
        m_pGold->setString(
            std::to_string(static_cast<const JsonValue&>(data)["user"]["gold"].intOrZero()).c_str());
    }

    CCLabelTTF* m_pGold = nullptr;
    CCMenuItem* m_pBuy = nullptr;
    int replies = 0;
    JsonValue lastResponse;
};

PANEL_BINDINGS(KitShopPanel, PanelBinding, PANEL_MEMBER(KitShopPanel, m_pGold),
    PANEL_MEMBER(KitShopPanel, m_pBuy), PANEL_MENU(KitShopPanel, "onBuy", onBuy))

PANEL_LOADER(KitShopPanel, CCLayerLoader);

// The gold label at the top, the buy button (tag 7) at (300, 200).
const char* kShopPanel = R"({"root": {"class": "KitShopPanel", "properties": [
    {"type": "Size", "name": "contentSize", "value": [100, 100], "sizeType": 1}],
  "children": [
    {"class": "CCLabelTTF", "member": "m_pGold", "assign": "root", "properties": [
      {"type": "Position", "name": "position", "value": [480, 600]},
      {"type": "Text", "name": "string", "value": "-"}]},
    {"class": "CCMenu", "properties": [{"type": "Position", "name": "position", "value": [0, 0]}],
     "children": [
      {"class": "CCMenuItemImage", "member": "m_pBuy", "assign": "root", "properties": [
        {"type": "Integer", "name": "tag", "value": 7},
        {"type": "Position", "name": "position", "value": [300, 200]},
        {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["", "button.png"]},
        {"type": "Block", "name": "block", "value": {"selector": "onBuy", "target": "root"}}]}]}]}})";

// "shop.buy" on the server: 15 gold a piece, the new balance in base_data.
JsonValue sell(devserver::GatewayContext& context)
{
    JsonValue& gold = context.player["user"]["gold"];
    gold = gold.intOrZero() - 15 * context.request[1]["count"].intOrZero();
    JsonValue data;
    data["result"] = 1;
    data["base_data"]["user"]["gold"] = gold;
    return data;
}

class PanelKit : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            fixtures::writePng(dir.file("button.png"), fixtures::Image::solid(120, 60, {200, 50, 50, 255})));
        loaders()->registerLoader("KitShopPanel", KitShopPanelLoader::create());
    }
};

TEST_F(PanelKit, ATapSendsTheRequestAndTheReplyIsMergedIntoThePlayersData)
{
    writePanel("shop.ccbi", kShopPanel);
    seedPlayer(R"({"user": {"gold": 100}})");
    handleRequest("shop.buy", sell);
    startServer();
    // The session's own request is not the test's.
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 100);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 5200);

    KitShopPanel* shop = loadPanel<KitShopPanel>("shop.ccbi");
    ASSERT_NE(shop, nullptr) << allLines();
    ASSERT_NE(member("m_pBuy"), nullptr);
    EXPECT_EQ(member("m_pBuy"), shop->m_pBuy);
    EXPECT_EQ(vmtest::findByTag(shop, 7), shop->m_pBuy);
    run(shop);

    tap(member("m_pBuy"));
    EXPECT_EQ(back->began, 0) << "the button took the tap";
    EXPECT_EQ(shop->replies, 0) << "a reply is handed over in a frame, never at once";
    deliverReplies();
    ASSERT_EQ(shop->replies, 1);

    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "shop.buy");
    ASSERT_EQ(requests[0].params.size(), 1u) << requests[0];
    EXPECT_EQ(requests[0].params[0]["item"].intOrZero(), 7);
    EXPECT_EQ(requests[0].params[0]["count"].intOrZero(), 2);
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 70);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 5200) << "the rest of the record stays";
    EXPECT_STREQ(shop->m_pGold->getString(), "70");

    // The server keeps the record: a second purchase starts from 70.
    tap(shop->m_pBuy);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 2u);
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 40);
}

TEST_F(PanelKit, MembersAreTheNodesTheLayoutBindsNestedFilesIncluded)
{
    // A nested row whose own member must not count as the outer file's.
    writePanel("row.ccbi", R"({"root": {"class": "CCNode", "children": [
        {"class": "CCLabelTTF", "member": "m_pGold", "assign": "root",
         "properties": [{"type": "Integer", "name": "tag", "value": 9}]}]}})");
    writePanel("shop.ccbi", R"({"root": {"class": "KitShopPanel", "children": [
        {"class": "CCBFile", "member": "m_pRow", "assign": "root", "properties": [
          {"type": "Integer", "name": "tag", "value": 3},
          {"type": "CCBFile", "name": "ccbFile", "value": "ccb_sc/row.ccbi"}]},
        {"class": "CCLabelTTF", "member": "m_pGold", "assign": "root",
         "properties": [{"type": "Integer", "name": "tag", "value": 4}]},
        {"class": "CCNode", "member": "m_pUnbound", "assign": "none", "children": [
          {"class": "CCLabelTTF", "member": "m_pGold", "assign": "root",
           "properties": [{"type": "Integer", "name": "tag", "value": 5}]}]}]}})");
    KitShopPanel* shop = loadPanel<KitShopPanel>("shop.ccbi");
    ASSERT_NE(shop, nullptr) << allLines();

    // The row's root stands where its record was.
    ASSERT_NE(member("m_pRow"), nullptr);
    EXPECT_EQ(member("m_pRow"), vmtest::findByTag(shop, 3));
    EXPECT_EQ(member("m_pRow")->getParent(), shop);
    // Bound twice, the member is the later node, as the panel's own is.
    EXPECT_EQ(member("m_pGold"), vmtest::findByTag(shop, 5));
    EXPECT_EQ(member("m_pGold"), shop->m_pGold);
    EXPECT_EQ(member<CCLabelTTF>("m_pGold"), shop->m_pGold);
    EXPECT_EQ(member<CCMenuItem>("m_pGold"), nullptr);
    EXPECT_EQ(member("m_pUnbound"), nullptr);
    EXPECT_EQ(member("m_pBuy"), nullptr);

    // Each panel keeps its own members.
    writePanel("other.ccbi", kShopPanel);
    KitShopPanel* other = loadPanel<KitShopPanel>("other.ccbi");
    ASSERT_NE(other, nullptr) << allLines();
    EXPECT_EQ(member("m_pGold"), other->m_pGold);
    EXPECT_EQ(member("m_pGold", shop), shop->m_pGold);
    EXPECT_EQ(vmtest::findAll<CCMenuItem>(other), std::vector<CCMenuItem*> {other->m_pBuy});
}

TEST_F(PanelKit, AHandleNamesANodeForTheTestsWithoutBindingIt)
{
    // The strict reader would report a member the class does not bind; a
    // handle stays out of the file and still finds the node.
    writePanel("shop.ccbi", R"({"root": {"class": "KitShopPanel", "children": [
        {"class": "CCMenu", "children": [
          {"class": "CCMenuItemImage", "handle": "m_pClose",
           "properties": [{"type": "Integer", "name": "tag", "value": 6}]}]},
        {"class": "CCLabelTTF", "member": "m_pGold", "assign": "root", "handle": "m_pOther",
         "properties": [{"type": "Integer", "name": "tag", "value": 4}]}]}})");
    KitShopPanel* shop = loadPanel<KitShopPanel>("shop.ccbi");
    ASSERT_NE(shop, nullptr) << allLines();
    EXPECT_EQ(member("m_pClose"), vmtest::findByTag(shop, 6));
    ASSERT_NE(member("m_pClose"), nullptr);
    // A node that binds a member is found by its member.
    EXPECT_EQ(member("m_pGold"), shop->m_pGold);
    EXPECT_EQ(member("m_pOther"), nullptr);
}

TEST_F(PanelKit, ARecordSeededWhileTheServerRunsStartsAFreshSession)
{
    writePanel("shop.ccbi", kShopPanel);
    handleRequest("shop.buy", sell);
    startServer();
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 320);

    seedPlayer(R"({"user": {"gold": 20}})");
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 20);
    // A handler replaced mid-test answers from then on: here it refuses.
    handleRequest("shop.buy",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 3})"); });
    KitShopPanel* shop = loadPanel<KitShopPanel>("shop.ccbi");
    ASSERT_NE(shop, nullptr) << allLines();
    run(shop);
    tap(shop->m_pBuy);
    deliverReplies();
    ASSERT_EQ(shop->replies, 1);
    // The server's refusal, not the error a stale session would bring.
    EXPECT_EQ(shop->lastResponse, JsonValue::parseString(R"({"result": 0, "data": 3})"));
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 20);
    EXPECT_STREQ(shop->m_pGold->getString(), "-");
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "shop.buy");
}

}  // namespace
