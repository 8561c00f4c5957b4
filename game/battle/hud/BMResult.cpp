/*
 * Fills the panel shown after a battle and leaves the battle scene from it. setResult takes one
 * result object, builds sprite frame names from the outcome, the rank and the language suffix, and
 * swaps in a picture just where its frame is found. onButtonOk does not look at that object: it
 * reads the kind of battle and an optional return screen from the shared battle data, so that
 * record must still be the finished battle's when the button is pressed.
 */
#include "game/battle/hud/BMResult.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/replay/BattleTables.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char kSheet[] = "ui/programmable_battle.plist";
const char kDefaultRank[] = "ui__b_result__rank_d_sc.png";
const char kLoseLight[] = "ui__par__lose_light.png";

std::string lowered(std::string text)
{
    // Bytes above 127 are negative where char is signed, and std::tolower is undefined for such
    // values, so the lambda takes unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Where the OK button leads for each kind of battle: a scene type and its parameter.
struct Route {
    int battleType;
    int sceneType;
    int parameter;
};
// The parameter is not the battle type: type 4 goes to the arena with 3 and type 5 with 4. A new
// kind of battle needs a row, since onButtonOk starts no transition for a type it cannot find
// here.
const Route kRoutes[] = {
    {1, TransitionScene::kSceneArena, 1},
    {2, TransitionScene::kSceneArena, 2},
    {3, TransitionScene::kSceneLevel, -1},
    {4, TransitionScene::kSceneArena, 3},
    {5, TransitionScene::kSceneArena, 4},
    {6, TransitionScene::kSceneCity, -1},
};

}  // namespace

PANEL_BINDINGS(BMResult, PanelBinding, PANEL_MEMBER(BMResult, _labelTitle),
    PANEL_MEMBER(BMResult, _labelLost), PANEL_MEMBER(BMResult, _labelLostCount),
    PANEL_MEMBER(BMResult, _labelKill), PANEL_MEMBER(BMResult, _labelKillCount),
    PANEL_MEMBER(BMResult, _labelButtonOk), PANEL_MEMBER(BMResult, _frameBg),
    PANEL_MEMBER(BMResult, _spriteRank), PANEL_MEMBER(BMResult, _spriteRankEffects),
    PANEL_MEMBER(BMResult, m_pSpriteHalo), PANEL_MEMBER(BMResult, m_pParticleLight),
    PANEL_MEMBER(BMResult, m_pMenuItemScreen), PANEL_MENU(BMResult, "onButtonOk", onButtonOk))

BMResult* BMResult::create()
{
    return createPanelWithOwnInit<BMResult>();
}

void BMResult::setResult(const JsonValue& result)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kSheet);
    const std::string suffix = languageSuffix();
    const int outcome = result["result"].intOrZero();
    const std::string rank = tableText(result["rank"]);
    // With rank "S" and suffix "_sc" this gives "ui__b_result__rank_s_sc.png". The whole name is
    // lowered, so the sheet's rank frames must be in lower case.
    const std::string rankFrame = lowered("ui__b_result__rank_" + rank + suffix + ".png");

    const char* word = outcome == 1 ? "win" : (outcome == -1 ? "lose" : "draw");
    const std::string titleFrame = std::string("ui__b_result__") + word + suffix + ".png";
    if (_frameBg) {
        if (CCSprite* title = CCSprite::createWithSpriteFrameName(titleFrame.c_str())) {
            const CCSize& size = _frameBg->getContentSize();
            title->setAnchorPoint(CCPoint(0.5f, 1.0f));
            title->setPosition(CCPoint(size.width * 0.5f, size.height));
            _frameBg->addChild(title);
        }
    }

    // Children tagged 1 … "star" are the stars shown; the first child of a
    // tag counts, as a lookup by tag would find it. A star the layout lacks
    // is simply not shown.
    const int stars = result["star"].intOrZero();
    // The second bound caps the lookups at the number of children: a star value of 1000 on a panel
    // with 12 children ends after tag 12.
    for (int tag = 1; tag <= stars && tag <= static_cast<int>(getChildrenCount()); ++tag)
        if (CCNode* star = getChildByTag(tag))
            star->setVisible(true);

    if (_spriteRank) {
        // The sprite is made just to borrow its display frame. An empty rank would name no rank
        // frame, so the default picture is asked for instead.
        CCSprite* picture =
            CCSprite::createWithSpriteFrameName(rank.empty() ? kDefaultRank : rankFrame.c_str());
        if (picture)
            _spriteRank->setDisplayFrame(picture->displayFrame());
    }

    if (outcome != 1) {
        if (m_pParticleLight)
            m_pParticleLight->setVisible(false);
        if (m_pSpriteHalo)
            if (CCSpriteFrame* light = frames->spriteFrameByName(kLoseLight))
                m_pSpriteHalo->setDisplayFrame(light);
    }

    char number[16];
    if (_labelLostCount)
        _labelLostCount->setString(DatModule::intToString(result["lost"].intOrZero(), number));
    if (_labelKillCount)
        _labelKillCount->setString(DatModule::intToString(result["kill"].intOrZero(), number));
}

void BMResult::onButtonOk(CCObject*)
{
    playClickSound();
    CCDirector* director = CCDirector::sharedDirector();
    // The scheduler belongs to the director and outlives the scene, so a faster battle speed would
    // carry over to the next screen without this.
    director->getScheduler()->setTimeScale(1.0f);
    const JsonValue& record = DatModule::sharedDatModule()->_battleData;
    const int type = tableInt(record["data"]["type"]);
    // A replay started away from the arena (a message's) names the screen
    // it was opened on; the player goes back there, not to the arena.
    const int back = record["data"]["back_to_scene"].intOrZero();
    if (back == TransitionScene::kSceneCity || back == TransitionScene::kSceneLevel) {
        if (TransitionScene* next = TransitionScene::create()) {
            next->setNextScene(back, -1);
            director->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        }
        // Also reached when no scene could be made: the table below is not a second choice for a
        // named screen.
        return;
    }
    for (const Route& route : kRoutes) {
        if (route.battleType != type)
            continue;
        TransitionScene* next = TransitionScene::create();
        if (!next)
            return;
        next->setNextScene(route.sceneType, route.parameter);
        director->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        return;
    }
}

// Claims the touch, so its moves and its end come to the empty handlers below.
bool BMResult::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void BMResult::touchMoved(CCTouch*, CCEvent*)
{ }

void BMResult::touchEnded(CCTouch*, CCEvent*)
{ }

void BMResult::touchCancelled(CCTouch*, CCEvent*)
{ }

void BMResult::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }
