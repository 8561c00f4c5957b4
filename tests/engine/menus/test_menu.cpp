// Menus: the targeted, swallowing registration at -128, the item chosen for a
// touch, the press / move / release cycle, colour forwarding and the layouts.
// Touches go through the director's touch dispatcher as the GL view sends them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCInteger.h"
#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "support/rgba_state.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;
// Shared by the probe items and the back layer, so one sequence shows which of them got a touch
// and in what order. It is a global, so entries outlive the item that wrote them.
Log g_log;

// An item that logs "<name>.sel", ".unsel" and ".act".
class ProbeItem : public CCMenuItem {
public:
    static ProbeItem* make(const std::string& name, float w = 40, float h = 20)
    {
        // Two-phase creation: the reference from new goes to the autorelease pool, so an item that
        // no menu or other owner holds goes away when that pool is drained.
        ProbeItem* item = new ProbeItem(name);
        item->initWithHandler(nullptr, nullptr);
        item->setContentSize(CCSize(w, h));
        item->autorelease();
        return item;
    }
    void selected() override
    {
        // The entry is written before the base call, so the log keeps the order in which the menu
        // made its calls. The base call still has to run to keep the item's own state right.
        g_log.push_back(m_name + ".sel");
        CCMenuItem::selected();
    }
    void unselected() override
    {
        g_log.push_back(m_name + ".unsel");
        CCMenuItem::unselected();
    }
    void activate() override
    {
        g_log.push_back(m_name + ".act");
        CCMenuItem::activate();
    }

private:
    explicit ProbeItem(std::string name) : m_name(std::move(name)) { }
    std::string m_name;
};

// An item that also takes colour and opacity.
class ColourItem : public CCMenuItem, public vmtest::RGBAState {
public:
    // The starting colour and opacity differ from the values the test sets later, so a setter that
    // fails to reach the item shows up.
    ColourItem() : RGBAState({1, 2, 3}, 7) { }
    static ColourItem* make()
    {
        ColourItem* item = new ColourItem();
        item->initWithHandler(nullptr, nullptr);
        item->autorelease();
        return item;
    }
};

// A plain layer behind the menus: a standard handler at priority 0.
class BackLayer : public CCLayer {
public:
    static BackLayer* make()
    {
        BackLayer* layer = new BackLayer();
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    // Logs the number of touches in the set that arrives, and overrides no other phase. A press
    // and release that both fall through to this layer therefore leave one entry, "back.1", not
    // two.
    void touchesBegan(CCSet* touches, CCEvent*) override
    {
        g_log.push_back("back." + std::to_string(touches->count()));
    }
};

class MenuTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        g_log.clear();
        SceneTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the next line could use a director or view that was not set up.
        if (HasFatalFailure())
            return;
        // Fixes the window at 480 x 320, which puts its centre at (240, 160). The constants in
        // centre() and in the tests rest on this size.
        director->getOpenGLView()->setDesignResolutionSize(480, 320, kResolutionShowAll);
    }
    void TearDown() override
    {
        // The map owns the reference that new gave each touch, and it is given back here, before
        // the scene fixture is taken down.
        for (auto& entry : touches)
            entry.second->release();
        SceneTest::TearDown();
    }
    // Runs a scene with the back layer under the node.
    void run(CCNode* content)
    {
        CCScene* scene = CCScene::create();
        // Added before the content, so the back layer is the earlier sibling and lies behind the
        // menus.
        scene->addChild(BackLayer::make());
        scene->addChild(content);
        director->runWithScene(scene);
        // The tests expect the menu's touch handler to be registered when run() returns, so a
        // frame is run first. The log is cleared afterwards to drop whatever starting the scene
        // wrote.
        frame();
        g_log.clear();
    }
    // One touch phase at a GL point, as the view delivers it.
    void touch(int phase, int id, float x, float y)
    {
        // A reference into the map, so assigning to it stores the new touch. Later phases with the
        // same id reuse the same CCTouch object, which lets a move or release be matched to the
        // press that was claimed.
        CCTouch*& t = touches[id];
        if (!t)
            t = new CCTouch();
        // Touch positions are stored with y pointing down, while callers pass GL points with y up.
        // In the 320-high window a GL y of 165 is stored as 320 - 165 = 155.
        t->setTouchInfo(id, x, director->getWinSize().height - y);
        CCSet* set = new CCSet();
        set->addObject(t);
        vmtest::dispatchTouches(director->getTouchDispatcher(), phase, set);
        set->release();
    }
    Log take()
    {
        // Swapping with an empty log returns the entries and clears them in one step, so a check
        // sees just what happened since the previous take().
        Log out;
        out.swap(g_log);
        return out;
    }
    // Items are placed relative to the menu's origin, the window centre.
    static CCPoint centre(float x, float y) { return CCPoint(240 + x, 160 + y); }

    std::map<int, CCTouch*> touches;
};

}  // namespace

TEST_F(MenuTest, RegistersAsSwallowingTargetedHandlerAheadOfLayers)
{
    CCMenu* menu = CCMenu::create();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->getContentSize().equals(CCSize(480, 320)));
    EXPECT_TRUE(menu->getPosition().equals(CCPoint(240, 160)));
    EXPECT_TRUE(menu->isEnabled());
    run(menu);

    // The lookup returns the general handler type. The cast gives null if the menu was registered
    // as a standard handler, so the ASSERT below also checks the kind of registration.
    CCTargetedTouchHandler* handler =
        dynamic_cast<CCTargetedTouchHandler*>(director->getTouchDispatcher()->handlerForDelegate(menu));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -128);
    EXPECT_TRUE(handler->isSwallowsTouches());

    // The handler fetched earlier must show the new priority, so the change has to be made on the
    // registered object and not on a replacement.
    menu->setHandlerPriority(5);
    EXPECT_EQ(handler->getPriority(), 5);

    menu->removeFromParentAndCleanup(true);
    EXPECT_EQ(director->getTouchDispatcher()->handlerForDelegate(menu), nullptr);
}

TEST_F(MenuTest, PressMoveReleaseCycles)
{
    // A on the left, B on the right, 40 x 20 each, anchored at their centres.
    ProbeItem* a = ProbeItem::make("A");
    ProbeItem* b = ProbeItem::make("B");
    // With the menu's origin at (240, 160), A covers x 170 to 210 and B covers x 270 to 310 in the
    // window, both with y 150 to 170. The gap between them is used by the case that slides off.
    a->setPosition(CCPoint(-50, 0));
    b->setPosition(CCPoint(50, 0));
    CCMenu* menu = CCMenu::create(a, b, nullptr);
    run(menu);

    struct Step {
        int phase;
        float x, y;  // relative to the window centre
    };
    // On release the item is unselected before it is activated. A slide moves the selection to the
    // item under the finger, and a release over the gap or a cancel ends without an activation.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Log expected;
    } cases[] = {
        {"tap", {{kCCTouchBegan, -50, 0}, {kCCTouchEnded, -50, 0}}, {"A.sel", "A.unsel", "A.act"}},
        {"slide onto another item", {{kCCTouchBegan, -50, 0}, {kCCTouchMoved, 50, 5}, {kCCTouchEnded, 50, 5}},
            {"A.sel", "A.unsel", "B.sel", "B.unsel", "B.act"}},
        {"slide off every item", {{kCCTouchBegan, 50, 0}, {kCCTouchMoved, 0, 0}, {kCCTouchEnded, 0, 0}},
            {"B.sel", "B.unsel"}},
        {"moving within the item changes nothing",
            {{kCCTouchBegan, -50, 0}, {kCCTouchMoved, -40, 5}, {kCCTouchEnded, -40, 5}},
            {"A.sel", "A.unsel", "A.act"}},
        {"cancel", {{kCCTouchBegan, 50, 0}, {kCCTouchCancelled, 50, 0}}, {"B.sel", "B.unsel"}},
        // Item edges belong to the item: A spans -70 … -30, -10 … 10.
        {"right edge", {{kCCTouchBegan, -30, 10}, {kCCTouchEnded, -30, 10}}, {"A.sel", "A.unsel", "A.act"}},
        {"just outside", {{kCCTouchBegan, -29.5f, 0}, {kCCTouchEnded, -29.5f, 0}}, {"back.1"}},
    };
    // The cases share one menu, so each must leave it waiting. A menu still tracking a touch would
    // refuse the next case's press.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps)
            touch(s.phase, 1, 240 + s.x, 160 + s.y);
        EXPECT_EQ(take(), c.expected);
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    }
}

TEST_F(MenuTest, TouchesTheMenuDoesNotClaimReachTheLayerBehind)
{
    ProbeItem* hidden = ProbeItem::make("hidden");
    ProbeItem* disabled = ProbeItem::make("disabled");
    ProbeItem* plain = ProbeItem::make("plain");
    hidden->setVisible(false);
    disabled->setEnabled(false);
    hidden->setPosition(CCPoint(-100, 0));
    disabled->setPosition(CCPoint(0, 0));
    plain->setPosition(CCPoint(100, 0));
    CCNode* holder = CCNode::create();
    CCMenu* menu = CCMenu::create(hidden, disabled, plain, nullptr);
    holder->addChild(menu);
    run(holder);

    // x = -100 is the hidden item and x = 0 the disabled one. The menu claims neither press, so
    // the touch goes on to the back layer.
    for (float x : {-100.0f, 0.0f}) {
        touch(kCCTouchBegan, 1, 240 + x, 160);
        touch(kCCTouchEnded, 1, 240 + x, 160);
        EXPECT_EQ(take(), Log {"back.1"}) << "item at " << x;
    }

    // The menu itself disabled, or hidden by an ancestor: nothing claimed.
    menu->setEnabled(false);
    // x = 340 is 240 + 100, the centre of the plain item, so this press would be claimed if the
    // menu were enabled.
    touch(kCCTouchBegan, 1, 340, 160);
    EXPECT_EQ(take(), Log {"back.1"});
    menu->setEnabled(true);
    // The menu stays visible itself and just its parent is hidden, so the menu has to look at its
    // ancestors too. Touches 1 and 2 get no release here, which is harmless because the menu did
    // not claim them.
    holder->setVisible(false);
    touch(kCCTouchBegan, 2, 340, 160);
    EXPECT_EQ(take(), Log {"back.1"});
    holder->setVisible(true);

    // A claimed touch is swallowed; a second finger meanwhile is refused.
    touch(kCCTouchBegan, 3, 340, 160);
    EXPECT_EQ(take(), Log {"plain.sel"});
    // Finger 4 lands on the same item while finger 3 is tracked. It must neither select the item
    // again nor disturb finger 3, whose release below still activates it.
    touch(kCCTouchBegan, 4, 340, 160);
    EXPECT_EQ(take(), Log {"back.1"});
    touch(kCCTouchEnded, 3, 340, 160);
    EXPECT_EQ(take(), (Log {"plain.unsel", "plain.act"}));
}

TEST_F(MenuTest, OverlappingItemsTheEarlierChildWins)
{
    // Neither item is given a position, so both sit on the menu's origin with the same size. The
    // one with z-order 1 is drawn on top, yet the first child that contains the touch is chosen.
    ProbeItem* under = ProbeItem::make("under");
    ProbeItem* over = ProbeItem::make("over");
    CCMenu* menu = CCMenu::create();
    menu->addChild(under, 0);
    menu->addChild(over, 1);
    run(menu);
    touch(kCCTouchBegan, 1, 240, 160);
    touch(kCCTouchEnded, 1, 240, 160);
    EXPECT_EQ(take(), (Log {"under.sel", "under.unsel", "under.act"}));
}

TEST_F(MenuTest, LeavingTheSceneOrLosingTheItemEndsTracking)
{
    ProbeItem* a = ProbeItem::make("A");
    CCMenu* menu = CCMenu::createWithItem(a);
    CCNode* holder = CCNode::create();
    holder->addChild(menu);
    run(holder);
    touch(kCCTouchBegan, 1, 240, 160);
    EXPECT_EQ(menu->getState(), kCCMenuStateTrackingTouch);
    // Keeps the menu alive while it has no parent. The matching release comes after the holder has
    // taken it back.
    menu->retain();
    // No cleanup is asked for, so leaving the scene must by itself unselect the item, without
    // activating it, and end the tracking.
    menu->removeFromParentAndCleanup(false);
    EXPECT_EQ(take(), (Log {"A.sel", "A.unsel"}));
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    holder->addChild(menu);
    menu->release();

    // The item taken away mid-press is not activated (nor touched once freed).
    touch(kCCTouchBegan, 2, 240, 160);
    menu->removeChild(a, true);
    // Drains the pool so that no pending autorelease keeps the removed item alive when the release
    // arrives. The menu must have dropped its pointer by then.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    touch(kCCTouchEnded, 2, 240, 160);
    EXPECT_EQ(take(), Log {"A.sel"});
    touch(kCCTouchBegan, 3, 240, 160);
    EXPECT_EQ(take(), Log {"back.1"});
}

TEST_F(MenuTest, ColourAndOpacityReachItemsWithTheProtocol)
{
    ColourItem* coloured = ColourItem::make();
    CCNode* plain = CCNode::create();
    CCMenu* menu = CCMenu::create(coloured, nullptr);
    // A plain node has no colour or opacity, so the menu must skip it when it forwards them to its
    // children.
    menu->addChild(plain);
    EXPECT_EQ(menu->getOpacity(), 0);
    menu->setOpacity(128);
    menu->setColor(ccc3(9, 8, 7));
    EXPECT_EQ(coloured->opacity, 128);
    EXPECT_EQ(coloured->color.g, 8);
    EXPECT_EQ(menu->getOpacity(), 128);
    EXPECT_EQ(menu->getColor().r, 9);
    // The setter is accepted but has no effect: the menu goes on reporting false.
    menu->setOpacityModifyRGB(true);
    EXPECT_FALSE(menu->isOpacityModifyRGB());
}

TEST_F(MenuTest, LinearLayoutsCentreTheItems)
{
    CCMenu* menu = CCMenu::create(
        ProbeItem::make("a", 40, 20), ProbeItem::make("b", 40, 20), ProbeItem::make("c", 40, 20), nullptr);
    auto positions = [&] {
        std::vector<std::pair<float, float>> out;
        CCObject* each = nullptr;
        CCARRAY_FOREACH(menu->getChildren(), each)
        {
            CCNode* n = static_cast<CCNode*>(each);
            out.emplace_back(n->getPositionX(), n->getPositionY());
        }
        return out;
    };
    using P = std::vector<std::pair<float, float>>;
    // Three heights of 20 and two gaps of 5 make 70, so the layout starts at y = 35. The first
    // centre is 35 - 10 = 25 and the next ones lie 25 lower each.
    menu->alignItemsVertically();
    EXPECT_EQ(positions(), (P {{0, 25}, {0, 0}, {0, -25}}));
    // The widths and gaps add up to 3 * 40 + 2 * 10 = 140, starting at x = -70. The first centre
    // is -70 + 20 = -50, and the step is 40 + 10 = 50.
    menu->alignItemsHorizontallyWithPadding(10);
    EXPECT_EQ(positions(), (P {{-50, 0}, {0, 0}, {50, 0}}));

    // Scale counts: the middle item twice as large.
    static_cast<CCNode*>(menu->getChildren()->objectAtIndex(1))->setScale(2);
    // The scaled heights are 20, 40 and 20, 80 in all, so the top is at 40. The centres follow as
    // 40 - 10 = 30, then 40 - 20 - 20 = 0, then -30.
    menu->alignItemsVerticallyWithPadding(0);
    EXPECT_EQ(positions(), (P {{0, 30}, {0, 0}, {0, -30}}));
}

TEST_F(MenuTest, GridLayoutsAndCountsThatDoNotCoverTheItems)
{
    CCMenu* menu = CCMenu::create(
        ProbeItem::make("a", 40, 30), ProbeItem::make("b", 60, 30), ProbeItem::make("c", 20, 30), nullptr);
    auto at = [&](unsigned i) {
        return static_cast<CCNode*>(menu->getChildren()->objectAtIndex(i))->getPosition();
    };

    // Rows of 2 and 1 over the 480-wide window: measured height 65, halved to 32.
    menu->alignItemsInColumns(2u, 1u, 0u);
    EXPECT_TRUE(at(0).equals(CCPoint(-80, 17)));
    EXPECT_TRUE(at(1).equals(CCPoint(80, 17)));
    EXPECT_TRUE(at(2).equals(CCPoint(0, -18)));

    // Columns of 2 and 1: widths 60 and 20, total 90 → x from -45; the first
    // column is 65 high (30 + 5 + 30), stepping down by 40.
    menu->alignItemsInRows(2u, 1u, 0u);
    EXPECT_TRUE(at(0).equals(CCPoint(-45 + 30, 65 - 160)));
    EXPECT_TRUE(at(1).equals(CCPoint(-45 + 30, 65 - 40 - 160)));
    EXPECT_TRUE(at(2).equals(CCPoint(-45 + 65 + 10, 30 - 160)));

    // The counts must add up to the three items and contain no zero. {3, 0} does add up to 3, so
    // it is refused for the zero alone.
    struct Case {
        const char* name;
        std::vector<int> counts;
    } refused[] = {
        {"too few", {2}},
        {"too many", {2, 2}},
        {"a zero count", {3, 0}},
        {"none", {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CCArray* counts = CCArray::create();
        for (int n : c.counts)
            counts->addObject(CCInteger::create(n));
        // Puts the items in known places before both grid calls. Three heights of 30 and two gaps
        // of 5 make 100, so the first centre is 50 - 15 = 35 and the last -35; a refused layout
        // must leave them there.
        menu->alignItemsVertically();
        menu->alignItemsInColumnsWithArray(counts);
        menu->alignItemsInRowsWithArray(counts);
        EXPECT_TRUE(at(0).equals(CCPoint(0, 35))) << "layout left unchanged";
        EXPECT_TRUE(at(2).equals(CCPoint(0, -35)));
    }
}
