/*
 * Creates and frees the keyframe list that belongs to one animated property.
 */
#include "engine/layout/CCBSequenceProperty.h"

#include "engine/base/CCArray.h"

namespace engine {
namespace extension {

CCBSequenceProperty* CCBSequenceProperty::create()
{
    CCBSequenceProperty* property = new CCBSequenceProperty();
    if (!property->init()) {
        delete property;
        return nullptr;
    }
    property->autorelease();
    return property;
}

CCBSequenceProperty::~CCBSequenceProperty()
{
    if (m_pKeyframes)
        m_pKeyframes->release();
}

bool CCBSequenceProperty::init()
{
    // A second init keeps the array and its keyframes. The reference from new is the one the
    // destructor releases.
    if (!m_pKeyframes)
        m_pKeyframes = new CCArray();
    return true;
}

}  // namespace extension
}  // namespace engine
