/*
 * Builds the land picture at a fixed map width and, when asked later, starts the ambient effects
 * over it. The land's scaled size becomes the layer's content size, so it is built in init, before
 * the city reads that size. The birds follow a cycle of their own: spawnBirds collects their tags,
 * resetBirds puts them at rest beyond the left edge and sets a delay, flyBirds sends them across,
 * and the first bird's last action calls resetBirds again. Positions are worked out in map pixels
 * and divided by the content scale when they are handed on.
 */
#include "game/city/map/CityBg.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/city/map/CityMapFiles.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

const char kLandPicture[] = "city/building_land.jpg";

// All ambient effects share one centre and one scale: each effect's file
// places its pictures around that centre, on the river or in the sky.
const float kEffectCentreX = 1024.0f;
const float kEffectCentreY = 692.5f;
const float kEffectScale = 1.80281f;

const float kFlockX = -320.0f;
const float kFlockY = 1177.25f;
const float kBirdDx[CityBg::kBirdCount] = {0.0f, 60.0f, 86.0f, 110.0f, 180.0f};
const float kBirdDy[CityBg::kBirdCount] = {0.0f, -35.0f, 37.0f, 3.0f, -40.0f};
// The flock rests around x -320, and even its rightmost bird, 180 further on with 9 of jitter, is
// placed at -131, left of the map. A flight starts 2600 to the right of that, so the first bird
// begins near 2280, past the right edge at 2048, and takes 15 seconds to come back.
const float kFlightDistance = 2600.0f;
const float kFlightSeconds = 15.0f;
const float kPauseBeforeFlight = 2.0f;

// Up to 9 pixels either way.
int jitter()
{
    const int amount = std::rand() % 10;
    return (std::rand() % 2) ? amount : -amount;
}

}  // namespace

CityBg* CityBg::create()
{
    CityBg* layer = new CityBg();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CityBg::~CityBg() = default;

bool CityBg::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void CityBg::touchMoved(CCTouch*, CCEvent*)
{ }

void CityBg::touchEnded(CCTouch*, CCEvent*)
{ }

void CityBg::touchCancelled(CCTouch*, CCEvent*)
{ }

bool CityBg::init()
{
    if (!CCLayer::init())
        return false;
    buildLand();
    return true;
}

void CityBg::prefetchPictures()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->prefetchSheetPicture(kBuildingSheet);
    CCTextureCache::prefetchImage(CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(kLandPicture));
}

void CityBg::buildLand()
{
    // The building pictures share this sheet; loading it with the land keeps
    // the units from reading it one by one.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kBuildingSheet);
    CCSprite* land = CCSprite::create(kLandPicture);
    // Without the picture init still succeeds and the layer has a size of zero, so code that
    // divides by its width has to check first.
    if (!land) {
        CCConsoleLog("CityBg: cannot load %s", kLandPicture);
        setContentSize(CCSize(0.0f, 0.0f));
        return;
    }
    const CCSize& size = land->getContentSize();
    // Turns the fixed pixel width into points and then into a factor for the picture: at a content
    // scale of 2 the map is 1024 points wide, so a picture 512 points wide is doubled. A picture
    // without width keeps a factor of 1, which avoids dividing by zero.
    const float k = size.width > 0.0f ? (kMapWidthPixels / contentScale()) / size.width : 1.0f;
    land->setAnchorPoint(CCPoint(0.0f, 0.0f));
    land->setPosition(CCPoint(0.0f, 0.0f));
    land->setScale(k);
    addChild(land);
    setContentSize(CCSize(k * size.width, k * size.height));
}

void CityBg::startAmbientEffects()
{
    effectsView = NUIEffectsView::create(this);
    if (effectsView)
        addChild(effectsView, 0, 0);
    else
        return;

    const float s = contentScale();
    const CCPoint centre(kEffectCentreX / s, kEffectCentreY / s);
    // Only the clouds are blended by alpha; the water effects add light.
    const struct {
        const char* name;
        int blend;
    } effects[] = {{"fx_cloud", 0}, {"fx_fish", 1}, {"fx_water", 1}, {"fx_watershadow", 1}};
    for (const auto& effect : effects)
        effectsView->playEffect(effect.name, centre, effect.blend, "run", 1, kEffectScale, 0, 0.0f);

    // The order matters: resetBirds works through the tags that spawnBirds has just stored.
    spawnBirds();
    resetBirds();
}

CCPoint CityBg::birdFormationPoint(int b)
{
    // An index outside the flock gets the first bird's place instead of reading past the offset
    // tables.
    if (b < 0 || b >= kBirdCount)
        return CCPoint(kFlockX, kFlockY);
    return CCPoint(kFlockX + kBirdDx[b], kFlockY + kBirdDy[b]);
}

void CityBg::spawnBirds()
{
    if (!effectsView)
        return;
    const float s = contentScale();
    for (int b = 0; b < kBirdCount; ++b) {
        const CCPoint at = birdFormationPoint(b);
        const int tag = effectsView->playEffect(
            "fx_bird", CCPoint(at.x / s, at.y / s), 0, "run", 1, kEffectScale, 0, 0.0f);
        // A bird that gets -1 instead of a tag leaves no gap in the list, and resetBirds goes by
        // list position: if bird 2 drops out, bird 3 is stored in its position and takes its place
        // in the flock.
        if (tag != -1)
            birdTags.arrayRef().push_back(JsonValue(tag));
    }
}

void CityBg::resetBirds()
{
    const float s = contentScale();
    const JsonBox::JsonArray& tags = birdTags.arrayOrEmpty();
    for (std::size_t b = 0; b < tags.size(); ++b) {
        CCNode* bird = getChildByTag(tags[b].intOrZero());
        if (!bird)
            continue;
        bird->stopAllActions();
        // The birds start flapping at different moments.
        bird->runAction(CCSequence::create(CCDelayTime::create(static_cast<float>(std::rand() % 15) / 24.0f),
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CityBg::onBirdStart)), nullptr));
        const CCPoint at = birdFormationPoint(static_cast<int>(b));
        const float jx = static_cast<float>(jitter());
        const float jy = static_cast<float>(jitter());
        bird->setPosition(CCPoint((at.x + jx) / s, (at.y + jy) / s));
    }
    birdCount = kBirdCount;
    // The flapping starts after at most 14/24 of a second, well before the flight at 2 seconds.
    // The gap is needed because onBirdStart stops all of the bird's actions and would cancel a
    // flight under way.
    runAction(CCSequence::create(CCDelayTime::create(kPauseBeforeFlight),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CityBg::flyBirds)), nullptr));
}

void CityBg::onBirdStart(CCNode* node)
{
    CCHierarchiesSprite* bird = dynamic_cast<CCHierarchiesSprite*>(node);
    if (!bird)
        return;
    bird->stopAllActions();
    if (CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", bird->animation()))
        bird->runAction(CCRepeatForever::create(run));
}

void CityBg::flyBirds()
{
    if (birdCount < 1)
        return;
    const float s = contentScale();
    // Drawn once for the whole flock, 10 to 19 seconds, so the birds stay together. With the 2
    // seconds before the flight and 15 in the air, a round takes 27 to 36 seconds.
    const float rest = static_cast<float>(std::rand() % 10 + 10);
    const JsonBox::JsonArray& tags = birdTags.arrayOrEmpty();
    for (std::size_t b = 0; b < tags.size(); ++b) {
        CCNode* bird = getChildByTag(tags[b].intOrZero());
        if (!bird)
            continue;
        // The move of zero length in time jumps the bird to the right, and the timed one brings it
        // back by the same distance, so a flight ends where the bird rested.
        CCFiniteTimeAction* away = CCMoveBy::create(0.0f, CCPoint(kFlightDistance / s, 0.0f));
        CCFiniteTimeAction* back = CCMoveBy::create(kFlightSeconds, CCPoint(-kFlightDistance / s, 0.0f));
        CCFiniteTimeAction* wait = CCDelayTime::create(rest);
        // Only the first bird reports the end of the round. If each one did, resetBirds would run
        // once per bird and queue several flights.
        CCFiniteTimeAction* flight = b == 0
            ? CCSequence::create(away, back, wait,
                  CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CityBg::resetBirds)), nullptr)
            : CCSequence::create(away, back, wait, nullptr);
        bird->runAction(flight);
    }
}
