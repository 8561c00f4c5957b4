/*
 * Runs one samurai: a node whose children are up to five soldiers that act together and drop out
 * as its HP falls. initWithData reads the entry and the tables, adds the soldiers and places the
 * unit. After that playAction starts an action on the soldiers or a hit effect, and
 * onSoldierActionDone or onHitEffectDone reports its end to the battle core through the corps. The
 * soldier counts follow from _hp, so code that changes _hp has to go through updateSoldiers or
 * showStats before the soldiers match it.
 */
#include "game/battle/replay/SamuriUnit.h"

#include <cmath>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCApplicationProtocol.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/scene/CCDirector.h"
#include "game/battle/replay/BattleTables.h"
#include "game/battle/replay/SoldierUnit.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

// The z order of soldier i: the middle ones stand behind.
const int kSoldierZ[SamuriUnit::kMaxSoldiers] = {30, 20, 10, 40, 50};
const float kHitWidth = 120.0f;
const float kHitHeight = 100.0f;

const JsonValue& formationRow(int index)
{
    return tableRowAt(DatModule::sharedDatModule()->_unitFormation, index);
}

}  // namespace

SamuriUnit* SamuriUnit::create(const JsonValue& entry, BattleCorps* corps)
{
    SamuriUnit* unit = new SamuriUnit();
    if (!unit->initWithData(entry, corps)) {
        // The unit is not autoreleased yet, so this drops the reference that new gave.
        unit->release();
        return nullptr;
    }
    unit->autorelease();
    return unit;
}

bool SamuriUnit::initWithData(const JsonValue& entry, BattleCorps* corps)
{
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    _hp = -1;
    _maxHp = -1;
    _attack = _defence = _baseAttack = _baseDefence = 0;

    // An entry comes in two forms. Without "ID" it names its samurai and soldiers by "sid" and
    // "tid" and carries its own HP, attack and defence; with "ID" it uses "Leader" and "Member",
    // starts at the table's full HP and keeps attack and defence at 0.
    const bool instanceForm = entry["ID"].holdsNull();
    _samuraiId = tableText(entry[instanceForm ? "sid" : "Leader"]);
    _soldierTypeId = tableText(entry[instanceForm ? "tid" : "Member"]);

    DatModule* data = DatModule::sharedDatModule();
    const std::string suffix = languageSuffix();
    const JsonValue& samurai = tableRow(data->_samuriBase, _samuraiId);
    if (entry["name"].holdsNull())
        _displayName = samurai["Name" + suffix].stringOrEmpty();
    else
        _displayName = entry["name" + suffix].stringOrEmpty();

    _maxHp = tableInt(samurai["HP"]);
    if (instanceForm) {
        _hp = entry["hp"].intOrZero();
        _attack = entry["atk"].intOrZero();
        _defence = entry["def"].intOrZero();
    } else {
        _hp = tableInt(samurai["HP"]);
    }
    // Recorded HP may exceed the table's: 1200 against 1000 makes both 1200, so the share of HP
    // left never starts above 1.
    if (_maxHp < _hp)
        _maxHp = _hp;

    _friendHelp = entry["is_friend_help"].intOrZero() != 0;
    if (_friendHelp)
        _friendName = entry["user_name"].stringOrEmpty();
    _boss = entry["is_boss_unit"].boolOrFalse();
    const JsonValue& soldierType = tableRow(data->_soldierBase, _soldierTypeId);
    _baseAttack = tableInt(soldierType["BAtk"]);
    _baseDefence = tableInt(soldierType["BDef"]);

    const JsonValue& grid = formationRow(1);
    int count = grid["param"]["num"].intOrZero();
    // Five soldier places are all the formation has.
    if (count > kMaxSoldiers)
        count = kMaxSoldiers;
    if (count < 0)
        count = 0;
    // A boss is shown as a single figure instead of a group.
    if (_boss && count > 1)
        count = 1;
    // _soldierCount stays the full strength, _aliveSoldiers follows the HP and _shownSoldiers is
    // how many have not been sent off yet. All three start full, even for a unit that enters
    // wounded; updateSoldiers brings the last two into line.
    _soldierCount = _aliveSoldiers = _shownSoldiers = count;
    const double scale = tableReal(grid["param"]["scale"]);
    // A missing, zero or negative scale becomes 1, as it would otherwise hide or flip the unit.
    _scale = scale > 0.0 ? static_cast<float>(scale) : 1.0f;

    const float s = contentScale();
    const JsonValue& places = grid["data"];
    for (int i = 0; i < count; ++i) {
        SoldierUnit* soldier = SoldierUnit::create(_soldierTypeId);
        if (!soldier)
            continue;
        soldier->setPosition(
            CCPoint(2.0f / s * tableReal(places[i]["x"]), 2.0f / s * tableReal(places[i]["y"])));
        soldier->setScale(2.0f / s);
        soldier->setOwner(this);
        // The index doubles as the child tag by which soldierAt finds the soldier. A soldier that
        // could not be created leaves a gap, which is why callers test for null.
        addChild(soldier, kSoldierZ[i], i);
        _soldierMainType = soldier->getMainType();
    }

    const int row = entry["x"].intOrZero();
    const int column = entry["y"].intOrZero();
    // Placed only after the soldiers have been added, because placeSide looks them up to position
    // and mirror them.
    if (entry["side"].intOrZero() != 0)
        placeOpponentSide(row, column);
    else
        placePlayerSide(row, column);

    setScale(_scale);
    _corps = corps;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    return true;
}

SoldierUnit* SamuriUnit::soldierAt(int tag)
{
    // The cast also gives null for a child of another kind, so callers need just one test.
    return dynamic_cast<SoldierUnit*>(getChildByTag(tag));
}

void SamuriUnit::placePlayerSide(int row, int column)
{
    placeSide(row, column, false);
}

void SamuriUnit::placeOpponentSide(int row, int column)
{
    placeSide(row, column, true);
}

void SamuriUnit::placeSide(int row, int column, bool opponent)
{
    // -1 keeps the stored value, which lets the corps change the side without knowing the
    // formation cell.
    if (row != -1)
        _row = row;
    if (column != -1)
        _column = column;

    const bool pad = CCApplication::sharedApplication()->getTargetPlatform() == kTargetIpad;
    const JsonValue& numbers = formationRow(0)[pad ? "pad" : "phone"];
    const double ex = tableReal(numbers["ex"]), ey = tableReal(numbers["ey"]);
    const double ax = tableReal(numbers["ax"]), ay = tableReal(numbers["ay"]);
    const double ox = tableReal(numbers["ox"]);
    const double uw = tableReal(numbers["uw"]), uh = tableReal(numbers["uh"]);
    const double s = contentScale();
    const CCSize window = CCDirector::sharedDirector()->getWinSize();

    // Row 1 and column 1 are the centre and add no offset. With a window 960 wide, s = 1, ax =
    // 0.5, uw = 100, ox = 20 and ex = 0, row 0 and column 2 give 480 - 240 + 100 + 20 = 360; the
    // opponent's mirrored unit stands at 960 - 360 = 600.
    double x = window.width / 2.0 - 480.0 * ax / s + uw * (_column - 1) / s + ox * (1 - _row) / s + ex / s;
    const double y = ay * window.height + uh * (1 - _row) / s + ey / s;
    if (opponent)
        x = window.width - x;
    // Out-of-range numbers from a damaged table would be undefined to convert.
    _screenX = std::isfinite(x) && std::fabs(x) < 1e9 ? static_cast<int>(x) : 0;
    _screenY = std::isfinite(y) && std::fabs(y) < 1e9 ? static_cast<int>(y) : 0;

    // The negative factor flips each soldier's image and also its x place within the group, so the
    // opponent's formation is a true mirror image; y is the same on both sides.
    const float mirror = opponent ? -1.0f : 1.0f;
    const JsonValue& places = formationRow(1)["data"];
    for (int i = 0; i < _aliveSoldiers; ++i) {
        SoldierUnit* soldier = soldierAt(i);
        if (!soldier)
            continue;
        soldier->setScaleX(mirror * 2.0f / static_cast<float>(s));
        soldier->setPosition(CCPoint(mirror * 2.0f / static_cast<float>(s) * tableReal(places[i]["x"]),
            2.0f / static_cast<float>(s) * tableReal(places[i]["y"])));
    }
    setPosition(CCPoint(static_cast<float>(_screenX), static_cast<float>(_screenY)));
}

void SamuriUnit::playSoldiers(int soldierKind)
{
    // Bounded by _shownSoldiers, so soldiers that updateSoldiers has already sent off are not
    // animated again.
    for (int i = 0; i < _shownSoldiers; ++i)
        if (SoldierUnit* soldier = soldierAt(i))
            soldier->playAction(soldierKind);
}

void SamuriUnit::playAction(int kind)
{
    _currentAction = kind;
    // Set before the soldiers start, so that even one that finishes at once finds it. It lets a
    // whole group of soldiers produce a single report.
    _actionReportPending = true;
    switch (kind) {
    case kIdle:
        playSoldiers(SoldierUnit::kIdle);
        break;
    case kAttack:
        playSoldiers(SoldierUnit::kAttack);
        break;
    case kHit:
        playSoldiers(SoldierUnit::kHit);
        break;
    case kDie:
        playSoldiers(SoldierUnit::kDie);
        break;
    case kFadeOut:
        playSoldiers(SoldierUnit::kFadeOut);
        break;
    case kHitEffect:
        playHitEffect(0);
        break;
    case kAppear:
        playSoldiers(SoldierUnit::kAppear);
        break;
    case kGlowIn:
        playSoldiers(SoldierUnit::kGlowIn);
        break;
    default:
        break;
    }
}

void SamuriUnit::playHitEffect(int effectRow)
{
    // A request made while an effect is still playing is dropped and brings no report of its own.
    if (_hitEffectTag == kHitEffectTag)
        return;
    _hitEffectTag = kHitEffectTag;

    const JsonValue& row = tableRowAt(DatModule::sharedDatModule()->_effects, effectRow);
    const std::string sheet = getDownloadPath(row["spr"].stringOrEmpty());
    const std::string animations = getDownloadPath(row["ani"].stringOrEmpty());
    const std::string images = getDownloadPath("anim/");
    CCHierarchiesSprite* effect = new CCHierarchiesSprite();
    CCCallFunc* done = CCCallFunc::create(this, CC_CALLFUNC_HANDLER(SamuriUnit::onHitEffectDone));
    if (effectRow < 0 || !effect->initWithFiles(sheet.c_str(), animations.c_str(), nullptr, images.c_str())) {
        // An effect that cannot be shown ends at once, so the core still
        // hears of it.
        CCConsoleLog("SamuriUnit: cannot load hit effect row %d", effectRow);
        effect->release();
        // No effect node exists to run on, so the unit itself runs the callback, and the end takes
        // the same path as that of a played effect.
        runAction(CCSequence::create(done, nullptr));
        return;
    }
    effect->autorelease();
    effect->setScale(1.0f / contentScale());
    addChild(effect, kHitEffectTag, kHitEffectTag);
    CCFiniteTimeAction* play = CCHierarchiesAnimate::create("atk", effect->animation());
    // If the sheet has no "atk" animation, the callback runs alone and the effect is removed and
    // reported straight away.
    effect->runAction(play ? CCSequence::create(play, done, nullptr) : CCSequence::create(done, nullptr));
}

void SamuriUnit::onHitEffectDone()
{
    if (_hitEffectTag == kHitEffectTag) {
        // After a failed load there is no such child, and only the reset and the report are left
        // to do.
        if (CCNode* effect = getChildByTag(kHitEffectTag)) {
            effect->stopAllActions();
            removeChild(effect, true);
        }
    }
    // Reset before the report: if the core answers by asking for another hit effect, playHitEffect
    // must not take this one as still playing.
    _hitEffectTag = 0;
    reportToCore();
}

int SamuriUnit::onSoldierActionDone()
{
    if (_actionReportPending) {
        // Cleared before the report, because the core may start the next action from within it.
        // Clearing afterwards would wipe the flag that action has just set, and its end would go
        // unreported.
        _actionReportPending = false;
        reportToCore();
    }
    return _currentAction;
}

void SamuriUnit::reportToCore()
{
    if (_corps)
        if (BattleField* core = _corps->getBattleCore())
            core->reportDone();
}

int SamuriUnit::soldiersForHp() const
{
    if (_hp <= 0 || _maxHp <= 0)
        return 0;
    // Rounded up, so a unit with any HP left keeps at least one soldier: of 5 soldiers with 1000
    // HP at most, 250 HP leaves ceil(1.25) = 2 and 1 HP leaves 1. The casts avoid an integer
    // division, which would give 0 for anything below full HP.
    return static_cast<int>(
        std::ceil(static_cast<float>(_hp) / static_cast<float>(_maxHp) * static_cast<float>(_soldierCount)));
}

void SamuriUnit::updateSoldiers(bool dying)
{
    if (_hp > _maxHp)
        _hp = _maxHp;
    _aliveSoldiers = soldiersForHp();
    // The highest tags go first: from 5 shown to 2 alive, soldiers 2, 3 and 4 play their exit.
    // When HP has risen the loop has nothing to do, and the assignment below just raises the
    // count.
    for (int i = _aliveSoldiers; i < _shownSoldiers; ++i)
        if (SoldierUnit* soldier = soldierAt(i))
            soldier->playAction(dying ? SoldierUnit::kFadeOut : SoldierUnit::kDie);
    _shownSoldiers = _aliveSoldiers;
}

void SamuriUnit::showStats(bool revive)
{
    if (_hp > _maxHp)
        _hp = _maxHp;
    _aliveSoldiers = _hp < 1 ? 0 : soldiersForHp();

    BattleField* core = _corps ? _corps->getBattleCore() : nullptr;
    DatModule* data = DatModule::sharedDatModule();
    const std::string suffix = languageSuffix();
    JsonValue stats = JsonValue(JsonObject());
    stats["side"] = JsonValue(_corps ? _corps->sideIndex() : 0);
    stats["hp"] = JsonValue(_hp);
    stats["hpmax"] = JsonValue(_maxHp);
    stats["atk"] = JsonValue(_attack);
    stats["def"] = JsonValue(_defence);
    stats["atkBase"] = JsonValue(_baseAttack);
    stats["defBase"] = JsonValue(_baseDefence);
    stats["sid"] = JsonValue(_displayName);
    // The record's own "tid": a table-form entry has none and shows row 0.
    static const JsonValue kNone;
    // Depends on the side key and unit key that the corps sets; until both are there the lookup
    // finds nothing and the name comes from row 0.
    const JsonValue& recorded = core ? core->record()["base"][_sideKey]["samuri"][_unitKey]["tid"] : kNone;
    stats["tid"] =
        JsonValue(tableRow(data->_soldierBase, tableText(recorded))["Name" + suffix].stringOrEmpty());
    stats["img"] = JsonValue(
        getDownloadPath("char/" + tableRow(data->_samuriBase, _samuraiId)["Samurai_Ani2"].stringOrEmpty()));
    if (BattleEvents* events = core ? core->battleEvents() : nullptr)
        events->showUnitStats(stats);
    // Comes back to this unit through updateSoldiers, which plays out the soldiers lost and sets
    // _shownSoldiers. With a revive it has to run first, so that the loop below has the last word
    // on the soldiers that stand.
    if (_corps)
        _corps->refreshHp(false);

    // updateSoldiers only sends soldiers off. Those that return are still children of the unit, so
    // they are set idle and made visible again here.
    if (revive) {
        for (int i = 0; i < _aliveSoldiers; ++i) {
            if (SoldierUnit* soldier = soldierAt(i)) {
                soldier->playAction(SoldierUnit::kIdle);
                soldier->setVisible(true);
            }
        }
    }
}

void SamuriUnit::onSceneEnter()
{
    // Paired with the removal in onSceneExit, so the unit hears touches only while it is in a
    // running scene.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
    CCNode::onSceneEnter();
}

void SamuriUnit::onSceneExit()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCNode::onSceneExit();
}

bool SamuriUnit::hitTest(CCTouch* touch)
{
    if (!touch)
        return false;
    const float s = contentScale();
    const CCPoint at = convertTouchToNodeSpaceAR(touch);
    // The point is relative to the anchor, so the box is centred on 0. With a content scale of 2
    // it spans -30 to 30 across and -25 to 25 up.
    const CCRect box(-kHitWidth / s / 2.0f, -kHitHeight / s / 2.0f, kHitWidth / s, kHitHeight / s);
    return box.containsPoint(at);
}

bool SamuriUnit::touchBegan(CCTouch* touch, CCEvent*)
{
    // True claims the touch for this unit, and its later events then arrive here as well.
    return hitTest(touch);
}

void SamuriUnit::touchMoved(CCTouch* touch, CCEvent*)
{
    hitTest(touch);
}

void SamuriUnit::touchEnded(CCTouch* touch, CCEvent*)
{
    hitTest(touch);
}

void SamuriUnit::touchCancelled(CCTouch* touch, CCEvent*)
{
    hitTest(touch);
}
