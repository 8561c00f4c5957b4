// Panels read from writer-made layout files: the language's folder, the
// design size as container, centring per device, the form's claim on touches
// and the HUD's floating notices.

#include <cmath>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCArray.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using namespace engine::extension;

namespace {

// A form that counts the touches it is offered, keeps its "m_pCorner" and
// answers "onPress".
class ProbeForm : public NUIForm, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(ProbeForm)

    static ProbeForm* create() { return createPanelWithOwnInit<ProbeForm>(); }
    bool touchBegan(CCTouch* touch, CCEvent* event) override
    {
        ++offered;
        return NUIForm::touchBegan(touch, event);
    }
    void onPress(CCObject*) { ++pressed; }

    CCNode* m_pCorner = nullptr;
    int offered = 0;
    int pressed = 0;
};

PANEL_BINDINGS(
    ProbeForm, PanelBinding, PANEL_MEMBER(ProbeForm, m_pCorner), PANEL_MENU(ProbeForm, "onPress", onPress))

PANEL_LOADER(ProbeForm, CCLayerLoader);

// The owner of a panel file: takes the members bound to the owner.
class Owner : public CCObject, public PanelBinding {
public:
    PANEL_BINDINGS_DECLARE(Owner)
    CCLabelTTF* m_pTitle = nullptr;
};
PANEL_BINDINGS(Owner, PanelBinding, PANEL_MEMBER(Owner, m_pTitle))

class TestHud : public NUIHud {
public:
    static TestHud* create()
    {
        TestHud* hud = new TestHud();
        hud->init();
        hud->autorelease();
        return hud;
    }
    void refreshUserInfo() override { ++refreshed; }
    CCNode* stack() { return getChildByTag(kMessageStackTag); }
    int refreshed = 0;
};

// A form filling the design size, its corner marker at the middle, a title
// for the owner, and a menu item whose handler is the form's "onPress".
const char* kFormPanel = R"({
  "sequences": [{"name": "open", "duration": 0.5}],
  "root": {"class": "ProbeForm", "properties": [
      {"type": "Size", "name": "contentSize", "value": [100, 100], "sizeType": 1}],
    "children": [
      {"class": "CCNode", "member": "m_pCorner", "assign": "root", "properties": [
        {"type": "Position", "name": "position", "value": [50, 50], "positionType": 4}]},
      {"class": "CCLabelTTF", "member": "m_pTitle", "properties": [
        {"type": "Text", "name": "string", "value": "title"}]},
      {"class": "CCMenu", "properties": [{"type": "Position", "name": "position", "value": [0, 0]}],
       "children": [
        {"class": "CCMenuItemImage", "properties": [
          {"type": "Position", "name": "position", "value": [100, 100]},
          {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["", "button.png"]},
          {"type": "Block", "name": "block", "value": {"selector": "onPress", "target": "root"}}]}]}]}})";

// A small form in the bottom-left corner of the window.
const char* kSmallForm = R"({"root": {"class": "ProbeForm", "properties": [
    {"type": "Size", "name": "contentSize", "value": [200, 200]}]}})";

class PanelLoading : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            fixtures::writePng(dir.file("button.png"), fixtures::Image::solid(120, 60, {200, 50, 50, 255})));
        loaders()->registerLoader("ProbeForm", ProbeFormLoader::create());
    }

    ProbeForm* loadForm(const char* file, CCObject* owner = nullptr, CCBAnimationManager** manager = nullptr)
    {
        return loadPanel<ProbeForm>(file, owner, manager);
    }
};

TEST_F(PanelLoading, ReadsTheLanguageFolderAtTheDesignSizeAndCentresOnIt)
{
    struct Case {
        const char* device;
        CCDeviceProfile profile;
        float width, height, scale;
        CCSize design;
        CCPoint centred;
        float inverseScale;
    };
    const Case cases[] = {
        {"phone", CCDevice::phoneProfile(), 960, 640, 1, CCSize(960, 640), CCPoint(0, 0), 1.0f},
        {"retina phone", CCDevice::retinaPhoneProfile(), 480, 320, 2, CCSize(480, 320), CCPoint(0, 0), 0.5f},
        {"wide retina phone", CCDevice::retinaPhoneProfile(), 568, 320, 2, CCSize(480, 320), CCPoint(44, 0),
            0.5f},
        {"pad", CCDevice::padProfile(), 1024, 768, 1, CCSize(960, 640), CCPoint(32, 64), 1.0f},
        {"retina pad", CCDevice::retinaPadProfile(), 1024, 768, 2, CCSize(960, 640), CCPoint(32, 64), 0.5f},
    };
    writePanel("form.ccbi", kFormPanel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        useWindow(c.profile, c.width, c.height, c.scale);
        ASSERT_EQ(director->getContentScaleFactor(), c.scale);
        ProbeForm* form = loadForm("form.ccbi");
        ASSERT_NE(form, nullptr) << allLines();
        EXPECT_TRUE(form->getContentSize().equals(c.design));
        ASSERT_NE(form->m_pCorner, nullptr);
        EXPECT_TRUE(form->m_pCorner->getPosition().equals(CCPoint(c.design.width / 2, c.design.height / 2)));
        EXPECT_FLOAT_EQ(form->getInverseScale(), c.inverseScale);
        centerPanel(form);
        EXPECT_TRUE(form->getPosition().equals(c.centred))
            << form->getPosition().x << ", " << form->getPosition().y;
    }
}

TEST_F(PanelLoading, FollowsTheLanguageSuffixAndHandsOutOwnerAndTimelines)
{
    writePanel("form.ccbi", kFormPanel, "_en");
    DatModule::sharedDatModule()->setLanguageSuffix("_en");
    Owner* owner = new Owner();
    CCBAnimationManager* manager = nullptr;
    ProbeForm* form = loadForm("form.ccbi", owner, &manager);
    ASSERT_NE(form, nullptr) << allLines();
    ASSERT_NE(owner->m_pTitle, nullptr);
    EXPECT_STREQ(owner->m_pTitle->getString(), "title");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->rootNode(), form);
    owner->release();

    // The same file under another language's folder is not looked at.
    DatModule::sharedDatModule()->setLanguageSuffix("_sc");
    EXPECT_EQ(loadPanel("form.ccbi"), nullptr);
    centerPanel(nullptr);
}

TEST_F(PanelLoading, FormClaimsEveryTouchNothingAheadOfItTakes)
{
    writePanel("form.ccbi", kFormPanel);
    writePanel("small.ccbi", kSmallForm);
    ProbeForm* form = loadForm("small.ccbi");
    ASSERT_NE(form, nullptr) << allLines();
    run(form);

    // Far outside its rectangle: still the form's, the layer below hears nothing.
    tap(CCPoint(900, 600));
    EXPECT_EQ(form->offered, 1);
    EXPECT_EQ(back->began, 0);

    // A menu inside a form ranks ahead of it.
    ProbeForm* full = loadForm("form.ccbi");
    ASSERT_NE(full, nullptr);
    director->getRunningScene()->addChild(full);
    tap(CCPoint(100, 100));
    EXPECT_EQ(full->pressed, 1);
    EXPECT_EQ(full->offered, 0);
    EXPECT_EQ(form->offered, 1);

    // Among forms, the one that entered last is asked first.
    tap(CCPoint(700, 500));
    EXPECT_EQ(full->offered, 1);
    EXPECT_EQ(form->offered, 1);

    // Off the scene, a form lets go of the touches.
    full->removeFromParentAndCleanup(true);
    form->removeFromParentAndCleanup(true);
    tap(CCPoint(700, 500));
    EXPECT_EQ(back->began, 1);
}

TEST_F(PanelLoading, HudNoticesStackUpwardFadeAndStartAfresh)
{
    TestHud* hud = TestHud::create();
    run(hud);
    const CCSize size = hud->getContentSize();
    hud->showMessage("first");
    frames(60);
    hud->showMessage("second");

    CCNode* stack = hud->stack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->getZOrder(), 10000);
    ASSERT_EQ(stack->getChildrenCount(), 2u);
    auto* first = static_cast<CCLabelTTF*>(stack->getChildren()->objectAtIndex(0));
    auto* second = static_cast<CCLabelTTF*>(stack->getChildren()->objectAtIndex(1));
    // Bottom-left corners in the HUD: the newest centred, the older one a line above.
    auto corner = [&](CCLabelTTF* label) {
        return CCPoint(
            stack->getPosition().x + label->getPosition().x, stack->getPosition().y + label->getPosition().y);
    };
    const CCSize line = second->getContentSize();
    EXPECT_FLOAT_EQ(corner(second).x, size.width / 2 - line.width / 2);
    EXPECT_FLOAT_EQ(corner(second).y, size.height / 2 - line.height / 2);
    EXPECT_FLOAT_EQ(corner(first).y, corner(second).y + line.height);

    // Green face over a black shadow one point right and below.
    ASSERT_EQ(second->getChildrenCount(), 1u);
    auto* face = static_cast<CCLabelTTF*>(second->getChildren()->objectAtIndex(0));
    EXPECT_TRUE(face->getPosition().equals(CCPoint(-1, 1)));
    EXPECT_EQ(face->getColor().g, 255);
    EXPECT_EQ(second->getColor().g, 0);

    // The first has shown for 4 s and is fading; the second is still whole.
    frames(200);
    EXPECT_LT(first->getOpacity(), 255);
    EXPECT_GT(first->getOpacity(), 0);
    EXPECT_EQ(second->getOpacity(), 255);
    frames(110);
    EXPECT_EQ(first->getOpacity(), 0);
    EXPECT_EQ(second->getOpacity(), 0);
    EXPECT_EQ(face->getOpacity(), 0);

    hud->showMessage("third");
    ASSERT_EQ(stack->getChildrenCount(), 1u);
    auto* third = static_cast<CCLabelTTF*>(stack->getChildren()->objectAtIndex(0));
    EXPECT_STREQ(third->getString(), "third");
    EXPECT_FLOAT_EQ(corner(third).y, size.height / 2 - third->getContentSize().height / 2);
}

// A panel whose button caption sits in the middle: the notices stand clear
// of it, as near the middle as that allows (below it first); with the middle
// clear they keep it.
TEST_F(PanelLoading, HudNoticesStandClearOfWhatThePanelInFrontShows)
{
    ASSERT_TRUE(
        fixtures::writePng(dir.file("frame.png"), fixtures::Image::solid(800, 560, {60, 40, 30, 255})));
    TestHud* hud = TestHud::create();
    run(hud);
    const CCSize size = hud->getContentSize();
    // Behind the panel: the HUD's own text, hidden by the panel, counts for nothing.
    CCLabelTTF* behind = CCLabelTTF::create("征收", "", 24);
    behind->setPosition(CCPoint(size.width / 2, size.height / 2 - 40));
    hud->addChild(behind, 0);
    CCLayer* panel = CCLayer::create();
    CCSprite* frame = CCSprite::create(dir.file("frame.png").c_str());
    ASSERT_NE(frame, nullptr);
    frame->setPosition(CCPoint(size.width / 2, size.height / 2));
    panel->addChild(frame);
    // The caption stands in a row (a group without a size) of a clipping list.
    HGUILayer* list = HGUILayer::create();
    list->setContentSize(CCSize(600, 400));
    list->setPosition(CCPoint(size.width / 2 - 300, size.height / 2 - 200));
    list->setClippingEnabled(true);
    panel->addChild(list);
    CCNode* row = CCNode::create();
    list->addChild(row);
    CCLabelTTF* caption = CCLabelTTF::create("征收", "", 24);
    caption->setPosition(CCPoint(300, 200));
    row->addChild(caption);
    hud->addChild(panel, 1000, 1000);

    auto box = [&](int index) {
        CCNode* stack = hud->stack();
        auto* label =
            static_cast<CCLabelTTF*>(stack->getChildren()->objectAtIndex(static_cast<unsigned>(index)));
        return CCRect(stack->getPosition().x + label->getPosition().x,
            stack->getPosition().y + label->getPosition().y, label->getContentSize().width,
            label->getContentSize().height);
    };
    const CCRect covered = CCRectApplyAffineTransform(
        CCRect(0, 0, caption->getContentSize().width, caption->getContentSize().height),
        caption->nodeToWorldTransform());
    hud->showMessage("收取了400铜钱。");
    EXPECT_FALSE(box(0).intersectsRect(covered)) << "the first notice over the caption";
    const float line = box(0).size.height;
    EXPECT_LE(box(0).getMaxY(), covered.getMinY()) << "below it, over the text the panel hides";
    EXPECT_LE(std::fabs(box(0).getMidY() - size.height / 2), line / 2 + covered.size.height / 2 + 12)
        << "just clear of it, not far off";
    hud->showMessage("第二条");
    EXPECT_FALSE(box(0).intersectsRect(covered));
    EXPECT_FALSE(box(1).intersectsRect(covered)) << "the column moves as one";
    EXPECT_FLOAT_EQ(box(0).getMinY(), box(1).getMinY() + line);

    caption->setPosition(CCPoint(300, 380));
    frames(310);  // both faded: a fresh column
    hud->showMessage("清楚");
    EXPECT_FLOAT_EQ(box(0).getMidY(), size.height / 2) << "the middle is clear again";
}

// A panel busy from top to bottom, with the main form's buttons showing
// below its frame: with no clear place on the panel the notice stays over
// the panel, never over what shows beside it.
TEST_F(PanelLoading, HudNoticesStayOnABusyPanel)
{
    ASSERT_TRUE(
        fixtures::writePng(dir.file("busy-frame.png"), fixtures::Image::solid(880, 560, {60, 40, 30, 255})));
    TestHud* hud = TestHud::create();
    run(hud);
    const CCSize size = hud->getContentSize();
    CCLabelTTF* button = CCLabelTTF::create("征战", "", 24);
    button->setPosition(CCPoint(size.width / 2, 16));
    hud->addChild(button, 0);
    CCLayer* panel = CCLayer::create();
    CCSprite* frame = CCSprite::create(dir.file("busy-frame.png").c_str());
    ASSERT_NE(frame, nullptr);
    frame->setPosition(CCPoint(size.width / 2, size.height / 2 + 20));
    panel->addChild(frame);
    for (float y = 60; y < 620; y += 20) {
        CCLabelTTF* row = CCLabelTTF::create("将民居升到三级将民居升到三级", "", 24);
        row->setPosition(CCPoint(size.width / 2, y));
        panel->addChild(row);
    }
    hud->addChild(panel, 1000, 1000);

    hud->showMessage("领取成功，获得小经验卡 x 2。");
    CCNode* stack = hud->stack();
    auto* label = static_cast<CCLabelTTF*>(stack->getChildren()->objectAtIndex(0));
    const CCRect notice(stack->getPosition().x + label->getPosition().x,
        stack->getPosition().y + label->getPosition().y, label->getContentSize().width,
        label->getContentSize().height);
    const CCRect onFrame = CCRectApplyAffineTransform(CCRect(0, 0, 880, 560), frame->nodeToWorldTransform());
    EXPECT_GE(notice.getMinY(), onFrame.getMinY()) << "below the panel's frame";
    EXPECT_LE(notice.getMaxY(), onFrame.getMaxY()) << "above the panel's frame";
    EXPECT_FALSE(notice.intersectsRect(button->boundingBox())) << "over the main form's button";
}

TEST_F(PanelLoading, HudColumnHoldsAtMostOneHundredAndOneNotices)
{
    TestHud* hud = TestHud::create();
    run(hud);
    for (int i = 0; i < 101; ++i)
        hud->showMessage("notice");
    EXPECT_EQ(hud->stack()->getChildrenCount(), 101u);
    hud->showMessage("one more");
    ASSERT_EQ(hud->stack()->getChildrenCount(), 1u);
    auto* only = static_cast<CCLabelTTF*>(hud->stack()->getChildren()->objectAtIndex(0));
    EXPECT_STREQ(only->getString(), "one more");
}

}  // namespace
