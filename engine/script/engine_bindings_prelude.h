// Everything the generated engine bindings refer to.
#pragma once

#include <string>

#include "engine/actions/CCActionCamera.h"
#include "engine/actions/CCActionCatmullRom.h"
#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProgressTimer.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCGeometry.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCObject.h"
#include "engine/base/CCPointArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCSet.h"
#include "engine/base/CCString.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionGrid3D.h"
#include "engine/effects/CCActionTiledGrid.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleBatchNode.h"
#include "engine/particles/CCParticlePresets.h"
#include "engine/particles/CCParticleSystem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCParallaxNode.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/script/tolua_fix.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCAtlasNode.h"
#include "engine/sprites/CCMotionStreak.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelAtlas.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "engine/transitions/CCTransition.h"
#include "engine/transitions/CCTransitionPageTurn.h"
#include "engine/transitions/CCTransitionProgress.h"
#include "engine/ui/CCControl.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCControlSlider.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "engine/ui/CCScale9Sprite.h"
#include "engine/ui/CCScrollView.h"

using namespace engine;
using namespace engine::extension;

// An object's script reference id has no field to read: Lua's read-only
// m_nLuaID goes through the getter.
#define TOLUA_DISABLE_tolua_get_CCObject_m_nLuaID
// tolua++ wraps its generated accessors in TOLUA_DISABLE_ guards, so the define above makes the
// bindings use this function, and both must come before the generated code. It follows the Lua C
// function convention: the object is argument 1 and the return value is the number of results. It
// is inline so that several source files can include this header without clashing definitions.
inline int tolua_get_CCObject_m_nLuaID(lua_State* tolua_S)
{
    // The userdata holds a bare address, and this cast does not adjust it, so the address must be
    // that of the CCObject part. The null default is what comes back when no argument was passed.
    // A userdata emptied by toluafixRemoveCCObjectByRefid also yields null here, because its boxed
    // pointer was cleared.
    CCObject* self = static_cast<CCObject*>(tolua_tousertype(tolua_S, 1, nullptr));
    // tolua_error raises a Lua error and does not come back, so self is not null below. The
    // message does not start with '#', so the null error record is not read.
    if (!self)
        tolua_error(tolua_S, "invalid 'self' in accessing variable 'm_nLuaID'", nullptr);
    // The id is 0 until toluafixPushObject has recorded the object; after that it equals the
    // object's m_uID.
    tolua_pushnumber(tolua_S, static_cast<lua_Number>(self->getLuaID()));
    return 1;
}
