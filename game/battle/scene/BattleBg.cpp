/*
 * Chooses and places the battle's backdrop once, during init. The record's picture is tried first
 * and a single draw from the table second. A layer left without a picture still counts as built,
 * so create returns null only when the base layer's init fails.
 */
#include "game/battle/scene/BattleBg.h"

#include <cstdlib>
#include <string>

#include "engine/base/CCCommon.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"

using namespace engine;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

BattleBg* BattleBg::create()
{
    BattleBg* layer = new BattleBg();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool BattleBg::init()
{
    if (!CCLayer::init())
        return false;
    loadBackground();
    return true;
}

void BattleBg::loadBackground()
{
    const std::string folder = getDownloadPath("battle/");
    const JsonValue& record = DatModule::sharedDatModule()->_battleData;
    const std::string& named = record["background"].stringOrEmpty();
    // Arena battles name no picture; the folder itself is no picture to try.
    CCSprite* picture = named.empty() ? nullptr : CCSprite::create((folder + named).c_str());

    // Null here means either that the record names no picture or that the named one did not load;
    // both lead to the table.
    if (!picture) {
        JsonValue table;
        DatModule::readJsonFile(getDownloadPath("json/battle_bg.json"), table);
        const JsonArray& rows = table["base"]["base"].arrayOrEmpty();
        if (rows.empty()) {
            CCConsoleLog("BattleBg: json/battle_bg.json has no rows");
            return;
        }
        // With 4 rows the remainder is 0 to 3. The empty check above also keeps this from dividing
        // by zero.
        const int row = std::rand() % static_cast<int>(rows.size());
        CCConsoleLog("%d", row);
        const std::string& pic = rows[row]["pic"].stringOrEmpty();
        const std::string path = folder + pic;
        CCConsoleLog("%s", path.c_str());
        picture = pic.empty() ? nullptr : CCSprite::create(path.c_str());
        if (!picture)
            return;
    }

    // The anchor is the middle of the picture's bottom edge, so on a window 960 wide that point
    // lands at x = 480, y = 0.
    picture->setAnchorPoint(CCPoint(0.5f, 0.0f));
    picture->setPosition(CCPoint(CCDirector::sharedDirector()->getWinSize().width * 0.5f, 0.0f));
    addChild(picture);
}

bool BattleBg::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void BattleBg::touchMoved(CCTouch*, CCEvent*)
{ }

void BattleBg::touchEnded(CCTouch*, CCEvent*)
{ }

void BattleBg::touchCancelled(CCTouch*, CCEvent*)
{ }
