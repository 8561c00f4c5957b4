/*
 * Creates autoreleased keyframes and keeps one reference to the value each holds.
 */
#include "engine/layout/CCBKeyframe.h"

namespace engine {
namespace extension {

CCBKeyframe* CCBKeyframe::create()
{
    CCBKeyframe* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    return keyframe;
}

CCBKeyframe::~CCBKeyframe()
{
    if (m_pValue)
        m_pValue->release();
}

void CCBKeyframe::setValue(CCObject* value)
{
    // Retaining before releasing keeps a value set twice from being freed.
    if (value)
        value->retain();
    if (m_pValue)
        m_pValue->release();
    m_pValue = value;
}

}  // namespace extension
}  // namespace engine
