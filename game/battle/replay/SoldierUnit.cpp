/*
 * Builds a soldier's sprite from its row of the soldier table and plays its actions as a chain of
 * states. playAction replaces what the sprite is running, and the callback that ends a timed
 * sequence asks for the next kind: attack and hit go back to idle, die goes on to fade out, glow
 * in goes on to settle and then idle. The owner hears of attack and hit alone; the other endings
 * stay inside the soldier.
 */
#include "game/battle/replay/SoldierUnit.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "game/battle/replay/BattleTables.h"
#include "game/battle/replay/ReplayShared.h"
#include "game/foundation/data/DatModule.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

const float kFadeOutSeconds = 0.7f;
// Used for the glow and again for the settling after it, so a soldier that glows in is back at
// idle after about 1.5 + 1.5 = 3 seconds.
const float kGlowSeconds = 1.5f;
const GLubyte kSettleOpacity = 200;

}  // namespace

SoldierUnit* SoldierUnit::create(const std::string& soldierTypeId)
{
    SoldierUnit* soldier = new SoldierUnit();
    if (!soldier->initWithType(soldierTypeId)) {
        soldier->release();
        return nullptr;
    }
    soldier->autorelease();
    return soldier;
}

bool SoldierUnit::initWithType(const std::string& soldierTypeId)
{
    const JsonValue& table = DatModule::sharedDatModule()->_soldierBase;
    m_soldierTypeRow = tableRowIndex(table, soldierTypeId);
    const JsonValue& row = tableRowAt(table, m_soldierTypeRow);
    m_mainType = tableInt(row["MainType"]);
    // "Scale" is a decimal text that may hold a fraction.
    const JsonValue& scaleColumn = row["Scale"];
    const float written = static_cast<float>(
        scaleColumn.holdsString() ? std::atof(scaleColumn.stringOrEmpty().c_str()) : tableReal(scaleColumn));
    // Half the written scale: "1.5" gives 0.75. Text without a number reads as 0, and that, a
    // negative value, NaN or infinity falls back to 0.5, as if 1 were written.
    m_scale = written > 0.0f && std::isfinite(written) ? written * 0.5f : 0.5f;

    const std::string sheet = getDownloadPath(row["Sprites"].stringOrEmpty());
    const std::string animations = getDownloadPath(row["Hanims"].stringOrEmpty());
    const std::string images = getDownloadPath("anim/");
    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (!sprite->initWithFiles(sheet.c_str(), animations.c_str(), nullptr, images.c_str())) {
        CCConsoleLog("SoldierUnit: cannot load soldier type %s (%s, %s)", soldierTypeId.c_str(),
            sheet.c_str(), animations.c_str());
        sprite->release();
        return false;
    }
    sprite->autorelease();
    // A borrowed pointer: addChild below keeps the sprite alive. It must be set before loopIdle,
    // which plays on m_sprite.
    m_sprite = sprite;
    // m_currentAction starts as kIdle, so playAction(kIdle) would return at once and start
    // nothing; the loop is started directly instead.
    loopIdle();
    sprite->setFlipX(true);
    sprite->setScale(m_scale);
    addChild(sprite, 1);
    return true;
}

CCFiniteTimeAction* SoldierUnit::animation(const char* name)
{
    return m_sprite ? CCHierarchiesAnimate::create(name, m_sprite->animation()) : nullptr;
}

void SoldierUnit::playOnce(const char* name, CCFiniteTimeAction* then)
{
    CCFiniteTimeAction* play = animation(name);
    m_sprite->runAction(play ? CCSequence::create(play, then, nullptr) : CCSequence::create(then, nullptr));
}

void SoldierUnit::loopIdle()
{
    if (CCFiniteTimeAction* idle = animation("idle"))
        m_sprite->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(idle)));
}

void SoldierUnit::glowIn()
{
    m_sprite->stopAllActions();
    m_sprite->setOpacity(0);
    m_sprite->setBlendFunc(kGlowBlend);
    m_sprite->runAction(CCSequence::create(CCFadeIn::create(kGlowSeconds),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SoldierUnit::onGlowInDone)), nullptr));
}

void SoldierUnit::playAction(int kind)
{
    if (kind == m_currentAction)
        return;
    // Recorded even without a sprite or for an unknown kind. A second kAttack during an attack is
    // dropped above, so it brings the owner no second report.
    m_currentAction = kind;
    if (!m_sprite)
        return;

    switch (kind) {
    case kIdle:
        m_sprite->stopAllActions();
        // A fade or glow cut short leaves its opacity and blend behind, so idle restores both. It
        // does not undo the setVisible(false) of onFadeOutDone; whoever revives the soldier must
        // show it.
        m_sprite->setOpacity(255);
        m_sprite->setBlendFunc(kAlphaBlend);
        loopIdle();
        break;
    case kAttack:
        // The idle loop repeats forever and would go on driving the sprite alongside the attack if
        // it were not stopped.
        m_sprite->stopAllActions();
        playOnce("atk", CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SoldierUnit::onStrikeDone)));
        break;
    case kHit:
        m_sprite->stopAllActions();
        playOnce("hit", CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SoldierUnit::onStrikeDone)));
        break;
    case kDie:
        m_sprite->stopAllActions();
        playOnce("die", CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SoldierUnit::onDieDone)));
        break;
    case kFadeOut:
        m_sprite->stopAllActions();
        m_sprite->runAction(CCSequence::create(CCFadeOut::create(kFadeOutSeconds),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SoldierUnit::onFadeOutDone)), nullptr));
        break;
    case kAppear:
        m_sprite->stopAllActions();
        m_sprite->setOpacity(0);
        loopIdle();
        glowIn();
        break;
    case kGlowIn:
        glowIn();
        break;
    case kSettle:
        m_sprite->stopAllActions();
        m_sprite->setOpacity(kSettleOpacity);
        m_sprite->setBlendFunc(kAlphaBlend);
        m_sprite->runAction(CCSequence::create(CCFadeIn::create(kGlowSeconds),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SoldierUnit::onSettleDone)), nullptr));
        break;
    default:
        break;
    }
}

void SoldierUnit::onStrikeDone()
{
    // The owner may drop this soldier while hearing the end.
    retain();
    // Idle comes before the report, so that an owner answering with another kAttack is not turned
    // away as a repeat, and its new action is not overwritten by idle afterwards.
    playAction(kIdle);
    if (m_owner)
        m_owner->onSoldierActionDone();
    release();
}

void SoldierUnit::onDieDone()
{
    playAction(kFadeOut);
}

void SoldierUnit::onFadeOutDone()
{
    // Hides the whole node. The kind stays kFadeOut, so further fade-out requests do nothing until
    // another kind is asked for.
    setVisible(false);
}

void SoldierUnit::onGlowInDone()
{
    playAction(kSettle);
}

void SoldierUnit::onSettleDone()
{
    playAction(kIdle);
}

bool SoldierUnit::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void SoldierUnit::touchMoved(CCTouch*, CCEvent*)
{ }

void SoldierUnit::touchEnded(CCTouch*, CCEvent*)
{ }

void SoldierUnit::touchCancelled(CCTouch*, CCEvent*)
{ }
