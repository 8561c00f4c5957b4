/*
 * Fills the battle result panel from a JSON result and leads to the next scene on OK. Loading the
 * layout comes first: assignMemberVariable matches each node's name to a member, and setResult
 * then writes to those members, skipping the ones the layout did not provide. onButtonOk does not
 * use that result; it takes the battle type from the shared battle record and looks up the
 * destination in kRoutes.
 */
#include "game/battle/BMResult.h"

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
#include "game/battle/BattleTables.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelMembers.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char kSheet[] = "ui/programmable_battle.plist";
const char kDefaultRank[] = "ui__b_result__rank_d_sc.png";
const char kLoseLight[] = "ui__par__lose_light.png";

// Taking unsigned char matters: std::tolower is undefined for the negative values a plain char can
// hold.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Where the OK button leads for each kind of battle: a scene type and its parameter.
struct Route {
    int battleType;
    int sceneType;
    int parameter;
};
// The parameter is not the battle type: type 4 goes to the arena with 3. A type without a row here
// makes onButtonOk finish without changing the scene, so a new kind of battle needs its own entry.
const Route kRoutes[] = {
    {1, TransitionScene::kSceneArena, 1},
    {2, TransitionScene::kSceneArena, 2},
    {3, TransitionScene::kSceneLevel, -1},
    {4, TransitionScene::kSceneArena, 3},
    {5, TransitionScene::kSceneArena, 4},
    {6, TransitionScene::kSceneCity, -1},
};

}  // namespace

BMResult* BMResult::create()
{
    return createPanelWithOwnInit<BMResult>();
}

// Every node assignMemberVariable can bind is released here, so a member added there needs a line
// here too.
BMResult::~BMResult()
{
    CC_SAFE_RELEASE(_frameBg);
    CC_SAFE_RELEASE(_labelTitle);
    CC_SAFE_RELEASE(_labelLost);
    CC_SAFE_RELEASE(_labelLostCount);
    CC_SAFE_RELEASE(_labelKill);
    CC_SAFE_RELEASE(_labelKillCount);
    CC_SAFE_RELEASE(_labelButtonOk);
    CC_SAFE_RELEASE(_spriteRank);
    CC_SAFE_RELEASE(_spriteRankEffects);
    CC_SAFE_RELEASE(m_pSpriteHalo);
    CC_SAFE_RELEASE(m_pParticleLight);
    CC_SAFE_RELEASE(m_pMenuItemScreen);
}

void BMResult::setResult(const JsonValue& result)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Must come before the title, rank and light lookups below, which find their frames by name in
    // the cache.
    frames->addSpriteFramesWithFile(kSheet);
    const std::string suffix = languageSuffix();
    const int outcome = result["result"].intOrZero();
    const std::string rank = tableText(result["rank"]);
    // The whole name is lowered because the rank may come in capitals: "S" asks for
    // "ui__b_result__rank_s" plus the suffix.
    const std::string rankFrame = lowered("ui__b_result__rank_" + rank + suffix + ".png");

    // 1 is a win and -1 a defeat; any other number, including the 0 of a missing result, is shown
    // as a draw.
    const char* word = outcome == 1 ? "win" : (outcome == -1 ? "lose" : "draw");
    const std::string titleFrame = std::string("ui__b_result__") + word + suffix + ".png";
    if (_frameBg) {
        if (CCSprite* title = CCSprite::createWithSpriteFrameName(titleFrame.c_str())) {
            const CCSize& size = _frameBg->getContentSize();
            // Anchored at its top centre, the title hangs from the upper edge: on a background of
            // 400 x 300 it is placed at (200, 300).
            title->setAnchorPoint(CCPoint(0.5f, 1.0f));
            title->setPosition(CCPoint(size.width * 0.5f, size.height));
            _frameBg->addChild(title);
        }
    }

    // Children tagged 1 … "star" are the stars shown; the first child of a
    // tag counts, as a lookup by tag would find it. A star the layout lacks
    // is simply not shown.
    const int stars = result["star"].intOrZero();
    // The child count caps the loop, so a star count of 99 on a panel with 8 children ends at tag
    // 8. Stars are only switched on here, so the layout has to start with them hidden.
    for (int tag = 1; tag <= stars && tag <= static_cast<int>(getChildrenCount()); ++tag)
        if (CCNode* star = getChildByTag(tag))
            star->setVisible(true);

    if (_spriteRank) {
        // This sprite serves only to fetch the frame. An empty rank uses the default picture, and
        // if no sprite can be made the layout's own picture stays.
        CCSprite* picture =
            CCSprite::createWithSpriteFrameName(rank.empty() ? kDefaultRank : rankFrame.c_str());
        if (picture)
            _spriteRank->setDisplayFrame(picture->displayFrame());
    }

    // A draw is dressed like a defeat: the particles go and the halo takes the lose light. A win
    // keeps what the layout shows.
    if (outcome != 1) {
        if (m_pParticleLight)
            m_pParticleLight->setVisible(false);
        if (m_pSpriteHalo)
            if (CCSpriteFrame* light = frames->spriteFrameByName(kLoseLight))
                m_pSpriteHalo->setDisplayFrame(light);
    }

    // Room for any 32-bit number: the longest, -2147483648, takes 11 characters and the closing
    // zero.
    char number[16];
    if (_labelLostCount)
        _labelLostCount->setString(DatModule::intToString(result["lost"].intOrZero(), number));
    if (_labelKillCount)
        _labelKillCount->setString(DatModule::intToString(result["kill"].intOrZero(), number));
}

void BMResult::onButtonOk(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCDirector* director = CCDirector::sharedDirector();
    // The scheduler belongs to the director and outlives this scene, so a battle left at double
    // speed would otherwise make the next scene run fast as well.
    director->getScheduler()->setTimeScale(1.0f);
    const JsonValue& record = DatModule::sharedDatModule()->_battleData;
    const int type = tableInt(record["data"]["type"]);
    for (const Route& route : kRoutes) {
        if (route.battleType != type)
            continue;
        TransitionScene* next = TransitionScene::create();
        if (!next)
            return;
        // The scene shown next is only a go-between that is told the real destination here; the
        // fade of 0.01 seconds to it is too short to notice.
        next->setNextScene(route.sceneType, route.parameter);
        director->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        return;
    }
}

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

// Only the panel itself is accepted as target; null tells the loader that the name has no handler
// here.
CCMenuHandler BMResult::resolveMenuItemSelector(CCObject* target, const char* selectorName)
{
    if (target == this && selectorName && std::strcmp(selectorName, "onButtonOk") == 0)
        return CC_MENU_HANDLER(BMResult::onButtonOk);
    return nullptr;
}

ControlHandler BMResult::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

// False for a foreign target or an unknown name leaves the node unbound. The strings must match
// the names given in the layout exactly.
bool BMResult::assignMemberVariable(CCObject* target, const char* memberName, CCNode* node)
{
    if (target != this || !memberName)
        return false;
    struct Label {
        const char* name;
        // A reference to the pointer, so that assignPanelMember writes to the panel's member and
        // not to a copy in the table. It is also why the table is built anew for each call: it
        // refers to this one panel.
        CCLabelTTF*& member;
    };
    const Label labels[] = {{"_labelTitle", _labelTitle}, {"_labelLost", _labelLost},
        {"_labelLostCount", _labelLostCount}, {"_labelKill", _labelKill},
        {"_labelKillCount", _labelKillCount}, {"_labelButtonOk", _labelButtonOk}};
    for (const Label& label : labels)
        if (std::strcmp(memberName, label.name) == 0)
            return assignPanelMember(label.member, node, memberName);
    if (std::strcmp(memberName, "_frameBg") == 0)
        return assignPanelMember(_frameBg, node, memberName);
    if (std::strcmp(memberName, "_spriteRank") == 0)
        return assignPanelMember(_spriteRank, node, memberName);
    if (std::strcmp(memberName, "_spriteRankEffects") == 0)
        return assignPanelMember(_spriteRankEffects, node, memberName);
    if (std::strcmp(memberName, "m_pSpriteHalo") == 0)
        return assignPanelMember(m_pSpriteHalo, node, memberName);
    if (std::strcmp(memberName, "m_pParticleLight") == 0)
        return assignPanelMember(m_pParticleLight, node, memberName);
    if (std::strcmp(memberName, "m_pMenuItemScreen") == 0)
        return assignPanelMember(m_pMenuItemScreen, node, memberName);
    return false;
}

void BMResult::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }
