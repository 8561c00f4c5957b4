/*
 * Plays reveal animations from a fixed set of slots and fills samurai cards with their texts,
 * portrait and rarity frames. playReveal takes a slot, loads the effect under the slot's tag and
 * runs it with two callbacks to the caller. The tag it returns is the handle for removeEffect,
 * which takes the node away and frees the slot; the running sequence does neither itself.
 */
#include "game/shop/shared/CardReveal.h"

#include <GLES2/gl2.h>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Follows up to three tags downwards, so childAt(card, 1, 2, 1) is child 1 of child 2 of child 1.
// A negative tag ends the path early, and a missing step gives null.
CCNode* childAt(CCNode* node, int first, int second = -1, int third = -1)
{
    CCNode* found = node ? node->getChildByTag(first) : nullptr;
    if (found && second >= 0)
        found = found->getChildByTag(second);
    if (found && third >= 0)
        found = found->getChildByTag(third);
    return found;
}

}  // namespace

// -1 marks a free slot throughout this class.
RevealEffects::RevealEffects()
{
    for (int& tag : m_tags)
        tag = -1;
}

// Hands out the lowest free slot, whose tag is kFirstTag plus its position, or -1 when all are in
// use.
int RevealEffects::takeSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        if (m_tags[i] == -1) {
            m_tags[i] = kFirstTag + i;
            return m_tags[i];
        }
    }
    return -1;
}

int RevealEffects::tagAt(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_tags[slot] : -1;
}

// Only the bookkeeping is cleared; a node with this tag stays where it is. Use removeEffect when
// the effect has already been added.
void RevealEffects::freeSlot(int tag)
{
    for (int& held : m_tags) {
        if (held == tag && tag != -1) {
            held = -1;
            return;
        }
    }
}

// Expects a tag from takeSlot. Every failure gives the slot back, so a caller that gets false does
// not have to free it.
bool RevealEffects::createEffect(CCNode* host, int index, int tag)
{
    if (index < 0 || tag < 0 || !host) {
        freeSlot(tag);
        return false;
    }
    const JsonValue& effects = DatModule::sharedDatModule()->_effects;
    const JsonValue row = effects["base"]["base"][static_cast<std::size_t>(index)];
    const std::string sheet = row["spr"].stringOrEmpty();
    const std::string animation = row["ani"].stringOrEmpty();
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string sheetPath = files->fullPathFromRelativePath(sheet.c_str());
    const std::string animationPath = files->fullPathFromRelativePath(animation.c_str());
    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (sheet.empty() || animation.empty() ||
        !sprite->initWithFiles(sheetPath.c_str(), animationPath.c_str(), nullptr, "anim/")) {
        CCConsoleLog("RevealEffects: cannot load effect row %d", index);
        // The sprite is still owned here by the reference from new, so it is released directly; on
        // success autorelease gives that reference up and the host keeps its own.
        sprite->release();
        freeSlot(tag);
        return false;
    }
    sprite->autorelease();
    // Cancels the content scale: a factor of 2 gives a scale of 0.5.
    sprite->setScale(1.0f / CCDirector::sharedDirector()->getContentScaleFactor());
    // The tag doubles as the drawing order, so effects in higher slots lie above those in lower
    // ones.
    host->addChild(sprite, tag, tag);
    return true;
}

// Acts only on tags that are currently held. Stopping the actions also cancels callbacks that have
// not fired yet, and the slot is freed even when the node is already gone.
void RevealEffects::removeEffect(CCNode* host, int tag)
{
    for (int& held : m_tags) {
        if (held != tag || tag == -1)
            continue;
        if (CCNode* node = host ? host->getChildByTag(tag) : nullptr) {
            node->stopAllActions();
            node->removeFromParentAndCleanup(true);
        }
        held = -1;
        return;
    }
}

int RevealEffects::playReveal(CCNode* host, const std::string& name, const CCPoint& position,
    const char* opening, const char* closing, float hold, CCObject* target, CCCallFuncNHandler show,
    CCCallFuncNHandler done)
{
    const int tag = takeSlot();
    CCHierarchiesSprite* effect = nullptr;
    // With no slot free the tag is -1, which createEffect refuses, so that case ends in the same
    // failure path below.
    if (host && createEffect(host, effectIndex(name), tag))
        effect = dynamic_cast<CCHierarchiesSprite*>(host->getChildByTag(tag));
    CCHierarchiesAnimate* first =
        effect ? CCHierarchiesAnimate::create(opening, effect->animation()) : nullptr;
    CCHierarchiesAnimate* second =
        effect ? CCHierarchiesAnimate::create(closing, effect->animation()) : nullptr;
    // If either animation is missing nothing plays, neither callback is called, and the caller
    // gets -1.
    if (!first || !second) {
        removeEffect(host, tag);
        return -1;
    }
    holdWindowWhile(effect);
    effect->setPosition(position);
    // Adds the effect's colours to what lies behind it, so black parts leave the picture
    // unchanged.
    effect->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE});
    // show fires between the two animations, done only after the closing one and the hold time.
    // Both receive the effect node.
    effect->runAction(CCSequence::create(first, CCCallFuncN::create(target, show), second,
        CCDelayTime::create(hold), CCCallFuncN::create(target, done), nullptr));
    return tag;
}

int effectIndex(const std::string& name)
{
    const JsonValue& effects = DatModule::sharedDatModule()->_effects;
    return effects["dict"][name].intOrZero();
}

// Rarity "3" uses the two rare3 pictures. "9" shares the background of 5 but has its own badge,
// and anything else gets the 99 pair; only these last two badges depend on the language suffix.
RarityFrames rarityFrames(const std::string& rare, const std::string& suffix)
{
    if (rare == "1" || rare == "2" || rare == "3" || rare == "4" || rare == "5")
        return {"programmable_info_bg_rare" + rare + ".png", "ui__info__rare" + rare + ".png"};
    if (rare == "9")
        return {"programmable_info_bg_rare5.png", "ui__info__rare9" + suffix + ".png"};
    return {"programmable_info_bg_rare99.png", "ui__info__rare99" + suffix + ".png"};
}

void fillSamuraiCard(CCNode* card, const JsonValue& texts, const std::string& nameKey)
{
    if (!card)
        return;
    setLabel(childAt(card, 2, 1), texts[nameKey].stringOrEmpty());
    setLabel(childAt(card, 2, 2), texts["lead"].stringOrEmpty());
    setLabel(childAt(card, 2, 3), texts["power"].stringOrEmpty());
    setLabel(childAt(card, 2, 4), texts["intel"].stringOrEmpty());

    const std::string portraitFile = getDownloadPath("char/" + texts["image"].stringOrEmpty());
    CCSprite* picture = CCSprite::create(portraitFile.c_str());
    CCSprite* portrait = dynamic_cast<CCSprite*>(childAt(card, 1, 2, 1));
    // The portrait changes only if the new file loaded; otherwise the card keeps the one it has.
    if (picture && portrait && picture->displayFrame())
        portrait->setDisplayFrame(picture->displayFrame());
    // The portrait is a child of this window, and clipping cuts off what reaches beyond its edges.
    if (HGUILayer* window = dynamic_cast<HGUILayer*>(childAt(card, 1, 2)))
        window->setClippingEnabled(true);

    // Loaded before setFrame so that the background and badge names can be found.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    const RarityFrames frames =
        rarityFrames(texts["rare"].stringOrEmpty(), DatModule::sharedDatModule()->getLanguageSuffix());
    setFrame(childAt(card, 1, 1), frames.background);
    setFrame(childAt(card, 2, 5), frames.badge);
}

// The search starts at the parent, so a node that is itself a hud gets the next one above it, or
// null.
NUIHud* nearestHud(CCNode* node)
{
    for (CCNode* at = node ? node->getParent() : nullptr; at; at = at->getParent())
        if (NUIHud* hud = dynamic_cast<NUIHud*>(at))
            return hud;
    return nullptr;
}
