/*
 * Runs both subtree fades as timed actions: each update turns the progress into one opacity byte
 * and writes it over the target and what hangs below it. The fade out uses the fade in's static
 * helpers with the progress turned round. Neither class adds state to its base, so earlier
 * opacities are not remembered and reversing a fade cannot bring them back.
 */
#include "game/ui/actions/CCNodeFade.h"

#include "engine/base/CCArray.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

using namespace engine;

namespace {

void fadeChildren(CCArray* children, uint8_t opacity)
{
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (!child)
            break;
        if (CCArray* grandChildren = child->getChildren())
            fadeChildren(grandChildren, opacity);
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child))
            rgba->setOpacity(opacity);
    }
}

}  // namespace

void CCNodeFadeIn::setSubtreeOpacity(CCNode* node, uint8_t opacity)
{
    if (!node)
        return;
    if (CCArray* children = node->getChildren())
        fadeChildren(children, opacity);
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node))
        rgba->setOpacity(opacity);
}

CCNodeFadeIn* CCNodeFadeIn::create(float duration)
{
    CCNodeFadeIn* action = new CCNodeFadeIn();
    action->initWithTime(duration);
    action->autorelease();
    return action;
}

CCObject* CCNodeFadeIn::copyWithZone(CCZone* zone)
{
    CCZone own;
    CCNodeFadeIn* copy = nullptr;
    // A zone that already carries an object means a derived class made the copy and this level
    // only passes it on. Otherwise the copy is made here and put in a local zone, so the base call
    // works on the same object.
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCNodeFadeIn*>(zone->m_pCopyObject);
    } else {
        copy = new CCNodeFadeIn();
        own.m_pCopyObject = copy;
        zone = &own;
    }
    CCActionInterval::copyWithZone(zone);
    return copy;
}

void CCNodeFadeIn::update(float t)
{
    // Halfway, t = 0.5 gives 127.5, cut to 127; only t = 1 reaches 255.
    setSubtreeOpacity(m_target, opacityFor(t));
}

CCActionInterval* CCNodeFadeIn::reverse()
{
    return CCNodeFadeOut::create(m_duration);
}

CCNodeFadeOut* CCNodeFadeOut::create(float duration)
{
    CCNodeFadeOut* action = new CCNodeFadeOut();
    action->initWithTime(duration);
    action->autorelease();
    return action;
}

CCObject* CCNodeFadeOut::copyWithZone(CCZone* zone)
{
    CCZone own;
    CCNodeFadeOut* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCNodeFadeOut*>(zone->m_pCopyObject);
    } else {
        copy = new CCNodeFadeOut();
        own.m_pCopyObject = copy;
        zone = &own;
    }
    CCActionInterval::copyWithZone(zone);
    return copy;
}

void CCNodeFadeOut::update(float t)
{
    // At t = 0.25 the helper gets 0.75 and yields 191.
    CCNodeFadeIn::setSubtreeOpacity(m_target, CCNodeFadeIn::opacityFor(1.0f - t));
}

CCActionInterval* CCNodeFadeOut::reverse()
{
    return CCNodeFadeIn::create(m_duration);
}
