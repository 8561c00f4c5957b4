// The declared binding: what a class's table binds and what it inherits or
// replaces from its base's, what it keeps alive and for how long, nodes of
// the wrong class, selectors of both kinds, and targets other than the panel.
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelBinding.h"
#include "support/scene_fixture.h"

using namespace engine;
using namespace engine::extension;

namespace {

class Badge : public CCNode {
public:
    static Badge* create()
    {
        Badge* badge = new Badge();
        badge->autorelease();
        return badge;
    }
};

int g_panelsAlive = 0;

class BasePanel : public CCNode, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(BasePanel)

    BasePanel() { ++g_panelsAlive; }
    ~BasePanel() override { --g_panelsAlive; }

    void onClose(CCObject*) { }
    void onHelp(CCObject*) { }
    void onSlide(CCObject*, unsigned int) { }

    CCNode* m_pFrame = nullptr;
    CCMenuItem* m_pButton = nullptr;
};

PANEL_BINDINGS(BasePanel, PanelBinding, PANEL_MEMBER(BasePanel, m_pFrame), PANEL_MEMBER(BasePanel, m_pButton),
    PANEL_MENU(BasePanel, "onClose", onClose), PANEL_MENU(BasePanel, "onHelp", onHelp),
    PANEL_CONTROL(BasePanel, "onSlide", onSlide))

// Adds a member and a selector of its own, binds "m_pFrame" to a member of
// its own class and answers "onHelp" with its own method.
class DerivedPanel : public BasePanel {
public:
    PANEL_BINDINGS_DECLARE(DerivedPanel)

    void onHelpHere(CCObject*) { }
    void onBuy(CCObject*) { }

    Badge* m_pBadge = nullptr;
    CCNode* m_pOwnFrame = nullptr;
};

PANEL_BINDINGS(DerivedPanel, BasePanel, PANEL_MEMBER(DerivedPanel, m_pBadge),
    PANEL_MEMBER_AS(DerivedPanel, "m_pFrame", m_pOwnFrame), PANEL_MENU(DerivedPanel, "onHelp", onHelpHere),
    PANEL_MENU(DerivedPanel, "onBuy", onBuy))

template <class T> T* make()
{
    T* panel = new T();
    panel->autorelease();
    return panel;
}

// The member a name ended up in, read back by name.
CCNode* memberOf(BasePanel* panel, const std::string& member)
{
    if (member == "m_pFrame")
        return panel->m_pFrame;
    if (member == "m_pButton")
        return panel->m_pButton;
    DerivedPanel* derived = dynamic_cast<DerivedPanel*>(panel);
    if (derived && member == "m_pBadge")
        return derived->m_pBadge;
    if (derived && member == "m_pOwnFrame")
        return derived->m_pOwnFrame;
    return nullptr;
}

class PanelBindingTest : public vmtest::SceneTest { };

TEST_F(PanelBindingTest, ATableBindsItsNamesAndItsBasesAndRefusesTheRest)
{
    enum Node { kPlain, kItem, kBadge };
    struct Case {
        bool derived;
        const char* name;
        Node node;
        bool taken;
        const char* member;  // where the node lands; null when nowhere
    };
    const Case cases[] = {
        {false, "m_pFrame", kPlain, true, "m_pFrame"},
        {false, "m_pButton", kItem, true, "m_pButton"},
        // A member takes its own class and what derives from it.
        {false, "m_pFrame", kBadge, true, "m_pFrame"},
        {false, "m_pBadge", kBadge, false, nullptr},  // the derived class's name
        {false, "m_pframe", kPlain, false, nullptr},
        {true, "m_pBadge", kBadge, true, "m_pBadge"},
        {true, "m_pButton", kItem, true, "m_pButton"},  // inherited
        // The derived table's entry replaces the base's: the base member stays empty.
        {true, "m_pFrame", kPlain, true, "m_pOwnFrame"},
        // A node of the wrong class is not taken and leaves the member empty.
        {false, "m_pButton", kPlain, false, nullptr},
        {true, "m_pBadge", kItem, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.derived ? "derived " : "base ") + c.name);
        BasePanel* panel = c.derived ? make<DerivedPanel>() : make<BasePanel>();
        CCNode* node = c.node == kPlain ? CCNode::create()
            : c.node == kItem           ? static_cast<CCNode*>(CCMenuItem::create())
                                        : Badge::create();
        EXPECT_EQ(panel->assignMemberVariable(panel, c.name, node), c.taken);
        for (const char* member : {"m_pFrame", "m_pButton", "m_pBadge", "m_pOwnFrame"})
            EXPECT_EQ(memberOf(panel, member), c.member && std::string(c.member) == member ? node : nullptr)
                << member;
        // Only what was taken is kept.
        EXPECT_EQ(node->retainCount(), c.taken ? 2u : 1u);
    }
    // No name at all, and the class names each table reports.
    BasePanel* panel = make<DerivedPanel>();
    EXPECT_FALSE(panel->assignMemberVariable(panel, nullptr, CCNode::create()));
    EXPECT_STREQ(panel->panelBindings().className(), "DerivedPanel");
    EXPECT_STREQ(panel->panelBindings().base()->className(), "BasePanel");
    EXPECT_STREQ(panel->panelBindings().base()->base()->className(), "PanelBinding");
}

TEST_F(PanelBindingTest, BoundNodesLiveAsLongAsThePanelAndRebindingLetsGoOfTheOld)
{
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    CCMenuItem* item = CCMenuItem::create();
    Badge* badge = Badge::create();
    const auto counts = [&]() {
        return std::vector<unsigned int> {
            first->retainCount(), second->retainCount(), item->retainCount(), badge->retainCount()};
    };
    ASSERT_EQ(counts(), (std::vector<unsigned int> {1, 1, 1, 1}));

    DerivedPanel* panel = new DerivedPanel();
    ASSERT_TRUE(panel->assignMemberVariable(panel, "m_pFrame", first));
    ASSERT_TRUE(panel->assignMemberVariable(panel, "m_pButton", item));
    ASSERT_TRUE(panel->assignMemberVariable(panel, "m_pBadge", badge));
    EXPECT_EQ(counts(), (std::vector<unsigned int> {2, 1, 2, 2}));

    // The same node again keeps one reference; another node under the same
    // name takes the place of the first, which is let go.
    ASSERT_TRUE(panel->assignMemberVariable(panel, "m_pFrame", first));
    EXPECT_EQ(first->retainCount(), 2u);
    ASSERT_TRUE(panel->assignMemberVariable(panel, "m_pFrame", second));
    EXPECT_EQ(panel->m_pOwnFrame, second);
    EXPECT_EQ(counts(), (std::vector<unsigned int> {1, 2, 2, 2}));

    // A node of the wrong class under a bound name empties the member and
    // lets go of what it held.
    EXPECT_FALSE(panel->assignMemberVariable(panel, "m_pButton", first));
    EXPECT_EQ(panel->m_pButton, nullptr);
    EXPECT_EQ(counts(), (std::vector<unsigned int> {1, 2, 1, 2}));

    // Code that points a member elsewhere by hand does not change what the
    // binding keeps, so nothing is let go twice.
    panel->m_pBadge = nullptr;
    panel->m_pOwnFrame = first;

    const int alive = g_panelsAlive;
    panel->release();
    EXPECT_EQ(g_panelsAlive, alive - 1);
    EXPECT_EQ(counts(), (std::vector<unsigned int> {1, 1, 1, 1}));
}

TEST_F(PanelBindingTest, SelectorsResolveByKindThroughTheChainOnThePanelOnly)
{
    struct Case {
        bool derived;
        bool control;
        const char* name;
        CCMenuHandler menu;
        ControlHandler handler;
    };
    const Case cases[] = {
        {false, false, "onClose", CC_MENU_HANDLER(BasePanel::onClose), nullptr},
        {false, false, "onHelp", CC_MENU_HANDLER(BasePanel::onHelp), nullptr},
        {true, false, "onHelp", CC_MENU_HANDLER(DerivedPanel::onHelpHere), nullptr},
        {true, false, "onClose", CC_MENU_HANDLER(BasePanel::onClose), nullptr},
        {true, false, "onBuy", CC_MENU_HANDLER(DerivedPanel::onBuy), nullptr},
        {false, false, "onBuy", nullptr, nullptr},
        // Menu and control selectors are two name spaces.
        {false, false, "onSlide", nullptr, nullptr},
        {true, true, "onSlide", nullptr, CC_CONTROL_HANDLER(BasePanel::onSlide)},
        {true, true, "onClose", nullptr, nullptr},
        {false, true, "onslide", nullptr, nullptr},
        {false, false, nullptr, nullptr, nullptr},
        {false, true, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.derived ? "derived " : "base ") + (c.control ? "control " : "menu ") +
            (c.name ? c.name : "(null)"));
        BasePanel* panel = c.derived ? make<DerivedPanel>() : make<BasePanel>();
        if (c.control)
            EXPECT_EQ(panel->resolveControlSelector(panel, c.name), c.handler);
        else
            EXPECT_EQ(panel->resolveMenuItemSelector(panel, c.name), c.menu);
    }
}

TEST_F(PanelBindingTest, ATargetOtherThanThePanelGetsNothing)
{
    DerivedPanel* panel = make<DerivedPanel>();
    BasePanel* other = make<BasePanel>();
    CCNode* node = CCNode::create();
    for (CCObject* target : {static_cast<CCObject*>(other), static_cast<CCObject*>(nullptr)}) {
        EXPECT_FALSE(panel->assignMemberVariable(target, "m_pFrame", node));
        EXPECT_EQ(panel->resolveMenuItemSelector(target, "onClose"), nullptr);
        EXPECT_EQ(panel->resolveControlSelector(target, "onSlide"), nullptr);
    }
    EXPECT_EQ(panel->m_pOwnFrame, nullptr);
    EXPECT_EQ(other->m_pFrame, nullptr);
    EXPECT_EQ(node->retainCount(), 1u);
}

}  // namespace
