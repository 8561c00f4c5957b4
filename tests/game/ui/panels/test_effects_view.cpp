// The effects view: the tags its effects play under, one-shot effects that
// remove themselves, looping ones that stay until stopped, blending, pop-in
// and scale, and effects that cannot be made.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "support/back_layer.h"
#include "support/scene_fixture.h"
#include "support/touch_pad.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Hierarchies.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"

using namespace engine;
using fixtures::Json;

namespace {

const CCPoint kAt(100.0f, 60.0f);

using vmtest::BackLayer;

// A null sheet or animation leaves its key out of the row altogether, which is how "fx_no_ani"
// comes to have no "ani" rather than an empty one.
Json effectRow(const char* id, const char* sheet, const char* animation)
{
    Json row = Json::object({{"ID", id}});
    if (sheet)
        row.set("spr", sheet);
    if (animation)
        row.set("ani", animation);
    return row;
}

// Builds the view over real files in a temporary folder: two working effects, several damaged
// ones, and a scene where the back layer lies beneath the host. The view and the effects it plays
// are siblings on the host, so the child counts in the tests include the view itself.
class EffectsViewTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        // The setting is shared by the whole process, so the old value is kept for TearDown to put
        // back.
        m_failureAlert = CCFileUtils::isFailureAlertEnabled();
        CCFileUtils::setFailureAlertEnabled(false);
        // The module is a singleton: purged first, it cannot carry the table of an earlier test
        // into this one.
        DatModule::purgeSharedDatModule();

        // Must come before the view is created, since creation fails when the dummy frame cannot
        // be found.
        writeUiSheet();
        // Two effects over one 32 × 8 strip: frames 0…9 at 10 frames a
        // second; "run" shows frames 2…6 once (0.5 s), "idle" loops 0…9.
        ASSERT_TRUE(
            fixtures::writePng(dir.file("anim/cells.png"), fixtures::Image::solid(32, 8, {255, 0, 0, 255})));
        // Both effects share the picture and the animations and differ in file names alone, so a
        // test tells them apart by the animation file.
        for (const char* name : {"fx_a", "fx_b"}) {
            ASSERT_TRUE(fixtures::writeSheet(dir.file(std::string("anim/") + name + ".sprites"),
                fixtures::sheetOfRects("cells.png", 32, 8, {{"c/red", 0, 0, 8, 8}})));
            fixtures::HierarchyFile file = fixtures::stillHierarchy(10, 10, {"c/red"});
            file.animations = {{"run", 2, 6, false, {}}, {"idle", 0, 9, true, {}}};
            ASSERT_TRUE(fixtures::writeHierarchy(dir.file(std::string("anim/") + name + ".hanims"), file));
        }
        // The order of the rows matters: "fx_a" stands at index 0, the row that a name missing
        // from the index falls back to.
        writeEffects(Json::object({{"base",
            Json::object({{"base",
                Json::array({effectRow("fx_a", "anim/fx_a.sprites", "anim/fx_a.hanims"),
                    effectRow("fx_b", "anim/fx_b.sprites", "anim/fx_b.hanims"),
                    effectRow("fx_no_files", "anim/gone.sprites", "anim/gone.hanims"),
                    effectRow("fx_no_animation_file", "anim/fx_a.sprites", "anim/gone.hanims"),
                    effectRow("fx_no_ani", "anim/fx_a.sprites", nullptr),
                    Json::object({{"ID", "fx_number_row"}, {"spr", 7}, {"ani", 8}})})}})}}));
        // Fills "dict", the index from an ID to its row's place, which writeEffects leaves to its
        // callers.
        DatModule::buildIdIndex(effects());
        // Indices the table's own rows never give.
        effects()["dict"]["fx_past_rows"] = JsonBox::JsonValue(99);
        // The six rows have places 0 to 5, so 99 lies past the end and -1 before the start.
        effects()["dict"]["fx_negative"] = JsonBox::JsonValue(-1);

        CCScene* scene = CCScene::create();
        back = BackLayer::make();
        scene->addChild(back);
        host = CCNode::create();
        scene->addChild(host);
        view = NUIEffectsView::create(host);
        ASSERT_NE(nullptr, view);
        host->addChild(view);
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        // A failed assertion in the retina case returns before the test switches back, so the
        // display and the device are reset here as well.
        director->enableRetinaDisplay(false);
        CCDevice::setProfile(CCDevice::phoneProfile());
        DatModule::purgeSharedDatModule();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        SceneTest::TearDown();
        CCTextureCache::purgeSharedTextureCache();
        CCFileUtils::setFailureAlertEnabled(m_failureAlert);
        // The root pointed into `dir`, which is destroyed with the fixture after this method, so
        // it must not stay set for the next test.
        CCFileUtilsDesktop::setResourceRoot("");
    }

    // "ui/programmable.plist" holding the one-pixel dummy frame.
    void writeUiSheet()
    {
        ASSERT_TRUE(
            fixtures::writePng(dir.file("ui/programmable.png"), fixtures::Image::solid(4, 4, {0, 0, 0, 0})));
        fixtures::SheetFrame dummy;
        dummy.name = "ui__app__dummy.png";
        dummy.width = 1;
        dummy.height = 1;
        ASSERT_TRUE(fixtures::writePlist(
            dir.file("ui/programmable.plist"), fixtures::spriteSheet(2, {dummy}, "programmable.png")));
    }

    // Replaces the table the view reads. No index is built, so "dict" exists afterwards only if
    // `table` brings one or the caller builds it.
    void writeEffects(const Json& table)
    {
        ASSERT_TRUE(fixtures::writeJson(dir.file("json/effects.json"), table));
        // Cleared before reading, so that a file which yields nothing cannot leave the previous
        // table in place.
        effects() = JsonBox::JsonValue();
        // A "null" file leaves no table at all.
        DatModule::readJsonFile(dir.file("json/effects.json"), effects());
    }

    // The live table, not a copy: a change made through it counts from the next play. It is looked
    // up on each call because a purge would leave a kept reference dangling.
    static JsonBox::JsonValue& effects() { return DatModule::sharedDatModule()->_effects; }

    // Returns the effect's tag, or -1 if nothing was played. The defaults give a looping effect,
    // which stays until a test stops it; pass loop 0 for a one-shot. The order of the arguments
    // differs from playEffect's.
    int play(const char* name, const char* animation = "run", int loop = 1, float delay = 0.0f, int blend = 0,
        float scale = 1.0f, int popIn = 0)
    {
        return view->playEffect(name, kAt, blend, animation, loop, scale, popIn, delay);
    }

    // Null when the host has no child under the tag and also when that child is of another class.
    // It looks on `host` alone, not on a host set later through setHost.
    CCHierarchiesSprite* effect(int tag)
    {
        return dynamic_cast<CCHierarchiesSprite*>(host->getChildByTag(tag));
    }

    // The tags the view's slots hold, slot by slot.
    std::vector<int> slots() const
    {
        std::vector<int> tags;
        for (int k = 0; k < NUIEffectsView::kMaxEffects; ++k)
            tags.push_back(view->getSlotTag(k));
        return tags;
    }
    // A free slot holds -1; a taken one holds its effect's tag, which is 20000 plus the slot's
    // number.
    static std::vector<int> freeSlots() { return std::vector<int>(NUIEffectsView::kMaxEffects, -1); }

    fixtures::TempDir dir;
    BackLayer* back = nullptr;
    CCNode* host = nullptr;
    // Not retained here: the host keeps it alive, so a test that removes it from the host must
    // stop using this pointer.
    NUIEffectsView* view = nullptr;
    vmtest::TouchPad pad;

private:
    bool m_failureAlert = false;
};

TEST_F(EffectsViewTest, TheOnlyChildIsADisabledWindowSizedMenuThatTakesNoTouches)
{
    EXPECT_EQ(host, view->getHost());
    EXPECT_EQ(freeSlots(), slots());
    ASSERT_EQ(1u, view->getChildrenCount());
    CCMenu* menu = dynamic_cast<CCMenu*>(view->getChildByTag(NUIEffectsView::kOverlayTag));
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(menu, view->getOverlayMenu());
    // This order counts among the view's own children; the effects are children of the host and
    // are not sorted against it.
    EXPECT_EQ(60000, menu->getZOrder());
    ASSERT_EQ(1u, menu->getChildrenCount());
    CCMenuItemSprite* item = dynamic_cast<CCMenuItemSprite*>(menu->getChildren()->objectAtIndex(0));
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(item, view->getOverlayItem());
    EXPECT_FALSE(item->isEnabled());
    const CCSize window = director->getWinSize();
    EXPECT_FLOAT_EQ(window.width, item->getContentSize().width);
    EXPECT_FLOAT_EQ(window.height, item->getContentSize().height);
    EXPECT_FLOAT_EQ(window.width / 2, item->getPositionX());
    EXPECT_FLOAT_EQ(window.height / 2, item->getPositionY());
    ASSERT_NE(nullptr, item->getNormalImage());
    // At this scale the one-pixel frame would span 4096 points, far more than the window, so it
    // has to be invisible.
    EXPECT_FLOAT_EQ(4096.0f, item->getNormalImage()->getScale());
    EXPECT_EQ(item->getNormalImage()->getParent(), item);
    EXPECT_FALSE(item->getNormalImage()->isVisible()) << "nothing covers the window";
    // Made again under a log observer: the dummy is added once, quietly.
    static std::vector<std::string> heard;
    // The list is static so that the lambda needs no capture and converts to a plain function
    // pointer. A static also outlives one run of the test, hence the clearing.
    heard.clear();
    engine::CCSetLogObserver([](const char* line) { heard.push_back(line); });
    NUIEffectsView* again = NUIEffectsView::create(host);
    engine::CCSetLogObserver(nullptr);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(heard, std::vector<std::string> {});

    // Taps anywhere on the window go past the menu to the layer beneath.
    for (const CCPoint& at : {CCPoint(window.width / 2, window.height / 2), CCPoint(5, 5)}) {
        // Compared with the count before the tap, as the layer's counter runs on through the test.
        const int before = back->began;
        pad.tap(at);
        EXPECT_EQ(before + 1, back->began) << at.x << ", " << at.y;
    }

    // Another host later on.
    CCNode* other = CCNode::create();
    // Moves later effects only. The new host is on no scene, and no frame runs until the old one
    // is set again.
    view->setHost(other);
    EXPECT_EQ(other, view->getHost());
    EXPECT_EQ(20000, play("fx_a"));
    EXPECT_NE(nullptr, other->getChildByTag(20000));
    EXPECT_EQ(nullptr, host->getChildByTag(20000));
    // Has to happen before the old host returns, because stopEffect looks for the sprite on the
    // current host.
    view->stopEffect(20000);
    EXPECT_EQ(0u, other->getChildrenCount());
    view->setHost(host);
}

TEST_F(EffectsViewTest, CreationFailsWithoutTheDummyFrame)
{
    // SetUp has already loaded the sheet. Without this purge the dummy would still be found in the
    // cache and the rewritten file would not matter.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    fixtures::SheetFrame other;
    other.name = "coin.png";
    other.width = 1;
    other.height = 1;
    ASSERT_TRUE(fixtures::writePlist(
        dir.file("ui/programmable.plist"), fixtures::spriteSheet(2, {other}, "programmable.png")));
    EXPECT_EQ(nullptr, NUIEffectsView::create(host));
}

TEST_F(EffectsViewTest, TagsGoToTheLowestFreeSlotAndComeBackWhenReleased)
{
    // Fills all the slots, so that the next play has none left.
    for (int k = 0; k < 32; ++k) {
        const int tag = play("fx_a");
        ASSERT_EQ(20000 + k, tag);
        CCHierarchiesSprite* sprite = effect(tag);
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(tag, sprite->getZOrder()) << "z order is the tag";
        EXPECT_FLOAT_EQ(kAt.x, sprite->getPositionX());
        EXPECT_FLOAT_EQ(kAt.y, sprite->getPositionY());
    }
    const unsigned int children = host->getChildrenCount();
    EXPECT_EQ(-1, play("fx_a")) << "the 33rd effect";
    EXPECT_EQ(children, host->getChildrenCount()) << "nothing added for it";

    view->stopEffect(20005);
    EXPECT_EQ(nullptr, host->getChildByTag(20005));
    EXPECT_EQ(-1, view->getSlotTag(5));
    view->stopEffect(20005);  // no longer playing
    view->stopEffect(4711);  // never a tag of the view
    // Of the three stops only the first found an effect, so exactly one child has gone.
    EXPECT_EQ(children - 1, host->getChildrenCount());

    view->releaseSlot(20010);
    EXPECT_EQ(nullptr, host->getChildByTag(20010));
    // Slots 5 and 10 are both free now: the first play takes 5, the second 10, and the third finds
    // the view full again.
    EXPECT_EQ(20005, play("fx_b")) << "lowest free slot first";
    EXPECT_EQ(20010, play("fx_b"));
    EXPECT_EQ(-1, play("fx_b"));

    view->stopAllEffects();
    EXPECT_EQ(freeSlots(), slots());
    EXPECT_EQ(1u, host->getChildrenCount()) << "only the view is left";
    EXPECT_EQ(20000, play("fx_a"));
}

TEST_F(EffectsViewTest, AOneShotEffectWaitsPlaysOnceAndRemovesItself)
{
    // 0.5 s of delay, then "run" (frames 2…6, 0.5 s), then the end call.
    const int tag = play("fx_a", "run", 0, 0.5f);
    ASSERT_EQ(20000, tag);
    CCHierarchiesSprite* sprite = effect(tag);
    ASSERT_NE(nullptr, sprite) << "on the host at once";
    // Keeps the sprite readable after the view has taken it off the host; balanced by the release
    // below.
    sprite->retain();
    // Frame 0 lies outside "run", so it tells waiting from playing.
    EXPECT_EQ(0, sprite->getCurrentFrame());

    // A frame lasts a sixtieth of a second. The effect should end at 0.5 + 0.5 = 1.0 s, and the
    // checks at 0.9 s and 1.15 s leave room on either side for rounding.
    frames(24);  // 0.4 s
    EXPECT_EQ(0, sprite->getCurrentFrame()) << "still waiting";
    frames(20);  // 0.73 s
    EXPECT_GE(sprite->getCurrentFrame(), 2) << "the animation runs";
    EXPECT_LE(sprite->getCurrentFrame(), 6);
    frames(10);  // 0.9 s
    EXPECT_EQ(sprite, effect(tag)) << "before the animation's end";
    EXPECT_EQ(tag, view->getSlotTag(0));

    frames(15);  // 1.15 s
    EXPECT_EQ(6, sprite->getCurrentFrame()) << "ended on its last frame";
    EXPECT_EQ(nullptr, sprite->getParent());
    EXPECT_EQ(nullptr, host->getChildByTag(tag));
    EXPECT_EQ(freeSlots(), slots());
    EXPECT_EQ(0u, sprite->numberOfRunningActions());
    sprite->release();
    EXPECT_EQ(20000, play("fx_a")) << "the slot is free again";
}

TEST_F(EffectsViewTest, ALoopingEffectIgnoresTheDelayAndStaysUntilStopped)
{
    const int tag = play("fx_a", "run", 1, 5.0f);
    ASSERT_EQ(20000, tag);
    CCHierarchiesSprite* sprite = effect(tag);
    ASSERT_NE(nullptr, sprite);
    // Three frames are 0.05 s, a hundredth of the delay asked for.
    frames(3);
    EXPECT_GE(sprite->getCurrentFrame(), 2) << "started without waiting";

    // Ten rounds of its 0.5 s animation later it is still there and moving.
    std::vector<int> seen;
    for (int i = 0; i < 300 && !HasFatalFailure(); ++i) {
        frame();
        // Notes a frame only when it changes. Five frames a round over ten rounds make about 50
        // entries, while a single round would make about five; 40 leaves some slack.
        if (seen.empty() || seen.back() != sprite->getCurrentFrame())
            seen.push_back(sprite->getCurrentFrame());
    }
    EXPECT_EQ(sprite, effect(tag));
    EXPECT_EQ(tag, view->getSlotTag(0));
    EXPECT_GT(seen.size(), 40u) << "frames 2…6 shown round after round";

    view->stopEffect(tag);
    EXPECT_EQ(nullptr, effect(tag));
    EXPECT_EQ(freeSlots(), slots());
}

TEST_F(EffectsViewTest, StopAllFreesOnlySlotsWhoseEffectIsStillOnTheHost)
{
    ASSERT_EQ(20000, play("fx_a"));
    ASSERT_EQ(20001, play("fx_a"));
    ASSERT_EQ(20002, play("fx_b"));
    // The host lets go of one effect by other means.
    host->removeChildByTag(20001, true);

    // Goes by what is on the host: 20000 and 20002 are removed and freed, while slot 1 is passed
    // over because its sprite is no longer there.
    view->stopAllEffects();
    EXPECT_EQ(nullptr, host->getChildByTag(20000));
    EXPECT_EQ(nullptr, host->getChildByTag(20002));
    std::vector<int> want = freeSlots();
    want[1] = 20001;
    EXPECT_EQ(want, slots()) << "the effect that left by itself keeps its slot";
    view->stopEffect(20001);
    EXPECT_EQ(want, slots()) << "stopEffect needs the effect on the host too";

    // Slot 1 still counts as taken, so the second play skips from 20000 to 20002.
    EXPECT_EQ(20000, play("fx_a"));
    EXPECT_EQ(20002, play("fx_a"));
    // Unlike stopEffect, this frees the slot even with no sprite on the host, so it is the way to
    // get back a slot whose effect left by other means.
    view->releaseSlot(20001);
    EXPECT_EQ(20001, play("fx_a")) << "releasing its tag frees it";
}

TEST_F(EffectsViewTest, TheViewLeavesItsEffectsOnTheHostWhenDestroyed)
{
    ASSERT_EQ(20000, play("fx_a"));
    host->removeChild(view, true);
    // The host held the view, so the pointer must not be used from here on.
    view = nullptr;
    frames(2);
    EXPECT_NE(nullptr, effect(20000));
}

TEST_F(EffectsViewTest, BlendOneAddsLightAnythingElseBlendsByAlpha)
{
    // With blend 1 the result is src + dst × (1 − src): 0.5 over 0.5 gives 0.75, brighter than
    // either but never above 1. The values 2 and -1 show that the number is compared with 1 and
    // not merely tested for being nonzero.
    struct Case {
        int blend;
        unsigned int src, dst;
    } cases[] = {
        {1, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {-1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("blend " + std::to_string(c.blend));
        const int tag = play("fx_a", "idle", 1, 0.0f, c.blend);
        ASSERT_NE(-1, tag);
        const ccBlendFunc blend = effect(tag)->getBlendFunc();
        EXPECT_EQ(c.src, blend.src);
        EXPECT_EQ(c.dst, blend.dst);
        view->stopEffect(tag);
    }
}

TEST_F(EffectsViewTest, ScaleAndPopIn)
{
    struct Case {
        const char* name;
        bool retina;
        float scale;
        int popIn;
        // The first is read before any frame has run, so pop-in must set its 0.1 within playEffect
        // itself.
        float atStart, afterOneSecond;
    } cases[] = {
        {"authored size", false, 1.0f, 0, 1.0f, 1.0f},
        {"scaled", false, 2.0f, 0, 2.0f, 2.0f},
        {"scaled on a retina window", true, 2.0f, 0, 1.0f, 1.0f},
        {"pop-in grows from 0.1 to 1.0 whatever the scale", false, 2.0f, 1, 0.1f, 1.0f},
        {"pop-in of the authored size", false, 1.0f, 1, 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a content scale factor of 2, the 2.0 asked for comes out as 2.0 / 2 = 1.0.
        if (c.retina) {
            CCDevice::setProfile(CCDevice::retinaPhoneProfile());
            ASSERT_TRUE(director->enableRetinaDisplay(true));
            ASSERT_FLOAT_EQ(2.0f, director->getContentScaleFactor());
        }
        const int tag = play("fx_a", "idle", 1, 0.0f, 0, c.scale, c.popIn);
        ASSERT_NE(-1, tag);
        CCHierarchiesSprite* sprite = effect(tag);
        EXPECT_FLOAT_EQ(c.atStart, sprite->getScale());
        // 70 frames are about 1.17 s, enough to be past a pop-in of one second.
        frames(70);
        EXPECT_FLOAT_EQ(c.afterOneSecond, sprite->getScale());
        view->stopEffect(tag);
        if (c.retina) {
            director->enableRetinaDisplay(false);
            CCDevice::setProfile(CCDevice::phoneProfile());
        }
    }
}

TEST_F(EffectsViewTest, AnEffectThatCannotBeMadeLeavesNothingAndHoldsNoSlot)
{
    struct Case {
        const char* name;
        const char* effect;
        const char* animation;
    } cases[] = {
        {"sheet and animation files missing", "fx_no_files", "run"},
        {"animation file missing", "fx_no_animation_file", "run"},
        {"no animation of that name", "fx_a", "nope"},
        {"row without an animation file", "fx_no_ani", "run"},
        {"file names that are not text", "fx_number_row", "run"},
        {"index past the rows", "fx_past_rows", "run"},
        {"negative index", "fx_negative", "run"},
    };
    // One effect holds slot 0, so a failure must give back slot 1.
    ASSERT_EQ(20000, play("fx_b"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One-shot and looping effects are both tried, as either must clean up after a failure.
        for (int loop : {0, 1}) {
            EXPECT_EQ(-1, play(c.effect, c.animation, loop)) << "loop " << loop;
            EXPECT_EQ(nullptr, host->getChildByTag(20001));
            EXPECT_EQ(2u, host->getChildrenCount()) << "the view and the first effect";
            EXPECT_EQ(-1, view->getSlotTag(1));
        }
        // Gives anything a failed play had left scheduled the chance to run before the next case.
        frames(2);
    }
    // After 14 failed plays slot 1 is still the lowest free one; a single leaked slot would give a
    // higher tag.
    EXPECT_EQ(20001, play("fx_a")) << "the next effect gets the slot";
}

TEST_F(EffectsViewTest, UnknownNamesPlayTheFirstEffectAndDamagedTablesPlayNothing)
{
    const int tag = play("fx_unknown");
    ASSERT_EQ(20000, tag);
    // The sprite reports the resolved path, so the expected name is resolved in the same way.
    const std::string first = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath("anim/fx_a.hanims");
    EXPECT_EQ(first, effect(tag)->getAnimationFileName());
    // Asked with hasMember because reading the name with [] would itself add it to the index.
    EXPECT_FALSE(effects()["dict"].hasMember("fx_unknown")) << "the index is only read";
    // Empties slot 0, so that a case below that does play gets 20000.
    view->stopAllEffects();

    struct Case {
        const char* name;
        Json table;
        int want;
    } cases[] = {
        {"no table at all", Json(), -1},
        {"rows without an index read index 0",
            Json::object({{"base",
                Json::object(
                    {{"base", Json::array({effectRow("fx_b", "anim/fx_b.sprites", "anim/fx_b.hanims")})}})}}),
            20000},
        {"an index without rows", Json::object({{"dict", Json::object({{"fx_a", 0}})}}), -1},
        {"rows that are not a list",
            Json::object({{"base", Json::object({{"base", Json::object({{"fx_a", 0}})}})}}), -1},
        {"a row that is not an object",
            Json::object({{"base", Json::object({{"base", Json::array({Json("anim/fx_a.sprites")})}})}}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No index is built after this, so "fx_a" is looked up in whatever the case wrote. In the
        // second case that finds nothing, and index 0 plays the row of "fx_b".
        writeEffects(c.table);
        EXPECT_EQ(c.want, play("fx_a"));
        view->stopAllEffects();
        EXPECT_EQ(freeSlots(), slots());
    }
}

}  // namespace
