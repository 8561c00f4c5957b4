/*
 * Gives the samurai panels shared read access to the player data and tables, and turns image files
 * or cached names into sprite frames. The data functions return references into the shared
 * DatModule, or to one static null, so a lookup that fails can still be read like a row. The
 * picture helpers report a missing picture as null, which setFrame accepts, so their results can
 * be passed on unchecked.
 */
#include "game/samurai/SamuraiPanels.h"

#include <unistd.h>

#include "engine/base/CCPointExtension.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/NUIAlert.h"

using namespace engine;
using JsonBox::JsonValue;

namespace samuraipanels {

namespace {

// Static because rowOf returns a reference, which must stay valid after the call.
const JsonValue& nullValue()
{
    static const JsonValue value;
    return value;
}

}  // namespace

const JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

const JsonValue& rowOf(const JsonValue& rows, const std::string& id)
{
    const JsonValue* row = getRowById(rows, id);
    return row ? *row : nullValue();
}

const JsonValue& samuraiRows()
{
    const JsonValue& table = DatModule::sharedDatModule()->_samuriBase;
    return table["base"]["base"];
}

const JsonValue& itemRows()
{
    const JsonValue& table = DatModule::sharedDatModule()->_itemBase;
    return table["base"]["base"];
}

std::string languageSuffix()
{
    return DatModule::sharedDatModule()->getLanguageSuffix();
}

// The suffix is joined directly to the key, so a suffix of "_xx" makes "Name" read the member
// "Name_xx".
std::string localized(const JsonValue& row, const std::string& key)
{
    return row[key + languageSuffix()].stringOrEmpty();
}

CCSpriteFrame* frameOfFile(const std::string& path)
{
    // Asking for a file that is not there would log from the texture loader;
    // a missing download is an ordinary state here.
    if (path.empty())
        return nullptr;
    // The resolved path serves only for the check that the file exists and is readable; the sprite
    // is created from the path as given.
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    CCSprite* sprite = CCSprite::create(path.c_str());
    return sprite ? sprite->displayFrame() : nullptr;
}

CCSpriteFrame* frameNamed(const std::string& name)
{
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
}

bool setFrame(CCNode* node, CCSpriteFrame* frame)
{
    // A node that is no sprite, or a null frame, changes nothing and gives false.
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (!sprite || !frame)
        return false;
    sprite->setDisplayFrame(frame);
    return true;
}

void setLabel(CCNode* node, const std::string& text)
{
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node))
        label->setString(text.c_str());
}

}  // namespace samuraipanels
