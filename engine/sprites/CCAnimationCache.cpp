/*
 * Keeps named animations in one shared dictionary and fills it from property lists. A file is
 * loaded into a dictionary, the sprite sheets it lists are loaded, and its format number picks one
 * of two builders. The builders turn sprite frame names into animation steps through the sprite
 * frame cache and store each finished animation under its key in the file. Names are resolved at
 * that moment, so the sprite frames have to be in their cache before the builders run.
 */
#include "engine/sprites/CCAnimationCache.h"
#include "engine/base/CCPurgeList.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/sprites/SpritesDetail.h"

namespace engine {

using sprites_detail::dictionaryFor;

namespace {

// Created on first use and null again after a purge, so a later call starts over with an empty
// cache.
CCAnimationCache* s_sharedAnimationCache = nullptr;

// Gives null for a null parent, a missing key or a value of another type, so callers need a single
// check for malformed input.
CCArray* arrayFor(CCDictionary* parent, const char* key)
{
    return parent ? dynamic_cast<CCArray*>(parent->objectForKey(key)) : nullptr;
}

}  // namespace

CCAnimationCache::CCAnimationCache() : m_pAnimations(new CCDictionary())
{ }

CCAnimationCache::~CCAnimationCache()
{
    CC_SAFE_RELEASE(m_pAnimations);
}

CCAnimationCache* CCAnimationCache::sharedAnimationCache()
{
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new CCAnimationCache();
        // Registered with each creation, so a cache made after a purge is also listed for the next
        // one.
        CCPurgeList::add(kCCPurgeLevelAnimations, &CCAnimationCache::purgeSharedAnimationCache);
    }
    return s_sharedAnimationCache;
}

void CCAnimationCache::purgeSharedAnimationCache()
{
    CC_SAFE_RELEASE_NULL(s_sharedAnimationCache);
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name)
{
    if (!animation || !name)
        return;
    // The dictionary must hold its own reference: addAnimationsOfFormat2 releases its animation
    // right after this call.
    m_pAnimations->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const char* name)
{
    if (!name)
        return;
    m_pAnimations->removeObjectForKey(name);
}

CCAnimation* CCAnimationCache::animationByName(const char* name)
{
    if (!name)
        return nullptr;
    // The cast relies on addAnimation, which accepts nothing but CCAnimation, being the way in.
    // The caller gets no reference of its own and must retain the result to keep it past a removal
    // or purge.
    return static_cast<CCAnimation*>(m_pAnimations->objectForKey(name));
}

void CCAnimationCache::addAnimationsWithFile(const char* plist)
{
    if (!plist)
        return;
    const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(plist);
    CCDictionary* root = CCDictionary::createWithContentsOfFile(path);
    if (root)
        addAnimationsWithDictionary(root);
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* root)
{
    CCDictionary* animations = dictionaryFor(root, "animations");
    if (!animations)
        return;

    CCDictionary* properties = dictionaryFor(root, "properties");
    // Without a properties block the file is read as format 1 and names no sprite sheets, so its
    // frames must have been loaded beforehand.
    if (!properties) {
        addAnimationsOfFormat1(animations);
        return;
    }
    const int format = properties->valueForKey("format")->intValue();
    CCObject* object = nullptr;
    // The sheets come before the builders, which skip frames they cannot find by name. With any
    // format other than 1 or 2 the sheets are still loaded, but no animation is added.
    CCARRAY_FOREACH(arrayFor(properties, "spritesheets"), object)
    {
        if (CCString* sheet = dynamic_cast<CCString*>(object))
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet->getCString());
    }
    if (format == 1)
        addAnimationsOfFormat1(animations);
    else if (format == 2)
        addAnimationsOfFormat2(animations);
}

// In this format each entry has a list of sprite frame names and one delay, and every frame lasts
// one unit. Four names with a delay of 0.2 play once in 0.8 seconds; if one name is unknown, the
// remaining three take 0.6.
void CCAnimationCache::addAnimationsOfFormat1(CCDictionary* animations)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(animations, entry)
    {
        CCDictionary* description = dynamic_cast<CCDictionary*>(entry->getObject());
        CCArray* names = arrayFor(description, "frames");
        // An entry that is not a dictionary also ends here, since arrayFor turns its null into
        // null. The description can therefore be used below without a check.
        if (!names)
            continue;
        const float delay = description->valueForKey("delay")->floatValue();

        CCArray* steps = CCArray::createWithCapacity(names->count());
        CCObject* object = nullptr;
        CCARRAY_FOREACH(names, object)
        {
            CCString* name = dynamic_cast<CCString*>(object);
            CCSpriteFrame* frame = name ? frames->spriteFrameByName(name->getCString()) : nullptr;
            if (!frame)
                continue;
            CCAnimationFrame* step = new CCAnimationFrame();
            step->initWithSpriteFrame(frame, 1.0f, nullptr);
            steps->addObject(step);
            step->release();
        }
        // When none of the names resolved, the entry is dropped, and a lookup by its name does not
        // find an empty animation.
        if (steps->count() == 0)
            continue;
        sharedAnimationCache()->addAnimation(CCAnimation::create(steps, delay, 1), entry->getStrKey());
    }
}

void CCAnimationCache::addAnimationsOfFormat2(CCDictionary* animations)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(animations, entry)
    {
        CCDictionary* description = dynamic_cast<CCDictionary*>(entry->getObject());
        CCArray* stepList = arrayFor(description, "frames");
        if (!stepList)
            continue;
        const int loops = description->valueForKey("loops")->intValue();
        const bool restore = description->valueForKey("restoreOriginalFrame")->boolValue();

        CCArray* steps = CCArray::createWithCapacity(stepList->count());
        CCObject* object = nullptr;
        CCARRAY_FOREACH(stepList, object)
        {
            CCDictionary* stepDescription = dynamic_cast<CCDictionary*>(object);
            if (!stepDescription)
                continue;
            CCSpriteFrame* frame =
                frames->spriteFrameByName(stepDescription->valueForKey("spriteframe")->getCString());
            if (!frame)
                continue;
            CCAnimationFrame* step = new CCAnimationFrame();
            // The optional notification dictionary travels as the step's user info, and the step
            // retains it.
            step->initWithSpriteFrame(frame, stepDescription->valueForKey("delayUnits")->floatValue(),
                dictionaryFor(stepDescription, "notification"));
            steps->addObject(step);
            step->release();
        }

        CCAnimation* animation = new CCAnimation();
        animation->initFromAnimationFrames(
            steps, description->valueForKey("delayPerUnit")->floatValue(), static_cast<unsigned int>(loops));
        animation->setRestoreOriginalFrame(restore);
        sharedAnimationCache()->addAnimation(animation, entry->getStrKey());
        // Gives up the reference from new, leaving the animation to the cache.
        animation->release();
    }
}

}  // namespace engine
