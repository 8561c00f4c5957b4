/*
 * Turns a list of names into portrait nodes, reading the layout for a name's first item and
 * cloning that tree for its repeats. The clone is made node by node, and a null from any depth
 * rejects the whole copy, after which the layout is simply read again. The names {"a", "", "a"}
 * thus give a layout read, an empty sprite and a copy.
 */
#include "game/battle/hud/PortraitItems.h"

#include <map>
#include <typeinfo>

#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

namespace {

const char kItemLayout[] = "hud_b_role_item.ccbi";

// Runs once the copy has its frame, so the size and anchor taken here replace those the sprite got
// on creation.
void copyPlacement(CCNode* from, CCNode* to)
{
    to->ignoreAnchorPointForPosition(from->isIgnoreAnchorPointForPosition());
    to->setAnchorPoint(from->getAnchorPoint());
    to->setContentSize(from->getContentSize());
    to->setPosition(from->getPosition());
    to->setScaleX(from->getScaleX());
    to->setScaleY(from->getScaleY());
    to->setRotation(from->getRotation());
    to->setSkewX(from->getSkewX());
    to->setSkewY(from->getSkewY());
    to->setVisible(from->isVisible());
    to->setTag(from->getTag());
}

// The exact class is compared, not a cast tried: a class derived from CCSprite would pass a cast
// and lose its own state in the copy.
CCNode* copyOne(CCNode* model)
{
    if (typeid(*model) == typeid(CCNode))
        return CCNode::create();
    if (typeid(*model) != typeid(CCSprite))
        return nullptr;
    CCSprite* sprite = static_cast<CCSprite*>(model);
    CCSpriteFrame* frame = sprite->getTexture() ? sprite->displayFrame() : nullptr;
    CCSprite* copy = frame ? CCSprite::createWithSpriteFrame(frame) : CCSprite::create();
    if (!copy)
        return nullptr;
    copy->setFlipX(sprite->isFlipX());
    copy->setFlipY(sprite->isFlipY());
    copy->setOpacityModifyRGB(sprite->isOpacityModifyRGB());
    copy->setColor(sprite->getColor());
    copy->setOpacity(sprite->getOpacity());
    copy->setBlendFunc(sprite->getBlendFunc());
    return copy;
}

}  // namespace

CCNode* PortraitItems::copyTree(CCNode* model)
{
    if (!model)
        return nullptr;
    CCNode* copy = copyOne(model);
    if (!copy)
        return nullptr;
    copyPlacement(model, copy);
    if (CCArray* children = model->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            CCNode* childCopy = copyTree(child);
            // Dropping the half-built copy needs no clean-up, since its nodes are autoreleased.
            if (!childCopy)
                return nullptr;
            copy->addChild(childCopy, child->getZOrder(), child->getTag());
        }
    }
    return copy;
}

std::vector<CCNode*> PortraitItems::build(const std::vector<std::string>& names, CCNode* owner, int holderTag)
{
    std::vector<CCNode*> items;
    items.reserve(names.size());
    // The first item of each portrait, kept by its place in `items`.
    std::map<std::string, CCNode*> firsts;
    CCNodeLoaderLibrary* library = nullptr;
    for (const std::string& name : names) {
        CCNode* item = nullptr;
        if (!name.empty()) {
            const auto first = firsts.find(name);
            if (first != firsts.end())
                item = copyTree(first->second);
            // Still null for a name met for the first time and for a tree that copyTree refused.
            if (!item) {
                if (!library)
                    library = CCNodeLoaderLibrary::createDefaultLibrary();
                item = loadCCBPanel(kItemLayout, owner, library, nullptr);
                CCNode* holder = item ? item->getChildByTag(holderTag) : nullptr;
                if (holder)
                    if (CCSprite* picture = CCSprite::create(getDownloadPath("char/" + name).c_str()))
                        holder->addChild(picture);
                // A failed read is not remembered, so the next round of that name tries the layout
                // again.
                if (item && first == firsts.end())
                    firsts.emplace(name, item);
            }
        }
        if (!item)
            item = CCSprite::create();
        items.push_back(item);
    }
    return items;
}
