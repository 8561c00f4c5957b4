/*
 * Builds one building of the city map from a layout entry and keeps it in step with the player's
 * data. Each frame onFrameUpdate() reads the level and the end times and updates the name, the
 * upgrade countdown and the badges, undoing the map's zoom so that they keep their size on screen.
 * The touch methods note the time and the map's pan and zoom at the start, so that a short, still
 * tap reaches the click handler and a pan does not. By default that handler opens the building's
 * panel on the HUD, which it reaches through cityCore.
 */
#include "game/city/map/BuildingUnit.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/map/CityMapFiles.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/RecordRefresh.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

const char kDummyFrame[] = "ui__app__dummy.png";
const float kNameFontSize = 24.0f;
const float kUpgradeFontSize = 20.0f;
// The upgrade plate's margin around its text, and its gap under the name.
const float kUpgradePlateMarginX = 8.0f;
const float kUpgradePlateMarginY = 2.0f;
const float kUpgradePlateGap = 2.0f;
// The label and the badges keep one size on screen whatever the zoom.
const float kLabelScreenScale = 0.75f;
const float kBadgeScreenScale = 2.0f * 0.384f;
// The result is source + ground * (1 - source): 0.5 over 0.5 gives 0.75. Black leaves the ground
// unchanged, and the sum never passes 1.
const ccBlendFunc kBrightBlend = {GL_ONE, GL_ONE_MINUS_SRC_COLOR};

// A hierarchical sprite of the resource files `sheet` and `animation`, kept
// by the caller (not autoreleased); null when they do not load.
CCHierarchiesSprite* loadHierarchy(const std::string& sheet, const std::string& animation)
{
    // The cache keys are full paths: each is copied before the next lookup.
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string sheetPath = files->fullPathFromRelativePath(sheet.c_str());
    const std::string animationPath = files->fullPathFromRelativePath(animation.c_str());
    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (!sprite->initWithFiles(sheetPath.c_str(), animationPath.c_str(), nullptr, kAnimDirectory)) {
        // Gives back the one reference that `new` made, which frees the sprite.
        sprite->release();
        return nullptr;
    }
    return sprite;
}

// Repeats the named animation of `sprite` for ever, in place of what it ran.
void loopAnimation(CCHierarchiesSprite* sprite, const char* name)
{
    if (!sprite)
        return;
    // This ends every action on the sprite, not just its animation: a reveal still running would
    // lose its fade and its final onRevealDone(). If the named animation cannot be made, the
    // sprite then stands still.
    sprite->stopAllActions();
    if (CCHierarchiesAnimate* animate = CCHierarchiesAnimate::create(name, sprite->animation()))
        sprite->runAction(CCRepeatForever::create(animate));
}

// The player's level of building `key`; read without adding members.
int playerLevel(const std::string& key)
{
    const JsonValue& data = DatModule::sharedDatModule()->_userDataServer;
    return data["city"][key]["lv"].intOrZero();
}

}  // namespace

// Null only when initWithData() fails, which here means that the sprite's files did not load. A
// missing image frame is logged and the unit is still made.
BuildingUnit* BuildingUnit::create(const JsonValue& layoutEntry)
{
    BuildingUnit* unit = new BuildingUnit();
    if (!unit->initWithData(layoutEntry)) {
        unit->release();
        return nullptr;
    }
    unit->autorelease();
    return unit;
}

BuildingUnit::~BuildingUnit()
{
    removeAllChildrenWithCleanup(true);
}

// Makes a bare unit with a placeholder image; create() goes through initWithData() instead and
// does not call this.
bool BuildingUnit::init()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kUiSheet);
    image = CCSprite::createWithSpriteFrameName(kDummyFrame);
    if (image)
        addChild(image);
    return true;
}

bool BuildingUnit::initWithData(const JsonValue& entry)
{
    const float s = contentScale();
    const int x = entry["pos"]["x"].intOrZero();
    const int y = entry["pos"]["y"].intOrZero();
    // Layouts write the scale as a real; an integer there reads as 0.
    const float scale = static_cast<float>(entry["scale"].doubleOrZero());
    const std::string& frame = entry["img"].stringOrEmpty();
    const std::string& effect = entry["efx"].stringOrEmpty();

    sprite = loadHierarchy(entry["spr"].stringOrEmpty(), entry["anim"].stringOrEmpty());
    if (!sprite) {
        CCConsoleLog("BuildingUnit: cannot load %s / %s", entry["spr"].stringOrEmpty().c_str(),
            entry["anim"].stringOrEmpty().c_str());
        return false;
    }
    // addChild() below takes its own reference, so the one from loadHierarchy() is handed to the
    // autorelease pool.
    sprite->autorelease();
    loopAnimation(sprite, "idle");
    sprite->setScale(0.5f);
    addChild(sprite);
    // The sprite starts hidden and the still image below is what the player sees; the hit test
    // uses that image as well.
    sprite->setVisible(false);

    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kBuildingSheet);
    image = CCSprite::createWithSpriteFrameName(frame.c_str());
    if (image) {
        image->setScale(1.0f);
        // With the same anchor, image and sprite stand on the same point of the map.
        // getSpriteRect() reads this anchor too.
        image->setAnchorPoint(sprite->getAnchorPoint());
        image->setVisible(true);
        addChild(image);
    } else {
        CCConsoleLog("BuildingUnit: no frame %s in %s", frame.c_str(), kBuildingSheet);
    }

    // The first text uses the level in serverData; onFrameUpdate() later replaces it with the
    // level in the player's data.
    const std::string text = labelText(serverData["lv"].intOrZero());
    const std::string font = DatModule::sharedDatModule()->getFontName();
    nameLabel = CCLabelTTF::create(text.c_str(), font.c_str(), kNameFontSize);
    if (nameLabel) {
        nameLabel->setColor(ccc3(0, 0, 0));
        // An anchor of 2 in y hangs the label below its position: with a height of 30 it reaches
        // from 30 to 60 under it. placeUpgradePlate() reckons with this anchor.
        nameLabel->setAnchorPoint(CCPoint(0.5f, 2.0f));
        nameLabel->setPosition(CCPoint(2.0f * static_cast<float>(entry["tagpos"]["x"].intOrZero()) / s,
            2.0f * static_cast<float>(entry["tagpos"]["y"].intOrZero()) / s));
        // A white copy lies one unit left of and above the black text, which shows behind it as a
        // shadow. setLabelText() finds the copy by its tag 1, so the tag has to stay.
        if (CCLabelTTF* light = CCLabelTTF::create(text.c_str(), font.c_str(), kNameFontSize)) {
            light->setColor(ccc3(255, 255, 255));
            light->setAnchorPoint(CCPoint(0.0f, 0.0f));
            light->setPosition(CCPoint(-1.0f, 1.0f));
            nameLabel->addChild(light, 1, 1);
        }
        addChild(nameLabel, kNameLabelTag, kNameLabelTag);
        shownText = text;
    }
    // A dark plate under a light text, so that the time reads on any ground
    // of the map.
    upgradePlate = CCLayerColor::create(ccColor4B {28, 20, 12, 200}, 0.0f, 0.0f);
    if (upgradePlate) {
        // A layer ignores its anchor when placed unless told otherwise. With the anchor at the
        // middle of the top edge, the plate hangs down from the point that placeUpgradePlate()
        // gives it.
        upgradePlate->ignoreAnchorPointForPosition(false);
        upgradePlate->setAnchorPoint(CCPoint(0.5f, 1.0f));
        upgradePlate->setVisible(false);
        upgradeLabel = CCLabelTTF::create("", font.c_str(), kUpgradeFontSize);
        if (upgradeLabel) {
            upgradeLabel->setColor(ccc3(255, 216, 120));
            upgradePlate->addChild(upgradeLabel);
        }
        addChild(upgradePlate, kUpgradePlateTag, kUpgradePlateTag);
    }

    // Layout positions are divided by the content scale and rounded down to whole units: 101 at
    // scale 2 gives 50, and -101 gives -51.
    setPosition(CCPoint(std::floor(static_cast<float>(x) / s), std::floor(static_cast<float>(y) / s)));
    clickHandler = CC_CALLFUNCO_HANDLER(BuildingUnit::onClicked);
    clickTarget = this;
    clickable = true;
    setScale(scale);

    badgeEffects = NUIEffectsView::create(this);
    if (badgeEffects) {
        badgeEffects->setPosition(CCPoint(0.0f, 0.0f));
        addChild(badgeEffects);
    }
    // The layout's own effect gets a separate view, so that stopAllEffects() in showBadge() does
    // not end it with the badges.
    imageEffects = image ? NUIEffectsView::create(image) : nullptr;
    if (imageEffects)
        image->addChild(imageEffects);
    scheduleTimer(CC_TIMER_HANDLER(BuildingUnit::onFrameUpdate));

    if (!effect.empty() && imageEffects) {
        const CCSize& size = image->getContentSize();
        imageEffects->playEffect(
            effect, CCPoint(size.width * 0.5f, size.height * 0.5f), 0, "run", 1, 0.9f, 0, 0.0f);
    }
    return true;
}

void BuildingUnit::onSceneEnter()
{
    // Not swallowed: the map under the unit pans with the same finger.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, kTouchPriority, false);
    // Calls CCNode directly and skips AnimModel::onSceneEnter(), which would register the unit
    // again as a handler that swallows touches.
    CCNode::onSceneEnter();
}

void BuildingUnit::onSceneExit()
{
    // The base class removes the handler registered above, so nothing more is needed here.
    AnimModel::onSceneExit();
}

CCRect BuildingUnit::getSpriteRect()
{
    if (!image)
        return CCRect(0.0f, 0.0f, 0.0f, 0.0f);
    const CCSize& size = image->getContentSize();
    const CCPoint& anchor = image->getAnchorPoint();
    // The rectangle is laid around the anchor: an image of 200 by 100 with anchor (0.5, 0) gives x
    // from -100 to 100 and y from 0 to 100. It leaves out the image's own scale, which
    // initWithData() sets to 1.
    return CCRect(-size.width * anchor.x, -size.height * anchor.y, size.width, size.height);
}

bool BuildingUnit::hitTest(CCTouch* touch)
{
    // The touch is converted relative to the unit's anchor point, the origin that getSpriteRect()
    // measures from. The whole rectangle counts, including transparent corners of the image.
    return getSpriteRect().containsPoint(convertTouchToNodeSpaceAR(touch));
}

void BuildingUnit::playClickAnimation()
{
    loopAnimation(sprite, "click");
}

void BuildingUnit::playIdleAnimation()
{
    loopAnimation(sprite, "idle");
}

void BuildingUnit::invokeClickHandler()
{
    if (clickTarget && clickHandler)
        (clickTarget->*clickHandler)(this);
}

bool BuildingUnit::touchBegan(CCTouch* touch, CCEvent*)
{
    // Refusing the touch here also means that its later moves and its end are not sent to this
    // unit.
    if (!clickable || !hitTest(touch))
        return false;
    pressed = true;
    playClickAnimation();
    ccGetTimeOfDay(&touchStartTime, nullptr);
    if (CCNode* map = panZoomLayer()) {
        touchStartScale = map->getScaleX();
        touchStartPosition = map->getPosition();
    }
    return true;
}

void BuildingUnit::touchMoved(CCTouch* touch, CCEvent*)
{
    if (clickable && hitTest(touch)) {
        // `pressed` keeps the click animation from starting over with each small move; it starts
        // again only when the finger comes back onto the building.
        if (!pressed) {
            pressed = true;
            playClickAnimation();
        }
        return;
    }
    pressed = false;
    playIdleAnimation();
}

void BuildingUnit::touchEnded(CCTouch* touch, CCEvent*)
{
    if (clickable && hitTest(touch)) {
        ccTimeValue now;
        ccGetTimeOfDay(&now, nullptr);
        CCNode* map = panZoomLayer();
        // Without a map the start values are compared with themselves, so both differences are 0
        // and only the time decides.
        const CCPoint position = map ? map->getPosition() : touchStartPosition;
        const float scaleChange = (map ? map->getScaleX() : touchStartScale) - touchStartScale;
        // The map pans and zooms with the same fingers, so a click counts only if the map stayed
        // nearly still. A zoom from 1.0 to 1.05 still passes, one to 1.2 does not.
        if (ccTimeDifference(touchStartTime, now) <= kMaxTapSeconds &&
            ccpDistance(position, touchStartPosition) < 1.0f && scaleChange > -0.1f && scaleChange < 0.1f) {
            // Set before the handler runs, because onClicked() places the bubble at this point.
            clickPoint = CCDirector::sharedDirector()->convertToGL(touch->getLocationInView());
            invokeClickHandler();
        }
    }
    pressed = false;
    playIdleAnimation();
}

void BuildingUnit::touchCancelled(CCTouch* touch, CCEvent*)
{
    if (clickable && hitTest(touch))
        invokeClickHandler();
    pressed = false;
    playIdleAnimation();
}

void BuildingUnit::onClicked(CCObject*)
{
    CCNode* hud = cityCore ? cityCore->panelLayer() : nullptr;
    // One building panel at a time: while one with this tag is on the HUD, further clicks do
    // nothing.
    if (!hud || hud->getChildByTag(kOpenBuildingPanelTag))
        return;
    openPanel(hud, menuFile.c_str());
    // The new panel is looked up by the tag openPanel() leaves on it; null means that none was
    // opened.
    CCNode* panel = hud->getChildByTag(kOpenedPanelTag);
    if (!panel)
        return;

    // The click point follows the bubble where it had to move to fit.
    clickPoint = placeBubbleAt(panel, clickPoint);
    // The new tag is the one the check at the top looks for, so without it a second click would
    // open another panel.
    panel->setTag(kOpenBuildingPanelTag);
}

std::string BuildingUnit::labelText(int level) const
{
    // With the display name "Farm", level 3 gives "Farm Lv.3" and level 0 gives just "Farm".
    return level > 0 ? displayName + " Lv." + std::to_string(level) : displayName;
}

void BuildingUnit::setLabelText(const std::string& text)
{
    // Rendering a label's text is the costly part of a frame: only a change
    // is drawn anew.
    if (!nameLabel || text == shownText)
        return;
    shownText = text;
    nameLabel->setString(text.c_str());
    // The white copy must change with the black text, or two different texts would lie over each
    // other.
    if (CCLabelTTF* light = dynamic_cast<CCLabelTTF*>(nameLabel->getChildByTag(1)))
        light->setString(text.c_str());
}

bool BuildingUnit::isUpgradeShown() const
{
    return upgradePlate && upgradePlate->isVisible();
}

// `remaining` is in seconds. onFrameUpdate() passes the negated time since the upgrade's end, so
// an end 90 seconds ahead arrives as 90 and one already past as a negative number.
void BuildingUnit::showUpgradeTime(long long remaining)
{
    if (!upgradePlate || !upgradeLabel)
        return;
    if (remaining <= 0) {
        // No running countdown has 0 left, so the next one is sure to differ and have its text
        // drawn.
        shownRemaining = 0;
        if (upgradePlate->isVisible())
            upgradePlate->setVisible(false);
        return;
    }
    // The text changes once a second; only then is it drawn anew.
    if (remaining != shownRemaining) {
        shownRemaining = remaining;
        const std::string text = fillTextTemplate(
            getLocalizedString("city_upgrading"), {formatTimeHMS(static_cast<double>(remaining))});
        upgradeLabel->setString(text.c_str());
        const CCSize size = upgradeLabel->getContentSize();
        // A text of 100 by 24 gets a plate of 116 by 28, with the label's position at its centre,
        // (58, 14).
        const CCSize plate(
            size.width + 2.0f * kUpgradePlateMarginX, size.height + 2.0f * kUpgradePlateMarginY);
        upgradePlate->setContentSize(plate);
        upgradeLabel->setPosition(CCPoint(plate.width * 0.5f, plate.height * 0.5f));
    }
    upgradePlate->setVisible(true);
    // Done on every call, even when the text is unchanged, because the name label's scale follows
    // the map's zoom.
    placeUpgradePlate();
}

// The caller has checked that upgradePlate exists; only the name label may be missing here.
void BuildingUnit::placeUpgradePlate()
{
    if (!nameLabel) {
        upgradePlate->setPosition(CCPoint(0.0f, 0.0f));
        return;
    }
    const float sx = nameLabel->getScaleX();
    const float sy = nameLabel->getScaleY();
    const CCPoint& at = nameLabel->getPosition();
    // The lower edge of the scaled name: at y 0 with height 30, anchor 2 and scale 0.5 it is -30.
    // The gap of 2, scaled alike, puts the plate's top at -31.
    const float nameBottom = at.y - nameLabel->getContentSize().height * nameLabel->getAnchorPoint().y * sy;
    upgradePlate->setScaleX(sx);
    upgradePlate->setScaleY(sy);
    upgradePlate->setPosition(CCPoint(at.x, nameBottom - kUpgradePlateGap * sy));
}

// `shownFlag` is the caller's own member, one for each kind of badge. Hiding stops all effects of
// the view, whatever their kind; onFrameUpdate() asks a unit for one kind at most, so its badges
// do not cut each other off.
void BuildingUnit::showBadge(bool show, bool& shownFlag, const char* effect)
{
    if (!show) {
        shownFlag = false;
        if (badgeEffects)
            badgeEffects->stopAllEffects();
        return;
    }
    // This is reached every frame while the badge is due; without the check the effect would start
    // anew each time.
    if (shownFlag)
        return;
    shownFlag = true;
    if (badgeEffects) {
        const CCPoint at = nameLabel ? nameLabel->getPosition() : CCPoint(0.0f, 0.0f);
        badgeEffects->playEffect(effect, at, 0, "idle", 1, 1.0f, 0, 0.0f);
    }
}

void BuildingUnit::showTroopBadge(bool show)
{
    showBadge(show, troopBadgeShown, "fx_badge_troop");
}

void BuildingUnit::showCoinBadge(bool show)
{
    showBadge(show, coinBadgeShown, "fx_badge_coin");
}

void BuildingUnit::showUpgradeBadge(bool show)
{
    showBadge(show, upgradeBadgeShown, "fx_badge_update");
}

void BuildingUnit::onFrameUpdate(float)
{
    const JsonValue& data = DatModule::sharedDatModule()->_userDataServer;
    const JsonValue& city = data["city"];
    // A badge appears once its time lies at least one whole second in the past. The building's key
    // picks the badge, and buildings with other keys get none here.
    if (buildingKey == "barrack")
        showTroopBadge(getSecondsSinceServerTime(city["barrack"]["next_collect_time"].wholeOrZero()) >= 1);
    else if (buildingKey == "house")
        showCoinBadge(getSecondsSinceServerTime(city["house"]["next_collect_time"].wholeOrZero()) >= 1);
    else if (buildingKey == "hq")
        showUpgradeBadge(getSecondsSinceServerTime(city["hq"]["estimated"].wholeOrZero()) >= 1);
    // An upgrade whose countdown ran out since the record was read: the
    // level the server reached comes with the record read again.
    RecordRefresh::readIfUpgradeEnded(buildingKey);

    // A square of one unit, taken to world space, gives the combined scale of the unit and all its
    // parents, the map's zoom included.
    const CCSize world = CCSizeApplyAffineTransform(CCSize(1.0f, 1.0f), nodeToWorldTransform());
    // Everything below divides by these sizes, so a unit scaled to 0 is left as it is for this
    // frame.
    if (world.width == 0.0f || world.height == 0.0f)
        return;

    setLabelText(labelText(playerLevel(buildingKey)));
    if (nameLabel) {
        // Dividing by the world scale cancels it: at 0.5 the label gets 1.5, and 1.5 * 0.5 is 0.75
        // on screen again.
        nameLabel->setScaleX(kLabelScreenScale / world.width);
        nameLabel->setScaleY(kLabelScreenScale / world.height);
    }
    // "estimated" is when the running upgrade ends; one long past, or none,
    // shows no plate.
    showUpgradeTime(-getSecondsSinceServerTime(city[buildingKey]["estimated"].wholeOrZero()));

    // The effects' badges keep their size on screen: one pass over the
    // children (this runs every frame for every building), the first child
    // of each effect tag, as a look-up by tag would find it.
    const float s = contentScale();
    // Bit k stands for the tag kFirstEffectTag + k: the first child with k = 3 sets the value 8,
    // and a second one with that tag is skipped.
    std::uint32_t seen = 0;
    static_assert(NUIEffectsView::kMaxEffects <= 32, "one bit per effect tag");
    CCObject* object = nullptr;
    CCARRAY_FOREACH(getChildren(), object)
    {
        CCNode* badge = static_cast<CCNode*>(object);
        const int k = badge ? badge->getTag() - NUIEffectsView::kFirstEffectTag : -1;
        if (k < 0 || k >= NUIEffectsView::kMaxEffects || (seen & (1u << k)))
            continue;
        seen |= 1u << k;
        // Badges are divided by the content scale as well: with a world scale of 0.5 and a content
        // scale of 2 the factor is 0.768 / 0.5 / 2 = 0.768.
        badge->setScaleX(kBadgeScreenScale / world.width / s);
        badge->setScaleY(kBadgeScreenScale / world.height / s);
    }
}

void BuildingUnit::playRevealAnimation()
{
    // Has to come before the reveal is started, because it stops all actions of the sprite.
    playIdleAnimation();
    setVisible(true);
    if (!sprite)
        return;
    sprite->setOpacity(127);
    CCFiniteTimeAction* click = CCHierarchiesAnimate::create("click", sprite->animation());
    CCFiniteTimeAction* done = CCCallFunc::create(this, CC_CALLFUNC_HANDLER(BuildingUnit::onRevealDone));
    CCFiniteTimeAction* fade = CCFadeTo::create(1.0f, 255);
    // The list ends at the first null, so a missing click animation in the middle would drop
    // `done` and the building would not become clickable. Hence the shorter sequence without it.
    CCFiniteTimeAction* reveal =
        click ? CCSequence::create(fade, click, done, nullptr) : CCSequence::create(fade, done, nullptr);
    sprite->runAction(reveal);
    // A building a reply opened shows itself before the city answers again.
    holdWindowFor(this, reveal->getDuration());
}

void BuildingUnit::onRevealDone()
{
    // Runs as the last step of the reveal, so stopping the sprite's actions here cuts nothing off.
    playIdleAnimation();
    setClickable(true);
}

void BuildingUnit::playLevelUpEffect()
{
    const float s = contentScale();
    if (image) {
        CCHierarchiesSprite* flash = loadHierarchy("anim/fx_lvup_build.sprites", "anim/fx_lvup_build.hanims");
        if (flash) {
            flash->autorelease();
            image->addChild(flash, 0, kLevelUpEffectTag);
            flash->setBlendFunc(kBrightBlend);
            // Starts invisible so that the fade-in has something to do.
            flash->setOpacity(0);
            if (CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", flash->animation()))
                flash->runAction(CCRepeatForever::create(run));
            // The flash lasts 0.1 + 0.5 + 0.4 = 1 second. The looping animation beside it has no
            // end of its own, so the closing CCRemove is needed to finish it.
            flash->runAction(CCSequence::create(CCFadeIn::create(0.1f), CCDelayTime::create(0.5f),
                CCFadeOut::create(0.4f), CCRemove::create(), nullptr));
            flash->setPosition(CCPoint(image->getContentSize().width * 0.5f, 0.0f));
            flash->setScale(2.0f / s);
            // A level a reply gave flashes before the city answers again.
            holdWindowWhile(flash);
        } else {
            CCConsoleLog("BuildingUnit: cannot load the level-up effect");
        }
    }
    // The sound does not depend on the flash: it plays even without an image or when the effect's
    // files fail to load.
    SndModule::sharedSndModule()->playEffect("update");
}
