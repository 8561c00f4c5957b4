/*
 * Swaps a sprite's displayed frame in a single step. The action holds a reference to its frame
 * from init until it is given another or destroyed, so the frame outlives the wait for its turn.
 */
#include "engine/layout/CCBSetSpriteFrame.h"

#include <memory>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"

namespace engine {
namespace extension {

CCBSetSpriteFrame::~CCBSetSpriteFrame()
{
    if (m_pSpriteFrame)
        m_pSpriteFrame->release();
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(CCSpriteFrame* frame)
{
    CCBSetSpriteFrame* action = new CCBSetSpriteFrame();
    action->initWithSpriteFrame(frame);
    action->autorelease();
    return action;
}

bool CCBSetSpriteFrame::initWithSpriteFrame(CCSpriteFrame* frame)
{
    // Retained before the old one is released: if both are the same frame, the other order could
    // free it in between.
    if (frame)
        frame->retain();
    if (m_pSpriteFrame)
        m_pSpriteFrame->release();
    m_pSpriteFrame = frame;
    return true;
}

CCObject* CCBSetSpriteFrame::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCBSetSpriteFrame* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCBSetSpriteFrame*>(zone->m_pCopyObject);
    } else {
        copy = new CCBSetSpriteFrame();
        own.reset(new CCZone(copy));
        zone = own.get();
    }
    CCActionInstant::copyWithZone(zone);
    // The copy shares the frame and takes its own reference to it.
    copy->initWithSpriteFrame(m_pSpriteFrame);
    return copy;
}

void CCBSetSpriteFrame::update(float t)
{
    (void)t;
    // A failed cast, also of a null target, gives null and nothing happens.
    if (CCSprite* sprite = dynamic_cast<CCSprite*>(m_target))
        sprite->setDisplayFrame(m_pSpriteFrame);
}

}  // namespace extension
}  // namespace engine
