// Item icons built from a generated sprite sheet and item table, checked by
// structure: the rarity frame shown, the picture and badge centred inside,
// the anchor and the user object; and the empty icon (with a log line) for
// what the tables or the sheet lack.
#include "game/foundation/data/ItemIcons.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "support/data_folder.h"
#include "support/gl_context.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::CCSprite;
using fixtures::Json;
using fixtures::SheetFrame;
using JsonBox::JsonValue;

namespace {

// Global because the log observer is a plain function without a context argument. It outlives each
// test, so SetUp empties it before installing the observer.
std::vector<std::string> g_log;

void recordLog(const char* text)
{
    g_log.push_back(text);
}

// Describes a square frame; the frames lie side by side along x, at 0 to 16, 16 to 40 and 40 to 48
// in the 64-pixel sheet.
SheetFrame frame(const char* name, float x, float size)
{
    SheetFrame f;
    f.name = name;
    f.x = x;
    f.width = f.height = size;
    return f;
}

class ItemIconsTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        engine::ccGLStateInvalidate();
        DataFolderTest::SetUp();
        g_log.clear();
        engine::CCSetLogObserver(recordLog);
        ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
        ASSERT_TRUE(
            fixtures::writePng(bundled("ui/programmable.png"), fixtures::Image::solid(64, 64, {9, 9, 9})));
        // There is deliberately no frame for rarity 7 or evolution level 5: the tests use these
        // gaps to reach the fallback to rarity 0 and the icon without a badge.
        writeSheet({frame("item___rare0.png", 0, 16), frame("item___rare3.png", 16, 24),
            frame("ui_evolution_level_3.png", 40, 8)});
        ASSERT_TRUE(
            fixtures::writePng(bundled("missing-texture.png"), fixtures::Image::solid(4, 4, {255, 0, 255})));
        ASSERT_TRUE(
            fixtures::writePng(downloaded("item/icon_a.png"), fixtures::Image::solid(10, 10, {0, 0, 255})));
        // The rarity and the picture's name sit in nested objects, equip.rare and image.imageicon,
        // and both are texts.
        auto item = [](const char* id, const char* rare, const char* icon) {
            return Json::object({{"ID", id}, {"name_sc", std::string("item ") + id},
                {"equip", Json::object({{"rare", rare}})}, {"image", Json::object({{"imageicon", icon}})}});
        };
        // The four rows cover a complete item, a rarity without a frame together with "0" for no
        // picture, a file that was not written, and an empty picture name.
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/item_base.json"),
            fixtures::dataTable("base", "base",
                {item("100001", "3", "icon_a.png"), item("100002", "7", "0"), item("100003", "3", "gone.png"),
                    item("100004", "3", "")})));
        data()->loadDataTables();
    }
    void TearDown() override
    {
        engine::CCSetLogObserver(nullptr);
        // The frame and texture caches are shared by the whole process. Without the purges a later
        // test could be served frames or pictures from this one, as the file names are the same.
        engine::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        DataFolderTest::TearDown();
        engine::CCTextureCache::purgeSharedTextureCache();
    }

    // A failed ASSERT leaves only this function, not its caller; the failure is still recorded,
    // and after SetUp it keeps the test body from running.
    void writeSheet(const std::vector<SheetFrame>& frames)
    {
        ASSERT_TRUE(fixtures::writePlist(
            bundled("ui/programmable.plist"), fixtures::spriteSheet(2, frames, "programmable.png")));
    }

    // Looks only in the shared cache and does not read the sheet, so call it after an icon has
    // been made.
    static engine::CCSpriteFrame* sheetFrame(const char* name)
    {
        return engine::CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }

    static std::string userText(CCSprite* icon)
    {
        auto* text = dynamic_cast<engine::CCString*>(icon->getUserObject());
        return text ? text->getCString() : "<none>";
    }

    // The cast and the index are unchecked: assert the number of children first. Index 0 is the
    // picture and 1 the badge, in the order they were added.
    static CCSprite* child(CCSprite* icon, unsigned int i)
    {
        return static_cast<CCSprite*>(icon->getChildren()->objectAtIndex(i));
    }

    bool logged(const std::string& part) const
    {
        for (const std::string& line : g_log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ItemIconsTest, FrameAndPictureByRarityAndImage)
{
    const struct {
        const char* id;
        const char* frame;
        float frameSize;
        float pictureSize;  // the item's picture 10, the stand-in 4
    } cases[] = {
        {"100001", "item___rare3.png", 24, 10},
        {"100002", "item___rare0.png", 16, 4},  // rarity 7 has no frame; no picture
        {"100003", "item___rare3.png", 24, 4},  // a picture that cannot be loaded
        {"100004", "item___rare3.png", 24, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CCSprite* icon = createItemIcon(c.id);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isFrameDisplayed(sheetFrame(c.frame)));
        EXPECT_EQ(icon->getContentSize().width, c.frameSize);
        EXPECT_EQ(icon->getAnchorPoint().x, 0.5f);
        EXPECT_EQ(icon->getAnchorPoint().y, 0.5f);
        EXPECT_EQ(userText(icon), c.id);
        ASSERT_EQ(icon->getChildrenCount(), 1u);
        CCSprite* picture = child(icon, 0);
        EXPECT_NE(picture->getTexture(), nullptr);
        EXPECT_EQ(picture->getContentSize().width, c.pictureSize);
        // The picture's position is in the frame's own coordinates, so half the frame's size is
        // its centre: 12 for the 24-pixel frame, 8 for the 16-pixel one.
        EXPECT_EQ(picture->getPosition().x, c.frameSize / 2);
        EXPECT_EQ(picture->getPosition().y, c.frameSize / 2);
    }
    EXPECT_TRUE(logged("gone.png"));
}

// The user object is the uuid here, not the item's ID. A badge needs a level above 0 and a frame
// for that level: "b" has level 0, "c" has no evolution at all, and "d" has level 5, whose absent
// frame is logged while the icon itself is still built.
TEST_F(ItemIconsTest, OwnedItemsCarryTheirEvolutionBadge)
{
    data()->_userDataServer = JsonValue::parseString(R"({"item":{
        "a":{"iid":"100001","evolution":{"lv":3}},
        "b":{"iid":"100001","evolution":{"lv":0}},
        "c":{"iid":"100002"},
        "d":{"iid":"100001","evolution":{"lv":5}}}})");
    CCSprite* badged = createOwnedItemIcon("a");
    EXPECT_EQ(userText(badged), "a");
    EXPECT_TRUE(badged->isFrameDisplayed(sheetFrame("item___rare3.png")));
    ASSERT_EQ(badged->getChildrenCount(), 2u);
    CCSprite* badge = child(badged, 1);  // added after the picture: drawn above it
    EXPECT_TRUE(badge->isFrameDisplayed(sheetFrame("ui_evolution_level_3.png")));
    EXPECT_EQ(badge->getPosition().x, 12.0f);
    EXPECT_EQ(badge->getPosition().y, 12.0f);

    for (const char* uuid : {"b", "c", "d"}) {
        SCOPED_TRACE(uuid);
        CCSprite* icon = createOwnedItemIcon(uuid);
        EXPECT_EQ(userText(icon), uuid);
        EXPECT_EQ(icon->getChildrenCount(), 1u);
    }
    EXPECT_TRUE(logged("ui_evolution_level_5.png"));

    // From another collection, the uuid kept as the user object.
    const JsonValue other = JsonValue::parseString(R"({"x":{"iid":"100002","evolution":{"lv":3}}})");
    // This overload takes the collection itself, without the "item" level around it. Item 100002
    // had one child as "c" above, so the second child here is the badge for level 3.
    CCSprite* icon = createOwnedItemIcon(other, "x");
    EXPECT_EQ(userText(icon), "x");
    EXPECT_TRUE(icon->isFrameDisplayed(sheetFrame("item___rare0.png")));
    EXPECT_EQ(icon->getChildrenCount(), 2u);
}

// Covers three ways to fail: an ID absent from the item table, a uuid the player does not own, and
// an owned entry whose iid is absent from the table. Each still returns a centred sprite, with
// neither texture nor children.
TEST_F(ItemIconsTest, MissingItemsGiveAnEmptyIconAndALogLine)
{
    data()->_userDataServer = JsonValue::parseString(R"({"item":{"a":{"iid":"555555"}}})");
    CCSprite* unknown = createItemIcon("999999");
    CCSprite* unowned = createOwnedItemIcon("zzz");
    CCSprite* unknownOwned = createOwnedItemIcon("a");
    for (CCSprite* icon : {unknown, unowned, unknownOwned}) {
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getTexture(), nullptr);
        EXPECT_EQ(icon->getChildrenCount(), 0u);
        EXPECT_EQ(icon->getAnchorPoint().x, 0.5f);
    }
    EXPECT_EQ(userText(unknown), "999999");
    EXPECT_EQ(userText(unowned), "zzz");
    EXPECT_TRUE(logged("999999"));
    EXPECT_TRUE(logged("555555"));
    // Indexing a JSON value that is not const can insert the key asked for; the failed lookup must
    // leave the player's items as they were.
    EXPECT_FALSE(data()->_userDataServer["item"].hasMember("zzz"));
}

TEST_F(ItemIconsTest, ASheetWithoutThePlainFrameGivesAnEmptyIcon)
{
    // Replaces the sheet before the first icon is made. This works because the sheet is read when
    // an icon is built, not by SetUp.
    writeSheet({frame("item___rare3.png", 16, 24)});
    // Rarity 7 falls back to the rarity 0 frame, which is now absent too, so no frame is left to
    // show.
    CCSprite* icon = createItemIcon("100002");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTexture(), nullptr);
    EXPECT_EQ(icon->getChildrenCount(), 0u);
    EXPECT_EQ(userText(icon), "100002");
    EXPECT_TRUE(logged("item___rare0.png"));
    // Items whose frame is there are unaffected.
    EXPECT_EQ(createItemIcon("100001")->getChildrenCount(), 1u);
}

}  // namespace
