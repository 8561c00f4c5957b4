/*
 * Small helpers for the social panels: they read the shared tables of DatModule, find and adjust
 * nodes, and write times as text. The table readers return references into the shared data, so
 * callers see later changes to it. The node helpers accept null, which lets panels chain lookups
 * and test just the final result.
 */
#include "game/social/shared/SocialPanels.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/base/CCArray.h"
#include "engine/base/CCGeometry.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"

using namespace engine;
using JsonBox::JsonValue;

namespace socialpanels {

const JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

std::string languageSuffix()
{
    return DatModule::sharedDatModule()->getLanguageSuffix();
}

int intOf(const JsonValue& value)
{
    return value.intOrZero();
}

// For numbers that may arrive as text: 42 and "42" both give 42, and text that does not start with
// a number gives 0.
int numberOf(const JsonValue& value)
{
    return value.holdsInt() ? value.intOrZero() : std::atoi(value.stringOrEmpty().c_str());
}

// Uses "uuid", and "uid" only when "uuid" is null; an empty "uuid" text does not fall back.
// Numbers become text, so 77 and "77" compare as the same player.
std::string playerIdOf(const JsonValue& player)
{
    const JsonValue& uuid = player["uuid"];
    if (uuid.holdsNull())
        return player["uid"].holdsInt() ? std::to_string(player["uid"].intOrZero())
                                        : player["uid"].stringOrEmpty();
    return uuid.holdsInt() ? std::to_string(uuid.intOrZero()) : uuid.stringOrEmpty();
}

// Goes from the id to a row number through "dict". An entry that holds no int, or a negative one,
// leads to row 0.
const JsonValue& samuraiRowByIndex(const std::string& sid)
{
    const JsonValue& table = DatModule::sharedDatModule()->_samuriBase;
    const int index = table["dict"][sid].intOrZero();
    return table["base"]["base"][static_cast<size_t>(index < 0 ? 0 : index)];
}

// Null when the row names no image, so callers test the result before placing it.
CCSprite* portraitOf(const std::string& sid)
{
    const std::string name = samuraiRowByIndex(sid)["Samurai_Ani2"].stringOrEmpty();
    if (name.empty())
        return nullptr;
    return CCSprite::create(getDownloadPath("char/" + name).c_str());
}

// Takes the smaller of the two ratios to keep the proportions: 200 by 100 into 100 by 100 gives
// 0.5, and so 100 by 50. Smaller sprites are enlarged. A size of zero leaves the scale alone,
// which also avoids dividing by zero.
void fitInto(CCNode* sprite, float width, float height)
{
    if (!sprite)
        return;
    const CCSize size = sprite->getContentSize();
    if (size.width <= 0 || size.height <= 0 || width <= 0 || height <= 0)
        return;
    const float scale = std::min(width / size.width, height / size.height);
    sprite->setScale(scale);
}

// Changes are added to the present size and positions, so a second call grows the row again. With
// a height of 80 and a growth of 40, the row becomes 120 and a background 60 high is scaled by 2
// and placed at 60.
void fitRowToText(CCNode* row, CCNode* area, float growth, float markGrowth)
{
    if (!row)
        return;
    const CCSize size = row->getContentSize();
    const float height = std::max(1.0f, size.height + growth);
    row->setContentSize(CCSize(size.width, height));
    for (int tag : {1, 2})
        if (CCNode* mark = row->getChildByTag(tag))
            mark->setPositionY(mark->getPositionY() + markGrowth);
    if (area)
        area->setPositionY(area->getPositionY() + growth);
    CCArray* children = row->getChildren();
    CCNode* background =
        children && children->count() > 0 ? dynamic_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
    // The first child counts as the background unless it is the area, which has already been moved
    // above.
    if (background && background != area && background->getContentSize().height > 0) {
        background->setScaleY(height / background->getContentSize().height);
        background->setPositionY(height * 0.5f);
    }
}

CCNode* childOf(CCNode* node, int tag)
{
    return node ? node->getChildByTag(tag) : nullptr;
}

void show(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// The cast drops null and nodes that are not menu items.
void enable(CCNode* item, bool enabled)
{
    if (CCMenuItem* menuItem = dynamic_cast<CCMenuItem*>(item))
        menuItem->setEnabled(enabled);
}

// The left edge that centres a 960 pixel wide layout: a window 1136 wide at scale 1 gives 88, and
// a narrower one gives a negative value.
float handX()
{
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    return (win.width - 960.0f / CCDirector::sharedDirector()->getContentScaleFactor()) * 0.5f;
}

// The same for a height of 640: a window 768 high at scale 1 gives 64.
float handY()
{
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    return (win.height - 640.0f / CCDirector::sharedDirector()->getContentScaleFactor()) * 0.5f;
}

namespace {

// Uses the device's time zone. The text must fit in 63 characters, as strftime leaves the buffer
// undefined otherwise; the longer of the two formats below takes 19.
std::string localTimeText(long long seconds, const char* format)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local {};
    localtime_r(&time, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::string loginTimeText(long long seconds)
{
    return localTimeText(seconds, "%Y-%m-%d %H:%M:%S");
}

std::string rowTimeText(long long seconds)
{
    return localTimeText(seconds, "%Y/%m/%d %H:%M");
}

// Zero generations gives the node itself, and running past the top of the tree gives null.
CCNode* ancestor(CCNode* node, int generations)
{
    for (int i = 0; i < generations && node; ++i)
        node = node->getParent();
    return node;
}

// A board's position in this array is the index that CMLeaderboard uses as a tag and setBoardIndex
// takes.
const JsonValue& boards()
{
    const JsonValue& table = DatModule::sharedDatModule()->_leaderboard;
    return table["base"]["base"];
}

}  // namespace socialpanels
